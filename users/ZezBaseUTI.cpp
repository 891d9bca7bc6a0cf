#include "users/ZezBaseUTI.h"

#include "CommunProduits/data/FichierZezBase.h"
#include "CommunProduits/data/FormatBase.h"

#include <limits>
#include <set>

namespace qv {

namespace {

// Secrets held obfuscated in memory go to the file enciphered; an empty one stays empty.
TypeZezChaineChiffreeSensible SecretVersStockage(TZezXi& ATable, const TValeurOffusquee& AValeur) {
    const std::string clair = ValeurEnClairOuVide(AValeur);
    if (clair.empty())
        return {};
    return TypeZezChaineChiffreeSensible::DepuisChaineChiffree(ATable.BaseXi()->EnChaineChiffreeSensible(clair));
}

std::string SecretEnClair(TZezXi& ATable, const TypeZezChaineChiffreeSensible& AValeur) {
    if (AValeur.FValeurChiffree.Vue().empty())
        return {};
    return ATable.BaseXi()->EnChaineEnClairSensible(ATable.EnChaineChiffreeSensible(AValeur));
}

template <class O> O SecretVersMemoire(TZezXi& ATable, const TypeZezChaineChiffreeSensible& AValeur) {
    const std::string clair = SecretEnClair(ATable, AValeur);
    return clair.empty() ? O{} : O::Create(clair);
}

template <class E> uint8_t OctetEnsemble(const E& AEnsemble) {
    return AEnsemble.FOctets[0];
}
template <class E> E EnsembleOctet(uint8_t AOctet) {
    E e;
    e.FOctets[0] = AOctet;
    return e;
}

void EcrireCardinal(TFlux& AFlux, uint32_t AValeur) {
    uint8_t o[4];
    for (int i = 0; i < 4; ++i)
        o[i] = static_cast<uint8_t>(AValeur >> (8 * i));
    AFlux.Ecrire(o, 4);
}

uint32_t LireCardinal(TFlux& AFlux) {
    uint8_t o[4];
    AFlux.LireExactement(o, 4);
    return static_cast<uint32_t>(o[0]) | static_cast<uint32_t>(o[1]) << 8 | static_cast<uint32_t>(o[2]) << 16 |
           static_cast<uint32_t>(o[3]) << 24;
}

[[noreturn]] void Tronque() {
    throw EExceptionLectureStream(ErreurZez(SContenuBaseUtilisateursTronque));
}

// The distinguished user and the reserved users, which no table holds.
void EcrireDonneesUtilisateurs(IFormatter& AFormateur, const TXiUtilisateur& AUtilisateurs) {
    AFormateur.EcrireCardinal(AUtilisateurs.UtilisateurDistingue);
    AFormateur.EcrireCardinal(static_cast<uint32_t>(AUtilisateurs.UtilisateursReserves.size()));
    for (uint32_t ident : AUtilisateurs.UtilisateursReserves)
        AFormateur.EcrireCardinal(ident);
}

void LireDonneesUtilisateurs(IFormatter& AFormateur, TXiUtilisateur& AUtilisateurs) {
    TFlux& flux = AFormateur.GetFlux();
    if (flux.GetTaille() - flux.GetPosition() < 8)
        Tronque();
    const uint32_t distingue = AFormateur.LireCardinal();
    const uint32_t nombre = AFormateur.LireCardinal();
    if (nombre > (flux.GetTaille() - flux.GetPosition()) / 4)
        Tronque();
    std::set<uint32_t> reserves;
    for (uint32_t i = 0; i < nombre; ++i)
        reserves.insert(AFormateur.LireCardinal());
    AUtilisateurs.UtilisateurDistingue = distingue;
    AUtilisateurs.UtilisateursReserves = std::move(reserves);
}

// The profiles file: its parameters block holds the users' own data.
class TFichierZezBaseUTI : public TFichierZezBase {
public:
    using TFichierZezBase::TFichierZezBase;

    TRef<IResultat> EcrireParametres(IFormatter& AFormateur) override {
        if (TXiUtilisateur* u = Utilisateurs())
            EcrireDonneesUtilisateurs(AFormateur, *u);
        return {};
    }
    TRef<IResultat> LireParametres(IFormatter& AFormateur) override {
        if (TXiUtilisateur* u = Utilisateurs())
            LireDonneesUtilisateurs(AFormateur, *u);
        return {};
    }

protected:
    ~TFichierZezBaseUTI() override = default;

private:
    TXiUtilisateur* Utilisateurs() {
        auto* base = GetZezBase() ? dynamic_cast<TBaseXiUTI*>(GetZezBase()->GetBaseXi()) : nullptr;
        return base ? base->Utilisateurs() : nullptr;
    }
};

} // namespace

// ---- Conversions ----

void TZezUtilisateur::VersMemoire(const TypeZezUtilisateur& S, TypeUtilisateur& M, TRef<IResultat>&) {
    M.Ident = S.Ident;
    M.Nom = S.Nom;
    M.Email = S.Email;
    TypeSecretAuthentification& secret = M.SecretAuthentification;
    secret.StatutMDP_ = static_cast<TypeStatutMotDePasse>(S.StatutMDP);
    secret.EmpreinteMotDePasse_ = SecretVersMemoire<TypeMotDePasseOffusque>(*this, S.EmpreinteMotDePasse);
    secret.Alea_ = SecretVersMemoire<TypeMotDePasseOffusque>(*this, S.Alea);
    secret.MotDePasseInitial_ = SecretVersMemoire<TypeMotDePasseOffusque>(*this, S.MotDePasseInitial);
    secret.DateModif_ = S.DateModif;
    secret.DateSignalementMDPExpire_ = S.DateSignalementMDPExpire;
    secret.Login = SecretVersMemoire<TypeLoginOffusque>(*this, S.Login);
    // Derived from the login: never stored.
    secret.VerifierCoherenceEmpreinteLogin(true);
    TypeGestionDoubleAuthentification& pin = M.GestionDoubleAuthentification;
    pin.Mode = static_cast<TypeModeGestionDoubleAuthentification>(S.ModeDoubleAuthentification);
    pin.Alea_ = EnChaineChiffreeSensible(S.AleaCodePIN);
    pin.EmpreinteCodePIN = EnChaineChiffreeSensible(S.EmpreinteCodePIN);
    pin.DateModif_ = S.DateModifCodePIN;
    pin.Temporaire_ = S.CodePINTemporaire != 0;
}

void TZezUtilisateur::VersStockage(const TypeUtilisateur& M, TypeZezUtilisateur& S) {
    S.Ident = M.Ident;
    S.Nom = M.Nom;
    S.Email = M.Email;
    const TypeSecretAuthentification& secret = M.SecretAuthentification;
    S.StatutMDP = secret.StatutMDP_;
    S.Login = SecretVersStockage(*this, secret.Login);
    S.EmpreinteMotDePasse = SecretVersStockage(*this, secret.EmpreinteMotDePasse_);
    S.Alea = SecretVersStockage(*this, secret.Alea_);
    S.MotDePasseInitial = SecretVersStockage(*this, secret.MotDePasseInitial_);
    S.DateModif = secret.DateModif_;
    S.DateSignalementMDPExpire = secret.DateSignalementMDPExpire_;
    const TypeGestionDoubleAuthentification& pin = M.GestionDoubleAuthentification;
    S.ModeDoubleAuthentification = pin.Mode;
    S.AleaCodePIN = TypeZezChaineChiffreeSensible::DepuisChaineChiffree(pin.Alea_);
    S.EmpreinteCodePIN = TypeZezChaineChiffreeSensible::DepuisChaineChiffree(pin.EmpreinteCodePIN);
    S.DateModifCodePIN = pin.DateModif_;
    S.CodePINTemporaire = pin.Temporaire_ ? 1 : 0;
}

void TZezSourceConnexionConnue::VersMemoire(const TypeZezSourceConnexionConnue& S, TypeSourceConnexionConnue& M,
                                            TRef<IResultat>&) {
    M.Ident = S.Ident;
    M.NumeroUtilisateur = S.NumeroUtilisateur;
    M.Genre = static_cast<TypeGenreSourceConnexion>(S.Genre);
    M.IdentifiantSysteme = EnChaineChiffree(S.IdentifiantSysteme);
    M.LibelleSysteme = EnChaineChiffree(S.LibelleSysteme);
    M.LibelleSaisi = EnChaineChiffree(S.LibelleSaisi);
    M.DatePremiereConnexion = S.DatePremiereConnexion;
    M.DateDerniereConnexion = S.DateDerniereConnexion;
}

void TZezSourceConnexionConnue::VersStockage(const TypeSourceConnexionConnue& M, TypeZezSourceConnexionConnue& S) {
    S.Ident = M.Ident;
    S.NumeroUtilisateur = M.NumeroUtilisateur;
    S.Genre = M.Genre;
    S.IdentifiantSysteme = TypeZezChaineChiffree::DepuisChaineChiffree(M.IdentifiantSysteme);
    S.LibelleSysteme = TypeZezChaineChiffree::DepuisChaineChiffree(M.LibelleSysteme);
    S.LibelleSaisi = TypeZezChaineChiffree::DepuisChaineChiffree(M.LibelleSaisi);
    S.DatePremiereConnexion = M.DatePremiereConnexion;
    S.DateDerniereConnexion = M.DateDerniereConnexion;
}

void TZezGroupeUtilisateurs::VersMemoire(const TypeZezGroupeUtilisateurs& S, TypeGroupeUtilisateurs& M,
                                         TRef<IResultat>&) {
    M.Ident = S.Ident;
    M.Nom = S.Nom;
}

void TZezGroupeUtilisateurs::VersStockage(const TypeGroupeUtilisateurs& M, TypeZezGroupeUtilisateurs& S) {
    S.Ident = M.Ident;
    S.Nom = M.Nom;
}

void TZezAffectationUtilisateur::VersMemoire(const TypeZezAffectationUtilisateur& S, TypeAffectationUtilisateur& M,
                                             TRef<IResultat>&) {
    M.Ident = S.Ident;
    M.Utilisateur = S.Utilisateur;
    M.Groupe = S.Groupe;
}

void TZezAffectationUtilisateur::VersStockage(const TypeAffectationUtilisateur& M, TypeZezAffectationUtilisateur& S) {
    S.Ident = M.Ident;
    S.Utilisateur = M.Utilisateur;
    S.Groupe = M.Groupe;
}

void TZezPolitiqueSecurite::VersMemoire(const TypeZezPolitiqueSecuriteGenre& S, TypePolitiqueSecuriteGenre& M,
                                        TRef<IResultat>&) {
    M.Ident = S.Ident;
    M.Genre = static_cast<TypeGenreIndividuAuthentifiable>(S.Genre);
    TypePolitiqueSecurite& p = M.Politique;
    p.TailleMinMotDePasse = S.TailleMinMotDePasse;
    p.OptionsGenerationMotDePasse = EnsembleOctet<TypeOptionsGenerationMotDePasse>(S.OptionsGenerationMotDePasse);
    p.DureeMaximumMotDePasse = S.DureeMaximumMotDePasse;
    p.PolitiqueChangementMotDePassePerime =
        static_cast<TypePolitiqueChangementMotDePassePerime>(S.PolitiqueChangementMotDePassePerime);
    p.ModesDoubleAuthentification = EnsembleOctet<TypeModesGestionDoubleAuthentification>(S.ModesDoubleAuthentification);
    p.AutoriserReInitialisationCodePIN = S.AutoriserReInitialisationCodePIN != 0;
}

void TZezPolitiqueSecurite::VersStockage(const TypePolitiqueSecuriteGenre& M, TypeZezPolitiqueSecuriteGenre& S) {
    S.Ident = M.Ident;
    S.Genre = M.Genre;
    const TypePolitiqueSecurite& p = M.Politique;
    S.TailleMinMotDePasse = p.TailleMinMotDePasse;
    S.OptionsGenerationMotDePasse = OctetEnsemble(p.OptionsGenerationMotDePasse);
    S.DureeMaximumMotDePasse = p.DureeMaximumMotDePasse;
    S.PolitiqueChangementMotDePassePerime = p.PolitiqueChangementMotDePassePerime;
    S.ModesDoubleAuthentification = OctetEnsemble(p.ModesDoubleAuthentification);
    S.AutoriserReInitialisationCodePIN = p.AutoriserReInitialisationCodePIN ? 1 : 0;
}

void TZezNotificationApplicative::VersMemoire(const TypeZezNotificationApplicative& S,
                                              TypeNotificationApplicativeCP& M, TRef<IResultat>&) {
    M.Ident = S.Ident;
    M.GenreNotifApp = S.GenreNotifApp;
    M.Titre = EnChaineChiffree(S.Titre);
    M.Message = EnChaineChiffree(S.Message);
    M.DateExpiration = S.DateExpiration;
    M.DateCreation = S.DateCreation;
}

void TZezNotificationApplicative::VersStockage(const TypeNotificationApplicativeCP& M,
                                               TypeZezNotificationApplicative& S) {
    S.Ident = M.Ident;
    S.GenreNotifApp = M.GenreNotifApp;
    S.Titre = TypeZezChaineChiffree::DepuisChaineChiffree(M.Titre);
    S.Message = TypeZezChaineChiffree::DepuisChaineChiffree(M.Message);
    S.DateExpiration = M.DateExpiration;
    S.DateCreation = M.DateCreation;
}

void TZezCibleNotificationApplicative::VersMemoire(const TypeZezCibleNotificationApplicative& S,
                                                   TypeCibleNotificationApplicative& M, TRef<IResultat>&) {
    M.Ident = S.Ident;
    M.NumeroNotificationApplicative = S.NumeroNotificationApplicative;
    M.NumeroUtilisateur = S.NumeroUtilisateur;
    M.Lu = S.Lu != 0;
}

void TZezCibleNotificationApplicative::VersStockage(const TypeCibleNotificationApplicative& M,
                                                    TypeZezCibleNotificationApplicative& S) {
    S.Ident = M.Ident;
    S.NumeroNotificationApplicative = M.NumeroNotificationApplicative;
    S.NumeroUtilisateur = M.NumeroUtilisateur;
    S.Lu = M.Lu ? 1 : 0;
}

// ---- TZezBaseXiUTI ----

void TZezBaseXiUTI::DeclarerParametresBase() {
    DeclarerZezXi(&FabriqueZezXi<TZezUtilisateur>, &TXiUtilisateur::InfoClasse(), "UTILISATEUR", VersionTables, 200,
                  0, false, SD_Sensible);
    DeclarerZezXi(&FabriqueZezXi<TZezSourceConnexionConnue>, &TXiSourceConnexionConnue::InfoClasse(),
                  "SOURCECONNEXIONCONNUE", VersionTables, 120, 0, false, SD_Sensible);
    DeclarerZezXi(&FabriqueZezXi<TZezGroupeUtilisateurs>, &TXiGroupeUtilisateurs::InfoClasse(), "GROUPEUTILISATEURS",
                  VersionTables, 30, 0, false, SD_Normale);
    DeclarerZezXi(&FabriqueZezXi<TZezAffectationUtilisateur>, &TXiAffectationUtilisateur::InfoClasse(),
                  "AFFECTATIONUTILISATEUR", VersionTables, 12, 0, false, SD_Normale);
    DeclarerZezXi(&FabriqueZezXi<TZezPolitiqueSecurite>, &TXiPolitiqueSecurite::InfoClasse(), "POLITIQUESECURITE",
                  VersionTables, 20, 0, false, SD_Normale);
    DeclarerZezXi(&FabriqueZezXi<TZezNotificationApplicative>, &TXiNotificationApplicative::InfoClasse(),
                  "NOTIFICATIONAPPLICATIVE", VersionTables, 200, 0, false, SD_Normale);
    DeclarerZezXi(&FabriqueZezXi<TZezCibleNotificationApplicative>, &TXiCibleNotificationApplicative::InfoClasse(),
                  "CIBLENOTIFICATIONAPPLICATIVE", VersionTables, 13, 0, false, SD_Normale);
}

TRef<TZezBase> TZezBaseXiUTI::CreerMemeClasse(uint32_t ANumeroBase, TBaseXi* ABaseXi, uint8_t AOptions,
                                              TRef<IPersonnalisationZezBase> APersonnalisation,
                                              TRef<IInformationApplication> AInformationApplication) {
    return TRef<TZezBase>(Creer<TZezBaseXiUTI>(ANumeroBase, ABaseXi, AOptions, std::move(APersonnalisation),
                                               std::move(AInformationApplication))
                              .Get());
}

// ---- TPersonnalisationZezBaseUTI ----

TRef<IContexteSerialisation> TPersonnalisationZezBaseUTI::GetContexteSerialisation() {
    return Creer<TContexteSerialisation>();
}

TRef<IFichierZezBase> TPersonnalisationZezBaseUTI::CreerFichierZezBase(TZezBase* ABase) {
    return Creer<TFichierZezBaseUTI>(ABase, CExtensionProfils);
}

TRef<IListeZezFormatterClass> TPersonnalisationZezBaseUTI::GetListeFormateurs() {
    return Creer<TListeZezFormatterClassBaseUtilisateurs>(FSourceCles);
}

// ---- TZezBaseUTIStockee ----

TZezBaseUTIStockee::TZezBaseUTIStockee(TBaseXiUTI& ABaseXi, TSourceClesZez ASourceCles,
                                       TRef<IInformationApplication> AInformationApplication)
    : FBaseXi(ABaseXi) {
    const TypeVersion version = AInformationApplication ? AInformationApplication->GetVersion() : TypeVersion{};
    FZezBase = Creer<TZezBaseXiUTI>(0, &ABaseXi, 0, Creer<TPersonnalisationZezBaseUTI>(std::move(ASourceCles)),
                                    std::move(AInformationApplication));
    FZezBase->SetVersion(version, true);
}

TZezBaseUTIStockee::~TZezBaseUTIStockee() {
    try {
        FZezBase->Detruire();
    } catch (...) {
    }
}

void TZezBaseUTIStockee::LireBaseDepuisFichiers(const std::string& AFichier,
                                                const std::vector<TypeModeOuvertureFichier>& AModes, bool) {
    TParametresLectureFichiers p(AFichier);
    p.Modes = AModes;
    p.GestionVerrouillage = GetGestionnaireVerrouillage();
    TLectureZezBase lecture(*FZezBase);
    TRef<IResultat> r = lecture.LireBaseDepuisFichiers(p);
    if (r && r->EstErreur())
        throw EExceptionLectureStream(r);
}

void TZezBaseUTIStockee::CreerFichier(const std::string& AFichier, TypeModeOuvertureFichier AMode, bool) {
    TEcritureZezBase ecriture(*FZezBase);
    TRef<IResultat> r = ecriture.CreerBase(AFichier, {AMode}, nullptr, GetGestionnaireVerrouillage(), 0, 0, 0);
    if (r && r->EstErreur())
        throw EExceptionEcritureFichier(r);
}

void TZezBaseUTIStockee::EnregistrerFichier() {
    TEcritureZezBase ecriture(*FZezBase);
    TRef<IResultat> r = ecriture.EcrireBaseFichier(nullptr, 0, 0);
    if (r && r->EstErreur())
        throw EExceptionEcritureFichier(r);
}

void TZezBaseUTIStockee::EcrireBaseSous(const std::string& AFichier) {
    IFichierZezBase& fichier = *FZezBase->Fichier();
    fichier.Fermer();
    fichier.SetNomFichier(AFichier, false);
    TRef<IResultat> r = fichier.Creer(GOF_LectureEcritureExclusive);
    if (!(r && r->EstErreur()))
        r = fichier.Ecrire(nullptr, 0, 0, false, false, false, nullptr, true);
    fichier.Fermer();
    if (r && r->EstErreur())
        throw EExceptionEcritureFichier(r);
}

void TZezBaseUTIStockee::Fermer() {
    TEcritureZezBase(*FZezBase).Fermer(false, 0, 0, 0, nullptr);
}

TypeModeOuvertureFichier TZezBaseUTIStockee::ModeOuvertureCourant() {
    IFichierZezBase* fichier = FZezBase->Fichier();
    return fichier && fichier->EstOuvert() ? FZezBase->ModeOuverture() : GOF_Aucun;
}

void TZezBaseUTIStockee::EcrireContenu(TFlux& AFlux) {
    TFluxMemoire contenu;
    TEcritureZezBase(*FZezBase).EcrireBaseDansFlux(contenu, 0, 0, 0, nullptr);
    if (contenu.GetTaille() > std::numeric_limits<uint32_t>::max())
        throw EExceptionEcritureFichier(ErreurZez(SContenuBaseUtilisateursTronque));
    EcrireCardinal(AFlux, static_cast<uint32_t>(contenu.GetTaille()));
    AFlux.Ecrire(contenu.Octets().data(), contenu.Octets().size());
}

void TZezBaseUTIStockee::LireContenu(TFlux& AFlux) {
    const int64_t reste = AFlux.GetTaille() - AFlux.GetPosition();
    if (reste < 4)
        Tronque();
    const uint32_t taille = LireCardinal(AFlux);
    if (taille > reste - 4)
        Tronque();
    std::vector<uint8_t> octets(taille);
    AFlux.LireExactement(octets.data(), taille);
    auto fichier = TFichierReseau::CreerSurFlux(new TFluxMemoire(std::move(octets)), true);
    TLectureZezBase lecture(*FZezBase);
    TRef<IResultat> r = lecture.LireBaseDepuisStream(fichier->Formateur(), nullptr, nullptr, 0);
    if (r && r->EstErreur())
        throw EExceptionLectureStream(r);
}

void TZezBaseUTIStockee::EcrireDonneesPropres(TFlux& AFlux) {
    TBinaryFormatter formateur(TEncodage::UTF8(), &AFlux, false);
    EcrireDonneesUtilisateurs(formateur, *FBaseXi.Utilisateurs());
}

void TZezBaseUTIStockee::LireDonneesPropres(TFlux& AFlux) {
    TBinaryFormatter formateur(TEncodage::UTF8(), &AFlux, false);
    LireDonneesUtilisateurs(formateur, *FBaseXi.Utilisateurs());
}

TFlux* TZezBaseUTIStockee::GetFluxFichier() {
    IFichierZezBase* fichier = FZezBase->Fichier();
    TFichierReseau* reseau = fichier && fichier->EstOuvert() ? fichier->GetFichierReseau() : nullptr;
    return reseau ? &reseau->Formateur().GetFlux() : nullptr;
}

// ---- TInstanciateurBaseUTIClient ----

TInstanciateurBaseUTIClient::TInstanciateurBaseUTIClient(TRef<IInformationApplication> AInformationApplication,
                                                         TSourceClesZez ASourceCles)
    : FInformationApplication(std::move(AInformationApplication)), FSourceCles(std::move(ASourceCles)) {}

TypeBasesUtilisateurs TInstanciateurBaseUTIClient::CreerBases(uint8_t AGenre) {
    TypeBasesUtilisateurs bases;
    // The second kind is a working copy beside the base in use: another base number.
    bases.Base = CreerBaseXi<TBaseXiUTI>(AGenre == 0 ? 1u : 2u);
    if (FSourceCles)
        bases.Base->GetChiffreurBase()->SetGestionSecret(
            TGestionSecretChiffrementSymetrique::Creer(FSourceCles, 0).Get());
    bases.ZezBase = Creer<TZezBaseUTIStockee>(*bases.Base, FSourceCles, FInformationApplication);
    return bases;
}

} // namespace qv
