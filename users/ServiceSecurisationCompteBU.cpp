#include "users/ServiceSecurisationCompteBU.h"

#include "CommunProduits/base/AleatoireCodes.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Resultat.h"
#include "CommunProduits/security/Hachage.h"
#include "platform/crypto/Crypto.h"
#include "web-server/core/TachePlanifiee.h"

namespace qv {

namespace {

// No look-alike characters: the code is copied from a mail.
constexpr std::string_view CAlphabetCodeReinit = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

std::vector<uint8_t> EmpreinteCode(const std::vector<uint8_t>& ASel, std::string_view ACode) {
    std::vector<uint8_t> tampon(ASel);
    tampon.insert(tampon.end(), ACode.begin(), ACode.end());
    return HacherSHA256(tampon.data(), tampon.size());
}

} // namespace

TEnvoiCourrielCompte EnvoiCourrielSmtp(plateforme::TParametresSmtp AParametres) {
    return [AParametres = std::move(AParametres)](const std::string& ADestinataire, const std::string& AObjet,
                                                  const std::string& ACorps) {
        std::string erreur;
        if (!plateforme::EnvoyerCourrielSmtp(AParametres, {ADestinataire, AObjet, ACorps}, erreur))
            throw Exception(erreur);
    };
}

TServiceSecurisationCompteBU::TServiceSecurisationCompteBU(TypeCreation ACreation) : FCreation(std::move(ACreation)) {
    if (!FCreation.Base)
        throw Exception("Base utilisateurs absente");
    if (!FCreation.Maintenant)
        FCreation.Maintenant = [] { return DateHeureLocaleActuelle(); };
}

TypeUtilisateur TServiceSecurisationCompteBU::Utilisateur() {
    TypeUtilisateur u;
    if (!FCreation.Base->Utilisateurs()->LireUtilisateur(FCreation.IdentUtilisateur, u))
        throw Exception(SCompteIntrouvable);
    return u;
}

void TServiceSecurisationCompteBU::EcrireUtilisateur(const TypeUtilisateur& AUtilisateur) {
    TXiUtilisateur& xi = *FCreation.Base->Utilisateurs();
    xi.Modifier(xi.ChercherNumeroParIdent(AUtilisateur.Ident), &AUtilisateur);
}

IFournisseurChiffreurs& TServiceSecurisationCompteBU::Fournisseur() {
    TRef<IFournisseurChiffreurs> f = FCreation.Base->GetFournisseurChiffreurs();
    if (!f)
        throw Exception("Chiffreur non assigné");
    return *f;
}

uint32_t TServiceSecurisationCompteBU::SourceDeUtilisateur(uint32_t AIdentSource) {
    TXiSourceConnexionConnue& xi = *FCreation.Base->SourcesConnexionConnues();
    uint32_t numero = 0;
    TypeSourceConnexionConnue s;
    if (AIdentSource == 0 || !xi.ChercherNumeroParIdent(AIdentSource, numero) || !xi.LireSource(numero, s) ||
        s.NumeroUtilisateur != FCreation.IdentUtilisateur)
        throw Exception(SSourceConnexionInconnue);
    return numero;
}

void TServiceSecurisationCompteBU::Executer(ICallbackStatutOperation* ACallback, const std::function<void()>& AChangement) {
    std::string erreur;
    try {
        AChangement();
    } catch (const std::exception& e) {
        erreur = e.what();
        if (erreur.empty())
            erreur = SOperationNonDisponible;
    }
    if (!ACallback)
        return;
    if (erreur.empty())
        ACallback->SignalerSucces();
    else
        ACallback->SignalerEchec(erreur);
}

// ---- Account commands ----

void TServiceSecurisationCompteBU::EnregistrerChoixUtilisateur(ICallbackStatutOperation* ACallback,
                                                               const TypeInfosSecurisationCompte& AInfos) {
    Executer(ACallback, [&] {
        TypeUtilisateur u = Utilisateur();
        IFournisseurChiffreurs& f = Fournisseur();
        if (AInfos.ActionAFaire(AIHMSC_ReinitCodePIZezSource) && !FReinitialisationAutorisee)
            throw Exception(SReinitialisationNonAutorisee);
        if (!ValeurEnClairOuVide(AInfos.FMotDePassePersonnalise).empty())
            u.SecretAuthentification.AffecterMotDePassePersonnalise(AInfos.FMotDePassePersonnalise);
        if (AInfos.ActionAFaire(AIHMSC_ChoixStrategie))
            u.GestionDoubleAuthentification.Mode = AInfos.FModeChoisi;
        const std::string pin = ValeurEnClairOuVide(AInfos.FCodePIN);
        if (!pin.empty() && (AInfos.ActionAFaire(AIHMSC_ChoixCodePIZezSource) ||
                             AInfos.ActionAFaire(AIHMSC_ReinitCodePIZezSource))) {
            u.GestionDoubleAuthentification.AffecterCodePIN(f, TypeChaineChiffreeSensible::Create(pin, f), false);
            if (AInfos.ActionAFaire(AIHMSC_ReinitCodePIZezSource))
                FReinitialisationAutorisee = false;
        }
        EcrireUtilisateur(u);
        const std::string identifiant = ValeurEnClairOuVide(AInfos.FIdentifiantSysteme);
        if (AInfos.FAvecEnregistrementSource && !identifiant.empty()) {
            TXiSourceConnexionConnue& xi = *FCreation.Base->SourcesConnexionConnues();
            const TDateTime maintenant = FCreation.Maintenant();
            const uint32_t existant = xi.SourceDIdentifiant(u.Ident, AInfos.FGenreSourceConnexion, identifiant);
            TypeSourceConnexionConnue s;
            if (existant != 0)
                xi.LireSource(existant, s);
            else {
                s.NumeroUtilisateur = u.Ident;
                s.Genre = AInfos.FGenreSourceConnexion;
                s.IdentifiantSysteme = TypeChaineChiffree::Create(identifiant, f);
            }
            s.LibelleSysteme = TypeChaineChiffree::Create(ValeurEnClairOuVide(AInfos.FLibelleSysteme), f);
            s.LibelleSaisi = TypeChaineChiffree::Create(ValeurEnClairOuVide(AInfos.FLibelleSaisi), f);
            if (existant == 0)
                s.DatePremiereConnexion = maintenant;
            s.DateDerniereConnexion = maintenant;
            if (existant != 0)
                xi.Modifier(existant, &s);
            else
                xi.Creer(&s);
        }
    });
}

void TServiceSecurisationCompteBU::SupprimerSourceConnexionConnue(ICallbackStatutOperation* ACallback,
                                                                  uint32_t ANumeroSource) {
    Executer(ACallback, [&] { FCreation.Base->SourcesConnexionConnues()->Supprimer(SourceDeUtilisateur(ANumeroSource)); });
}

void TServiceSecurisationCompteBU::AffecterMotDePassePersonnalise(ICallbackStatutOperation* ACallback,
                                                                  const TypeMotDePasseOffusque& AMotDePasse) {
    Executer(ACallback, [&] {
        if (ValeurEnClairOuVide(AMotDePasse).empty())
            throw Exception(SMotDePasseNonConforme);
        TypeUtilisateur u = Utilisateur();
        u.SecretAuthentification.AffecterMotDePassePersonnalise(AMotDePasse);
        EcrireUtilisateur(u);
    });
}

void TServiceSecurisationCompteBU::ModifierLogin(ICallbackStatutOperation* ACallback, const TypeLoginOffusque& ALogin) {
    Executer(ACallback, [&] {
        TypeUtilisateur u = Utilisateur();
        std::string message;
        if (!u.SecretAuthentification.ControlerNouveauLogin(ALogin, true, message))
            throw Exception(message);
        const uint32_t proprietaire = FCreation.Base->Utilisateurs()->UtilisateurDeLogin(ALogin);
        if (proprietaire != 0 && proprietaire != u.Ident)
            throw Exception(SIdentifiantDejaAttribue);
        u.SecretAuthentification.AffecterLogin(ALogin);
        EcrireUtilisateur(u);
    });
}

void TServiceSecurisationCompteBU::RenommerSourceConnexionConnue(ICallbackStatutOperation* ACallback,
                                                                 TypeGenreSourceConnexion AGenre,
                                                                 const TypeChaineChiffree& AIdentifiantSysteme,
                                                                 const TypeChaineChiffree& ALibelleSaisi) {
    Executer(ACallback, [&] {
        IFournisseurChiffreurs& f = Fournisseur();
        TXiSourceConnexionConnue& xi = *FCreation.Base->SourcesConnexionConnues();
        const uint32_t numero = xi.SourceDIdentifiant(FCreation.IdentUtilisateur, AGenre,
                                                      AIdentifiantSysteme.EstVide() ? std::string()
                                                                                    : AIdentifiantSysteme.EnClair(f));
        if (numero == 0)
            throw Exception(SSourceConnexionInconnue);
        TypeSourceConnexionConnue s;
        xi.LireSource(numero, s);
        s.LibelleSaisi = ALibelleSaisi;
        xi.Modifier(numero, &s);
    });
}

void TServiceSecurisationCompteBU::RenommerSourceConnexionConnue(ICallbackStatutOperation* ACallback,
                                                                 TypeGenreSourceConnexion AGenre,
                                                                 const TypeMotDePasseOffusque& AIdentifiantSysteme,
                                                                 const TypeMotDePasseOffusque& ALibelleSaisi) {
    IFournisseurChiffreurs& f = Fournisseur();
    RenommerSourceConnexionConnue(ACallback, AGenre, TypeChaineChiffree::Create(ValeurEnClairOuVide(AIdentifiantSysteme), f),
                                  TypeChaineChiffree::Create(ValeurEnClairOuVide(ALibelleSaisi), f));
}

void TServiceSecurisationCompteBU::ModificationMotDePassePINSurDemandeSAV(bool, IInterface*, bool, IInterface*, bool,
                                                                          IInterface*,
                                                                          ICallbackStatutOperation* ACallbackAttente) {
    if (ACallbackAttente)
        ACallbackAttente->SignalerEchec(SOperationNonDisponible);
}

void TServiceSecurisationCompteBU::MettreAJourDateDerniereConnexion(uint32_t ANumeroSource) {
    TXiSourceConnexionConnue& xi = *FCreation.Base->SourcesConnexionConnues();
    const uint32_t numero = SourceDeUtilisateur(ANumeroSource);
    TypeSourceConnexionConnue s;
    xi.LireSource(numero, s);
    s.DateDerniereConnexion = FCreation.Maintenant();
    xi.Modifier(numero, &s);
}

void TServiceSecurisationCompteBU::DemanderReinitialisationCodePIN() {
    const TypeUtilisateur u = Utilisateur();
    const std::string adresse(Rogner(u.Email));
    if (adresse.empty())
        throw Exception(SAucuneAdresseCourriel);
    std::string code;
    for (int32_t i = 0; i < CLongueurCodeReinit; ++i)
        code += CAlphabetCodeReinit[TirerEntierSur(static_cast<uint32_t>(CAlphabetCodeReinit.size()))];
    std::vector<uint8_t> sel(16);
    TirerOctetsSurs(sel.data(), sel.size());
    // A new code replaces the former one and any reset it allowed.
    FEmpreinteCodeReinit = EmpreinteCode(sel, code);
    FSelCodeReinit = std::move(sel);
    FExpirationCodeReinit = FCreation.Maintenant() + CDureeCodeReinitJours;
    FEssaisCodeReinit = 0;
    FReinitialisationAutorisee = false;
    try {
        if (FCreation.EnvoiCourriel)
            FCreation.EnvoiCourriel(adresse, Formater(SObjetCodeReinitialisationPIN, {FCreation.NomProduit}),
                                    Formater(SCorpsCodeReinitialisationPIN, {code}));
    } catch (...) {
        // A code nobody received stays no pending code.
        FEmpreinteCodeReinit.clear();
        plateforme::EffacerMemoire(code.data(), code.size());
        throw;
    }
    plateforme::EffacerMemoire(code.data(), code.size());
}

void TServiceSecurisationCompteBU::VerifierCodeReinitialisationPIN(const TypeMotDePasseOffusque& ACode,
                                                                   ICallbackVerifierCodeReinitialisationPIN* ACallback) {
    bool resultat = false;
    if (!FEmpreinteCodeReinit.empty()) {
        if (FCreation.Maintenant() > FExpirationCodeReinit) {
            FEmpreinteCodeReinit.clear();
        } else {
            const std::string code = MajusculesAscii(Rogner(ValeurEnClairOuVide(ACode)));
            const std::vector<uint8_t> empreinte = EmpreinteCode(FSelCodeReinit, code);
            resultat = plateforme::OctetsEgauxTempsConstant(empreinte.data(), FEmpreinteCodeReinit.data(),
                                                            empreinte.size());
            if (resultat || ++FEssaisCodeReinit >= CEssaisCodeReinit)
                FEmpreinteCodeReinit.clear();
            FReinitialisationAutorisee = resultat;
        }
    }
    if (ACallback)
        ACallback->SurVerificationTerminee(resultat);
}

void TServiceSecurisationCompteBU::CreerNotificationApplicative(const std::string& ATitre, const std::string& AMessage,
                                                                bool AAnalyseSecurite) {
    // The account holder finds it in the notification centre of the web spaces.
    FCreation.Base->CreerNotificationApplicative(FCreation.IdentUtilisateur, CGenreNotifAppSecurisationCompte, ATitre,
                                                 AMessage, FCreation.Maintenant());
    FNotifications.push_back({ATitre, AMessage, AAnalyseSecurite});
    if (FCreation.Notification)
        FCreation.Notification(FNotifications.back());
}

void TServiceSecurisationCompteBU::AffecterDatePremierSignalementMDPExpire() {
    TypeUtilisateur u = Utilisateur();
    u.SecretAuthentification.DateSignalementMDPExpire_ = FCreation.Maintenant();
    EcrireUtilisateur(u);
}

// ---- Applicative notices ----

TRef<IResultat> TServiceNotificationApplicative::MarquerLuTableauCible(const std::vector<uint32_t>& ANumerosCibles,
                                                                      bool AEstLu, TypeOptionOperationTableau AOption) {
    TXiCibleNotificationApplicative& cibles = *FBase.CiblesNotificationsApplicatives();
    TRef<IResultat> erreurs;
    for (uint32_t ident : ANumerosCibles) {
        uint32_t numero = 0;
        TypeCibleNotificationApplicative c;
        if (!cibles.ChercherNumeroParIdent(ident, numero) || !cibles.LireArticle(numero, &c) ||
            c.NumeroUtilisateur != FUtilisateur) {
            const std::string message = Formater(SCibleNotificationInconnue, {static_cast<int64_t>(ident)});
            if (AOption != OOT_ContinuerSiErreur)
                throw Exception(message);
            TRef<IResultat> erreur = TRef<IResultat>(Creer<TErreur>(message).Get());
            if (!erreurs)
                erreurs = erreur;
            else
                erreurs->AjouterResultat(erreur);
            continue;
        }
        c.Lu = AEstLu;
        cibles.Modifier(numero, &c);
    }
    return erreurs;
}

// ---- Security policy ----

void TServiceSecurisationCompteBU::ModifierPolitique(TypeGenreIndividuAuthentifiable AGenre,
                                                     const std::function<void(TypePolitiqueSecurite&)>& AChangement) {
    TXiPolitiqueSecurite& xi = *FCreation.Base->PolitiquesSecurite();
    TypePolitiqueSecurite p = xi.GetPolitiqueDeGenreIndividu(AGenre);
    AChangement(p);
    xi.AffecterPolitique(AGenre, p);
}

void TServiceSecurisationCompteBU::CreerPolitiqueSecurite(
    TypeGenreIndividuAuthentifiable AGenreIndividu, int32_t ATailleMinMotDePasse,
    TypeOptionsGenerationMotDePasse AOptionsGenerationMotDePasse, bool, int32_t ANombreJoursDureeMaximumMotDePasse,
    TypePolitiqueChangementMotDePassePerime APolitiqueChangementMotDePassePerime, bool,
    TypeModesGestionDoubleAuthentification AModesDoubleAuthentification, bool AAutoriserReInitialisationCodePIN, bool) {
    TypePolitiqueSecurite p;
    p.TailleMinMotDePasse = ATailleMinMotDePasse;
    p.OptionsGenerationMotDePasse = AOptionsGenerationMotDePasse;
    p.DureeMaximumMotDePasse = ANombreJoursDureeMaximumMotDePasse;
    p.PolitiqueChangementMotDePassePerime = APolitiqueChangementMotDePassePerime;
    p.ModesDoubleAuthentification = AModesDoubleAuthentification;
    p.AutoriserReInitialisationCodePIN = AAutoriserReInitialisationCodePIN;
    FCreation.Base->PolitiquesSecurite()->AffecterPolitique(AGenreIndividu, p);
}

void TServiceSecurisationCompteBU::ModifierOptionsGenerationMotDePasse(TypeGenreIndividuAuthentifiable AGenreIndividu,
                                                                       TypeOptionsGenerationMotDePasse AOptions) {
    ModifierPolitique(AGenreIndividu, [&](TypePolitiqueSecurite& p) { p.OptionsGenerationMotDePasse = AOptions; });
}

void TServiceSecurisationCompteBU::ModifierTailleMinMotDePasse(TypeGenreIndividuAuthentifiable AGenreIndividu,
                                                               int32_t ATaille) {
    ModifierPolitique(AGenreIndividu, [&](TypePolitiqueSecurite& p) { p.TailleMinMotDePasse = ATaille; });
}

void TServiceSecurisationCompteBU::ModifierDureeMaximumMotDePasse(TypeGenreIndividuAuthentifiable AGenreIndividu,
                                                                  int32_t ANombreJours) {
    ModifierPolitique(AGenreIndividu, [&](TypePolitiqueSecurite& p) { p.DureeMaximumMotDePasse = ANombreJours; });
}

void TServiceSecurisationCompteBU::SetPolitiqueChangementMotDePassePerime(TypeGenreIndividuAuthentifiable AGenreIndividu,
                                                                          TypePolitiqueChangementMotDePassePerime APolitique) {
    ModifierPolitique(AGenreIndividu, [&](TypePolitiqueSecurite& p) { p.PolitiqueChangementMotDePassePerime = APolitique; });
}

void TServiceSecurisationCompteBU::AffecterModesDoubleAuthentification(TypeGenreIndividuAuthentifiable AGenreIndividu,
                                                                       TypeModesGestionDoubleAuthentification AModes) {
    ModifierPolitique(AGenreIndividu, [&](TypePolitiqueSecurite& p) { p.ModesDoubleAuthentification = AModes; });
}

void TServiceSecurisationCompteBU::AutoriserReInitialisationCodePIN(TypeGenreIndividuAuthentifiable AGenreIndividu,
                                                                    bool AAutoriser) {
    ModifierPolitique(AGenreIndividu, [&](TypePolitiqueSecurite& p) { p.AutoriserReInitialisationCodePIN = AAutoriser; });
}

void TServiceSecurisationCompteBU::ReInitialiserParDefaut(TypeGenreIndividuAuthentifiable AGenreIndividu) {
    FCreation.Base->PolitiquesSecurite()->AffecterPolitique(AGenreIndividu, TypePolitiqueSecurite{});
}

} // namespace qv
