#include "users/BaseUtilisateurs.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/Format.h"
#include "web-server/core/TachePlanifiee.h"
#include "platform/crypto/Crypto.h"
#include "web-server/core/SecurisationCompteBaseZK.h"
#include "users/NotificationsApplicativesUTI.h"

namespace qv {

namespace {

bool EgalSansCasse(std::string_view A, std::string_view B) {
    return ComparerChainesLocale(A, B, TCompareOptions{coIgnoreCase}) == 0;
}

} // namespace

// ---- TXiUtilisateur ----

bool TXiUtilisateur::LireUtilisateur(uint32_t AIdent, TypeUtilisateur& AUtilisateur) {
    uint32_t numero = 0;
    return AIdent != 0 && ChercherNumeroParIdent(AIdent, numero) && LireArticle(numero, &AUtilisateur);
}

uint32_t TXiUtilisateur::UtilisateurDeLogin(const TypeLoginOffusque& ALogin) {
    const std::string login = ValeurEnClairOuVide(ALogin);
    if (Rogner(login).empty())
        return 0;
    TypeUtilisateur u;
    for (uint32_t n : GetNumerosArticles())
        if (LireArticle(n, &u) && EgalSansCasse(ValeurEnClairOuVide(u.SecretAuthentification.Login), login))
            return u.Ident;
    return 0;
}

std::vector<uint32_t> TXiUtilisateur::UtilisateursDEmail(std::string_view AEmail) {
    std::vector<uint32_t> r;
    const std::string_view email = Rogner(AEmail);
    if (email.empty())
        return r;
    TypeUtilisateur u;
    for (uint32_t n : GetNumerosArticles())
        if (LireArticle(n, &u) && EgalSansCasse(Rogner(u.Email), email))
            r.push_back(u.Ident);
    return r;
}

// ---- TXiSourceConnexionConnue ----

std::string TXiSourceConnexionConnue::EnClair(const TypeChaineChiffree& AValeur) {
    if (AValeur.EstVide())
        return {};
    TRef<IFournisseurChiffreurs> f = Supports<IFournisseurChiffreurs>(GetChiffreurBase());
    if (!f)
        throw Exception("Chiffreur non assigné");
    return AValeur.EnClair(*f);
}

uint32_t TXiSourceConnexionConnue::SourceDIdentifiant(uint32_t AUtilisateur, TypeGenreSourceConnexion AGenre,
                                                      std::string_view AIdentifiant) {
    if (AIdentifiant.empty())
        return 0;
    TypeSourceConnexionConnue s;
    for (uint32_t n : GetNumerosArticles())
        if (LireArticle(n, &s) && s.NumeroUtilisateur == AUtilisateur && s.Genre == AGenre &&
            EnClair(s.IdentifiantSysteme) == AIdentifiant)
            return n;
    return 0;
}

uint32_t TXiSourceConnexionConnue::SourceDeLibelles(uint32_t AUtilisateur, TypeGenreSourceConnexion AGenre,
                                                    std::string_view ALibelleSysteme, std::string_view ALibelleSaisi) {
    TypeSourceConnexionConnue s;
    for (uint32_t n : GetNumerosArticles())
        if (LireArticle(n, &s) && s.NumeroUtilisateur == AUtilisateur && s.Genre == AGenre &&
            EnClair(s.LibelleSysteme) == ALibelleSysteme && EnClair(s.LibelleSaisi) == ALibelleSaisi)
            return n;
    return 0;
}

std::vector<uint32_t> TXiSourceConnexionConnue::SourcesDeUtilisateur(uint32_t AUtilisateur) {
    return ArticlesDeUtilisateur<TypeSourceConnexionConnue>(*this, AUtilisateur);
}

// ---- Applicative notices ----

std::vector<uint32_t> TXiCibleNotificationApplicative::CiblesDeUtilisateur(uint32_t AUtilisateur) {
    std::vector<uint32_t> r;
    TypeCibleNotificationApplicative c;
    for (uint32_t n : GetNumerosArticles())
        if (LireArticle(n, &c) && c.NumeroUtilisateur == AUtilisateur)
            r.push_back(c.Ident);
    return r;
}

// ---- TXiPolitiqueSecurite ----

TypePolitiqueSecurite TXiPolitiqueSecurite::GetPolitiqueDeGenreIndividu(TypeGenreIndividuAuthentifiable AGenre) {
    TypePolitiqueSecuriteGenre p;
    for (uint32_t n : GetNumerosArticles())
        if (LireArticle(n, &p) && p.Genre == AGenre)
            return p.Politique;
    throw Exception(Formater(SPolitiqueSecuriteAbsente, {static_cast<int32_t>(AGenre)}));
}

void TXiPolitiqueSecurite::AffecterPolitique(TypeGenreIndividuAuthentifiable AGenre, const TypePolitiqueSecurite& APolitique) {
    TypePolitiqueSecuriteGenre p;
    for (uint32_t n : GetNumerosArticles())
        if (LireArticle(n, &p) && p.Genre == AGenre) {
            p.Politique = APolitique;
            Modifier(n, &p);
            return;
        }
    p = TypePolitiqueSecuriteGenre{0, AGenre, APolitique};
    Creer(&p);
}

// ---- TMemorisationJetonReconnexionAutoDoubleAuth ----

TMemorisationJetonReconnexionAutoDoubleAuth::TMemorisationJetonReconnexionAutoDoubleAuth(
    std::function<TDateTime()> AMaintenant)
    : FMaintenant(AMaintenant ? std::move(AMaintenant) : [] { return DateHeureLocaleActuelle(); }) {}

void TMemorisationJetonReconnexionAutoDoubleAuth::Purger(TDateTime AMaintenant) {
    for (auto it = FJetons.begin(); it != FJetons.end();) {
        std::erase_if(it->second, [&](const TJeton& j) { return j.Expiration < AMaintenant; });
        it = it->second.empty() ? FJetons.erase(it) : std::next(it);
    }
}

void TMemorisationJetonReconnexionAutoDoubleAuth::AjouterJeton(const std::string& ACle, const TypeMotDePasseOffusque& AJeton) {
    std::vector<uint8_t> empreinte = EmpreinteJetonReconnexion(AJeton);
    if (empreinte.empty())
        return;
    FJetons[ACle].push_back({std::move(empreinte), FMaintenant() + CDureeValiditeJours});
}

bool TMemorisationJetonReconnexionAutoDoubleAuth::EstUnJetonConnu(const std::string& ACle,
                                                                 const TypeMotDePasseOffusque& AJeton) {
    Purger(FMaintenant());
    const std::vector<uint8_t> empreinte = EmpreinteJetonReconnexion(AJeton);
    auto it = FJetons.find(ACle);
    if (empreinte.empty() || it == FJetons.end())
        return false;
    std::vector<TJeton>& jetons = it->second;
    for (size_t i = 0; i < jetons.size(); ++i)
        if (jetons[i].Empreinte.size() == empreinte.size() &&
            plateforme::OctetsEgauxTempsConstant(jetons[i].Empreinte.data(), empreinte.data(), empreinte.size())) {
            jetons.erase(jetons.begin() + static_cast<std::ptrdiff_t>(i));
            if (jetons.empty())
                FJetons.erase(it);
            return true;
        }
    return false;
}

size_t TMemorisationJetonReconnexionAutoDoubleAuth::Nombre() const noexcept {
    size_t n = 0;
    for (const auto& [cle, jetons] : FJetons)
        n += jetons.size();
    return n;
}

// ---- TBaseXiUTI ----

uint32_t TBaseXiUTI::CreerNotificationApplicative(uint32_t AUtilisateur, uint8_t AGenre, const std::string& ATitre,
                                                  const std::string& AMessage, TDateTime ADateCreation,
                                                  TDateTime ADateExpiration) {
    TypeNotificationApplicativeCP n;
    n.GenreNotifApp = AGenre;
    n.Titre = EnChaineChiffree(ATitre);
    n.Message = EnChaineChiffree(AMessage);
    n.DateCreation = ADateCreation;
    n.DateExpiration = ADateExpiration;
    FNotifications->Creer(&n);
    TypeCibleNotificationApplicative c;
    c.NumeroNotificationApplicative = n.Ident;
    c.NumeroUtilisateur = AUtilisateur;
    FCibles->Creer(&c);
    return c.Ident;
}

bool TBaseXiUTI::LireNotificationApplicative(uint32_t ANumeroCible, TypeNotificationApplicativeUtilisateur& ANotification) {
    uint32_t numero = 0;
    TypeCibleNotificationApplicative c;
    TypeNotificationApplicativeCP n;
    if (!FCibles->ChercherNumeroParIdent(ANumeroCible, numero) || !FCibles->LireArticle(numero, &c) ||
        !FNotifications->ChercherNumeroParIdent(c.NumeroNotificationApplicative, numero) ||
        !FNotifications->LireArticle(numero, &n))
        return false;
    ANotification = {c.Ident, n.GenreNotifApp, n.Titre.EstVide() ? std::string() : EnChaineEnClair(n.Titre),
                     n.Message.EstVide() ? std::string() : EnChaineEnClair(n.Message), c.Lu, n.DateCreation,
                     n.DateExpiration};
    return true;
}

std::vector<TypeNotificationApplicativeUtilisateur> TBaseXiUTI::NotificationsApplicativesDe(uint32_t AUtilisateur) {
    std::vector<TypeNotificationApplicativeUtilisateur> r;
    TypeNotificationApplicativeUtilisateur n;
    for (uint32_t cible : FCibles->CiblesDeUtilisateur(AUtilisateur))
        if (LireNotificationApplicative(cible, n))
            r.push_back(n);
    return r;
}


TBaseXiUTI::TBaseXiUTI(uint32_t ANumeroBase, std::string ANom) : TBaseXi(ANumeroBase), FNom(std::move(ANom)) {}

void TBaseXiUTI::CreerTables() {
    auto ajouter = [this]<class T>(T*& AChamp) {
        TRef<T> t = Creer<T>();
        AChamp = t.Get();
        AjouterXi(AChamp);
    };
    ajouter(FUtilisateurs);
    ajouter(FSources);
    ajouter(FGroupes);
    ajouter(FAffectations);
    ajouter(FPolitiques);
    ajouter(FNotifications);
    ajouter(FCibles);
    EnregistrerObjet<TSourceNotificationsApplicativesUTI>(new TNotificationsApplicativesBaseUTI(*this), true);
}

} // namespace qv
