#pragma once
// The publication comes down when the TCP client link to the data server breaks; the stop is not
// run inside the communication layer's disconnection handling but posted to the main loop.
#include "CommunProduits/base/TraitementDiffere.h"
#include "CommunProduits/data/Interlocuteur.h"
#include "Halvane/application/ImplGestionPublicationServeurHttpEspaces.h"

namespace qv {

// The data server's role among a peer's roles.
inline constexpr uint32_t CRoleInterlocuteurServeurDonnees = 2;

class TAbonneAuxGestionPublicationEspacesClientTCP : public TAbonneAuxGestionPublicationEspaces {
public:
    explicit TAbonneAuxGestionPublicationEspacesClientTCP(TRef<IInterlocuteur> AInterlocuteurLocal);
    ~TAbonneAuxGestionPublicationEspacesClientTCP() override;
    // Posts the deferred stop on the main loop's list.
    void PosterArretDiffere();

private:
    TRef<IInterlocuteur> FInterlocuteurLocal;
    TRef<IAbonneInterlocuteur> FAbonneInterlocuteur;
};

class TArretDiffere final : public TTraitementDiffere {
public:
    explicit TArretDiffere(TGestionPublicationServeurHttpEspaces* AGestionPublication)
        : TTraitementDiffere("TArretDiffere"), FGestionPublication(AGestionPublication) {}
    bool Executer() override;

private:
    TGestionPublicationServeurHttpEspaces* FGestionPublication;
};

} // namespace qv
