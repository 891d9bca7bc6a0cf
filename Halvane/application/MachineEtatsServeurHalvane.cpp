#include "Halvane/application/MachineEtatsServeurHalvane.h"

#include "CommunProduits/base/Chaines.h"

namespace qv {

const char* NomEtatServeurHalvane(TypeEtatServeurHalvane AEtat) noexcept {
    switch (AEtat) {
    case esh_Arrete:
        return "esh_Arrete";
    case esh_AttenteServeurDonnees:
        return "esh_AttenteServeurDonnees";
    case esh_AttenteBase:
        return "esh_AttenteBase";
    case esh_BaseChargee:
        return "esh_BaseChargee";
    case esh_Publie:
        return "esh_Publie";
    }
    return "?";
}

TMachineEtatsServeurHalvane::TMachineEtatsServeurHalvane(TRef<IGestionPublicationServeurHttpEspaces> APublication,
                                                         TRef<ICustomJournal> AJournal,
                                                         TypeParametresConnexionServeur AParametres, TLiens ALiens)
    : FPublication(std::move(APublication)), FJournal(std::move(AJournal)), FParametres(std::move(AParametres)),
      FLiens(std::move(ALiens)) {}

TMachineEtatsServeurHalvane::~TMachineEtatsServeurHalvane() { Arreter(); }

void TMachineEtatsServeurHalvane::Tracer(const std::string& ATexte) {
    if (FJournal)
        FJournal->Tracer(ATexte);
}

void TMachineEtatsServeurHalvane::Passer(TypeEtatServeurHalvane AEtat) {
    if (AEtat == FEtat)
        return;
    Tracer(Formater(SPassageEtatServeur, {NomEtatServeurHalvane(FEtat), NomEtatServeurHalvane(AEtat)}));
    FEtat = AEtat;
}

bool TMachineEtatsServeurHalvane::TenterPublication() {
    try {
        FPublication->Publier(true);
    } catch (const std::exception& e) {
        Tracer(Formater(SEchecPublicationAutomatique, {e.what()}));
    }
    return FPublication->GetPublie();
}

void TMachineEtatsServeurHalvane::Demarrer() {
    Passer(esh_AttenteServeurDonnees);
    if (FPublication && FPublication->GetPublicationAutomatique())
        TenterPublication();
    Pas();
    if (IApplicationBoucle* boucle = ApplicationBoucle()) {
        FMinuterie = boucle->CreerMinuterie([this] { Pas(); });
        FMinuterie->DefinirIntervalle(FParametres.DelaiRelanceMs);
    }
}

void TMachineEtatsServeurHalvane::Arreter() {
    FMinuterie.reset();
    if (FEtat != esh_Arrete)
        Passer(esh_Arrete);
}

void TMachineEtatsServeurHalvane::Pas() {
    try {
        const bool lien = FLiens.Connecter && FLiens.Connecter();
        const bool base = lien && FLiens.BaseChargee && FLiens.BaseChargee();
        switch (FEtat) {
        case esh_Arrete:
            return;
        case esh_AttenteServeurDonnees:
            if (!lien) {
                ++FTentatives;
                Tracer(Formater(STentativeServeurDonnees, {FParametres.Adresse, static_cast<int>(FParametres.Port),
                                                           static_cast<int>(FParametres.DelaiRelanceMs)}));
                return;
            }
            Passer(base ? esh_BaseChargee : esh_AttenteBase);
            break;
        case esh_AttenteBase:
            if (!lien || !base) {
                if (!lien)
                    Passer(esh_AttenteServeurDonnees);
                return;
            }
            Passer(esh_BaseChargee);
            break;
        case esh_BaseChargee:
        case esh_Publie:
            if (!lien || !base) {
                Passer(lien ? esh_AttenteBase : esh_AttenteServeurDonnees);
                return;
            }
            break;
        }
        if (FEtat == esh_BaseChargee && FPublication && FPublication->GetPublicationAutomatique() &&
            TenterPublication())
            Passer(esh_Publie);
        else if (FEtat == esh_Publie && FPublication && !FPublication->GetPublie())
            Passer(esh_BaseChargee);
    } catch (const std::exception& e) {
        Tracer(e.what());
    }
}

} // namespace qv
