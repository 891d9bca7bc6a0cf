#include "web-server/core/SecurisationCompteBaseZK.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/security/EmpreintesSecrets.h"
#include "CommunProduits/security/Hachage.h"
#include "platform/crypto/Crypto.h"

namespace qv {

namespace {

bool MemeValeur(const TypeMotDePasseOffusque& A, const TypeMotDePasseOffusque& B) {
    return A.ValeurOffusquee.Longueur() != 0 && B.ValeurOffusquee.Longueur() != 0 && A.MemeValeurQue(B);
}

// The secret against its fingerprint; the clear text wiped afterwards.
bool VerifierSecret(const std::vector<uint8_t>& AEmpreinte, const TypeMotDePasseOffusque& ASecret) {
    std::string clair;
    if (AEmpreinte.empty() || !ValeurEnClairNonVide(ASecret, clair))
        return false;
    const bool ok = VerifierEmpreinteSecret(AEmpreinte, clair);
    plateforme::EffacerMemoire(clair.data(), clair.size());
    return ok;
}

} // namespace

std::vector<uint8_t> EmpreinteJetonReconnexion(const TypeMotDePasseOffusque& AJeton) {
    std::string clair;
    if (!ValeurEnClairNonVide(AJeton, clair))
        return {};
    return HacherSHA256(clair.data(), clair.size());
}

TGestionSecurisationCompteServeurBaseZK::TGestionSecurisationCompteServeurBaseZK(
    TypeCreationGestionSecurisationCompte ACreation, TRef<IComptesSecurisationZK> AComptes, uint32_t ANumeroCompte,
    bool ABaseClient)
    : TGestionSecurisationCompteServeur(std::move(ACreation)), FComptes(std::move(AComptes)),
      FNumeroCompte(ANumeroCompte), FBaseClient(ABaseClient) {
    Compte();
}

TGestionSecurisationCompteServeurBaseZK::~TGestionSecurisationCompteServeurBaseZK() {
    TerminerSecurisation();
}

TypeCompteSecuriseZK TGestionSecurisationCompteServeurBaseZK::Compte() {
    TypeCompteSecuriseZK compte;
    if (!FComptes || !FComptes->LireCompte(FNumeroCompte, compte))
        throw Exception(SCompteIntrouvable);
    return compte;
}

bool TGestionSecurisationCompteServeurBaseZK::DoitPersonnaliserMotDePasse(TypeRaisonPersonnalisationMotDePasse& ARaison) {
    return PersonnalisationMotDePasseNecessaire(Compte().EtatMotDePasse, ARaison);
}

bool TGestionSecurisationCompteServeurBaseZK::EstSourceNonReconnue(std::string& ALibelle) {
    ALibelle.clear();
    const TypeCompteSecuriseZK compte = Compte();
    const TypeIdentifiantsSourceConnexion& source = Creation().Source;
    auto chercher = [&](const TypeMotDePasseOffusque& AIdentifiant) -> const TypeSourceConnexionConnueZK* {
        for (const TypeSourceConnexionConnueZK& s : compte.Sources)
            if (s.Genre == source.FGenreSourceConnexion && MemeValeur(s.IdentifiantSysteme, AIdentifiant))
                return &s;
        return nullptr;
    };
    const TypeSourceConnexionConnueZK* trouvee = chercher(source.FIdentifiantSysteme);
    for (size_t i = 0; !trouvee && i < source.FAnciensIdentifiantsSysteme.size(); ++i)
        trouvee = chercher(source.FAnciensIdentifiantsSysteme[i]);
    if (!trouvee)
        return true;
    Modification().MettreAJourDateDerniereConnexion(trouvee->Numero);
    ValeurEnClairNonVide(trouvee->LibelleSaisi, ALibelle);
    return false;
}

bool TGestionSecurisationCompteServeurBaseZK::JetonReconnexionValide() {
    const std::vector<uint8_t> empreinte = EmpreinteJetonReconnexion(Creation().Source.FJetonReconnexionDoubleAuth);
    return !empreinte.empty() && FComptes->RetirerEmpreinteJeton(FNumeroCompte, empreinte);
}

void TGestionSecurisationCompteServeurBaseZK::GetNomEtLogin(std::string& ANom, TypeLoginOffusque& ALogin) {
    const TypeCompteSecuriseZK compte = Compte();
    ANom = compte.Nom;
    ALogin = compte.Login;
}

TypesContexteBaseClient TGestionSecurisationCompteServeurBaseZK::GetContextesBaseClient() {
    TypesContexteBaseClient r = TGestionSecurisationCompteServeur::GetContextesBaseClient();
    if (FBaseClient)
        r.Inclure(CBC_BaseClient);
    return r;
}

void TGestionSecurisationCompteServeurBaseZK::MemoriserJetonReconnexion() {
    const std::vector<uint8_t> empreinte = EmpreinteJetonReconnexion(JetonReconnexion());
    if (!empreinte.empty())
        FComptes->AjouterEmpreinteJeton(FNumeroCompte, empreinte);
}

std::string TGestionSecurisationCompteServeurBaseZK::GetIdentiteNotification() {
    return Formater("%s-%u", {Creation().LibelleCompte, FNumeroCompte});
}

bool TGestionSecurisationCompteServeurBaseZK::VerifierCodePINStocke(const TypeMotDePasseOffusque& ACode) {
    return VerifierSecret(Compte().EmpreinteCodePIN, ACode);
}

bool TGestionSecurisationCompteServeurBaseZK::ControlerMotDePasse(const TypeMotDePasseOffusque& AMotDePasse) {
    return VerifierSecret(Compte().EmpreinteMotDePasse, AMotDePasse);
}

bool TGestionSecurisationCompteServeurBaseZK::LibellesSourceDejaConnus(const TypeMotDePasseOffusque& AIdentifiant,
                                                                       const TypeMotDePasseOffusque& ALibelle) {
    // Another device of the account already carries this name.
    for (const TypeSourceConnexionConnueZK& s : Compte().Sources)
        if (!MemeValeur(s.IdentifiantSysteme, AIdentifiant) && MemeValeur(s.LibelleSaisi, ALibelle))
            return true;
    return false;
}

TypeInfosSaisiePreferencesSecurisationCompte TGestionSecurisationCompteServeurBaseZK::InfosSaisiePreferences() {
    TypeInfosSaisiePreferencesSecurisationCompte r = TGestionSecurisationCompteServeur::InfosSaisiePreferences();
    for (const TypeSourceConnexionConnueZK& s : Compte().Sources)
        r.SourcesConnexionsConnues.push_back(s);
    return r;
}

TypeSourceConnexionConnueZK TGestionSecurisationCompteServeurBaseZK::SourceConnue(TypeGenreSourceConnexion AGenre,
                                                                                  const TypeMotDePasseOffusque& AIdentifiant) {
    for (const TypeSourceConnexionConnueZK& s : Compte().Sources)
        if (s.Genre == AGenre && MemeValeur(s.IdentifiantSysteme, AIdentifiant))
            return s;
    throw Exception(SSourceConnexionInconnue);
}

void TGestionSecurisationCompteServeurBaseZK::SupprimerSource(ICallbackStatutOperation* ACallback,
                                                              TypeGenreSourceConnexion AGenre,
                                                              const TypeMotDePasseOffusque& AIdentifiant) {
    Modification().SupprimerSourceConnexionConnue(ACallback, SourceConnue(AGenre, AIdentifiant).Numero);
}

void TGestionSecurisationCompteServeurBaseZK::RenommerSource(ICallbackStatutOperation* ACallback,
                                                             TypeGenreSourceConnexion AGenre,
                                                             const TypeMotDePasseOffusque& AIdentifiant,
                                                             const TypeMotDePasseOffusque& ALibelle) {
    const TypeSourceConnexionConnueZK s = SourceConnue(AGenre, AIdentifiant);
    Modification().RenommerSourceConnexionConnue(ACallback, s.Genre, s.IdentifiantSysteme, ALibelle);
}

void TGestionSecurisationCompteServeurBaseZK::ControlerNouveauLogin(const TypeLoginOffusque& ALogin) {
    if (FComptes->LoginAttribue(ALogin, FNumeroCompte))
        throw Exception(SIdentifiantDejaAttribue);
}

} // namespace qv
