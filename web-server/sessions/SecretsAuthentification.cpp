#include "web-server/sessions/SecretsAuthentification.h"

#include "CommunProduits/base/AleatoireCodes.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/security/Hachage.h"
#include "platform/crypto/Crypto.h"
#include "web-server/core/TachePlanifiee.h"

#include <array>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace qv {

namespace {

std::string Clair(const TValeurOffusquee& AValeur) {
    return ValeurEnClairOuVide(AValeur);
}

bool TextesEgauxTempsConstant(std::string_view A, std::string_view B) noexcept {
    return A.size() == B.size() && plateforme::OctetsEgauxTempsConstant(A.data(), B.data(), A.size());
}

std::string Sha256Hexa(std::string_view ATexte) {
    return OctetsVersHexa(HacherChaineSHA256(ATexte));
}

// Case and accents folded, then upper-cased: the form the users base and the data server
// fingerprint logins and converted passwords in.
std::string Normaliser(std::string_view ATexte) {
    std::string r;
    icu::UnicodeString::fromUTF8(NormaliserPourRecherche(ATexte, COptionsRecherche)).toUpper(icu::Locale::getRoot()).toUTF8String(r);
    return r;
}

TypeMotDePasseOffusque Vide() {
    return TypeMotDePasseOffusque::Create("");
}

} // namespace

std::string ValeurEnClairOuVide(const TValeurOffusquee& AValeur) {
    std::string r;
    ValeurEnClairNonVide(AValeur, r);
    return r;
}

// ---- Fingerprints ----

std::vector<uint8_t> EmpreinteLogin(const TypeLoginOffusque& ALogin) {
    return HacherChaineSHA256("$" + Normaliser(Clair(ALogin)) + "$");
}

std::vector<uint8_t> CalculerEmpreinteEmpreinteLogin(const TypeLoginOffusque& ALogin) {
    if (Clair(ALogin).empty())
        return {};
    return HacherSHA256(EmpreinteLogin(ALogin));
}

TypeMotDePasseOffusque CalculerEmpreinteMotDePasse(const TypeMotDePasseOffusque& AMotDePasse,
                                                   const TypeMotDePasseOffusque& AAlea, bool ANormaliser) {
    std::string motDePasse = Clair(AMotDePasse);
    if (ANormaliser)
        motDePasse = Normaliser(motDePasse);
    return TypeMotDePasseOffusque::Create(Sha256Hexa(Clair(AAlea) + motDePasse));
}

TypeMotDePasseOffusque NouvelAlea() {
    std::array<uint8_t, 16> o{};
    TirerOctetsSurs(o.data(), o.size());
    const std::string h = OctetsVersHexa(o);
    return TypeMotDePasseOffusque::Create("{" + h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" +
                                          h.substr(16, 4) + "-" + h.substr(20) + "}");
}

TypeMotDePasseOffusque AleaConversion(int32_t AIdentifiantProprietaire, const TypeMotDePasseOffusque& AMotDePasse) {
    const std::array<uint8_t, 16> md5 =
        HacherChaineMD5(std::to_string(AIdentifiantProprietaire) + "-" + Clair(AMotDePasse));
    return TypeMotDePasseOffusque::Create(OctetsVersHexa(md5));
}

std::vector<uint8_t> EmpreinteLoginOffusquee(const TypeLoginOffusque& ALogin) {
    return OffusquerOctets(EmpreinteLogin(ALogin));
}

std::vector<uint8_t> EmpreinteMotDePasseOffusquee(const TypeMotDePasseOffusque& AMotDePasse) {
    return OffusquerOctets(HacherChaineSHA256(Clair(AMotDePasse)));
}

// ---- The secret ----

void TypeSecretAuthentification::Initialiser() {
    StatutMDP_ = SMDP_Initial;
    EmpreinteMotDePasse_ = Vide();
    Alea_ = Vide();
    DateModif_ = DateHeureLocaleActuelle();
    DateSignalementMDPExpire_ = 0;
    MotDePasseInitial_ = Vide();
    Login = TypeLoginOffusque::Create("");
    EmpreinteEmpreinteLogin.clear();
}

void TypeSecretAuthentification::AffecterLogin(const TypeLoginOffusque& ALogin) {
    Login = ALogin;
    EmpreinteEmpreinteLogin = CalculerEmpreinteEmpreinteLogin(ALogin);
}

void TypeSecretAuthentification::SurNouvelUtilisateurAvecMotDePasse(const TypeLoginOffusque& ALogin,
                                                                    const TypeMotDePasseOffusque& AMotDePasse) {
    Initialiser();
    AffecterLogin(ALogin);
    Alea_ = NouvelAlea();
    StatutMDP_ = SMDP_Initial;
    MotDePasseInitial_ = AMotDePasse;
    EmpreinteMotDePasse_ = CalculerEmpreinteMotDePasse(AMotDePasse, Alea_, false);
}

void TypeSecretAuthentification::AffecterMotDePasseInitial(const TypeMotDePasseOffusque& AMotDePasse) {
    Alea_ = NouvelAlea();
    StatutMDP_ = SMDP_Initial;
    EmpreinteMotDePasse_ = CalculerEmpreinteMotDePasse(AMotDePasse, Alea_, false);
    MotDePasseInitial_ = AMotDePasse;
    DateModif_ = DateHeureLocaleActuelle();
    DateSignalementMDPExpire_ = 0;
}

void TypeSecretAuthentification::AffecterMotDePassePersonnalise(const TypeMotDePasseOffusque& AMotDePasse) {
    Alea_ = NouvelAlea();
    StatutMDP_ = SMDP_Personnalise;
    EmpreinteMotDePasse_ = CalculerEmpreinteMotDePasse(AMotDePasse, Alea_, false);
    MotDePasseInitial_ = TypeMotDePasseOffusque::Create(CMotDePasseInitialMasque);
    DateModif_ = DateHeureLocaleActuelle();
    DateSignalementMDPExpire_ = 0;
}

void TypeSecretAuthentification::Convertir(const TypeLoginOffusque& ALogin, const TypeMotDePasseOffusque& AMotDePasse,
                                           bool APersonnalise, int32_t AIdentifiantProprietaire) {
    Initialiser();
    AffecterLogin(ALogin);
    Alea_ = AleaConversion(AIdentifiantProprietaire, AMotDePasse);
    const bool exact = AMotDePasse.ModeComparaison.EstVide();
    if (APersonnalise && !Clair(AMotDePasse).empty()) {
        StatutMDP_ = exact ? SMDP_Personnalise : SMDP_PersonnaliseProjete;
        EmpreinteMotDePasse_ = CalculerEmpreinteMotDePasse(AMotDePasse, Alea_, !exact);
        MotDePasseInitial_ = TypeMotDePasseOffusque::Create(CMotDePasseInitialMasque);
    } else {
        StatutMDP_ = SMDP_Initial;
        MotDePasseInitial_ = AMotDePasse;
        EmpreinteMotDePasse_ = CalculerEmpreinteMotDePasse(AMotDePasse, Alea_, !exact);
    }
}

TypeSecretAuthentification TypeSecretAuthentification::CreateDepuisZezSecretAuthentificationAvantEmpreinteEmpreinteLogin(
    const TypeZezSecretAuthentificationAvantEmpreinteEmpreinteLogin& AAncien) {
    TypeSecretAuthentification r;
    r.StatutMDP_ = AAncien.StatutMDP;
    r.EmpreinteMotDePasse_ = AAncien.EmpreinteNumerique;
    r.Alea_ = AAncien.Alea;
    r.DateModif_ = AAncien.DateModif;
    r.DateSignalementMDPExpire_ = AAncien.DateSignalementMDPExpire;
    r.MotDePasseInitial_ = AAncien.MotDePasseInitial;
    r.AffecterLogin(AAncien.Login);
    return r;
}

TypeSecretAuthentification TypeSecretAuthentification::CreateDepuisZezSecretAuthentificationAvantExpirationMDP(
    const TypeZezSecretAuthentificationAvantExpirationMDP& AAncien) {
    return CreateDepuisZezSecretAuthentificationAvantEmpreinteEmpreinteLogin(
        {AAncien.StatutMDP, AAncien.EmpreinteNumerique, AAncien.Alea, AAncien.DateModif, 0, AAncien.MotDePasseInitial,
         AAncien.Login});
}

bool TypeSecretAuthentification::VerifierCoherenceEmpreinteLogin(bool AMettreAJour) {
    std::vector<uint8_t> calculee = CalculerEmpreinteEmpreinteLogin(Login);
    if (calculee == EmpreinteEmpreinteLogin)
        return true;
    if (AMettreAJour)
        EmpreinteEmpreinteLogin = std::move(calculee);
    return false;
}

bool TypeSecretAuthentification::EstUnMotDePasseNonVide() const {
    if (EstUnMotDePassePersonnalise())
        return true;
    return StatutMDP_ == SMDP_Initial && !Clair(MotDePasseInitial_).empty();
}

std::string TypeSecretAuthentification::StrMotDePasseExport(bool ACacher, bool AAvecMention) const {
    if (EstUnMotDePasseVide())
        return {};
    if (StatutMDP_ == SMDP_Initial && !ACacher)
        return Clair(MotDePasseInitial_);
    return AAvecMention ? SMotDePasseNonPubliable : std::string();
}

bool TypeSecretAuthentification::VerifierMotDePasse(const TypeMotDePasseOffusque& AMotDePasse) const {
    if (StatutMDP_ == SMDP_Initial) {
        if (MotDePasseInitial_.ValeurOffusquee.Longueur() == 0 || AMotDePasse.ValeurOffusquee.Longueur() == 0)
            return Clair(MotDePasseInitial_).empty() && Clair(AMotDePasse).empty();
        return MotDePasseInitial_.MemeValeurQue(AMotDePasse);
    }
    return VerifierAvecEmpreinteMotDePasse(
        CalculerEmpreinteMotDePasse(AMotDePasse, Alea_, StatutMDP_ == SMDP_PersonnaliseProjete));
}

bool TypeSecretAuthentification::VerifierAvecEmpreinteMotDePasse(const TypeMotDePasseOffusque& AEmpreinte) const {
    const std::string stockee = Clair(EmpreinteMotDePasse_);
    // An empty stored fingerprint matches nothing: an account without one has no password to check.
    return !stockee.empty() && TextesEgauxTempsConstant(stockee, Clair(AEmpreinte));
}

TCompareOptions TypeSecretAuthentification::GetModeComparaisonMotDePasse() const noexcept {
    switch (StatutMDP_) {
    case SMDP_Initial:
        return MotDePasseInitial_.ModeComparaison;
    case SMDP_PersonnaliseProjete:
        return COptionsRecherche;
    default:
        return {};
    }
}

bool TypeSecretAuthentification::ControlerNouveauLogin(const TypeLoginOffusque& ANouveauLogin,
                                                       bool AControlerDifferent, std::string& AMessage) const {
    AMessage.clear();
    const std::string nouveau = Clair(ANouveauLogin);
    const auto egauxSansCasse = [&](const std::string& AAutre) {
        return TValeurOffusquee::Comparer(TypeLoginOffusque::Create(nouveau), TypeLoginOffusque::Create(AAutre)) == 0;
    };
    if (AControlerDifferent && egauxSansCasse(Clair(Login))) {
        AMessage = SMemeIdentifiant;
        return false;
    }
    if (LongueurUtf16(nouveau) < CTailleMinNouveauLogin) {
        AMessage = Formater(SIdentifiantTropCourt, {CTailleMinNouveauLogin});
        return false;
    }
    if (StatutMDP_ == SMDP_Initial && egauxSansCasse(Clair(MotDePasseInitial_))) {
        AMessage = SIdentifiantEgalMotDePasse;
        return false;
    }
    return true;
}

TypeInfosPourVerifLoginEtMotDePasse TypeInfosPourVerifLoginEtMotDePasse::Depuis(const TypeSecretAuthentification& ASecret) {
    return {ASecret.Login, ASecret.Alea_, ASecret.EmpreinteMotDePasse_,
            ASecret.StatutMDP_ == SMDP_PersonnaliseProjete, ASecret.EstUnMotDePasseVide()};
}

void GenererLoginEtEmpreinteService(TypeLoginOffusque& ALogin, TypeMotDePasseOffusque& AEmpreinte) {
    const TypesPwdChar toutes{tcNum, tcLet, tcMin, tcMaj, tcSpe};
    ALogin = TypeLoginOffusque::Create(TCustomCodage::GetRandomString(15, true, toutes, toutes));
    TypeSecretAuthentification secret;
    secret.Convertir(ALogin, TypeMotDePasseOffusque::Create(TCustomCodage::GetRandomString(15, true, toutes, toutes)),
                     true, 0);
    AEmpreinte = secret.GetEmpreinteMotDePasse();
}

// ---- Second factor by PIN ----

TypeChaineChiffreeSensible TypeGestionDoubleAuthentification::CalculerEmpreinteCodePIN(
    IFournisseurChiffreurs& AFournisseur, const TypeChaineChiffreeSensible& ACodePIN, std::string_view AAlea) {
    return TypeChaineChiffreeSensible::Create(Sha256Hexa(std::string(AAlea) + ACodePIN.EnClair(AFournisseur)),
                                              AFournisseur);
}

void TypeGestionDoubleAuthentification::AffecterCodePIN(IFournisseurChiffreurs& AFournisseur,
                                                        const TypeChaineChiffreeSensible& ACodePIN, bool ATemporaire) {
    if (LongueurUtf16(ACodePIN.EnClair(AFournisseur)) < CTailleMinCodePIN)
        return;
    const TypesPwdChar classes{tcNum, tcLet, tcMin, tcMaj};
    const std::string alea = TCustomCodage::GetRandomString(CTailleAleaCodePIN, false, classes, classes);
    Alea_ = TypeChaineChiffreeSensible::Create(alea, AFournisseur);
    Mode = MGDA_SaisieCodePIN;
    Temporaire_ = ATemporaire;
    EmpreinteCodePIN = CalculerEmpreinteCodePIN(AFournisseur, ACodePIN, alea);
}

bool TypeGestionDoubleAuthentification::VerifierCodePIN(IFournisseurChiffreurs& AFournisseur,
                                                        const TypeChaineChiffreeSensible& ACodePIN) const {
    const std::string stockee = EmpreinteCodePIN.EnClair(AFournisseur);
    if (stockee.empty())
        return false;
    const std::string calculee =
        CalculerEmpreinteCodePIN(AFournisseur, ACodePIN, Alea_.EnClair(AFournisseur)).EnClair(AFournisseur);
    return TextesEgauxTempsConstant(stockee, calculee);
}

std::string TypeGestionDoubleAuthentification::GenererCodePIN(int32_t ALongueur) {
    static constexpr std::string_view CChiffres = "23456789";
    std::string r;
    for (int32_t i = 0; i < ALongueur; ++i)
        r += CChiffres[TirerEntierSur(static_cast<uint32_t>(CChiffres.size()))];
    return r;
}

TypeGestionDoubleAuthentification TypeZezGestionDoubleAuthentification::Deserialiser(IChiffreurBase& AChiffreur) const {
    TypeGestionDoubleAuthentification r;
    r.Mode = Mode;
    r.Alea_ = Alea.EnChaineChiffreeSensible(AChiffreur, true);
    r.EmpreinteCodePIN = EmpreinteCodePIN.EnChaineChiffreeSensible(AChiffreur, true);
    r.DateModif_ = DateModif;
    r.Temporaire_ = Temporaire;
    return r;
}

TypeZezGestionDoubleAuthentification TypeZezGestionDoubleAuthentification::Depuis(
    const TypeGestionDoubleAuthentification& AValeur) {
    return {AValeur.Mode, TypeZezChaineChiffreeSensible::DepuisChaineChiffree(AValeur.Alea_),
            TypeZezChaineChiffreeSensible::DepuisChaineChiffree(AValeur.EmpreinteCodePIN), AValeur.DateModif_,
            AValeur.Temporaire_};
}

TypeGestionDoubleAuthentification TypeZezGestionDoubleAuthentificationAvantPINTemporaire::Deserialiser(
    IChiffreurBase& AChiffreur) const {
    return TypeZezGestionDoubleAuthentification{Mode, Alea, EmpreinteCodePIN, DateModif, false}.Deserialiser(AChiffreur);
}

} // namespace qv
