#include "web-server/core/MiseAJourFichiers.h"

#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Offuscation.h"
#include "CommunProduits/security/UrlDecomposee.h"
#include "platform/crypto/Crypto.h"
#include "platform/partage/Partage.h"
#include "platform/systeme/Systeme.h"

#include <chrono>
#include <random>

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

// ---- Download service ----

TServiceVantrelMiseAJourFichiers::TServiceVantrelMiseAJourFichiers(TSessionClientsHttp& ASessions,
                                                                   std::span<const uint8_t> ACle,
                                                                   std::span<const uint8_t> AIv)
    : FSessions(ASessions), FChiffreur(CreerChiffreurAES(ACle, AIv)) {
    FThread = std::thread([this] { Boucle(); });
}

TServiceVantrelMiseAJourFichiers::~TServiceVantrelMiseAJourFichiers() {
    Arreter();
    for (const TypeResultatTelechargement& r : FResultats)
        if (!r.CheminFichierTemporaire.empty())
            plateforme::SupprimerFichierChemin(r.CheminFichierTemporaire);
}

void TServiceVantrelMiseAJourFichiers::Arreter() {
    {
        std::lock_guard v(FVerrou);
        FArret = true;
        FDemandes.clear();
        if (FRequete)
            FRequete->Interrompre();
    }
    FCondition.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TServiceVantrelMiseAJourFichiers::Telecharger(const TGuid& AIdentifiant, const std::string& AUrl, bool AChiffre,
                                                   const std::string& ADossier) {
    {
        std::lock_guard v(FVerrou);
        if (FArret)
            return;
        FDemandes.push_back({AIdentifiant, AUrl, AChiffre, ADossier});
        ++FEnCours;
    }
    FCondition.notify_all();
}

size_t TServiceVantrelMiseAJourFichiers::NombreEnCours() {
    std::lock_guard v(FVerrou);
    return FEnCours;
}

void TServiceVantrelMiseAJourFichiers::Boucle() {
    plateforme::NommerThread("MiseAJourFichiers");
    for (;;) {
        TDemande d;
        {
            std::unique_lock v(FVerrou);
            FCondition.wait(v, [this] { return FArret || !FDemandes.empty(); });
            if (FArret)
                return;
            d = std::move(FDemandes.front());
            FDemandes.pop_front();
        }
        TypeResultatTelechargement r = Executer(d);
        {
            std::lock_guard v(FVerrou);
            FResultats.push_back(std::move(r));
        }
        TFileTravauxThreadPrincipal::Reveiller();
    }
}

TypeResultatTelechargement TServiceVantrelMiseAJourFichiers::Executer(const TDemande& ADemande) {
    TypeResultatTelechargement r{ADemande.Identifiant, ADemande.Url, {}, true, {}};
    try {
        if (ADemande.Url.empty())
            throw Exception(SAdresseTelechargementVide);
        TypeUrlDecomposee url;
        // Only TLS with the server's certificate checked: the file is trusted for what it holds.
        if (!url.TrySetUrlComplete(ADemande.Url) || !url.Https || url.NomServeur.empty())
            throw Exception(Formater(STelechargementHttpsSeulement, {ADemande.Url}));
        TClientHttp client(FSessions, url.NomServeur, url.PortTcp);
        std::vector<uint8_t> contenu;
        {
            TRequeteHttp requete(client, Creer<TAttenteBloquante>(), "GET", url.ParamUrl + url.ExtraInfo, true, true);
            requete.SetRedirectionsHttpsSeulement(true);
            requete.SetTailleMaxReponse(CTailleMaxFichierMisAJour);
            requete.AffecterTimeOuts(30000, 30000, 30000, 300000);
            {
                std::lock_guard v(FVerrou);
                if (FArret)
                    throw Exception(SRequeteHttpInterrompue);
                FRequete = &requete;
            }
            try {
                requete.Executer();
            } catch (...) {
                std::lock_guard v(FVerrou);
                FRequete = nullptr;
                throw;
            }
            {
                std::lock_guard v(FVerrou);
                FRequete = nullptr;
            }
            if (requete.StatutReponse() != "200")
                throw Exception(Formater(SReponseTelechargement, {requete.StatutReponse(), requete.StrStatutReponse()}));
            contenu = requete.Reponse();
        }
        std::vector<uint8_t> clair;
        if (ADemande.Chiffre && !FChiffreur->TryDechiffrer(contenu, clair))
            throw Exception(SContenuChiffreIllisible);
        // A save folder named by the settings may not exist yet.
        TDirectory::CreateDirectory(ADemande.Dossier);
        const std::string temporaire = TFile::CreerFichierTemporaire(ADemande.Dossier, "telechargement", ".tmp");
        try {
            TFluxFichier f(temporaire, TypeOuvertureFichier::Existant, TypeAccesFichier::Ecriture);
            if (!contenu.empty() && f.Ecrire(contenu.data(), contenu.size()) != contenu.size())
                throw Exception(Formater(SRemplacementImpossible, {temporaire, "écriture incomplète"}));
            f.Synchroniser();
        } catch (...) {
            plateforme::SupprimerFichierChemin(temporaire);
            throw;
        }
        r.CheminFichierTemporaire = temporaire;
        r.Erreur = false;
    } catch (const std::exception& e) {
        r.TexteErreur = e.what();
    }
    return r;
}

bool TServiceVantrelMiseAJourFichiers::Traiter() {
    std::vector<TypeResultatTelechargement> resultats;
    {
        std::lock_guard v(FVerrou);
        resultats.swap(FResultats);
        FEnCours -= resultats.size();
    }
    if (resultats.empty())
        return true;
    if (FGestion)
        FGestion(resultats);
    else
        for (const TypeResultatTelechargement& r : resultats)
            if (!r.CheminFichierTemporaire.empty())
                plateforme::SupprimerFichierChemin(r.CheminFichierTemporaire);
    return true;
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
    FService = Creer<TServiceVantrelMiseAJourFichiers>(ASessions, cle, iv);
    plateforme::EffacerMemoire(cle.data(), cle.size());
    FService->SetGestionResultats([this](std::vector<TypeResultatTelechargement>& AResultats) { TraiterResultats(AResultats); });
    TServicesApplication::Ajouter(FService.Get(), dsiIdle, psiIndifferent, true);
}

TGestionnaireMiseAJourFichiers::~TGestionnaireMiseAJourFichiers() {
    FTache->SetActif(false);
    FTache->Detacher();
    TServicesApplication::Enlever(FService.Get());
    FService->SetGestionResultats({});
    FService->Arreter();
    FFichiers.clear();
}

void TGestionnaireMiseAJourFichiers::Demander(const TGuid& AIdentifiant, TInformationsFichierAMettreAJour& AInfos) {
    FService->Telecharger(AIdentifiant, AInfos.UrlTelechargement(), AInfos.FAChiffrer,
                          plateforme::DossierDuFichier(AInfos.FCheminEnregistrement));
}

void TGestionnaireMiseAJourFichiers::DeclarerFichier(const TGuid& AIdentifiant, const std::string& ANomFichier,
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

bool TGestionnaireMiseAJourFichiers::RetirerFichier(const TGuid& AIdentifiant) {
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

std::vector<uint8_t> TGestionnaireMiseAJourFichiers::LireContenuDechiffre(const TGuid& AIdentifiant) {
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

void TGestionnaireMiseAJourFichiers::TelechargerFichier(const TGuid& AIdentifiant) {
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
        if (it != FFichiers.end() && !r.Erreur) {
            TInformationsFichierAMettreAJour& i = *it->second;
            bool modifie = false;
            std::string erreur;
            try {
                if (i.FCheminAUtiliser.empty() || TFile::LastWriteTime(i.FCheminAUtiliser) == 0 ||
                    !TFile::SameFile(i.FCheminAUtiliser, r.CheminFichierTemporaire)) {
                    // One rename replaces the saved copy; the delivered copy is never touched.
                    const plateforme::TResultatSysteme res =
                        plateforme::RenommerFichierDurable(r.CheminFichierTemporaire, i.FCheminEnregistrement);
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
            if (!r.CheminFichierTemporaire.empty())
                plateforme::SupprimerFichierChemin(r.CheminFichierTemporaire);
            if (erreur.empty()) {
                for (const auto& a : CopieAbonnes())
                    a->SurReponse(r.Identifiant, modifie);
                continue;
            }
            r.Erreur = true;
            r.TexteErreur = erreur;
        }
        if (!r.CheminFichierTemporaire.empty())
            plateforme::SupprimerFichierChemin(r.CheminFichierTemporaire);
        if (it == FFichiers.end())
            continue;
        if (it->second->FTracerEchec && FJournal)
            FJournal->Ajouter(COrigineHistorique, Formater(SErreurTelechargementUrl, {r.Url, r.TexteErreur}));
        for (const auto& a : CopieAbonnes())
            a->SurErreur(r.Identifiant, r.TexteErreur);
    }
}

} // namespace qv
