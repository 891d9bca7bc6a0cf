#include "web-server/core/MiseAJourFichiers.h"

#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Offuscation.h"
#include "CommunProduits/security/UrlDecomposee.h"
#include "platform/crypto/Crypto.h"
#include "platform/partage/Partage.h"
#include "platform/systeme/Systeme.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <random>
#include <utility>

namespace qv {

// ---- The files' key ----

namespace {

constexpr uint8_t CCleParDefaut[32] = {0xF5, 0xB5, 0x8C, 0x71, 0xBB, 0xBA, 0xDE, 0x01, 0x46, 0xC9, 0xF4,
                                       0x86, 0x52, 0xB8, 0x75, 0xF8, 0xA4, 0x5F, 0xB0, 0xB8, 0xCA, 0xB2,
                                       0xAC, 0x3E, 0x78, 0x2E, 0xDC, 0x25, 0x1F, 0x65, 0xE9, 0x54};
constexpr uint8_t CIvParDefaut[16] = {0x4B, 0x43, 0xBA, 0x6A, 0xA4, 0xDE, 0x05, 0x13,
                                      0xC2, 0x62, 0x41, 0x5A, 0xA7, 0xE5, 0x0B, 0x20};

struct TCleOffusquee {
    std::mutex Verrou;
    std::vector<uint8_t> Cle, Iv;
};

TCleOffusquee& CleOffusquee() {
    static TCleOffusquee c;
    std::lock_guard v(c.Verrou);
    if (c.Cle.empty()) {
        c.Cle = OffusquerOctets(CCleParDefaut);
        c.Iv = OffusquerOctets(CIvParDefaut);
    }
    return c;
}

// Drawn from the clock, as the pool's starting point needs nothing stronger.
int32_t Aleatoire(int32_t ABorne) {
    static std::mt19937 generateur(
        static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return ABorne <= 0 ? 0 : std::uniform_int_distribution<int32_t>(0, ABorne - 1)(generateur);
}

} // namespace

void DefinirCleFichiersMisAJour(std::span<const uint8_t> ACle, std::span<const uint8_t> AIv) {
    if (ACle.size() != 32 || AIv.size() != 16)
        throw EArgumentException("Clé de 32 octets et vecteur de 16 octets attendus");
    TCleOffusquee& c = CleOffusquee();
    std::lock_guard v(c.Verrou);
    c.Cle = OffusquerOctets(ACle);
    c.Iv = OffusquerOctets(AIv);
}

void LireCleFichiersMisAJour(std::vector<uint8_t>& ACle, std::vector<uint8_t>& AIv) {
    TCleOffusquee& c = CleOffusquee();
    std::lock_guard v(c.Verrou);
    ACle = DesoffusquerOctets(c.Cle);
    AIv = DesoffusquerOctets(c.Iv);
}

// ---- Download thread ----

namespace {

bool ContientSansCasse(std::string_view ATexte, std::string_view AMotif) {
    return std::search(ATexte.begin(), ATexte.end(), AMotif.begin(), AMotif.end(), [](char A, char B) {
               return std::tolower(static_cast<unsigned char>(A)) == std::tolower(static_cast<unsigned char>(B));
           }) != ATexte.end();
}

} // namespace

TThreadMiseAjourFichiers::TThreadMiseAjourFichiers(TypeParametresSessionTelechargement ASession,
                                                   std::vector<uint8_t> ACleAES,
                                                   std::vector<uint8_t> AVecteurInitialisation)
    : FParametresSession(std::move(ASession)), FCleAES(std::move(ACleAES)),
      FVecteurInitialisation(std::move(AVecteurInitialisation)) {
    Demarrer();
}

void TThreadMiseAjourFichiers::AvantBoucle() {
    plateforme::NommerThread("MiseAJourFichiers");
    FAttente = Creer<TAttenteBloquante>();
    FSession = std::make_unique<TSessionClientsHttp>(FParametresSession.InfoCreation);
    FSession->DefinirFichierAutorites(FParametresSession.FichierAutorites);
    try {
        FChiffreur = CreerChiffreurAES(FCleAES, FVecteurInitialisation);
    } catch (const Exception& e) {
        // Only the requests to encipher fail with it.
        FErreurChiffreur = e.Message();
    }
    plateforme::EffacerMemoire(FCleAES.data(), FCleAES.size());
    plateforme::EffacerMemoire(FVecteurInitialisation.data(), FVecteurInitialisation.size());
    FCleAES.clear();
    FVecteurInitialisation.clear();
}

TypeResultatTelechargement TThreadMiseAjourFichiers::Traiter(TypeReferenceTelechargement& AReference) {
    try {
        if (AReference.AChiffrer && !FChiffreur)
            throw Exception(FErreurChiffreur);
        return Telecharger(AReference, *FSession, FAttente, FChiffreur.Get());
    } catch (const Exception& e) {
        return {AReference.Identifiant, {}, true, e.Message(), AReference.Url};
    }
}

void TThreadMiseAjourFichiers::ApresBoucle() {
    FChiffreur = nullptr;
    FSession.reset();
    FAttente = nullptr;
    TClasseFinalisable::FinaliserTout(cfFinalisationThread);
}

bool TThreadMiseAjourFichiers::EstCodeSucces(const std::string& AStatut) {
    return AStatut.size() == 3 && AStatut[0] == '2';
}

std::string TThreadMiseAjourFichiers::TexteErreurReponse(const std::string& AStatut, const std::string& ATexteStatut,
                                                         const std::string& ATypeContenu,
                                                         const std::vector<uint8_t>& ACorps) {
    std::string r = ATexteStatut.empty() ? AStatut : ATexteStatut;
    if (!ACorps.empty()) {
        const TEncodage& encodage =
            ContientSansCasse(ATypeContenu, "; charset=utf-8") ? TEncodage::UTF8() : TEncodage::ANSI();
        r += " - " + encodage.Decoder(ACorps);
    }
    return r;
}

TypeResultatTelechargement TThreadMiseAjourFichiers::Telecharger(const TypeReferenceTelechargement& AReference,
                                                                 TSessionClientsHttp& ASession,
                                                                 TRef<IAttente> AAttente, IChiffreur* AChiffreur) {
    TypeResultatTelechargement r{AReference.Identifiant, {}, false, {}, AReference.Url};
    TypeUrlDecomposee url;
    // Only TLS with the server's certificate checked: the file is installed and served as it comes.
    if (!url.TrySetUrlComplete(AReference.Url) || !url.Https || url.NomServeur.empty())
        throw Exception(Formater(STelechargementHttpsSeulement, {AReference.Url}));
    TClientHttp client(ASession, url.NomServeur, url.PortTcp);
    const std::string chemin = url.ParamUrl.empty() ? "/" : url.ParamUrl;
    TRequeteHttp requete(client, std::move(AAttente), "GET", chemin + url.ExtraInfo, true, false, "HTTP/1.1");
    requete.SetRedirectionsHttpsSeulement(true);
    requete.SetTailleMaxReponse(CTailleMaxFichierMisAJour);
    requete.AffecterTimeOuts(30000, 30000, 30000, 300000);
    requete.Executer();

    const std::string statut = requete.StatutReponse();
    if (!EstCodeSucces(statut)) {
        r.EstUneErreur = true;
        r.Erreur = TexteErreurReponse(statut, requete.StrStatutReponse(), requete.TypeMimeReponse(), requete.Reponse());
        return r;
    }
    if (!AReference.Dossier.empty())
        TDirectory::CreateDirectory(AReference.Dossier);
    const std::string fichier =
        TFile::CreerFichierTemporaire(AReference.Dossier, AReference.Identifiant.ToString(), ".tmp");
    try {
        std::vector<uint8_t> chiffre;
        if (AReference.AChiffrer) {
            if (!AChiffreur)
                throw Exception(SChiffreurSansDechiffrement);
            chiffre = AChiffreur->Chiffrer(requete.Reponse());
        }
        const std::vector<uint8_t>& contenu = AReference.AChiffrer ? chiffre : requete.Reponse();
        TFluxFichier f(fichier, TypeOuvertureFichier::Existant, TypeAccesFichier::Ecriture);
        if (!contenu.empty() && f.Ecrire(contenu.data(), contenu.size()) != contenu.size())
            throw Exception(Formater(SRemplacementImpossible, {fichier, "écriture incomplète"}));
        f.Synchroniser();
    } catch (...) {
        plateforme::SupprimerFichierChemin(fichier);
        throw;
    }
    r.Chemin = fichier;
    return r;
}

// ---- Download service ----

TServiceVantrelMiseAJourFichiers::TServiceVantrelMiseAJourFichiers(TypeParametresSessionTelechargement ASessionsHttp,
                                                                   std::span<const uint8_t> ACle,
                                                                   std::span<const uint8_t> AIv)
    : FSessionsHttp(std::move(ASessionsHttp)), FCleAES(ACle.begin(), ACle.end()), FVecteurInitialisation(AIv.begin(), AIv.end()) {}

TServiceVantrelMiseAJourFichiers::~TServiceVantrelMiseAJourFichiers() {
    SetActif(false);
    plateforme::EffacerMemoire(FCleAES.data(), FCleAES.size());
}

void TServiceVantrelMiseAJourFichiers::SetActif(bool AActif) {
    if (AActif == GetActif())
        return;
    if (AActif) {
        FThread = std::make_unique<TThreadMiseAjourFichiers>(FSessionsHttp, FCleAES, FVecteurInitialisation);
        return;
    }
    FThread->Arreter();
    Livrer();
    FThread.reset();
    FListe.clear();
}

void TServiceVantrelMiseAJourFichiers::Livrer() {
    std::vector<TypeResultatTelechargement> resultats = FThread->Recuperer();
    if (FSurResultats)
        FSurResultats(resultats);
    else
        for (const TypeResultatTelechargement& r : resultats)
            if (!r.Chemin.empty())
                plateforme::SupprimerFichierChemin(r.Chemin);
}

bool TServiceVantrelMiseAJourFichiers::Traiter() {
    if (!FThread)
        return true;
    Livrer();
    if (!FListe.empty())
        FThread->Ajouter(std::exchange(FListe, {}));
    return true;
}

void TServiceVantrelMiseAJourFichiers::AjouterTelechargement(const TGuid& AIdentifiant, const std::string& AUrl,
                                                             bool AChiffrer, const std::string& ADossier) {
    if (!AUrl.empty())
        FListe.push_back({AIdentifiant, AUrl, AChiffrer, ADossier});
}

// ---- One declared file ----

TInformationsFichierAMettreAJour::TInformationsFichierAMettreAJour(const std::string& ANomFichier,
                                                                   const std::string& ACheminEnregistrement,
                                                                   const std::string& ACheminOrigine,
                                                                   const std::vector<std::string>& APoolUrlTelechargement,
                                                                   bool AChiffrer, bool ATracerEchec)
    : FAChiffrer(AChiffrer), FTracerEchec(ATracerEchec) {
    if (ANomFichier.empty())
        throw Exception(SNomFichierAMaintenirManquant);
    if (ACheminEnregistrement.empty())
        throw Exception(Formater(SEmplacementFichierAMaintenirManquant, {ANomFichier}));
    FCheminEnregistrement = TPath::Make(ACheminEnregistrement, ANomFichier);
    if (!ACheminOrigine.empty())
        FCheminOrigine = TPath::Make(ACheminOrigine, ANomFichier);
    ModifierPoolUrlTelechargement(APoolUrlTelechargement);
    // The newer of the delivered and the saved copy; the saved one when both have the same date.
    const double t1 = FCheminOrigine.empty() ? 0 : TFile::LastWriteTime(FCheminOrigine);
    const double t2 = TFile::LastWriteTime(FCheminEnregistrement);
    if (t1 > t2)
        FCheminAUtiliser = FCheminOrigine;
    else if (t2 > 0)
        FCheminAUtiliser = FCheminEnregistrement;
}

void TInformationsFichierAMettreAJour::AjouterUrlTelechargement(const std::string& AUrlTelechargement) {
    FPoolUrlTelechargement.push_back(AUrlTelechargement);
}

void TInformationsFichierAMettreAJour::ModifierPoolUrlTelechargement(const std::vector<std::string>& APoolUrlTelechargement) {
    FPoolUrlTelechargement = APoolUrlTelechargement;
    FPositionUrl = Aleatoire(static_cast<int32_t>(FPoolUrlTelechargement.size()));
}

std::string TInformationsFichierAMettreAJour::UrlTelechargement() {
    if (FPositionUrl < 0 || FPositionUrl >= static_cast<int32_t>(FPoolUrlTelechargement.size()))
        return {};
    std::string r = FPoolUrlTelechargement[static_cast<size_t>(FPositionUrl)];
    FPositionUrl = (FPositionUrl + 1) % static_cast<int32_t>(FPoolUrlTelechargement.size());
    return r;
}

// ---- Task ----

TTacheMiseAJourFichiers::TTacheMiseAJourFichiers(TGestionnaireMiseAJourFichiers* AGestionnaire,
                                                 TLectureDateHeure AMaintenant)
    : TTachePlanifiee(false, dsiIdle, AMaintenant), FGestionnaire(AGestionnaire) {}

void TTacheMiseAJourFichiers::Executer() {
    if (FGestionnaire)
        FGestionnaire->ExecuterPassage();
}

// ---- Manager ----

TGestionnaireMiseAJourFichiers::TGestionnaireMiseAJourFichiers(TSessionClientsHttp& ASessions,
                                                               TRef<IJournalHistorique> AJournal,
                                                               TLectureDateHeure AMaintenant)
    : FJournal(std::move(AJournal)) {
    FTache = Creer<TTacheMiseAJourFichiers>(this, AMaintenant);
    FTache->SetPeriode(1.0);
    FTache->SetDateDebut(AMaintenant() + (1 + Aleatoire(180)) / 1440.0);
    FTache->SetActif(true);
    std::vector<uint8_t> cle, iv;
    LireCleFichiersMisAJour(cle, iv);
    FChiffreur = CreerChiffreurAES(cle, iv);
    FService = Creer<TServiceVantrelMiseAJourFichiers>(TypeParametresSessionTelechargement::De(ASessions), cle, iv);
    plateforme::EffacerMemoire(cle.data(), cle.size());
    FService->AffecterSurResultats([this](std::vector<TypeResultatTelechargement>& AResultats) { TraiterResultats(AResultats); });
    TServicesApplication::Ajouter(FService.Get(), dsiIdle, psiIndifferent, true);
}

TGestionnaireMiseAJourFichiers::~TGestionnaireMiseAJourFichiers() {
    FTache->SetActif(false);
    FTache->Detacher();
    TServicesApplication::Enlever(FService.Get());
    FService->AffecterSurResultats({});
    FService->SetActif(false);
    FFichiers.clear();
}

void TGestionnaireMiseAJourFichiers::Demander(const TGuid& AIdentifiant, TInformationsFichierAMettreAJour& AInfos) {
    const std::string url = AInfos.UrlTelechargement();
    if (url.empty()) {
        // The service ignores an empty address: the failure is told here.
        std::vector<TypeResultatTelechargement> echec{{AIdentifiant, {}, true, SAdresseTelechargementVide, {}}};
        TraiterResultats(echec);
        return;
    }
    FService->AjouterTelechargement(AIdentifiant, url, AInfos.FAChiffrer,
                                    plateforme::DossierDuFichier(AInfos.FCheminEnregistrement));
}

void TGestionnaireMiseAJourFichiers::AjouterFichier(const TGuid& AIdentifiant, const std::string& ANomFichier,
                                                     const std::string& ACheminEnregistrement,
                                                     const std::string& ACheminOrigine,
                                                     const std::vector<std::string>& APoolUrlTelechargement,
                                                     bool AChiffrer, bool ATracerEchec) {
    if (FFichiers.contains(AIdentifiant))
        return;
    auto infos = std::make_unique<TInformationsFichierAMettreAJour>(ANomFichier, ACheminEnregistrement, ACheminOrigine,
                                                                    APoolUrlTelechargement, AChiffrer, ATracerEchec);
    TInformationsFichierAMettreAJour& i = *FFichiers.emplace(AIdentifiant, std::move(infos)).first->second;
    if (i.FCheminAUtiliser.empty() && !i.FPoolUrlTelechargement.empty())
        Demander(AIdentifiant, i);
}

bool TGestionnaireMiseAJourFichiers::SupprimerFichier(const TGuid& AIdentifiant) {
    return FFichiers.erase(AIdentifiant) != 0;
}

void TGestionnaireMiseAJourFichiers::AjouterUrlTelechargement(const TGuid& AIdentifiant, const std::string& AUrl) {
    const auto it = FFichiers.find(AIdentifiant);
    if (it == FFichiers.end())
        return;
    it->second->AjouterUrlTelechargement(AUrl);
    if (it->second->FCheminAUtiliser.empty())
        Demander(AIdentifiant, *it->second);
}

void TGestionnaireMiseAJourFichiers::ModifierPoolUrlTelechargement(const TGuid& AIdentifiant,
                                                                   const std::vector<std::string>& APoolUrlTelechargement) {
    if (const auto it = FFichiers.find(AIdentifiant); it != FFichiers.end())
        it->second->ModifierPoolUrlTelechargement(APoolUrlTelechargement);
}

std::string TGestionnaireMiseAJourFichiers::GetCheminAUtiliser(const TGuid& AIdentifiant) {
    const auto it = FFichiers.find(AIdentifiant);
    return it == FFichiers.end() ? std::string() : it->second->FCheminAUtiliser;
}

std::vector<uint8_t> TGestionnaireMiseAJourFichiers::GetContenuDechiffre(const TGuid& AIdentifiant) {
    const auto it = FFichiers.find(AIdentifiant);
    if (it == FFichiers.end())
        return {};
    if (!it->second->FAChiffrer)
        throw Exception(SFichierNonChiffre);
    if (it->second->FCheminAUtiliser.empty())
        return {};
    TFluxFichier f(it->second->FCheminAUtiliser, TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture);
    std::vector<uint8_t> chiffre(static_cast<size_t>(f.GetTaille()));
    if (!chiffre.empty())
        f.LireExactement(chiffre.data(), chiffre.size());
    return FChiffreur->Dechiffrer(chiffre);
}

void TGestionnaireMiseAJourFichiers::MettreAJour(const TGuid& AIdentifiant) {
    if (const auto it = FFichiers.find(AIdentifiant); it != FFichiers.end())
        Demander(AIdentifiant, *it->second);
}

void TGestionnaireMiseAJourFichiers::Abonner(TRef<INotifMiseAJourFichier> AAbonne) {
    for (const auto& a : FAbonnes)
        if (a.Get() == AAbonne.Get())
            return;
    FAbonnes.push_back(std::move(AAbonne));
}

void TGestionnaireMiseAJourFichiers::Desabonner(TRef<INotifMiseAJourFichier> AAbonne) {
    std::erase_if(FAbonnes, [&](const TRef<INotifMiseAJourFichier>& a) { return a.Get() == AAbonne.Get(); });
}

void TGestionnaireMiseAJourFichiers::ExecuterPassage() {
    for (auto& [id, infos] : FFichiers)
        Demander(id, *infos);
}

void TGestionnaireMiseAJourFichiers::TraiterResultats(std::vector<TypeResultatTelechargement>& AResultats) {
    for (TypeResultatTelechargement& r : AResultats) {
        const auto it = FFichiers.find(r.Identifiant);
        if (it != FFichiers.end() && !r.EstUneErreur) {
            TInformationsFichierAMettreAJour& i = *it->second;
            bool modifie = false;
            std::string erreur;
            try {
                if (i.FCheminAUtiliser.empty() || TFile::LastWriteTime(i.FCheminAUtiliser) == 0 ||
                    !TFile::SameFile(i.FCheminAUtiliser, r.Chemin)) {
                    // One rename replaces the saved copy; the delivered copy is never touched.
                    const plateforme::TResultatSysteme res =
                        plateforme::RenommerFichierDurable(r.Chemin, i.FCheminEnregistrement);
                    if (!res.Reussi())
                        erreur = Formater(SRemplacementImpossible,
                                          {i.FCheminEnregistrement, plateforme::TexteErreur(res.Code)});
                    else {
                        i.FCheminAUtiliser = i.FCheminEnregistrement;
                        modifie = true;
                    }
                }
            } catch (const std::exception& e) {
                erreur = e.what();
            }
            if (!r.Chemin.empty())
                plateforme::SupprimerFichierChemin(r.Chemin);
            if (erreur.empty()) {
                for (const auto& a : CopieAbonnes())
                    a->SurReponse(r.Identifiant, modifie);
                continue;
            }
            r.EstUneErreur = true;
            r.Erreur = erreur;
        }
        if (!r.Chemin.empty())
            plateforme::SupprimerFichierChemin(r.Chemin);
        if (it == FFichiers.end())
            continue;
        if (it->second->FTracerEchec && FJournal)
            FJournal->Ajouter(COrigineHistorique, Formater(SErreurTelechargementUrl, {r.Url, r.Erreur}));
        for (const auto& a : CopieAbonnes())
            a->SurErreur(r.Identifiant, r.Erreur);
    }
}

} // namespace qv
