#include "users/SecurisationCompteBaseUTI.h"

#include "CommunProduits/base/Format.h"

namespace qv {

namespace {

TBaseXiUTI& BaseExigee(IGestionBaseUtilisateurs& AGestion) {
    TBaseXiUTI* base = AGestion.GetBaseUtilisateurs();
    if (!base)
        throw Exception(SCompteIntrouvable);
    return *base;
}

IFournisseurChiffreurs& FournisseurBase(TBaseXiUTI& ABase) {
    TRef<IFournisseurChiffreurs> f = ABase.GetFournisseurChiffreurs();
    if (!f)
        throw Exception("Chiffreur non assigné");
    return *f;
}

} // namespace

// ---- TModificationSecurisationCompteServeurBaseUTIAsync ----

TBaseXiUTI& TModificationSecurisationCompteServeurBaseUTIAsync::Base() {
    return BaseExigee(*FGestion);
}

TRef<IServiceSecurisationCompteBU> TModificationSecurisationCompteServeurBaseUTIAsync::Service() {
    return Base().GetService<IServiceSecurisationCompteBU>();
}

void TModificationSecurisationCompteServeurBaseUTIAsync::EnregistrerChoixUtilisateur(ICallbackStatutOperation* ACallback,
                                                                                    const TypeInfosSecurisationCompte& AInfos) {
    Service()->EnregistrerChoixUtilisateur(ACallback, AInfos);
}

void TModificationSecurisationCompteServeurBaseUTIAsync::SupprimerSourceConnexionConnue(ICallbackStatutOperation* ACallback,
                                                                                       uint32_t ANumeroSource) {
    Service()->SupprimerSourceConnexionConnue(ACallback, ANumeroSource);
}

void TModificationSecurisationCompteServeurBaseUTIAsync::AffecterMotDePassePersonnalise(
    ICallbackStatutOperation* ACallback, const TypeMotDePasseOffusque& AMotDePasse) {
    Service()->AffecterMotDePassePersonnalise(ACallback, AMotDePasse);
}

void TModificationSecurisationCompteServeurBaseUTIAsync::ModifierLogin(ICallbackStatutOperation* ACallback,
                                                                      const TypeLoginOffusque& ALogin) {
    Service()->ModifierLogin(ACallback, ALogin);
}

void TModificationSecurisationCompteServeurBaseUTIAsync::RenommerSourceConnexionConnue(
    ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenre, const TypeMotDePasseOffusque& AIdentifiantSysteme,
    const TypeMotDePasseOffusque& ALibelleSaisi) {
    TBaseXiUTI& base = Base();
    IFournisseurChiffreurs& f = FournisseurBase(base);
    Service()->RenommerSourceConnexionConnue(ACallback, AGenre,
                                             TypeChaineChiffree::Create(ValeurEnClairOuVide(AIdentifiantSysteme), f),
                                             TypeChaineChiffree::Create(ValeurEnClairOuVide(ALibelleSaisi), f));
}

void TModificationSecurisationCompteServeurBaseUTIAsync::MettreAJourDateDerniereConnexion(uint32_t ANumeroSource) {
    Service()->MettreAJourDateDerniereConnexion(ANumeroSource);
}

void TModificationSecurisationCompteServeurBaseUTIAsync::CreerNotificationApplicative(const std::string& ATitre,
                                                                                     const std::string& AMessage,
                                                                                     bool AAnalyseSecurite) {
    Service()->CreerNotificationApplicative(ATitre, AMessage, AAnalyseSecurite);
}

void TModificationSecurisationCompteServeurBaseUTIAsync::DemanderReinitialisationCodePIN() {
    Service()->DemanderReinitialisationCodePIN();
}

void TModificationSecurisationCompteServeurBaseUTIAsync::VerifierCodeReinitialisationPIN(
    const TypeMotDePasseOffusque& ACode, ICallbackVerifierCodeReinitialisationPIN* ACallback) {
    Service()->VerifierCodeReinitialisationPIN(ACode, ACallback);
}

void TModificationSecurisationCompteServeurBaseUTIAsync::ModificationMotDePassePINSurDemandeSAV(
    bool AChangementMotDePasse, IInterface* ACallbackMotDePasse, bool AChangementCodePIN, IInterface* ACallbackCodePIN,
    bool ASuppressionSources, IInterface* ACallbackSources, ICallbackStatutOperation* ACallbackAttente) {
    Service()->ModificationMotDePassePINSurDemandeSAV(AChangementMotDePasse, ACallbackMotDePasse, AChangementCodePIN,
                                                      ACallbackCodePIN, ASuppressionSources, ACallbackSources,
                                                      ACallbackAttente);
}

void TModificationSecurisationCompteServeurBaseUTIAsync::AffecterDatePremierSignalementMDPExpire() {
    Service()->AffecterDatePremierSignalementMDPExpire();
}

// ---- TAccesBaseSecurisationCompteUTI ----

TypePolitiqueSecurite TAccesBaseSecurisationCompteUTI::GetPolitiqueSecurite(TypeGenreIndividuAuthentifiable AGenre) {
    return BaseExigee(*FGestion).PolitiquesSecurite()->GetPolitiqueDeGenreIndividu(AGenre);
}

// ---- TGestionSecurisationCompteServeurBaseUTI ----

namespace {

TypeCreationGestionSecurisationCompte CreationBase(TypeCreationGestionSecurisationCompteBaseUTI& A) {
    TypeCreationGestionSecurisationCompte c;
    c.GenreIndividu = GIAU_Administratif;
    if (TRef<IInformationApplication> info = A.GestionBase->GetInformationApplication())
        c.LibelleCompte = info->GetNomProduit();
    c.AccesBase = Creer<TAccesBaseSecurisationCompteUTI>(A.GestionBase, A.DelaiGraceMotDePasseExpire);
    c.Contexte = A.Contexte;
    c.Source = A.Source;
    c.Options[1] = A.ReinitialisationCodePINPossible ? 1 : 0;
    c.Analyseur = A.Analyseur;
    c.Modification = A.Modification;
    c.Horloge = A.Horloge;
    c.ArretApplicationEnCours = A.ArretApplicationEnCours;
    return c;
}

} // namespace

TGestionSecurisationCompteServeurBaseUTI::TGestionSecurisationCompteServeurBaseUTI(
    TypeCreationGestionSecurisationCompteBaseUTI ACreation)
    : TGestionSecurisationCompteServeur(CreationBase(ACreation)), FGestionBase(ACreation.GestionBase),
      FIdentUtilisateur(ACreation.IdentUtilisateur), FBaseClient(ACreation.BaseClient) {
    FIdentUtilisateur = Utilisateur().Ident;
}

TGestionSecurisationCompteServeurBaseUTI::~TGestionSecurisationCompteServeurBaseUTI() {
    TerminerSecurisation();
}

TBaseXiUTI& TGestionSecurisationCompteServeurBaseUTI::Base() {
    return BaseExigee(*FGestionBase);
}

IFournisseurChiffreurs& TGestionSecurisationCompteServeurBaseUTI::Fournisseur() {
    return FournisseurBase(Base());
}

TypeUtilisateur TGestionSecurisationCompteServeurBaseUTI::Utilisateur() {
    TypeUtilisateur u;
    if (!Base().Utilisateurs()->LireUtilisateur(FIdentUtilisateur, u))
        throw Exception(SCompteIntrouvable);
    return u;
}

std::string TGestionSecurisationCompteServeurBaseUTI::GetClefAnalyseur() {
    return Formater("%s-%d", {Base().Nom(), static_cast<int64_t>(FIdentUtilisateur)});
}

bool TGestionSecurisationCompteServeurBaseUTI::DoitPersonnaliserMotDePasse(TypeRaisonPersonnalisationMotDePasse& ARaison) {
    const TypeSecretAuthentification secret = Utilisateur().SecretAuthentification;
    TypeEtatMotDePasse etat;
    etat.Initial = secret.EstUnMotDePasseInitial();
    etat.PersonnalisationForcee = secret.EstUnMotDePassePersoAChanger();
    etat.DateModification = secret.DateModif_;
    etat.DatePremierSignalementExpire = secret.DateSignalementMDPExpire_;
    return PersonnalisationMotDePasseNecessaire(etat, ARaison);
}

TypeModeGestionDoubleAuthentification TGestionSecurisationCompteServeurBaseUTI::GetModeActuel() {
    return Utilisateur().GestionDoubleAuthentification.Mode;
}

bool TGestionSecurisationCompteServeurBaseUTI::EstSourceNonReconnue(std::string& ALibelle) {
    ALibelle.clear();
    TXiSourceConnexionConnue& sources = *Base().SourcesConnexionConnues();
    const TypeIdentifiantsSourceConnexion& source = Creation().Source;
    uint32_t numero = sources.SourceDIdentifiant(FIdentUtilisateur, source.FGenreSourceConnexion,
                                                 ValeurEnClairOuVide(source.FIdentifiantSysteme));
    for (size_t i = 0; numero == 0 && i < source.FAnciensIdentifiantsSysteme.size(); ++i)
        numero = sources.SourceDIdentifiant(FIdentUtilisateur, source.FGenreSourceConnexion,
                                            ValeurEnClairOuVide(source.FAnciensIdentifiantsSysteme[i]));
    if (numero == 0)
        return true;
    TypeSourceConnexionConnue s;
    const bool lue = sources.LireSource(numero, s);
    Modification().MettreAJourDateDerniereConnexion(s.Ident);
    if (lue && !s.LibelleSaisi.EstVide())
        ALibelle = s.LibelleSaisi.EnClair(Fournisseur());
    return false;
}

bool TGestionSecurisationCompteServeurBaseUTI::JetonReconnexionValide() {
    TMemorisationJetonReconnexionAutoDoubleAuth* jetons = Base().MemorisationJetons();
    const TypeMotDePasseOffusque& jeton = Creation().Source.FJetonReconnexionDoubleAuth;
    if (!jetons || ValeurEnClairOuVide(jeton).empty())
        return false;
    return jetons->EstUnJetonConnu(std::to_string(FIdentUtilisateur), jeton);
}

bool TGestionSecurisationCompteServeurBaseUTI::CodePINRenseigne() {
    return !Utilisateur().GestionDoubleAuthentification.EmpreinteCodePIN.EstVide();
}

void TGestionSecurisationCompteServeurBaseUTI::GetNomEtLogin(std::string& ANom, TypeLoginOffusque& ALogin) {
    const TypeUtilisateur u = Utilisateur();
    ANom = u.Nom;
    ALogin = u.SecretAuthentification.Login;
}

TypesContexteBaseClient TGestionSecurisationCompteServeurBaseUTI::GetContextesBaseClient() {
    TypesContexteBaseClient r = TGestionSecurisationCompteServeur::GetContextesBaseClient();
    if (FBaseClient)
        r.Inclure(CBC_BaseClient);
    return r;
}

void TGestionSecurisationCompteServeurBaseUTI::MemoriserJetonReconnexion() {
    TBaseXiUTI* base = FGestionBase->GetBaseUtilisateurs();
    TMemorisationJetonReconnexionAutoDoubleAuth* jetons = base ? base->MemorisationJetons() : nullptr;
    if (jetons && !ValeurEnClairOuVide(JetonReconnexion()).empty())
        jetons->AjouterJeton(std::to_string(FIdentUtilisateur), JetonReconnexion());
}

bool TGestionSecurisationCompteServeurBaseUTI::EstLoginModifiable() {
    const TXiUtilisateur& u = *Base().Utilisateurs();
    return TGestionSecurisationCompteServeur::EstLoginModifiable() && FIdentUtilisateur != u.UtilisateurDistingue &&
           u.UtilisateursReserves.count(FIdentUtilisateur) == 0;
}

bool TGestionSecurisationCompteServeurBaseUTI::VerifierCodePINStocke(const TypeMotDePasseOffusque& ACode) {
    const std::string clair = ValeurEnClairOuVide(ACode);
    if (clair.empty())
        return false;
    IFournisseurChiffreurs& f = Fournisseur();
    return Utilisateur().GestionDoubleAuthentification.VerifierCodePIN(f, TypeChaineChiffreeSensible::Create(clair, f));
}

bool TGestionSecurisationCompteServeurBaseUTI::ControlerMotDePasse(const TypeMotDePasseOffusque& AMotDePasse) {
    return Utilisateur().SecretAuthentification.VerifierMotDePasse(AMotDePasse);
}

bool TGestionSecurisationCompteServeurBaseUTI::LibellesSourceDejaConnus(const TypeMotDePasseOffusque& ALibelleSysteme,
                                                                        const TypeMotDePasseOffusque& ALibelle) {
    return Base().SourcesConnexionConnues()->SourceDeLibelles(FIdentUtilisateur,
                                                              Creation().Source.FGenreSourceConnexion,
                                                              ValeurEnClairOuVide(ALibelleSysteme),
                                                              ValeurEnClairOuVide(ALibelle)) != 0;
}

TypeInfosSaisiePreferencesSecurisationCompte TGestionSecurisationCompteServeurBaseUTI::InfosSaisiePreferences() {
    TypeInfosSaisiePreferencesSecurisationCompte r = TGestionSecurisationCompteServeur::InfosSaisiePreferences();
    TXiSourceConnexionConnue& sources = *Base().SourcesConnexionConnues();
    IFournisseurChiffreurs& f = Fournisseur();
    auto clair = [&](const TypeChaineChiffree& AValeur) {
        return TypeMotDePasseOffusque::Create(AValeur.EstVide() ? std::string() : AValeur.EnClair(f));
    };
    TypeSourceConnexionConnue s;
    for (uint32_t n : sources.SourcesDeUtilisateur(FIdentUtilisateur))
        if (sources.LireSource(n, s)) {
            TypeAffSourceConnexionConnue a;
            a.Genre = s.Genre;
            a.IdentifiantSysteme = clair(s.IdentifiantSysteme);
            a.LibelleSysteme = clair(s.LibelleSysteme);
            a.LibelleSaisi = clair(s.LibelleSaisi);
            a.DatePremiereConnexion = s.DatePremiereConnexion;
            a.DateDerniereConnexion = s.DateDerniereConnexion;
            r.SourcesConnexionsConnues.push_back(std::move(a));
        }
    return r;
}

uint32_t TGestionSecurisationCompteServeurBaseUTI::SourceConnue(TypeGenreSourceConnexion AGenre,
                                                                const TypeMotDePasseOffusque& AIdentifiant) {
    TXiSourceConnexionConnue& sources = *Base().SourcesConnexionConnues();
    const uint32_t numero = sources.SourceDIdentifiant(FIdentUtilisateur, AGenre, ValeurEnClairOuVide(AIdentifiant));
    if (numero == 0)
        throw Exception(SSourceConnexionInconnue);
    return numero;
}

void TGestionSecurisationCompteServeurBaseUTI::SupprimerSource(ICallbackStatutOperation* ACallback,
                                                               TypeGenreSourceConnexion AGenre,
                                                               const TypeMotDePasseOffusque& AIdentifiant) {
    const uint32_t numero = SourceConnue(AGenre, AIdentifiant);
    Modification().SupprimerSourceConnexionConnue(ACallback, Base().SourcesConnexionConnues()->GetIdent(numero));
}

void TGestionSecurisationCompteServeurBaseUTI::RenommerSource(ICallbackStatutOperation* ACallback,
                                                              TypeGenreSourceConnexion AGenre,
                                                              const TypeMotDePasseOffusque& AIdentifiant,
                                                              const TypeMotDePasseOffusque& ALibelle) {
    SourceConnue(AGenre, AIdentifiant);
    Modification().RenommerSourceConnexionConnue(ACallback, AGenre, AIdentifiant, ALibelle);
}

void TGestionSecurisationCompteServeurBaseUTI::ControlerNouveauLogin(const TypeLoginOffusque& ALogin) {
    std::string message;
    if (!Utilisateur().SecretAuthentification.ControlerNouveauLogin(ALogin, true, message))
        throw Exception(message);
    const uint32_t proprietaire = Base().Utilisateurs()->UtilisateurDeLogin(ALogin);
    if (proprietaire != 0 && proprietaire != FIdentUtilisateur)
        throw Exception(SIdentifiantDejaAttribue);
}

} // namespace qv
