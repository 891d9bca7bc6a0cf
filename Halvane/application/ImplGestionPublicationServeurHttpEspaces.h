#pragma once
// Publication of the web spaces: the HTTP server of the spaces is started once the in-memory base
// is there and stopped on the administrator's demand, on a failure of the HTTP server, when the
// data server's peer is lost and when the application stops. Whether the server publishes by
// itself at the next start is kept in the settings section "PARAMETRESPUBLICATION".
#include "CommunProduits/base/GestionGlobaleEvenements.h"
#include "CommunProduits/base/JournalEvenements.h"
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/PersistanceParametres.h"
#include "CommunProduits/data/ListeBases.h"
#include "Halvane/application/DelegationsPublication.h"
#include "web-server/core/InterfacesServeurHttp.h"
#include "web-server/core/ServeurHttp.h"
#include "web-server/project/GestionServeurHttp.h"

#include <memory>
#include <vector>

namespace qv {

class TBaseXi;
class TGestionPublicationServeurHttpEspaces;

inline constexpr const char* SServeurHttpNonConnecte = "Le Serveur HTTP n'est pas connecté au Serveur.";
inline constexpr const char* CSectionParametresPublication = "PARAMETRESPUBLICATION";

// What wants to act on the publication; the manager hands itself to each one it is given.
class TAbonneAuxGestionPublicationEspaces {
public:
    virtual ~TAbonneAuxGestionPublicationEspaces() = default;
    void Initialiser(TGestionPublicationServeurHttpEspaces* AGestionPublicationServeurHttpEspaces) {
        FGestionPublication = AGestionPublicationServeurHttpEspaces;
    }
    TGestionPublicationServeurHttpEspaces* GestionPublication() const noexcept { return FGestionPublication; }

private:
    TGestionPublicationServeurHttpEspaces* FGestionPublication = nullptr;
};

using TAbonnesAuxGestionPublicationEspaces = std::vector<std::unique_ptr<TAbonneAuxGestionPublicationEspaces>>;

class TGestionPublicationServeurHttpEspaces
    : public TImplemente<TObjetInterfacable, IGestionPublicationServeurHttpEspaces> {
public:
    // AInvocateurs (not counted) must outlive the manager; AListeZezBases and AJournalAdmin may be
    // empty.
    TGestionPublicationServeurHttpEspaces(TGestionnaireInvocateursMultiples* AInvocateurs,
                                          TRef<IPersistanceParametresApplicatif> APersistance,
                                          TRef<IServeurHttp> AServeurHttp, TRef<ICustomJournal> AJournalApplication,
                                          TAbonnesAuxGestionPublicationEspaces AAbonnes,
                                          TRef<IListeZezBases> AListeZezBases,
                                          TRef<IParametresPublicationServeurHttp> AParametresPublication,
                                          TRef<IAdminJournalEvenement> AJournalAdmin);

    virtual uint32_t OuvrirContexteNotification() { return 0; }
    virtual void FermerContexteNotification(uint32_t AJeton) { (void)AJeton; }
    // Raises SServeurHttpNonConnecte without a base; a failed start stops (origin 4) and raises.
    void Publier(bool AAutomatique) override;
    virtual void SetBaseXi(TBaseXi* ABaseXi);
    virtual void SurDemarrageServeurHttp();
    virtual void AvantDemarrage() {}
    void Arreter(uint8_t AOrigine) override;
    void SetPublie(bool APublie) override { FPublie = APublie; }
    bool GetPublie() override { return FPublie; }
    void SetPublicationAutomatique(bool AAutomatique) override;
    bool GetPublicationAutomatique() override { return FPublicationAutomatique != 2; }

    TBaseXi* GetBaseXi() const noexcept { return FBaseXi; }
    // The delegations validated before each start and removed at each stop (none when null).
    void SetDelegations(TRef<IGestionDelegationDAuthentification> ADelegations) { FDelegations = std::move(ADelegations); }
    // How the data server is told of a start and of the stop of published spaces.
    void SetServeurDonnees(TServeurDonneesPublication AServeurDonnees) { FServeurDonnees = std::move(AServeurDonnees); }
    // The custom URLs of the spaces told to the data server; none here.
    virtual TypePersonnalisationsURLEspace GetPersonnalisationsURLEspaces() { return {}; }
    // The HTTP server's notification of a stop: only the outermost one (counter 1) counts.
    void SurArretServeurHttp(int32_t ACompteurReentrance);
    void SurErreurServeurHttp(const std::string& AErreur);

protected:
    ~TGestionPublicationServeurHttpEspaces() override;

private:
    void ChargerParametres();
    void SauverParametres();
    void SignalerChangement();
    static void SurEvenementBase(void* AObjet, TZezBase* ABase, TypeEvenementZezBase AEvenement);

    TGestionnaireInvocateursMultiples* FInvocateurs;
    TRef<IPersistanceParametresApplicatif> FPersistance;
    TRef<IServeurHttp> FServeurHttp;
    TRef<ICustomJournal> FJournalApplication;
    TAbonnesAuxGestionPublicationEspaces FAbonnes;
    TRef<IListeZezBases> FListeZezBases;
    TRef<IParametresPublicationServeurHttp> FParametresPublication;
    TRef<IAdminJournalEvenement> FJournalAdmin;

    TRef<IGestionDelegationDAuthentification> FDelegations;
    TServeurDonneesPublication FServeurDonnees;
    TBaseXi* FBaseXi = nullptr;
    bool FPublie = false;
    uint8_t FPublicationAutomatique = 0;
    bool FPublicationManuelle = true;
    TRef<IAbonneServeurHttp> FAbonneServeurHttp;
    std::unique_ptr<TAbonneurEvenementListeZezBase> FAbonneurListeBases;
};

} // namespace qv
