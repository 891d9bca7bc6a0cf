#include "Halvane/application/MachineAEtatsClientPourMaj.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Traces.h"

namespace qv {

namespace {

constexpr int32_t CNiveauTraceMaj = 1;
constexpr uint32_t CIntervalleMinuterieMs = 1000;

// The version cut (or filled with zeros) to ANombre numbers.
std::vector<uint32_t> Premiers(const TypeVersion& AVersion, int32_t ANombre) {
    std::vector<uint32_t> n(AVersion.Numeros);
    n.resize(static_cast<size_t>(ANombre), 0);
    return n;
}

uint32_t Numero(const TypeVersion& AVersion, size_t AIndice) {
    return AIndice < AVersion.Numeros.size() ? AVersion.Numeros[AIndice] : 0;
}

} // namespace

uint8_t TesterCompatibiliteVersion(IInformationApplication& AInterlocuteur, IInformationApplication& ACeProgramme,
                                   int32_t ANombreNumeros, uint32_t AProduits, uint32_t AGenres,
                                   bool AMemeDistribution, uint8_t& ADetail) {
    ADetail = 0;
    const uint32_t produit = AInterlocuteur.GetProduit();
    const TypeGenreApplicationVantrel genre = AInterlocuteur.GetGenreApplication();
    if (produit >= 32 || !(AProduits & (1u << produit))) {
        ADetail = 1;
        return 6;
    }
    if ((genre != GAI_ServeurDonnees && genre != GAI_Relais && genre != GAI_Controleur) || !(AGenres & (1u << genre))) {
        ADetail = 2;
        return 6;
    }
    if (AMemeDistribution && AInterlocuteur.GetPaysDistribution() != ACeProgramme.GetPaysDistribution()) {
        ADetail = 3;
        return 6;
    }
    const TypeVersion autre = AInterlocuteur.GetVersion(), moi = ACeProgramme.GetVersion();
    if (Numero(autre, 0) != Numero(moi, 0) || Numero(autre, 1) / 256 != Numero(moi, 1) / 256) {
        ADetail = 4;
        return 3;
    }
    const int32_t c = TypeVersion::Comparer(moi, autre);
    if (c == 0)
        return 0;
    const bool memesPremiers = Premiers(moi, ANombreNumeros) == Premiers(autre, ANombreNumeros);
    if (!memesPremiers)
        ADetail = 4;
    if (c < 0)
        return memesPremiers ? 1 : 2;
    return memesPremiers ? 4 : 5;
}

std::string TexteCompatibilite(uint8_t ACode) {
    switch (ACode) {
    case 0:
        return "Mise à jour inutile";
    case 1:
        return "Mise à jour possible";
    case 2:
        return "Mise à jour obligatoire";
    case 4:
        return "Versions compatibles";
    case 5:
        return "Versions incompatibles";
    case 6:
        return "Applications incompatibles";
    default:
        return "???";
    }
}

std::string TexteDetailCompatibilite(uint8_t ACode, uint8_t ADetail) {
    if (ACode == 0 || ACode == 1 || ACode == 4)
        return {};
    switch (ADetail) {
    case 1:
        return "(Produits incompatibles)";
    case 2:
        return "(Applications incompatibles)";
    case 3:
        return "(Distributions incompatibles)";
    case 4:
        return "(Versions incompatibles)";
    default:
        return Formater("(%d)", {static_cast<int32_t>(ADetail)});
    }
}

// ---- States ----

bool TEtatClientPourMaJDeconnecte::Executer(TMachineAEtatsClientVantrel& AMachine) {
    if (FTentatives != 0) {
        TMachineAEtatsClientPourMaj::TerminerApplication();
        return true;
    }
    FTentatives = 1;
    const TRef<IInformationsMachineAEtats> i = AMachine.GetInformationsConnexion();
    TMachineAEtatsClientPourMaj::Tracer(Formater("Tentative de connexion au Serveur : %s:%s",
                                                 {i->GetAdresseServeur(), std::to_string(i->GetPortServeur())}));
    AMachine.Connecter();
    return false;
}

bool TEtatClientPourMaJConnecte::Executer(TMachineAEtatsClientVantrel& AMachine) {
    AMachine.Deconnecter();
    return false;
}

bool TEtatClientPourMaJEnCoursDeDeconnexion::Executer(TMachineAEtatsClientVantrel&) {
    TMachineAEtatsClientPourMaj::TerminerApplication();
    return true;
}

// ---- Machine ----

TMachineAEtatsClientPourMaj::TMachineAEtatsClientPourMaj(
    TRef<IInformationApplication> AInformationApplication, TRef<IGestionClient> AClient,
    TRef<IInformationsMachineAEtats> AInformationsConnexion, TRef<IAttente> AAttente, TInterlocuteur* AInterlocuteur,
    uint32_t AProduitsCompatibles, uint32_t AGenresCompatibles, TRef<IStockageConnexionServeurPourMaj> AStockage,
    TRef<IClientSvcMajSecondaire> AClientSvcMaj, TInformationsInterlocuteur AInformationsInterlocuteur)
    : TMachineAEtatsClientVantrel(std::move(AInformationApplication), std::move(AClient),
                                  std::move(AInformationsConnexion), {}, std::move(AAttente), {}, AInterlocuteur),
      FProduitsCompatibles(AProduitsCompatibles), FGenresCompatibles(AGenresCompatibles),
      FStockage(std::move(AStockage)), FClientSvcMaj(std::move(AClientSvcMaj)),
      FInformationsInterlocuteur(std::move(AInformationsInterlocuteur)) {
    EnregistrerEtat(std::make_unique<TEtatClientPourMaJDeconnecte>());
    EnregistrerEtat(std::make_unique<TEtatClientPourMaJEnCoursDeConnexion>());
    EnregistrerEtat(std::make_unique<TEtatInterlocuteurPret>());
    EnregistrerEtat(std::make_unique<TEtatClientPourMaJConnecte>());
    EnregistrerEtat(std::make_unique<TEtatClientPourMaJEnCoursDeDeconnexion>());
    if (IApplicationBoucle* boucle = ApplicationBoucle())
        FMinuterie = boucle->CreerMinuterie([] {});
}

TMachineAEtatsClientPourMaj::~TMachineAEtatsClientPourMaj() = default;

void TMachineAEtatsClientPourMaj::TerminerApplication() {
    if (IApplicationBoucle* boucle = ApplicationBoucle())
        boucle->Terminate();
}

void TMachineAEtatsClientPourMaj::Tracer(const std::string& ATexte) {
    TTraceSimple::Tracer(CTraceMaj, ATexte, CNiveauTraceMaj);
}

void TMachineAEtatsClientPourMaj::DemarrerMachine(TEtatConnexionClient* AEtat) {
    TMachineAEtatsClientVantrel::DemarrerMachine(AEtat);
    if (FMinuterie)
        FMinuterie->DefinirIntervalle(CIntervalleMinuterieMs);
}

void TMachineAEtatsClientPourMaj::SurErreurInterlocuteur(IInterlocuteur* AInterlocuteur, const std::string& AMessage,
                                                         bool AFatale) {
    TMachineAEtatsClientVantrel::SurErreurInterlocuteur(AInterlocuteur, AMessage, AFatale);
    if (AFatale && FStockage)
        FStockage->OublierConnexion();
    Tracer(AMessage);
}

TRef<IInformationApplication> TMachineAEtatsClientPourMaj::InformationApplicationInterlocuteur(
    TInterlocuteur& AInterlocuteur) {
    return FInformationsInterlocuteur ? FInformationsInterlocuteur(AInterlocuteur) : TRef<IInformationApplication>();
}

uint8_t TMachineAEtatsClientPourMaj::TesterCompatibilite(IInformationApplication* AInformations, uint8_t& ADetail) {
    // A peer that did not describe itself is no accepted program.
    uint8_t code = 6;
    ADetail = 2;
    if (AInformations && FInformationApplication)
        code = TesterCompatibiliteVersion(*AInformations, *FInformationApplication, 3, FProduitsCompatibles,
                                          FGenresCompatibles, false, ADetail);
    Tracer(Formater("Résultat du test de compatibilité : %s %s",
                    {TexteCompatibilite(code), TexteDetailCompatibilite(code, ADetail)}));
    if (code == 6 && FStockage)
        FStockage->OublierConnexion();
    return code;
}

bool TMachineAEtatsClientPourMaj::LancerMiseAJour(const TypeVersion& AVersion, uint8_t ACode) {
    if ((ACode != 0 && ACode != 1 && ACode != 2 && ACode != 4 && ACode != 5) || FLancementEnCours)
        return false;
    FLancementEnCours = true;
    struct TFin {
        bool& Drapeau;
        ~TFin() { Drapeau = false; }
    } fin{FLancementEnCours};
    Tracer("Lancement de la mise à jour.");
    try {
        const bool optionnelle = ACode == 0 || ACode == 1 || ACode == 4;
        if (FClientSvcMaj && FClientSvcMaj->InstallerVersion(AVersion, optionnelle, true)) {
            Tracer("Lancement de la mise à jour réussi.");
            return true;
        }
        Tracer("Échec du lancement de la mise à jour.");
        return false;
    } catch (const std::exception& e) {
        Tracer(Formater("Exception \"%s\" lors du lancement de la mise à jour.", {std::string(e.what())}));
        throw;
    }
}

} // namespace qv
