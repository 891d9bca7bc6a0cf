#include "web-server/sessions/SessionGestionnaireHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ObjetJSON.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/sessions/DispatchRequetesAjax.h"
#include "web-server/sessions/EnveloppeEchange.h"
#include "web-server/sessions/SessionErreur.h"
#include "web-server/sessions/SessionHttp.h"
#include "web-server/sessions/SessionSecuriteHttp.h"

#include "platform/crypto/Crypto.h"

#include <algorithm>
#include <charconv>

namespace qv {

using namespace plateforme;

namespace {

// Restores a flag on every way out.
class TDrapeauPendant {
public:
    explicit TDrapeauPendant(bool& ADrapeau) : FDrapeau(ADrapeau) { FDrapeau = true; }
    ~TDrapeauPendant() { FDrapeau = false; }

private:
    bool& FDrapeau;
};

} // namespace

// --- Cleanup -------------------------------------------------------------------------------------

TServiceNettoyageSessions::TServiceNettoyageSessions(TGestionnaireSessionsHttp& AGestionnaire)
    : FGestionnaire(&AGestionnaire),
      FProchainNettoyage(AGestionnaire.Parametres().Horloge.Compteur() + CPeriodeNettoyage) {}

bool TServiceNettoyageSessions::Traiter() {
    if (FGestionnaire->FSessions.empty())
        SetActif(false);
    const int64_t tick = FGestionnaire->Parametres().Horloge.Compteur();
    if (!GetActif() || tick < FProchainNettoyage)
        return true;
    FProchainNettoyage = tick + CPeriodeNettoyage;
    const int64_t maintenant = FGestionnaire->Parametres().Horloge.Instant();
    for (uint32_t n : FGestionnaire->NumerosSessions()) {
        const auto i = FGestionnaire->FSessions.find(n);
        if (i == FGestionnaire->FSessions.end() || !i->second)
            continue;
        TSecuriteSessionHttp* securite = i->second->Securite();
        if ((!securite || securite->EstLiberable(maintenant)) && !FGestionnaire->FAppelEnCours)
            FGestionnaire->DetruireSession(n);
        else
            try {
                i->second->NettoyerSession();
            } catch (const std::exception& e) {
                FGestionnaire->JournaliserException("TServiceNettoyageSessions.Invoquer [LSession.NettoyerSession]", e, n);
            }
    }
    return true;
}

// --- Session map ---------------------------------------------------------------------------------

TGestionnaireSessionsHttp::TGestionnaireSessionsHttp(TParametresSessionsHttp AParametres,
                                                     TRef<IListeJournauxHttp> AJournaux,
                                                     TDictionnaireExtensions* AExtensionsServeur, uint8_t AOptions)
    : FParametres(std::move(AParametres)), FListeJournaux(std::move(AJournaux)), FExtensionsServeur(AExtensionsServeur),
      FOptions(AOptions) {
    if (FExtensionsServeur)
        FExtensionsServeur->TryGet(FNotificateurModeExclusif);
    if (FListeJournaux)
        FJournalExceptions = FListeJournaux->GetJournal("Exceptions");
    FServiceNettoyage = Creer<TServiceNettoyageSessions>(*this);
    TServicesApplication::Ajouter(FServiceNettoyage.Get(), dsiIdle, psiEnDernier, false);
}

TGestionnaireSessionsHttp::~TGestionnaireSessionsHttp() {
    TServicesApplication::Enlever(FServiceNettoyage.Get());
    FServiceNettoyage->SetActif(false);
    DetruireToutesSessions();
    LibererAiguilleur();
}

void TGestionnaireSessionsHttp::LibererAiguilleur() {
    if (FAiguilleurPossede && FAiguilleur)
        FAiguilleur->Liberer();
    FAiguilleur = nullptr;
    FAiguilleurPossede = false;
}

TypeEtatModeExclusifHttp TGestionnaireSessionsHttp::EtatSelonNotificateur() {
    return FNotificateurModeExclusif && FNotificateurModeExclusif->EstEnModeExclusif() ? emeh_ModeExclusif : emeh_Normal;
}

void TGestionnaireSessionsHttp::SetBase(TBaseXi* ABase) {
    TBaseXi* ancienne = FBase;
    const TypeEtatModeExclusifHttp etat = FEtatModeExclusif;
    const bool rechargement = etat == emeh_BaseARechargerApresModeExclusif;
    FBase = ABase;
    if (ABase || !rechargement)
        FEtatModeExclusif = EtatSelonNotificateur();
    if (ABase) {
        if (!(FActif && rechargement)) {
            DetruireToutesSessions();
            if (!FActif && (FOptions & ogsActiverSurBase))
                Activer();
        }
    } else if (!rechargement)
        Desactiver();
    const bool apparitionOuDisparition = (ancienne == nullptr) != (ABase == nullptr);
    if (apparitionOuDisparition)
        LibererAiguilleur();
    if (ABase || (FOptions & ogsAiguilleurSansBase)) {
        if (!FAiguilleur) {
            FAiguilleur = CreerAiguilleur(ABase);
            FAiguilleurPossede = FAiguilleur != nullptr;
        }
        if (!FActif && (FOptions & ogsActiverSurAiguilleur))
            Activer();
    }
    if (apparitionOuDisparition || FEtatModeExclusif != etat)
        ChangementEtat();
}

void TGestionnaireSessionsHttp::OnChangementModeExclusif(bool AEntree, bool ARechargement) {
    try {
        FEtatModeExclusif = AEntree ? emeh_ModeExclusif : EtatSelonNotificateur();
        const bool recharge = FNotificateurModeExclusif && FNotificateurModeExclusif->EstBaseRechargee();
        if (ARechargement && AEntree == recharge)
            FEtatModeExclusif = emeh_BaseARechargerApresModeExclusif;
        ChangementEtat();
    } catch (const std::exception& e) {
        JournaliserException("TGestionnaireSessionsHttp.OnChangementModeExclusif", e, 0);
    }
}

void TGestionnaireSessionsHttp::ChangementEtat() {
    for (uint32_t n : NumerosSessions()) {
        try {
            TSessionHttp* s = TrouverSession(n);
            if (s && !s->ChangementEtat(FAiguilleur, FEtatModeExclusif))
                DetruireSession(n);
        } catch (const std::exception& e) {
            JournaliserException("TGestionnaireSessionsHttp.ChangementEtat", e, n);
        }
    }
}

void TGestionnaireSessionsHttp::SuivreMajProgrammees(TRef<ICustomJournal> AJournalApplication,
                                                     std::function<void(int64_t)> ANotification) {
    FTraitementMajProgrammee = std::make_unique<TTraitementMajProgrammeeSessionsHttp>(
        FParametres.Horloge, std::move(AJournalApplication), std::move(ANotification));
}

bool TGestionnaireSessionsHttp::EstMajProgrammee(bool AImminenteSeulement) {
    return FTraitementMajProgrammee && FTraitementMajProgrammee->EstMajProgrammee(AImminenteSeulement);
}

void TGestionnaireSessionsHttp::SurReponseDialogueServeur(bool ARecue) {
    FNombreSaisiesSansReponse = ARecue ? 0 : std::min(1000, FNombreSaisiesSansReponse + 1);
}

void TGestionnaireSessionsHttp::JournaliserException(const char* AOu, const std::exception& AErreur, uint32_t ANumero) {
    JournaliserExceptionSession(FJournalExceptions.Get(), AOu, AErreur, ANumero);
}

std::vector<uint32_t> TGestionnaireSessionsHttp::NumerosSessions() const {
    std::vector<uint32_t> r;
    r.reserve(FSessions.size());
    for (const auto& [n, s] : FSessions)
        r.push_back(n);
    std::sort(r.begin(), r.end());
    return r;
}

TSessionHttp* TGestionnaireSessionsHttp::CreerSession(TEchangeConnexionHttp& AEchange, uint8_t AGenreEspace) {
    if (FSessions.size() >= CNombreMaxSessions)
        return nullptr;
    // Session numbers travel in URLs: drawn from the secure source, so that one page cannot guess
    // the number of another.
    uint32_t tirage = 0;
    if (!EntierAleatoire(CNumeroSessionMax - 1, tirage).Reussi())
        return nullptr;
    uint32_t n = tirage + 1;
    for (size_t essais = 0; TrouverSession(n) && essais < CNombreMaxSessions; ++essais)
        n = n >= CNumeroSessionMax ? 1 : n + 1;
    if (TrouverSession(n))
        return nullptr;
    TSessionHttp* session = CreerSessionHttp(AEchange, n, AGenreEspace);
    if (!session)
        return nullptr;
    session->SetAiguilleur(FAiguilleur);
    session->SetEtatModeExclusif(FEtatModeExclusif);
    FSessions[n] = session;
    FServiceNettoyage->SetActif(true);
    return session;
}

TSessionHttp* TGestionnaireSessionsHttp::TrouverSession(uint32_t ANumero) {
    const auto i = FSessions.find(ANumero);
    if (i == FSessions.end() || !i->second)
        return nullptr;
    TSecuriteSessionHttp* securite = i->second->Securite();
    // The map's clock is the sessions' clock: read here, it costs no walk through the session.
    if (!securite || securite->EstLiberable(FParametres.Horloge.Instant())) {
        DetruireSession(ANumero);
        return nullptr;
    }
    return i->second;
}

bool TGestionnaireSessionsHttp::DetruireSession(uint32_t ANumero) {
    const auto i = FSessions.find(ANumero);
    if (i == FSessions.end())
        return false;
    TSessionHttp* session = i->second;
    FSessions.erase(i);
    try {
        if (session) {
            // Ended while the space's session is whole: its destructor would see only the base.
            session->FinSession();
            session->Liberer();
        }
        return true;
    } catch (const std::exception& e) {
        JournaliserException("TGestionnaireSessionsHttp.DetruireSession", e, ANumero);
        return false;
    }
}

void TGestionnaireSessionsHttp::DetruireToutesSessions() {
    for (uint32_t n : NumerosSessions())
        DetruireSession(n);
}

void TGestionnaireSessionsHttp::SetAiguilleur(TAiguilleurRequetesAjax* AAiguilleur) {
    LibererAiguilleur();
    FAiguilleur = AAiguilleur;
    for (const auto& [n, s] : FSessions)
        s->SetAiguilleur(AAiguilleur);
}

void TGestionnaireSessionsHttp::Activer() {
    if (FAiguilleur) {
        FActif = true;
        FEtatModeExclusif = EtatSelonNotificateur();
        SurActivation();
        return;
    }
    FActif = false;
    if (FOptions & ogsBaseObligatoire)
        throw Exception("La base n'est pas chargée");
}

void TGestionnaireSessionsHttp::Desactiver() {
    FActif = false;
    DetruireToutesSessions();
}

TParametresAppelFonction* TGestionnaireSessionsHttp::EnveloppeDeLEchange(TEchangeConnexionHttp& AEchange,
                                                                         const char* AAbsente, const char* ADejaLa,
                                                                         bool& ANouvelle) {
    TDictionnaireObjetParClasse& objets = AEchange.ObjetsParClasse();
    TParametresAppelFonction* enveloppe = nullptr;
    ANouvelle = false;
    if (AEchange.GetTraitementEnCours()) {
        objets.TryGet_(enveloppe);
        if (!enveloppe && FJournalExceptions)
            FJournalExceptions->Tracer(AAbsente);
        return enveloppe;
    }
    std::unique_ptr<TParametresAppelFonction> lu =
        TParametresAppelFonction::Lire(AEchange.GetCorpsRequeteTexte(), FParametres.ProfondeurMaxJson);
    if (!lu) {
        AEchange.SetCodeStatut(500);
        AEchange.SetTraitementEnCours({});
        // The body stays out of the journal: it carries logins and keys.
        if (FJournalExceptions)
            FJournalExceptions->Tracer("[TGestionnaireSessionsHttp] Erreur parsing JSON requete : \r\n"
                                       "AClient.PtrHttpRequest._Version1.BytesReceived : " +
                                       std::to_string(AEchange.GetCorpsRequete().size()) +
                                       "\r\nAClient.GetHeaderContentLength : " +
                                       std::to_string(AEchange.GetContentLength()) + "\r\n\r\n");
        return nullptr;
    }
    TParametresAppelFonction* ancien = nullptr;
    if (objets.TryGet_(ancien) && ancien) {
        objets.DeEnregistrerObjet<TParametresAppelFonction>(true);
        if (FJournalExceptions)
            FJournalExceptions->Tracer(ADejaLa);
    }
    enveloppe = lu.release();
    objets.EnregistrerObjet(enveloppe, true);
    ANouvelle = true;
    return enveloppe;
}

std::string TGestionnaireSessionsHttp::AppelFonction(TEchangeConnexionHttp& AEchange) {
    TDrapeauPendant appel(FAppelEnCours);
    bool nouvelle = false;
    TParametresAppelFonction* enveloppe =
        EnveloppeDeLEchange(AEchange, "ParametresAppelFonction n'existe pas sur une requete longue",
                            "ParametresAppelFonction existe deja", nouvelle);
    if (!enveloppe)
        return {};
    TSuiviConnexionHttp& suivi = AEchange.GetSuiviConnexion();
    suivi.NumeroSession = enveloppe->NumeroSession;
    suivi.NumeroOrdre = 0;
    suivi.NomAppel = enveloppe->NomFonction;
    enveloppe->CodeErreur = HttpErreurRequete_Aucune;
    std::string reponse;
    if (TSessionHttp* session = TrouverSession(enveloppe->NumeroSession)) {
        reponse = session->Securite()->Execute(AEchange, *enveloppe);
        if (enveloppe->SessionExpiree) {
            AEchange.SetTraitementEnCours({});
            DetruireSession(enveloppe->NumeroSession);
            if (enveloppe->CodeErreur != HttpErreurRequete_Aucune)
                reponse = TSessionErreur::RenvoyerErreur(enveloppe->CodeErreur);
        }
    } else {
        AEchange.SetTraitementEnCours({});
        enveloppe->CodeErreur = HttpErreurRequete_PageExpiree_1;
        reponse = TSessionErreur::RenvoyerErreur(enveloppe->CodeErreur);
    }
    suivi.Erreur = ErreurRequeteEnChaine(enveloppe->CodeErreur);
    return reponse;
}

std::string TGestionnaireSessionsHttp::AppelPolling(TEchangeConnexionHttp& AEchange) {
    bool nouvelle = false;
    TParametresAppelFonction* enveloppe =
        EnveloppeDeLEchange(AEchange, "LParametresEchangePolling n'existe pas sur une requete longue",
                            "ParametresEchangePolling existe deja", nouvelle);
    if (!enveloppe)
        return {};
    if (nouvelle) {
        TSuiviConnexionHttp& suivi = AEchange.GetSuiviConnexion();
        suivi.NumeroSession = enveloppe->NumeroSession;
        suivi.NumeroOrdre = 0;
        suivi.NomAppel = "appelpolling";
    }
    enveloppe->CodeErreur = HttpErreurRequete_Aucune;
    std::string reponse;
    if (TSessionHttp* session = TrouverSession(enveloppe->NumeroSession)) {
        reponse = session->Securite()->AppelPolling(AEchange, *enveloppe);
        if (enveloppe->SessionExpiree) {
            AEchange.SetTraitementEnCours({});
            DetruireSession(enveloppe->NumeroSession);
        }
    } else {
        AEchange.SetTraitementEnCours({});
        enveloppe->CodeErreur = HttpErreurRequete_PageExpiree_1;
    }
    if (enveloppe->CodeErreur != HttpErreurRequete_Aucune)
        reponse = TSessionErreur::RenvoyerErreur(enveloppe->CodeErreur);
    return reponse;
}

std::string TGestionnaireSessionsHttp::UploadFichierParTranche(TEchangeConnexionHttp& AEchange, uint32_t ANumeroSession,
                                                               const std::string& ANumeroOrdreChiffre,
                                                               TypeInfosUploadFile& AInfos, TypeEtatUpload& AEtat) {
    TDrapeauPendant appel(FAppelEnCours);
    AEtat = TEU_Erreur;
    TSuiviConnexionHttp& suivi = AEchange.GetSuiviConnexion();
    suivi.NumeroSession = ANumeroSession;
    suivi.NumeroOrdre = 0;
    suivi.NomAppel = "UploadFichierParTranche[" + AInfos.IdFichier + "]";
    TypeHttpErreurRequete code = HttpErreurRequete_Aucune;
    std::string reponse;
    if (TSessionHttp* session = TrouverSession(ANumeroSession)) {
        TObjetJson o;
        bool expiree = false;
        AEtat = session->Securite()->UploadFichier(AEchange, ANumeroOrdreChiffre, AInfos, code, o, expiree);
        o.Ajouter("etat", std::make_unique<TNombreJson>(int64_t{AEtat}));
        reponse = TexteJson(o);
        if (expiree) {
            DetruireSession(ANumeroSession);
            AEtat = TEU_Erreur;
            if (code == HttpErreurRequete_Aucune)
                code = HttpErreurRequete_PageExpiree_1;
            reponse = TSessionErreur::RenvoyerErreur(code);
        }
    } else {
        code = HttpErreurRequete_PageExpiree_1;
        reponse = TSessionErreur::RenvoyerErreur(code);
    }
    suivi.Erreur = ErreurRequeteEnChaine(code);
    return reponse;
}

void TGestionnaireSessionsHttp::DeconnecterSessionDeJSON(TEchangeConnexionHttp& AEchange) {
    try {
        std::unique_ptr<TObjetJson> o =
            LireObjetJsonEchange(AEchange.GetCorpsRequeteTexte(), FParametres.ProfondeurMaxJson);
        if (!o)
            return;
        int64_t n = 0;
        if (!EntierMembre(*o, "ns", n) || n <= 0 || n > CNumeroSessionMax)
            return;
        TSessionHttp* session = TrouverSession(static_cast<uint32_t>(n));
        if (session && session->Securite()->VerifierNumeroOrdre(&AEchange, TexteMembre(*o, "no"), false))
            DetruireSession(static_cast<uint32_t>(n));
    } catch (const std::exception&) {
        // A page being left gets no answer.
    }
}

void TGestionnaireSessionsHttp::RemplirUtilisateursParEspace(std::map<uint8_t, std::set<uint32_t>>& AUtilisateurs) {
    AUtilisateurs.clear();
    for (const auto& [n, s] : FSessions)
        if (s && s->EstAuthentifiee())
            AUtilisateurs[s->GetGenreEspace()].insert(s->NumeroUtilisateur());
}

std::string TGestionnaireSessionsHttp::GetDureeMaxRequete() const {
    int64_t max = 0;
    std::string texte;
    for (uint32_t n : NumerosSessions()) {
        const TSessionHttp* s = FSessions.at(n);
        if (s && s->DureeMaxRequete() > max) {
            max = s->DureeMaxRequete();
            texte = s->StrDureeMaxRequete();
        }
    }
    return texte;
}

std::string TGestionnaireSessionsHttp::GetXmlConnexionsEnCours() {
    static const std::pair<const char*, const char*> CTraductions[] = {
        {"connexionEnCours", "Connexions en cours"},
        {"nbUtilisateurs", "Nombre d'utilisateurs connectés :"},
        {"ListeConnectes", "Liste des utilisateurs connectés :"},
        {"espace", "Espace"},
        {"nombre", "Nombre"},
        {"session", "Session"},
        {"ip", "IP"},
        {"Utilisateur", "Utilisateur"},
        {"ENT", "ENT"},
        {"IdentifiantENT", "Connexion depuis un ENT"},
        {"APP", "APP"},
        {"ConnexionAppli", "Connexion depuis l'appli mobile"},
        {"Page", "Page"},
        {"Navigateur", "Navigateur"},
        {"Premiere", "Première"},
        {"Derniere", "Dernière"},
        {"DureeMax", "Durée max"},
        {"Requete", "Requête"},
    };
    std::string r = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                    "<?xml-stylesheet href=\"Journaux/ConnexionsEnCours.xsl\" type=\"text/xsl\"?><Connexions><traduc>";
    for (const auto& [nom, texte] : CTraductions)
        r += std::string("<") + nom + ">" + EchapperTexteXml(texte, false) + "</" + nom + ">";
    r += "</traduc>";
    if (FSessions.empty())
        return r + "<Message>Aucune connexion en cours</Message></Connexions>";
    std::map<uint8_t, std::set<uint32_t>> utilisateurs;
    RemplirUtilisateursParEspace(utilisateurs);
    auto espace = [&](const std::string& ANom, size_t ANombre) {
        r += "<Espace G=\"" + EchapperTexteXml(ANom, true) + "\" N=\"" + std::to_string(ANombre) + "\"/>";
    };
    r += "<ListeEspaces>";
    size_t total = 0, mobiles = 0, ent = 0;
    for (const auto& [genre, ensemble] : utilisateurs) {
        espace(NomEspace(genre), ensemble.size());
        total += ensemble.size();
    }
    for (const auto& [n, s] : FSessions) {
        TSecuriteSessionHttp* securite = s->Securite();
        if (s->GetGenreSourceConnexion() == GSC_ApplicationMobile || (securite && securite->EstAppliMobileSelonUserAgent()))
            ++mobiles;
        if (s->EstConnexionDepuisENT())
            ++ent;
    }
    if (mobiles)
        espace("Appli mobile", mobiles);
    espace("Total par ENT", ent);
    espace("Total", total);
    r += "</ListeEspaces><ListeConnexions>";
    for (uint32_t n : NumerosSessions())
        if (TSecuriteSessionHttp* securite = FSessions[n]->Securite())
            r += securite->GetConnexionPourJournal();
    return r + "</ListeConnexions></Connexions>";
}

bool TGestionnaireSessionsHttp::NumeroSessionDeUrl(TEchangeConnexionHttp& AEchange) {
    const std::string chemin = AEchange.GetCheminRelatif();
    size_t debut = 0;
    for (int i = 0; i < 3 && debut != std::string::npos; ++i) {
        const size_t p = chemin.find('/', debut);
        debut = p == std::string::npos ? p : p + 1;
    }
    uint64_t n = 0;
    if (debut != std::string::npos) {
        const size_t fin = std::min(chemin.find('/', debut), chemin.size());
        std::from_chars(chemin.data() + debut, chemin.data() + fin, n);
    }
    if (n == 0 || n > CNumeroSessionMax)
        AEchange.GetSuiviConnexion().Erreur = "Erreur numero session";
    else
        TrouverSession(static_cast<uint32_t>(n));
    return true;
}

} // namespace qv
