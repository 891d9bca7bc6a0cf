#include "users/BaseUtilisateurs.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/Format.h"
#include "web-server/core/TachePlanifiee.h"
#include "platform/crypto/Crypto.h"
#include "CommunProduits/security/Hachage.h"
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

namespace {

std::vector<uint8_t> EmpreinteJeton(const TypeMotDePasseOffusque& AJeton) {
    const std::string clair = ValeurEnClairOuVide(AJeton);
    if (clair.empty())
        return {};
    return HacherSHA256(clair.data(), clair.size());
}

} // namespace

void TMemorisationJetonReconnexionAutoDoubleAuth::Purger(TDateTime AMaintenant) {
    for (auto it = FJetons.begin(); it != FJetons.end();) {
        std::erase_if(it->second, [&](const TJeton& j) { return j.Expiration < AMaintenant; });
        it = it->second.empty() ? FJetons.erase(it) : std::next(it);
    }
}

void TMemorisationJetonReconnexionAutoDoubleAuth::AjouterJeton(const std::string& ACle, const TypeMotDePasseOffusque& AJeton) {
    std::vector<uint8_t> empreinte = EmpreinteJeton(AJeton);
    if (empreinte.empty())
        return;
    FJetons[ACle].push_back({std::move(empreinte), FMaintenant() + CDureeValiditeJours});
}

bool TMemorisationJetonReconnexionAutoDoubleAuth::EstUnJetonConnu(const std::string& ACle,
                                                                 const TypeMotDePasseOffusque& AJeton) {
    Purger(FMaintenant());
    const std::vector<uint8_t> empreinte = EmpreinteJeton(AJeton);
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
    AjouterXi(Creer<TXiNotificationApplicativeCP>().Get());
    AjouterXi(Creer<TXiCibleNotificationApplicative>().Get());
    EnregistrerObjet<TSourceNotificationsApplicativesUTI>(new TNotificationsApplicativesBaseUTI(*this), true);
}

} // namespace qv
