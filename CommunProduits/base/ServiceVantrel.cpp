#include "CommunProduits/base/ServiceVantrel.h"

#include "CommunProduits/base/Application.h"
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/base/TexteIni.h"
#include "CommunProduits/base/ValeursSimples.h"

#include "platform/service/FichierUnite.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace qv {

uint32_t CodeSortieRaisonArret(TypeRaisonArretServiceNT ARaison) noexcept {
    switch (ARaison) {
    case RA_MiseAJour:
        return plateforme::CCodeServiceMiseAJour;
    case RA_TropInstancesLancees:
        return plateforme::CCodeServiceTropInstances;
    case RA_ServeurMemeContexteExecution:
        return plateforme::CCodeServiceMemeContexte;
    case RA_NonSpecifiee:
        break;
    }
    return 0;
}

bool RaisonArretDepuisNom(std::string_view ANom, TypeRaisonArretServiceNT& ARaison) {
    static constexpr std::pair<std::string_view, TypeRaisonArretServiceNT> noms[] = {
        {"RA_NonSpecifiee", RA_NonSpecifiee},
        {"RA_MiseAJour", RA_MiseAJour},
        {"RA_TropInstancesLancees", RA_TropInstancesLancees},
        {"RA_ServeurMemeContexteExecution", RA_ServeurMemeContexteExecution},
    };
    for (auto& [nom, raison] : noms)
        if (nom == ANom) {
            ARaison = raison;
            return true;
        }
    return false;
}

// ---- Service description -------------------------------------------------------------------------

TParametresServiceNT::TParametresServiceNT(TRef<IGestionArretApp> AGestionArret, std::string ANomService,
                                           std::string ADescription, std::string ACheminExecutable,
                                           std::string AParametres, std::vector<std::string> ADependances,
                                           TypeLoginOffusque ALogin, TypeMotDePasseOffusque AMotDePasse)
    : FGestionArret(std::move(AGestionArret)), FNomService(std::move(ANomService)),
      FDescription(std::move(ADescription)), FCheminExecutable(std::move(ACheminExecutable)),
      FParametres(std::move(AParametres)), FDependances(std::move(ADependances)), FLogin(std::move(ALogin)),
      FMotDePasse(std::move(AMotDePasse)) {}

void TParametresServiceNT::DemanderArret() {
    if (FGestionArret)
        FGestionArret->DemanderArret();
}

namespace {

std::string NomServiceMultiServeur(const std::string& APrefixe, const TypeVersion& AVersion,
                                   const std::string& ANomServeur) {
    return Formater("%s%d%dService%x", {APrefixe, AVersion.GetNumeroOuZero(0), AVersion.GetNumeroOuZero(1),
                                        TMethodesMathematique::Crc32_Old(ANomServeur)});
}

// The argument must come back whole from the command line, whatever the server's name holds: a
// quote is written \", and backslashes that end the name go after the closing quote, which they
// would otherwise turn into a quote of the name.
std::string ParametresMultiServeur(const std::string& ANomServeur) {
    size_t fin = ANomServeur.find_last_not_of('\\');
    fin = fin == std::string::npos ? 0 : fin + 1;
    std::string nom;
    for (size_t i = 0; i < fin; ++i) {
        if (ANomServeur[i] == '"')
            nom += '\\';
        nom += ANomServeur[i];
    }
    return Formater(" -Serveur \"%s\"%s", {nom, std::string_view(ANomServeur).substr(fin)});
}

} // namespace

TParametresServicesNTMultiServeur::TParametresServicesNTMultiServeur(
    IInformationApplication& AInformationApplication, TRef<IGestionArretApp> AGestionArret,
    std::string ANomServeur, std::string APrefixeNomService, std::string APrefixeAffichage,
    std::string ADescription, std::string ACheminExecutable, std::vector<std::string> ADependances,
    TypeLoginOffusque ALogin, TypeMotDePasseOffusque AMotDePasse)
    : TParametresServiceNT(
          std::move(AGestionArret),
          NomServiceMultiServeur(APrefixeNomService, VersionPrincipale(AInformationApplication.GetVersion()),
                                 ANomServeur),
          std::move(ADescription), std::move(ACheminExecutable), ParametresMultiServeur(ANomServeur),
          std::move(ADependances), std::move(ALogin), std::move(AMotDePasse)),
      FVersion(VersionPrincipale(AInformationApplication.GetVersion())), FNomServeur(std::move(ANomServeur)),
      FPrefixeAffichage(std::move(APrefixeAffichage)) {}

std::string TParametresServicesNTMultiServeur::GetNomAffiche() {
    return Formater("%s %d%d %s (%x)",
                    {FPrefixeAffichage, FVersion.GetNumeroOuZero(0), FVersion.GetNumeroOuZero(1),
                     LibelleServeur(), TMethodesMathematique::Crc32_Old(FNomServeur)});
}

// ---- Heartbeat -----------------------------------------------------------------------------------

TThreadSignalementStatusEnCours::TThreadSignalementStatusEnCours(
    std::shared_ptr<plateforme::TPoigneeStatutService> AHServiceStatus,
    const plateforme::TStatutService& AServiceStatus, int64_t APeriodeMs, int64_t ADureeMaxMs)
    : FHServiceStatus(std::move(AHServiceStatus)), FServiceStatus(AServiceStatus), FPeriodeMs(APeriodeMs),
      FTickcountMax(LireCompteurMillisecondes() + ADureeMaxMs) {
    FThread = std::thread([this] { Executer(); });
}

TThreadSignalementStatusEnCours::~TThreadSignalementStatusEnCours() {
    Arreter();
}

void TThreadSignalementStatusEnCours::Arreter() {
    {
        std::lock_guard l(FMutex);
        FFin = true;
    }
    FEvenementFinSignalementStatusEnCours.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TThreadSignalementStatusEnCours::Executer() {
    std::unique_lock l(FMutex);
    while (!FEvenementFinSignalementStatusEnCours.wait_for(l, std::chrono::milliseconds(FPeriodeMs),
                                                           [this] { return FFin; })) {
        if (LireCompteurMillisecondes() > FTickcountMax)
            return;
        ++FServiceStatus.PointControle;
        if (!FHServiceStatus || !FHServiceStatus->Signaler(FServiceStatus))
            return;
    }
}

// ---- Wrapper ---------------------------------------------------------------------------------------

namespace {

bool CommandeIndiqueService() {
    for (int i = 1, n = TLigneDeCommande::ParamCount(); i <= n; ++i) {
        if (EgalSansCasseAscii(TLigneDeCommande::ParamStr(i), "-svc"))
            return true;
    }
    return false;
}

} // namespace

TServiceNTVantrel::TServiceNTVantrel(TRef<IParametresServicesNT> AParametresServiceNT,
                                     uint32_t AEstimationTempsArret)
    : FParametresServiceNT(std::move(AParametresServiceNT)), FEstLance(CommandeIndiqueService()),
      FEstimationTempsArret(AEstimationTempsArret) {}

TServiceNTVantrel::~TServiceNTVantrel() {
    // The dispatcher (and the signal thread that calls CtrlHandler) go first.
    FStartThread.reset();
    ArreterHeartbeat();
}

void TServiceNTVantrel::Demarrer() {
    // The manager knows the service by its unit, not by a name in a dispatch table.
    {
        std::lock_guard l(FMutexDemarre);
        FThreadDemarre = false;
    }
    FStartThread = std::make_unique<plateforme::TDistributeurService>([this] { Main(); });
    try {
        FStartThread->Demarrer();
    } catch (const std::system_error&) {
        throw Exception(SErreurInitialisationService);
    }
    std::unique_lock l(FMutexDemarre);
    if (!FEvenementThreadDemarre.wait_for(l, std::chrono::milliseconds(1000),
                                          [this] { return FThreadDemarre; }))
        throw Exception(SErreurInitialisationService);
}

void TServiceNTVantrel::Main() {
    {
        std::lock_guard l(FMutex);
        FServiceStatus = {};
        FServiceStatus.TypeService =
            plateforme::CServiceProcessusPropre | plateforme::CServiceProcessusPartage;
        FServiceStatus.EtatCourant = plateforme::CEtatServiceDemarrageEnCours;
        FServiceStatus.ControlesAcceptes = plateforme::CAccepteArret | plateforme::CAcceptePreArret;
        FHServiceStatus = FStartThread->EnregistrerGestionnaireControle(
            [this](uint32_t ACodeControle) { return CtrlHandler(ACodeControle); });
        FServiceStatus.PointControle = 0;
        // A start may take longer than the manager's start time-out (bases to load): the heartbeat
        // keeps extending it, for a bounded time, until running or a stop is reported.
        FServiceStatus.IndicationAttente = CIndicationAttenteDemarrageMs;
        Signaler();
        ArreterHeartbeat();
        FThreadSignalementStatusEnCours = std::make_unique<TThreadSignalementStatusEnCours>(
            FHServiceStatus, FServiceStatus, 1000, CDureeMaxSignalementDemarrageMs);
    }
    std::lock_guard l(FMutexDemarre);
    FThreadDemarre = true;
    FEvenementThreadDemarre.notify_all();
}

void TServiceNTVantrel::Signaler() {
    if (FHServiceStatus)
        FHServiceStatus->Signaler(FServiceStatus);
}

uint32_t TServiceNTVantrel::CtrlHandler(uint32_t ACodeControle) {
    switch (ACodeControle) {
    case plateforme::CControleArret:
    case plateforme::CControleFermetureSysteme:
    case plateforme::CControlePreArret: {
        SetStatutArretEnCours(FEstimationTempsArret);
        TRef<IParametresServicesNT> parametres;
        {
            std::lock_guard l(FMutex);
            parametres = FParametresServiceNT;
        }
        if (parametres)
            parametres->DemanderArret();
        return 0;
    }
    case plateforme::CControleInterrogation:
        return 0;
    default:
        return plateforme::CErreurAppelNonImplemente;
    }
}

void TServiceNTVantrel::SetStatutDemarre() {
    std::lock_guard l(FMutex);
    if (!FHServiceStatus || FServiceStatus.EtatCourant == plateforme::CEtatServiceArrete ||
        FServiceStatus.EtatCourant == plateforme::CEtatServiceArretEnCours)
        return;
    ArreterHeartbeat();
    FServiceStatus.EtatCourant = plateforme::CEtatServiceEnCours;
    FServiceStatus.CodeSortieWin32 = 0;
    FServiceStatus.PointControle = 0;
    FServiceStatus.IndicationAttente = 0;
    Signaler();
}

void TServiceNTVantrel::SetStatutArretEnCours(uint32_t AdwWaitHint) {
    if (AdwWaitHint == 0 && FEstimationTempsArret != 0)
        AdwWaitHint = FEstimationTempsArret;
    std::lock_guard l(FMutex);
    if (!FHServiceStatus || FServiceStatus.EtatCourant == plateforme::CEtatServiceArrete ||
        FServiceStatus.EtatCourant == plateforme::CEtatServiceArretEnCours)
        return;
    FServiceStatus.EtatCourant = plateforme::CEtatServiceArretEnCours;
    FServiceStatus.CodeSortieWin32 = 0;
    FServiceStatus.CodeSortieSpecifique = CodeSortieRaisonArret(FRaisonArret);
    FServiceStatus.PointControle = 0;
    FServiceStatus.IndicationAttente = AdwWaitHint;
    Signaler();
    SignalementSCMArretEnCours();
}

void TServiceNTVantrel::SignalementSCMArretEnCours() {
    ArreterHeartbeat();
    FThreadSignalementStatusEnCours =
        std::make_unique<TThreadSignalementStatusEnCours>(FHServiceStatus, FServiceStatus);
}

void TServiceNTVantrel::ArreterHeartbeat() {
    // Stopping joins the thread; the heartbeat never takes FMutex, so this may run under it.
    FThreadSignalementStatusEnCours.reset();
}

void TServiceNTVantrel::SetStatutArrete() {
    {
        std::lock_guard l(FMutex);
        if (!FHServiceStatus)
            return;
        ArreterHeartbeat();
        FServiceStatus.EtatCourant = plateforme::CEtatServiceArrete;
        FServiceStatus.CodeSortieSpecifique = CodeSortieRaisonArret(FRaisonArret);
        Signaler();
        if (FRaisonArret != RA_NonSpecifiee)
            DefinirCodeSortieProcessus(
                plateforme::CodeSortieProcessusService(FServiceStatus.CodeSortieSpecifique));
    }
    if (FStartThread) {
        FStartThread->Terminer();
        FStartThread->AttendreFin(5000);
        FStartThread.reset();
    }
}

void TServiceNTVantrel::SignalerRaisonArret(TypeRaisonArretServiceNT ARaison) {
    std::lock_guard l(FMutex);
    FRaisonArret = ARaison;
}

void TServiceNTVantrel::ResetParametresServiceNT() {
    TRef<IParametresServicesNT> parametres;
    {
        std::lock_guard l(FMutex);
        parametres = FParametresServiceNT;
        FParametresServiceNT = nullptr;
    }
    // Released outside the lock: the stop manager they hold may go with them.
}

// ---- Start test hook -------------------------------------------------------------------------------

namespace {

class TTestLancement {
public:
    TTestLancement() {
        // Named like the program file, extension replaced, in the program's folder.
        const std::string programme = TLigneDeCommande::ParamStr(0);
        FChemin = ChangerExtension(programme, ".TestServiceWindows");
        std::ifstream f(FChemin, std::ios::binary);
        FPresent = !programme.empty() && f.good();
        if (FPresent)
            FSections = LireTexteIni(
                std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()));
    }

    // The keys common to both sections.
    void Appliquer(const char* ASection) const {
        if (!FPresent)
            return;
        int64_t attente = Entier(ASection, "TempsSleep", 0);
        if (attente > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(attente));
        if (Booleen(ASection, "DeclencherException", false))
            throw Exception(SGestionTestsLancementService);
    }

    std::string Texte(const char* ASection, const char* ACle) const {
        return ValeurIni(FSections, ASection, ACle);
    }

private:
    int64_t Entier(const char* ASection, const char* ACle, int64_t ADefaut) const {
        std::string t = Texte(ASection, ACle);
        try {
            size_t lu = 0;
            long long v = std::stoll(t, &lu, 10);
            return lu == t.size() ? v : ADefaut;
        } catch (const std::exception&) {
            return ADefaut;
        }
    }
    bool Booleen(const char* ASection, const char* ACle, bool ADefaut) const {
        std::string t = MinusculesAscii(Texte(ASection, ACle));
        if (t == "true")
            return true;
        if (t == "false")
            return false;
        return Entier(ASection, ACle, ADefaut ? 1 : 0) != 0;
    }

    std::string FChemin;
    bool FPresent = false;
    std::vector<TSectionIni> FSections;
};

struct TEtatSingleton {
    std::mutex Verrou;
    std::unique_ptr<TServiceNTVantrel> Instance;
    bool Enregistre = false;
};

TEtatSingleton& EtatSingleton() {
    static TEtatSingleton e;
    return e;
}

TServiceNTVantrel* Instance() {
    auto& e = EtatSingleton();
    std::lock_guard l(e.Verrou);
    return e.Instance.get();
}

} // namespace

// ---- Singleton ---------------------------------------------------------------------------------------

void TSingletonServiceNTVantrel::Demarrer(TRef<IParametresServicesNT> AParametresServiceNT,
                                          uint32_t AEstimationTempsArret) {
    TTestLancement test;
    test.Appliquer("AvantDemarrage");
    // One wrapper per process: a previous one is reported stopped and freed first.
    if (Instance())
        Finaliser();
    auto service =
        std::make_unique<TServiceNTVantrel>(std::move(AParametresServiceNT), AEstimationTempsArret);
    TServiceNTVantrel* cree = service.get();
    {
        auto& e = EtatSingleton();
        std::lock_guard l(e.Verrou);
        e.Instance = std::move(service);
        // Registered before the start, so that a wrapper whose start failed is freed too.
        if (!e.Enregistre) {
            e.Enregistre = true;
            EnregistrerClasseFinalisable(&TSingletonServiceNTVantrel::Finaliser, cfFinalisationPrecoce);
        }
    }
    if (cree->EstLance())
        cree->Demarrer();
    test.Appliquer("ApresDemarrage");
    std::string raison = test.Texte("ApresDemarrage", "RaisonArret");
    if (!raison.empty()) {
        TypeRaisonArretServiceNT valeur;
        if (!RaisonArretDepuisNom(raison, valeur))
            throw Exception(SGestionTestsLancementService + std::string(" : raison d'arrêt inconnue \"") +
                            raison + "\"");
        cree->SignalerRaisonArret(valeur);
        throw Exception("");
    }
}

bool TSingletonServiceNTVantrel::EstLance() {
    if (TServiceNTVantrel* s = Instance())
        return s->EstLance();
    return CommandeIndiqueService();
}

void TSingletonServiceNTVantrel::SetStatutDemarre() {
    if (TServiceNTVantrel* s = Instance())
        s->SetStatutDemarre();
}

void TSingletonServiceNTVantrel::SetStatutArretEnCours(uint32_t AdwWaitHint) {
    if (TServiceNTVantrel* s = Instance())
        s->SetStatutArretEnCours(AdwWaitHint);
}

void TSingletonServiceNTVantrel::SignalerRaisonArret(TypeRaisonArretServiceNT ARaison) {
    if (TServiceNTVantrel* s = Instance())
        s->SignalerRaisonArret(ARaison);
}

void TSingletonServiceNTVantrel::ResetParametresServiceNT() {
    if (TServiceNTVantrel* s = Instance())
        s->ResetParametresServiceNT();
}

void TSingletonServiceNTVantrel::Finaliser() {
    auto& e = EtatSingleton();
    std::unique_ptr<TServiceNTVantrel> instance;
    {
        std::lock_guard l(e.Verrou);
        // Early finalisation empties its list: the next wrapper registers again.
        e.Enregistre = false;
        if (!e.Instance)
            return;
    }
    if (int32_t secondes = OptionsLibrairies.TempsRalentissementArretServiceWindows; secondes > 0)
        std::this_thread::sleep_for(std::chrono::seconds(secondes));
    {
        std::lock_guard l(e.Verrou);
        instance = std::move(e.Instance);
    }
    if (instance)
        instance->SetStatutArrete();
}

// ---- Installation ------------------------------------------------------------------------------------

std::vector<std::string> DecouperLigneDeCommande(std::string_view ALigne) {
    std::vector<std::string> arguments;
    std::string courant;
    bool dansArgument = false, entreGuillemets = false;
    for (size_t i = 0; i < ALigne.size(); ++i) {
        char c = ALigne[i];
        if (c == '\\' && i + 1 < ALigne.size() && ALigne[i + 1] == '"') {
            courant += '"';
            dansArgument = true;
            ++i;
        } else if (c == '"') {
            entreGuillemets = !entreGuillemets;
            dansArgument = true;
        } else if (!entreGuillemets && (c == ' ' || c == '\t')) {
            if (dansArgument)
                arguments.push_back(std::move(courant));
            courant.clear();
            dansArgument = false;
        } else {
            courant += c;
            dansArgument = true;
        }
    }
    if (dansArgument)
        arguments.push_back(std::move(courant));
    return arguments;
}

std::string EcrireFichierUniteService(IParametresServicesNT& AParametres, const std::string& ADossier) {
    plateforme::TDescriptionUnite unite;
    unite.NomService = AParametres.GetNomService();
    unite.NomAffiche = AParametres.GetNomAffiche();
    unite.Description = AParametres.GetDescription();
    unite.CheminExecutable = AParametres.GetCheminExecutable();
    unite.Arguments = DecouperLigneDeCommande(AParametres.GetParametres());
    unite.Dependances = AParametres.GetDependances();
    TypeLoginOffusque login = AParametres.GetLogin();
    if (login.ValeurOffusquee.Longueur() > 0)
        unite.Utilisateur = login.ValeurEnClair();
    try {
        return plateforme::EcrireFichierUnite(unite, ADossier);
    } catch (const std::invalid_argument& e) {
        throw EArgumentException(e.what());
    } catch (const std::system_error& e) {
        throw EInOutError(e.what());
    }
}

} // namespace qv
