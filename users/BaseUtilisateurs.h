#pragma once
// The users base: the administrative accounts of the server and of its administration program
// (users, their groups and assignments, their known connection devices) and the security policy of
// each kind of individual. The data server fills it and keeps it in step; the web server reads it
// and sends its changes back through the base's remote services.
//
// Secrets are never held in clear: the password as its salted fingerprint (TypeSecretAuthentification),
// the PIN as its fingerprint under an encrypted salt (TypeGestionDoubleAuthentification), device
// identifiers and names as encrypted strings, reconnection tokens as their SHA-256 digests.
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/InfosChamps.h"
#include "web-server/core/SecurisationCompte.h"
#include "web-server/sessions/SecretsAuthentification.h"
#include "web-server/sessions/SessionUtilisateur.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* SPolitiqueSecuriteAbsente = "Aucune politique de sécurité pour ce genre d'individu (%d)";

// ---- Records ----

struct TypeUtilisateur {
    uint32_t Ident = 0;
    std::string Nom;
    std::string Email;
    TypeSecretAuthentification SecretAuthentification;
    TypeGestionDoubleAuthentification GestionDoubleAuthentification;
};
QV_CHAMPS(TypeUtilisateur, QV_CHAMP(Ident), QV_CHAMP(Nom), QV_CHAMP(Email));

struct TypeSourceConnexionConnue {
    uint32_t Ident = 0;
    uint32_t NumeroUtilisateur = 0;
    TypeGenreSourceConnexion Genre = GSC_Navigateur;
    TypeChaineChiffree IdentifiantSysteme;
    TypeChaineChiffree LibelleSysteme;
    TypeChaineChiffree LibelleSaisi;
    TDateTime DatePremiereConnexion = 0;
    TDateTime DateDerniereConnexion = 0;
};
QV_CHAMPS(TypeSourceConnexionConnue, QV_CHAMP(Ident), QV_CHAMP(NumeroUtilisateur));

struct TypeGroupeUtilisateurs {
    uint32_t Ident = 0;
    std::string Nom;
};
QV_CHAMPS(TypeGroupeUtilisateurs, QV_CHAMP(Ident), QV_CHAMP(Nom));

struct TypeAffectationUtilisateur {
    uint32_t Ident = 0;
    uint32_t Utilisateur = 0;
    uint32_t Groupe = 0;
};
QV_CHAMPS(TypeAffectationUtilisateur, QV_CHAMP(Ident), QV_CHAMP(Utilisateur), QV_CHAMP(Groupe));

struct TypePolitiqueSecuriteGenre {
    uint32_t Ident = 0;
    TypeGenreIndividuAuthentifiable Genre = GIAU_Indefini;
    TypePolitiqueSecurite Politique;
};
QV_CHAMPS(TypePolitiqueSecuriteGenre, QV_CHAMP(Ident));

// An applicative notice of the users base (title and message enciphered) and its targets, one per
// user it is addressed to.
struct TypeNotificationApplicativeCP {
    uint32_t Ident = 0;
    uint8_t GenreNotifApp = 0;
    TypeChaineChiffree Titre;
    TypeChaineChiffree Message;
    TDateTime DateExpiration = 0;
    TDateTime DateCreation = 0;
};
QV_CHAMPS(TypeNotificationApplicativeCP, QV_CHAMP(Ident));

struct TypeCibleNotificationApplicative {
    uint32_t Ident = 0;
    // Idents of the notice and of the user.
    uint32_t NumeroNotificationApplicative = 0;
    uint32_t NumeroUtilisateur = 0;
    bool Lu = false;
};
QV_CHAMPS(TypeCibleNotificationApplicative, QV_CHAMP(Ident), QV_CHAMP(NumeroNotificationApplicative),
          QV_CHAMP(NumeroUtilisateur));

// A notice as a user's notification centre shows it.
struct TypeNotificationApplicativeUtilisateur {
    // The target's Ident: the number the centre marks read.
    uint32_t NumeroCible = 0;
    uint8_t GenreNotifApp = 0;
    std::string Titre;
    std::string Message;
    bool Lu = false;
    TDateTime DateCreation = 0;
    TDateTime DateExpiration = 0;
};

// ---- Tables ----

// The article numbers of a table whose records (of type T, with NumeroUtilisateur) name that user.
template <class T> std::vector<uint32_t> ArticlesDeUtilisateur(const TXiClientServeur_& AXi, uint32_t AUtilisateur) {
    std::vector<uint32_t> r;
    T article;
    for (uint32_t n : AXi.GetNumerosArticles())
        if (AXi.LireArticle(n, &article) && article.NumeroUtilisateur == AUtilisateur)
            r.push_back(n);
    return r;
}

class TXiUtilisateur : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiUtilisateur, TXiClientServeur_)
public:
    TXiUtilisateur() : TXiClientServeur_(DescripteurArticle<TypeUtilisateur>()) {}

    // False when no user has this Ident.
    bool LireUtilisateur(uint32_t AIdent, TypeUtilisateur& AUtilisateur);
    // The Ident of the user owning the login (case ignored), 0 when none.
    uint32_t UtilisateurDeLogin(const TypeLoginOffusque& ALogin);
    // The users whose e-mail address is this one (case ignored, spaces trimmed).
    std::vector<uint32_t> UtilisateursDEmail(std::string_view AEmail);

    // The account created with the base, and the accounts the base keeps for itself: their login
    // never changes.
    uint32_t UtilisateurDistingue = 0;
    std::set<uint32_t> UtilisateursReserves;
};

class TXiSourceConnexionConnue : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiSourceConnexionConnue, TXiClientServeur_)
public:
    TXiSourceConnexionConnue() : TXiClientServeur_(DescripteurArticle<TypeSourceConnexionConnue>()) {}

    // The article number of the user's device of that kind with that identifier (clear values
    // compared), 0 when none.
    uint32_t SourceDIdentifiant(uint32_t AUtilisateur, TypeGenreSourceConnexion AGenre, std::string_view AIdentifiant);
    uint32_t SourceDeLibelles(uint32_t AUtilisateur, TypeGenreSourceConnexion AGenre, std::string_view ALibelleSysteme,
                              std::string_view ALibelleSaisi);
    // The user's devices, by article number.
    std::vector<uint32_t> SourcesDeUtilisateur(uint32_t AUtilisateur);
    bool LireSource(uint32_t ANumero, TypeSourceConnexionConnue& ASource) const { return LireArticle(ANumero, &ASource); }

private:
    std::string EnClair(const TypeChaineChiffree& AValeur);
};

class TXiGroupeUtilisateurs : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiGroupeUtilisateurs, TXiClientServeur_)
public:
    TXiGroupeUtilisateurs() : TXiClientServeur_(DescripteurArticle<TypeGroupeUtilisateurs>()) {}
};

class TXiAffectationUtilisateur : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiAffectationUtilisateur, TXiClientServeur_)
public:
    TXiAffectationUtilisateur() : TXiClientServeur_(DescripteurArticle<TypeAffectationUtilisateur>()) {}
};

class TXiNotificationApplicative : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiNotificationApplicative, TXiClientServeur_)
public:
    TXiNotificationApplicative() : TXiClientServeur_(DescripteurArticle<TypeNotificationApplicativeCP>()) {}
};

class TXiCibleNotificationApplicative : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiCibleNotificationApplicative, TXiClientServeur_)
public:
    TXiCibleNotificationApplicative() : TXiClientServeur_(DescripteurArticle<TypeCibleNotificationApplicative>()) {}
    // The Idents of the user's targets.
    std::vector<uint32_t> CiblesDeUtilisateur(uint32_t AUtilisateur);
};

class TXiPolitiqueSecurite : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiPolitiqueSecurite, TXiClientServeur_)
public:
    TXiPolitiqueSecurite() : TXiClientServeur_(DescripteurArticle<TypePolitiqueSecuriteGenre>()) {}

    // Exception SPolitiqueSecuriteAbsente when the kind has none.
    TypePolitiqueSecurite GetPolitiqueDeGenreIndividu(TypeGenreIndividuAuthentifiable AGenre);
    // Creates or replaces the kind's policy.
    void AffecterPolitique(TypeGenreIndividuAuthentifiable AGenre, const TypePolitiqueSecurite& APolitique);
};

// Reconnection tokens that let a device skip the second factor, per account key, kept as SHA-256
// digests with an expiry; a token is recognised once.
class TMemorisationJetonReconnexionAutoDoubleAuth {
public:
    static constexpr double CDureeValiditeJours = 30;

    explicit TMemorisationJetonReconnexionAutoDoubleAuth(std::function<TDateTime()> AMaintenant = nullptr);

    void AjouterJeton(const std::string& ACle, const TypeMotDePasseOffusque& AJeton);
    // Purges the expired tokens; true, and the token forgotten, when it was known for the key.
    bool EstUnJetonConnu(const std::string& ACle, const TypeMotDePasseOffusque& AJeton);
    size_t Nombre() const noexcept;

private:
    struct TJeton {
        std::vector<uint8_t> Empreinte;
        TDateTime Expiration = 0;
    };
    void Purger(TDateTime AMaintenant);

    std::function<TDateTime()> FMaintenant;
    std::map<std::string, std::vector<TJeton>> FJetons;
};

// The in-memory users base.
class TBaseXiUTI : public TBaseXi {
public:
    explicit TBaseXiUTI(uint32_t ANumeroBase, std::string ANom = "BaseUtilisateurs");

    const std::string& Nom() const noexcept { return FNom; }
    TXiUtilisateur* Utilisateurs() const noexcept { return FUtilisateurs; }
    TXiSourceConnexionConnue* SourcesConnexionConnues() const noexcept { return FSources; }
    TXiGroupeUtilisateurs* Groupes() const noexcept { return FGroupes; }
    TXiAffectationUtilisateur* Affectations() const noexcept { return FAffectations; }
    TXiPolitiqueSecurite* PolitiquesSecurite() const noexcept { return FPolitiques; }
    TXiNotificationApplicative* NotificationsApplicatives() const noexcept { return FNotifications; }
    TXiCibleNotificationApplicative* CiblesNotificationsApplicatives() const noexcept { return FCibles; }

    // A notice addressed to one user; the target's Ident.
    uint32_t CreerNotificationApplicative(uint32_t AUtilisateur, uint8_t AGenre, const std::string& ATitre,
                                          const std::string& AMessage, TDateTime ADateCreation,
                                          TDateTime ADateExpiration = 0);
    // The target and its notice, deciphered; false when either is missing.
    bool LireNotificationApplicative(uint32_t ANumeroCible, TypeNotificationApplicativeUtilisateur& ANotification);
    // The user's notices, in the order of their targets.
    std::vector<TypeNotificationApplicativeUtilisateur> NotificationsApplicativesDe(uint32_t AUtilisateur);
    // None when the base keeps no token memory.
    TMemorisationJetonReconnexionAutoDoubleAuth* MemorisationJetons() noexcept { return FJetons.get(); }
    void SetMemorisationJetons(std::unique_ptr<TMemorisationJetonReconnexionAutoDoubleAuth> AJetons) {
        FJetons = std::move(AJetons);
    }

protected:
    void CreerTables() override;

private:
    std::string FNom;
    TXiUtilisateur* FUtilisateurs = nullptr;
    TXiSourceConnexionConnue* FSources = nullptr;
    TXiGroupeUtilisateurs* FGroupes = nullptr;
    TXiAffectationUtilisateur* FAffectations = nullptr;
    TXiPolitiqueSecurite* FPolitiques = nullptr;
    TXiNotificationApplicative* FNotifications = nullptr;
    TXiCibleNotificationApplicative* FCibles = nullptr;
    std::unique_ptr<TMemorisationJetonReconnexionAutoDoubleAuth> FJetons;
};

} // namespace qv
