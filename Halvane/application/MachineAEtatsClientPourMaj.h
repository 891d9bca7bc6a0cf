#pragma once
// The update mode's client machine: connects once to the server of the stored connection, checks
// the version at the other end, asks the update service to install it when this installation
// must or may be updated, disconnects and makes the program quit. Everything it reports goes to
// the trace "TracesMaJ" at level 1.
#include "CommunProduits/base/ApplicationBoucle.h"
#include "Halvane/application/MachineAEtatsClient.h"

#include <functional>

namespace qv {

inline constexpr const char* CTraceMaj = "TracesMaJ";

// The version test of a peer against this program: 0 same version; 1 this program older with the
// same first ANombreNumeros numbers; 2 older otherwise (detail 4); 3 another version line, the
// first number or the second divided by 256 differing (detail 4); 4 newer with the same first
// numbers; 5 newer otherwise (detail 4); 6 not an accepted program: its product not in
// AProduits (detail 1), its kind neither a data server, a relay nor a controller, or not in
// AGenres (detail 2), its distribution another one while AMemeDistribution (detail 3). The sets
// hold one bit per product and per application kind.
uint8_t TesterCompatibiliteVersion(IInformationApplication& AInterlocuteur, IInformationApplication& ACeProgramme,
                                   int32_t ANombreNumeros, uint32_t AProduits, uint32_t AGenres,
                                   bool AMemeDistribution, uint8_t& ADetail);
// "Mise à jour inutile"... and "(Produits incompatibles)"...: the texts traced for a result.
std::string TexteCompatibilite(uint8_t ACode);
std::string TexteDetailCompatibilite(uint8_t ACode, uint8_t ADetail);

// The update client's memorised connection; forgetting removes this executable's entry and saves.
struct IStockageConnexionServeurPourMaj : virtual IInterface {
    QV_INTERFACE("{4F8D2A61-93B7-4C05-8E1A-D27C6B5F0E34}");
    virtual void OublierConnexion() = 0;
};

// What the update machine asks of the update service's client.
struct IClientSvcMajSecondaire : virtual IInterface {
    QV_INTERFACE("{A3C7E915-6B28-4F4D-9D01-5E8B2F7C4A63}");
    // Whether the request was accepted.
    virtual bool InstallerVersion(const TypeVersion& AVersion, bool AOptionnelle, bool AIndicateur) = 0;
};

using TInformationsInterlocuteur = std::function<TRef<IInformationApplication>(TInterlocuteur& AInterlocuteur)>;

class TEtatClientPourMaJDeconnecte : public TEtatDeconnecte {
public:
    QV_ETAT_CLIENT(TEtatClientPourMaJDeconnecte)
    bool Executer(TMachineAEtatsClientVantrel& AMachine) override;
    int32_t Tentatives() const noexcept { return FTentatives; }

private:
    int32_t FTentatives = 0;
};
class TEtatClientPourMaJEnCoursDeConnexion : public TEtatEnCoursDeConnexion {
public:
    QV_ETAT_CLIENT(TEtatClientPourMaJEnCoursDeConnexion)
};
class TEtatClientPourMaJConnecte : public TEtatConnecte {
public:
    QV_ETAT_CLIENT(TEtatClientPourMaJConnecte)
    bool Executer(TMachineAEtatsClientVantrel& AMachine) override;
};
class TEtatClientPourMaJEnCoursDeDeconnexion : public TEtatEnCoursDeDeconnexion {
public:
    QV_ETAT_CLIENT(TEtatClientPourMaJEnCoursDeDeconnexion)
    bool Executer(TMachineAEtatsClientVantrel& AMachine) override;
};

class TMachineAEtatsClientPourMaj : public TMachineAEtatsClientVantrel {
public:
    // AInformationsInterlocuteur gives the peer's announced application information.
    TMachineAEtatsClientPourMaj(TRef<IInformationApplication> AInformationApplication, TRef<IGestionClient> AClient,
                                TRef<IInformationsMachineAEtats> AInformationsConnexion, TRef<IAttente> AAttente,
                                TInterlocuteur* AInterlocuteur, uint32_t AProduitsCompatibles,
                                uint32_t AGenresCompatibles, TRef<IStockageConnexionServeurPourMaj> AStockage,
                                TRef<IClientSvcMajSecondaire> AClientSvcMaj,
                                TInformationsInterlocuteur AInformationsInterlocuteur);
    ~TMachineAEtatsClientPourMaj() override;

    void SurErreurInterlocuteur(IInterlocuteur* AInterlocuteur, const std::string& AMessage, bool AFatale) override;
    void SurDeconnexionImminente(TypeModeDeconnexionApplicatif, int64_t, const std::string&, IInterface*) override {}
    // The application's loop gets its quit message.
    static void TerminerApplication();
    static void Tracer(const std::string& ATexte);

protected:
    void DemarrerMachine(TEtatConnexionClient* AEtat) override;
    TRef<IInformationApplication> InformationApplicationInterlocuteur(TInterlocuteur& AInterlocuteur) override;
    uint8_t TesterCompatibilite(IInformationApplication* AInformations, uint8_t& ADetail) override;
    bool LancerMiseAJour(const TypeVersion& AVersion, uint8_t ACode) override;
    void SurIncompatibilite(IInformationApplication*, uint8_t) override {}
    void SurMiseAJourNonLancee() override {}

private:
    uint32_t FProduitsCompatibles;
    uint32_t FGenresCompatibles;
    TRef<IStockageConnexionServeurPourMaj> FStockage;
    TRef<IClientSvcMajSecondaire> FClientSvcMaj;
    TInformationsInterlocuteur FInformationsInterlocuteur;
    // Makes the loop turn at least once a second, so that the steps run.
    std::unique_ptr<IMinuterieApplication> FMinuterie;
    bool FLancementEnCours = false;
};

} // namespace qv
