#pragma once
// The HTTP server of the main thread. TServeurHttp is an idle service of the application: it starts
// and stops the HTTP thread on demand, waits (while the main loop keeps running) until the thread
// has started or stopped, and on every idle turn takes what the HTTP thread queued and runs it.
// TServeurConnexionHttp is the server of the publications: the header step (address filter, root
// redirection, verb check, routing, POST and PUT pre-checks, the treatment), the body step, and the
// response (text body, compression, security headers).
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/ServicesApplication.h"
#include "CommunProduits/security/AdresseIp.h"
#include "web-server/core/CompresseursHttp.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/GenerationPageHtml.h"
#include "web-server/core/JournauxHttp.h"
#include "web-server/core/ThreadServeurHttp.h"
#include "web-server/core/TraitementRequeteHttp.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv {

inline constexpr const char* SEchecDemarrageServeurHttp = "Échec du démarrage du serveur HTTP.";
inline constexpr const char* SAiguilleurNonAssigne = "Aiguilleur non assigné";

// What the layers above learn of a server: its thread's reports, and its end.
struct IAbonneServeurHttp : IAbonneSequenceurServeurHttp {
    QV_INTERFACE("{8E4E151E-A48B-4E67-BB6F-2C53C0606CD2}");
    virtual void TraiterArret(int32_t ACompteurReentrance) = 0;
};

struct IConditionAttenteActivationServeurHttp : IConditionFinDAttente {
    QV_INTERFACE("{4C0E3B7A-8D0B-4E27-9D8E-3C5B1F0A7E21}");
    // Raises with the messages of a failed start.
    virtual void VerifierErreur() = 0;
};

// The wait of one activation or deactivation.
class TConditionAttenteActivationServeurHttp
    : public TImplemente<TObjetInterfacable, IAbonneServeurHttp, IConditionAttenteActivationServeurHttp> {
public:
    explicit TConditionAttenteActivationServeurHttp(bool AActivation) : FActivation(AActivation) {}
    void TraiterFinInitialisation() override;
    void TraiterTrace(const std::string&) override {}
    void TraiterErreur(const std::string& AErreur) override;
    void TraiterArret(int32_t ACompteurReentrance) override;
    bool EstAtteinte(bool AArretEnCours, bool AVerificationDemandee) override;
    void VerifierErreur() override;
    const std::string& Messages() const noexcept { return FMessages; }

protected:
    ~TConditionAttenteActivationServeurHttp() override = default;

private:
    void AjouterMessage(const std::string& AMessage);
    bool FFinAttente = false;
    bool FActivation;
    bool FEchec = false;
    std::string FMessages;
};

class TServeurHttp
    : public TImplemente<TObjetInterfacable, IServiceVantrel, IFabriqueEchangesServeurHttp, IGestionServeurHttp> {
public:
    // AAttente: the main thread's wait (also the thread's wake-up); none takes the application's.
    // ANomServeur empty: the product's name and four-number version when the application is known.
    TServeurHttp(std::string APrefixeUrl, std::string ANomServeur, TRef<IAttente> AAttente = nullptr);

    void SetPrefixeUrl(std::string APrefixeUrl);
    const std::string& GetPrefixeUrl() const noexcept { return FPrefixeUrl; }
    const std::string& GetNomServeur() const noexcept { return FNomServeur; }
    // The port the thread listens on, while active.
    uint16_t GetPortEcoute() const noexcept;

    void Abonner(TRef<IAbonneServeurHttp> AAbonne);
    void Desabonner(IAbonneServeurHttp* AAbonne);

    // IServiceVantrel: active while the thread exists; SetActif starts or stops it and waits.
    bool GetActif() override { return FThread != nullptr; }
    void SetActif(bool AActif) override { Activer(AActif); }
    void Activer(bool AActif);
    bool Traiter() override { return Executer(); }
    bool Entrer() override {
        ++FCompteurReentrance;
        return true;
    }
    void Sortir() override { --FCompteurReentrance; }

    TEchangeServeurHttp* CreerEchange() override;
    void LibererEchange(TEchangeServeurHttp* AEchange) override;
    void TraiterEntetesRequete(TEchangeServeurHttp*) override {}
    void TraiterCorpsRequete(TEchangeServeurHttp* AEchange) override = 0;
    void AnnulerTraitementsEnCours() override;

    // Removes the service from the application and stops the thread; the owner calls it before
    // giving the server up.
    void Detruire();

protected:
    ~TServeurHttp() override;
    bool Executer();
    void Diffuser(const std::function<void(IAbonneServeurHttp&)>& AAppel);

private:
    class TMinuterie;
    void DemarrerThread();
    void DemanderArretThread();

    TThreadServeurHttp* FThread = nullptr;
    TRef<IAttente> FAttente;
    TPileObjetsEmpilables FPileParamAbonne;
    TPileObjetsEmpilables FPileParamGestion;
    std::vector<TRef<IAbonneServeurHttp>> FAbonnes;
    int32_t FCompteurReentrance = 0;
    std::unique_ptr<TMinuterie> FMinuterie;
    std::string FNomServeur;
    std::string FPrefixeUrl;
    std::string FCheminPrefixe;
};

class TServeurConnexionHttp : public TServeurHttp {
public:
    // AVerbesAutorises: a set of TypeVerbeHttp ordinals (bit n for verb n).
    TServeurConnexionHttp(std::string APrefixeUrl, TRef<TAiguilleurHttp> AAiguilleur,
                          std::shared_ptr<TGestionnaireCompresseursHttp> ACompresseurs,
                          std::shared_ptr<TGestionnaireJournauxHttp> AJournaux,
                          TRef<IImpersonnalisationUtilisateur> AImpersonnalisation,
                          TRef<ICustomJournal> AJournalExceptions, uint32_t AVerbesAutorises,
                          TRef<IAttente> AAttente = nullptr);

    void SetGestionnaireErreur(TRef<IGestionnaireErreurHttp> AGestionnaire) { FGestionnaireErreur = std::move(AGestionnaire); }
    void SetChangementLangue(TRef<IChangementLangueHttp> AChangement) { FChangementLangue = std::move(AChangement); }
    void SetFiltreAdresses(bool AActif, TypeBlocsIp ABlocs);
    void SetRacine(std::string ARacine) { FRacine = std::move(ARacine); }
    void SetTraceTrigger(TRef<ITraceTriggerDocument> ATrace) { FTraceTrigger = std::move(ATrace); }

    TEchangeServeurHttp* CreerEchange() override;
    void TraiterEntetesRequete(TEchangeServeurHttp* AEchange) override;
    void TraiterCorpsRequete(TEchangeServeurHttp* AEchange) override;

    // The verbs that GET, HEAD and POST make.
    static uint32_t VerbesParDefaut() noexcept;

protected:
    ~TServeurConnexionHttp() override = default;

private:
    void ExecuterTraitement(TEchangeConnexionHttp& AEchange, ITraitementRequeteHttp& ATraitement);
    void EnvoyerReponse(TEchangeConnexionHttp& AEchange, bool AAvecCorps);
    void JournaliserException(const char* AEtape, const std::exception& AException);
    void AppliquerPolitiqueConnexion(TEchangeConnexionHttp& AEchange);
    bool TypeCompressible(const std::string& AType) const;

    TRef<TAiguilleurHttp> FAiguilleur;
    std::shared_ptr<TGestionnaireCompresseursHttp> FCompresseurs;
    std::shared_ptr<TGestionnaireJournauxHttp> FJournaux;
    TRef<ICustomJournal> FJournalExceptions;
    TRef<ITraceTriggerDocument> FTraceTrigger;
    std::vector<std::string> FTypesCompressibles;
    std::string FRacine;
    TRef<IGestionnaireErreurHttp> FGestionnaireErreur;
    TRef<IChangementLangueHttp> FChangementLangue;
    TRef<IImpersonnalisationUtilisateur> FImpersonnalisation;
    bool FFiltrageAdresses = false;
    TypeBlocsIp FBlocsAutorises;
    uint32_t FVerbesAutorises;
};

} // namespace qv
