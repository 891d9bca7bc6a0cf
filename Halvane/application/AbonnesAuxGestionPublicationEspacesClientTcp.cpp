#include "Halvane/application/AbonnesAuxGestionPublicationEspacesClientTcp.h"

#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/communication/Interlocuteurs.h"

namespace qv {

namespace {

class TAbonneInterlocuteur final : public TAbonneInterlocuteurVide {
public:
    explicit TAbonneInterlocuteur(TAbonneAuxGestionPublicationEspacesClientTCP* AAbonne) : FAbonne(AAbonne) {}
    void SurDeconnexion(IInterlocuteur* AInterlocuteur) override {
        const auto* interlocuteur = dynamic_cast<const TInterlocuteur*>(AInterlocuteur);
        if (interlocuteur && (interlocuteur->GetRoles() & CRoleInterlocuteurServeurDonnees) != 0)
            FAbonne->PosterArretDiffere();
    }

private:
    TAbonneAuxGestionPublicationEspacesClientTCP* FAbonne;
};

} // namespace

TAbonneAuxGestionPublicationEspacesClientTCP::TAbonneAuxGestionPublicationEspacesClientTCP(
    TRef<IInterlocuteur> AInterlocuteurLocal)
    : FInterlocuteurLocal(std::move(AInterlocuteurLocal)), FAbonneInterlocuteur(Creer<TAbonneInterlocuteur>(this)) {
    if (FInterlocuteurLocal)
        FInterlocuteurLocal->AjouterAbonne(FAbonneInterlocuteur.Get());
}

TAbonneAuxGestionPublicationEspacesClientTCP::~TAbonneAuxGestionPublicationEspacesClientTCP() {
    if (FInterlocuteurLocal)
        FInterlocuteurLocal->RetirerAbonne(FAbonneInterlocuteur.Get());
}

void TAbonneAuxGestionPublicationEspacesClientTCP::PosterArretDiffere() {
    TRef<IGestionTraitementDiffere> differe = TSingletonDictionnaireExtensions::Get<IGestionTraitementDiffere>();
    differe->AjouterTraitement(Creer<TArretDiffere>(GestionPublication()).Get(), true);
}

bool TArretDiffere::Executer() {
    if (FGestionPublication)
        FGestionPublication->Arreter(COrigineArretPerteServeur);
    return true;
}

} // namespace qv
