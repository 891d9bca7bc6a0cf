#pragma once
// The authentication secret of an account: its login and what checks a password without keeping
// a personalised password in clear, and the second factor by PIN code.
//
// The fingerprint forms are shared with the users base and the data server, which compute and
// check the same values: SHA-256 of the salt's text followed by the secret's text, written as 64
// upper-case hexadecimal characters. Fingerprints are compared in constant time; salts and PINs
// are drawn from the secure random source.
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/Offuscation.h"
#include "CommunProduits/data/ChiffrementBase.h"
#include "CommunProduits/security/ChaineChiffree.h"
#include "web-server/core/SecurisationCompte.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr const char* SMemeIdentifiant = "Vous avez spécifié le même identifiant !";
inline constexpr const char* SIdentifiantTropCourt = "Le nouvel identifiant doit avoir au minimum %d caractères.";
inline constexpr const char* SIdentifiantEgalMotDePasse = "Le nouvel identifiant doit être différent du mot de passe.";
inline constexpr const char* SMotDePasseNonPubliable = "Non publiable";
// What MotDePasseInitial_ holds once the password is personalised: five U+25CC.
inline constexpr const char* CMotDePasseInitialMasque = "\u25CC\u25CC\u25CC\u25CC\u25CC";
inline constexpr int32_t CTailleMinNouveauLogin = 2;

enum TypeStatutMotDePasse : uint8_t {
    SMDP_Initial,
    SMDP_Personnalise,
    SMDP_ForcerModif,
    // Converted from a form that compared passwords without regard to case and accents: the
    // fingerprint is of the normalised text, and the password must be changed.
    SMDP_PersonnaliseProjete
};

// The clear text of a holder; empty for one never assigned.
std::string ValeurEnClairOuVide(const TValeurOffusquee& AValeur);

// ---- Fingerprints ----

// SHA-256 of "$" + the login normalised (case and accents folded) + "$": 32 bytes.
std::vector<uint8_t> EmpreinteLogin(const TypeLoginOffusque& ALogin);
// SHA-256 of the login's fingerprint; empty for an empty login.
std::vector<uint8_t> CalculerEmpreinteEmpreinteLogin(const TypeLoginOffusque& ALogin);
// SHA-256 of the salt's clear text followed by the password's (normalised when asked), as 64
// upper-case hexadecimal characters.
TypeMotDePasseOffusque CalculerEmpreinteMotDePasse(const TypeMotDePasseOffusque& AMotDePasse,
                                                   const TypeMotDePasseOffusque& AAlea, bool ANormaliser);
// 16 bytes of the secure random source as a GUID text with braces, upper case (38 characters).
TypeMotDePasseOffusque NouvelAlea();
// The salt of a converted secret: MD5 of "<owner>-<password>", 32 upper-case hexadecimal characters.
TypeMotDePasseOffusque AleaConversion(int32_t AIdentifiantProprietaire, const TypeMotDePasseOffusque& AMotDePasse);
// For the login managers towards the data server: the login's fingerprint and the unsalted
// SHA-256 of the password, both byte-scrambled.
std::vector<uint8_t> EmpreinteLoginOffusquee(const TypeLoginOffusque& ALogin);
std::vector<uint8_t> EmpreinteMotDePasseOffusquee(const TypeMotDePasseOffusque& AMotDePasse);

// ---- Older stored forms ----

struct TypeZezSecretAuthentificationAvantExpirationMDP {
    TypeStatutMotDePasse StatutMDP = SMDP_Initial;
    TypeMotDePasseOffusque EmpreinteNumerique;
    TypeMotDePasseOffusque Alea;
    TDateTime DateModif = 0;
    TypeMotDePasseOffusque MotDePasseInitial;
    TypeLoginOffusque Login;
};

struct TypeZezSecretAuthentificationAvantEmpreinteEmpreinteLogin {
    TypeStatutMotDePasse StatutMDP = SMDP_Initial;
    TypeMotDePasseOffusque EmpreinteNumerique;
    TypeMotDePasseOffusque Alea;
    TDateTime DateModif = 0;
    TDateTime DateSignalementMDPExpire = 0;
    TypeMotDePasseOffusque MotDePasseInitial;
    TypeLoginOffusque Login;
};

// ---- The secret ----

struct TypeSecretAuthentification {
    TypeStatutMotDePasse StatutMDP_ = SMDP_Initial;
    TypeMotDePasseOffusque EmpreinteMotDePasse_;
    TypeMotDePasseOffusque Alea_;
    TDateTime DateModif_ = 0;
    TDateTime DateSignalementMDPExpire_ = 0;
    TypeMotDePasseOffusque MotDePasseInitial_;
    TypeLoginOffusque Login;
    std::vector<uint8_t> EmpreinteEmpreinteLogin;

    static TypeSecretAuthentification CreateDepuisZezSecretAuthentificationAvantExpirationMDP(
        const TypeZezSecretAuthentificationAvantExpirationMDP& AAncien);
    static TypeSecretAuthentification CreateDepuisZezSecretAuthentificationAvantEmpreinteEmpreinteLogin(
        const TypeZezSecretAuthentificationAvantEmpreinteEmpreinteLogin& AAncien);

    // Everything empty, status SMDP_Initial, modified now.
    void Initialiser();
    void AffecterLogin(const TypeLoginOffusque& ALogin);
    void SurNouvelUtilisateurAvecMotDePasse(const TypeLoginOffusque& ALogin, const TypeMotDePasseOffusque& AMotDePasse);
    void AffecterMotDePasseInitial(const TypeMotDePasseOffusque& AMotDePasse);
    void AffecterMotDePassePersonnalise(const TypeMotDePasseOffusque& AMotDePasse);
    // From a form that kept the password itself: the salt comes from the owner and the password; a
    // personalised password compared without regard to case becomes SMDP_PersonnaliseProjete.
    void Convertir(const TypeLoginOffusque& ALogin, const TypeMotDePasseOffusque& AMotDePasse, bool APersonnalise,
                   int32_t AIdentifiantProprietaire);
    // True when EmpreinteEmpreinteLogin matches Login; a stale value is replaced only with AMettreAJour.
    bool VerifierCoherenceEmpreinteLogin(bool AMettreAJour);

    bool EstUnMotDePassePersonnalise() const noexcept { return StatutMDP_ != SMDP_Initial && StatutMDP_ <= SMDP_PersonnaliseProjete; }
    bool EstUnMotDePasseInitial() const noexcept { return StatutMDP_ == SMDP_Initial; }
    bool EstUnMotDePassePersoAChanger() const noexcept {
        return StatutMDP_ == SMDP_ForcerModif || StatutMDP_ == SMDP_PersonnaliseProjete;
    }
    bool EstUnMotDePasseNonVide() const;
    bool EstUnMotDePasseVide() const { return !EstUnMotDePasseNonVide(); }
    void ForcerPersonnalisation() noexcept { StatutMDP_ = SMDP_ForcerModif; }

    // The password as exports and printed letters show it.
    std::string StrMotDePasseExport(bool ACacher, bool AAvecMention) const;
    bool VerifierMotDePasse(const TypeMotDePasseOffusque& AMotDePasse) const;
    // Constant time over the fingerprints' texts.
    bool VerifierAvecEmpreinteMotDePasse(const TypeMotDePasseOffusque& AEmpreinte) const;
    const TypeMotDePasseOffusque& GetEmpreinteMotDePasse() const noexcept { return EmpreinteMotDePasse_; }
    const TypeMotDePasseOffusque& GetAlea() const noexcept { return Alea_; }
    TCompareOptions GetModeComparaisonMotDePasse() const noexcept;
    // False with the message of the first rule the new login breaks.
    bool ControlerNouveauLogin(const TypeLoginOffusque& ANouveauLogin, bool AControlerDifferent,
                               std::string& AMessage) const;
};

struct TypeInfosPourVerifLoginEtMotDePasse {
    TypeLoginOffusque Login;
    TypeMotDePasseOffusque Alea;
    TypeMotDePasseOffusque EmpreinteMotDePasse;
    bool EstProjete = false;
    bool MdpVide = false;

    static TypeInfosPourVerifLoginEtMotDePasse Depuis(const TypeSecretAuthentification& ASecret);
};

// The login and the password fingerprint of the server's own service towards a secondary server;
// the clear password is not kept.
void GenererLoginEtEmpreinteService(TypeLoginOffusque& ALogin, TypeMotDePasseOffusque& AEmpreinte);

// ---- Second factor by PIN ----

// Shorter PINs are ignored.
inline constexpr int32_t CTailleMinCodePIN = 4;
inline constexpr int32_t CTailleAleaCodePIN = 20;

struct TypeGestionDoubleAuthentification {
    TypeChaineChiffreeSensible Alea_;
    TDateTime DateModif_ = 0;
    bool Temporaire_ = false;
    TypeModeGestionDoubleAuthentification Mode = MGDA_PasEncoreChoisi;
    TypeChaineChiffreeSensible EmpreinteCodePIN;

    void Initialiser() { *this = {}; }
    // The encrypted fingerprint of the encrypted PIN under the clear salt.
    static TypeChaineChiffreeSensible CalculerEmpreinteCodePIN(IFournisseurChiffreurs& AFournisseur,
                                                               const TypeChaineChiffreeSensible& ACodePIN,
                                                               std::string_view AAlea);
    // A fresh salt and the fingerprint; the mode becomes MGDA_SaisieCodePIN. A PIN shorter than
    // CTailleMinCodePIN changes nothing.
    void AffecterCodePIN(IFournisseurChiffreurs& AFournisseur, const TypeChaineChiffreeSensible& ACodePIN,
                         bool ATemporaire);
    // False when no PIN is set.
    bool VerifierCodePIN(IFournisseurChiffreurs& AFournisseur, const TypeChaineChiffreeSensible& ACodePIN) const;
    // Digits 2 to 9, from the secure random source.
    static std::string GenererCodePIN(int32_t ALongueur);
};

struct TypeZezGestionDoubleAuthentification {
    TypeModeGestionDoubleAuthentification Mode = MGDA_PasEncoreChoisi;
    TypeZezChaineChiffreeSensible Alea;
    TypeZezChaineChiffreeSensible EmpreinteCodePIN;
    TDateTime DateModif = 0;
    bool Temporaire = false;

    TypeGestionDoubleAuthentification Deserialiser(IChiffreurBase& AChiffreur) const;
    static TypeZezGestionDoubleAuthentification Depuis(const TypeGestionDoubleAuthentification& AValeur);
};

struct TypeZezGestionDoubleAuthentificationAvantPINTemporaire {
    TypeModeGestionDoubleAuthentification Mode = MGDA_PasEncoreChoisi;
    TypeZezChaineChiffreeSensible Alea;
    TypeZezChaineChiffreeSensible EmpreinteCodePIN;
    TDateTime DateModif = 0;

    TypeGestionDoubleAuthentification Deserialiser(IChiffreurBase& AChiffreur) const;
};

} // namespace qv
