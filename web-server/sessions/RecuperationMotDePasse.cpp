#include "web-server/sessions/RecuperationMotDePasse.h"

#include "CommunProduits/base/AleatoireCodes.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/ParametresFormat.h"
#include "platform/crypto/Crypto.h"
#include "web-server/core/TachePlanifiee.h"
#include "web-server/sessions/EnveloppeEchange.h"
#include "web-server/sessions/JSONUtilitaire.h"
#include "web-server/sessions/SessionHttp.h"
#include "web-server/sessions/SessionSecuriteHttp.h"

#include <cmath>

namespace qv {

using plateforme::TBooleenJson;
using plateforme::TChaineJson;
using plateforme::TNombreJson;
using plateforme::TObjetJson;

namespace {

constexpr std::string_view CAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

char CaractereControle(std::string_view ATires) {
    size_t somme = 0;
    for (char c : ATires)
        somme += CAlphabet.find(c) + 1;
    return CAlphabet[61 - somme % 62];
}

// The server's date and time: the short date, then the time to the second.
std::string TexteDateHeure(TDateTime ADate) {
    const int64_t secondes = std::llround(HeureDuJour(ADate) * 86400.0) % 86400;
    return FormaterDate(ParametresFormat().FormatDateCourte.empty() ? "dd/mm/yyyy" : ParametresFormat().FormatDateCourte,
                        ADate) +
           Formater(" %.2d:%.2d:%.2d", {static_cast<int32_t>(secondes / 3600), static_cast<int32_t>(secondes / 60 % 60),
                                        static_cast<int32_t>(secondes % 60)});
}

std::string AttributXml(const std::string& ATexte) {
    return EchapperTexteXml(ATexte, true);
}

void Erreur(TParametresHttpRequeteCP& AParametres, const char* AMessage) {
    AParametres.CreerReponseErreur(AMessage);
}

void Evenement(TParametresHttpRequeteCP& AParametres, TypeEvenementAccesSurSite AEvenement) {
    if (TParametresAppelFonction* e = AParametres.ParametresAppelFonction())
        e->EvenementAcces = AEvenement;
}

void ExpirerSession(TParametresHttpRequeteCP& AParametres) {
    if (TParametresAppelFonction* e = AParametres.ParametresAppelFonction())
        e->SessionExpiree = true;
}

} // namespace

TUtilitaireRecuperationMDP::TUtilitaireRecuperationMDP(std::string ANomEspaceTrace, TRef<ICustomJournal> AJournalRecupMdp,
                                                       TRef<IInformationApplication> AInformationApplication,
                                                       TRef<IChiffreur> AChiffreurAsymetrique,
                                                       std::function<TDateTime()> AMaintenant)
    : FChiffreurAsymetrique(std::move(AChiffreurAsymetrique)), FNomEspaceTrace(std::move(ANomEspaceTrace)),
      FJournalRecupMdp(std::move(AJournalRecupMdp)), FInformationApplication(std::move(AInformationApplication)),
      FMaintenant(AMaintenant ? std::move(AMaintenant) : [] { return DateHeureLocaleActuelle(); }) {}

std::string TUtilitaireRecuperationMDP::GenererCodeSecurite() {
    std::string tires;
    for (int i = 0; i < 15; ++i)
        tires += CAlphabet[TirerEntierSur(static_cast<uint32_t>(CAlphabet.size()))];
    std::string code;
    for (int i = 0; i < 15; ++i) {
        code += tires[static_cast<size_t>(i)];
        if (i % 4 == 3)
            code += '-';
    }
    code += CaractereControle(tires);
    return code;
}

bool TUtilitaireRecuperationMDP::CodeSecuriteBienForme(std::string_view ACode) {
    if (ACode.size() != CLongueurCode || ACode[4] != '-' || ACode[9] != '-' || ACode[14] != '-')
        return false;
    std::string tires;
    for (size_t i = 0; i < ACode.size(); ++i)
        if (i != 4 && i != 9 && i != 14) {
            if (CAlphabet.find(ACode[i]) == std::string_view::npos)
                return false;
            tires += ACode[i];
        }
    return CaractereControle(std::string_view(tires).substr(0, 15)) == tires[15];
}

std::string TUtilitaireRecuperationMDP::CorpsMail(bool ACreation, const std::string& ACode, const std::string& ALogin,
                                                  const std::string& AExpiration, const std::string& ANomEspace,
                                                  const std::string& ANomProduit) {
    const char* instruction =
        ACreation ? "Pour finaliser la création de votre compte copiez/collez la clé de sécurité composée de 4 chaines "
                    "de 4 caractères dans la fenêtre de création du compte laissée ouverte sur votre navigateur."
                  : "Pour pouvoir réinitialiser votre mot de passe, copiez/collez la clé de sécurité composée de 4 "
                    "chaines de 4 caractères dans la fenêtre de récupération de mot de passe laissée ouverte sur votre "
                    "navigateur.";
    const char* raison = ACreation ? "Vous recevez cet e-mail car vous avez fait une demande de création de compte sur "
                                     "l'%0:s de %1:s."
                                   : "Vous recevez cet e-mail car vous avez fait une demande de réinitialisation du mot "
                                     "de passe pour accéder à l'%0:s de %1:s.";
    std::string corps =
        "<table style=\"width:100%;height:50px;border:1px solid white;border-collapse:collapse;max-width:700px;\"><tr "
        "style=\"background-color: white\"><td style=\"padding-left: 15px\"><img src=\"cid:logoProduit\" "
        "alt=\"LogoProduit\"></td></tr>\r\n";
    corps += Formater(
        "<tr><td style=\"padding: 15px;\"><p>%0:s</p></td></tr>\r\n<tr><td style=\"padding: 15px;\"><p>%1:s <br "
        "/><i>%2:s</i></p></td></tr>\r\n<tr><td style=\"padding: 15px;text-align:center;\">%3:s : <b><span "
        "style=\"font-size:24px;\">%4:s</span></b></td></tr>\r\n<tr><td style=\"padding: 0px 15px "
        "15px;text-align:center;\">%5:s : <b>%6:s</b></td></tr>\r\n",
        {std::string("Bonjour,"), std::string(instruction),
         Formater("Cette clé expire quinze minutes après son émission, soit le %s", {AExpiration}),
         std::string("Clé de sécurité"), ACode, std::string("Rappel de votre identifiant"), ALogin});
    corps += Formater("<tr><td style=\"padding:  15px 15px 30px;\"><p>%0:s</p></td></tr>\r\n",
                      {Formater("Envoyé automatiquement par %s", {ANomProduit})});
    corps += Formater("<tr style=\"background-color: lightgrey; height: 50px;\"><td style=\"padding: 15px\">\r\n<p><div>%0:s</div><div "
                      "style=\"color:red\">%1:s</div></p>\r\n</td></tr>",
                      {Formater(raison, {ANomEspace, ANomProduit}),
                       std::string("Si vous n'êtes pas à l'origine de cette demande ne prenez pas en compte le contenu "
                                   "de cet e-mail.")});
    corps += "</table>";
    return corps;
}

bool TUtilitaireRecuperationMDP::LireDonneeChiffree(IChiffreur& AChiffreur, std::string_view ADonnee, std::string& AClair) {
    AClair.clear();
    std::vector<uint8_t> clair;
    try {
        if (!AChiffreur.TryDechiffrer(DecoderBase64(ADonnee), clair))
            return false;
    } catch (const Exception&) {
        return false;
    }
    AClair.assign(clair.begin(), clair.end());
    if (EstUtf8Valide(AClair))
        return true;
    AClair.clear();
    return false;
}

bool TUtilitaireRecuperationMDP::CodeAccepte(const std::string& ACode) const {
    if (FCodeSecurite.empty() || FDatimeEmission == 0 || FMaintenant() > FDatimeEmission + CDureeValiditeJours)
        return false;
    const std::string attendu = MajusculesAscii(FCodeSecurite);
    const std::string recu = MajusculesAscii(ACode);
    return recu.size() == attendu.size() && plateforme::OctetsEgauxTempsConstant(recu.data(), attendu.data(), recu.size());
}

bool TUtilitaireRecuperationMDP::Traiter(TParametresHttpRequeteCP& AParametres, int32_t AEtape,
                                         const TFuncGetListeUtilisateur& AGetListeUtilisateur,
                                         const TFuncGetIdentifiantDeRessource& AGetIdentifiant,
                                         const TFuncControlerMDP& AControlerMDP, const TFuncGetNomEspace& AGetNomEspace) {
    const TObjetJson* parametres = AParametres.JSONParametres();
    std::string donnee = parametres ? TexteMembre(*parametres, "donnee") : std::string();
    TSessionHttp* session = AParametres.Session();
    if (session && session->EstModeExclusif()) {
        Erreur(AParametres, SServeurUsageExclusif);
        return false;
    }
    if (AEtape == 3) {
        std::string clair;
        const bool lu = FChiffreurAsymetrique && LireDonneeChiffree(*FChiffreurAsymetrique, donnee, clair);
        donnee = std::move(clair);
        if (!lu) {
            Erreur(AParametres, SServeurOccupe);
            ExpirerSession(AParametres);
            Evenement(AParametres, E_A_RecuperationMotDePasse);
            return false;
        }
    }
    bool resultat = false;
    bool motDePasseAccepte = false;
    TypeEvenementAccesSurSite evenement = E_A_Aucun;
    std::unique_ptr<TObjetJson> objet = TJSONUtilitaire::Parse(donnee);
    if (objet && AEtape == 1) {
        const std::string courriel(Rogner(TexteMembre(*objet, "courriel")));
        const bool creation = parametres && BooleenMembre(*parametres, "estCreation");
        std::vector<uint32_t> utilisateurs;
        if (AGetListeUtilisateur)
            AGetListeUtilisateur(utilisateurs, courriel);
        std::string login;
        if (utilisateurs.size() == 1 && AGetIdentifiant)
            login = AGetIdentifiant(utilisateurs[0]);
        if (creation && utilisateurs.size() == 1) {
            if (!login.empty()) {
                login.clear();
                evenement = E_A_RecuperationMotDePasseMailInvalide;
            } else {
                login = courriel;
            }
        }
        if (login.empty()) {
            AParametres.JSONReponse().Ajouter("nbrUtilisateurs",
                                              std::make_unique<TNombreJson>(static_cast<int64_t>(utilisateurs.size())));
            evenement = E_A_RecuperationMotDePasseMailInvalide;
        } else {
            FLogin = login;
            if (TSecuriteSessionHttp* securite = session ? session->Securite() : nullptr)
                securite->SetLoginFourni(login);
            FNumeroUtilisateur = creation ? 0 : utilisateurs[0];
            FCodeSecurite = GenererCodeSecurite();
            FDatimeEmission = FMaintenant();
            const std::string produit = FInformationApplication ? FInformationApplication->GetNomProduit() : std::string();
            TObjetJson& zez = AParametres.JSONParametresZEZ();
            zez.Ajouter("courriel", std::make_unique<TChaineJson>(courriel));
            zez.Ajouter("objetMail", std::make_unique<TChaineJson>(
                                         Formater(creation ? SObjetCreationCompte : SObjetRecuperation, {produit})));
            zez.Ajouter("corpsMail", TJSONUtilitaire::CreerVariable(
                                         TypeHttpChaineBrute,
                                         CorpsMail(creation, FCodeSecurite, login,
                                                   TexteDateHeure(FDatimeEmission + CDureeValiditeJours),
                                                   AGetNomEspace ? AGetNomEspace() : std::string(), produit)));
            resultat = true;
        }
    } else if (objet && AEtape == 3) {
        const std::string code = TexteMembre(*objet, "codeSecurite");
        const std::string mdp = TexteMembre(*objet, "mdp");
        if (!CodeAccepte(code)) {
            Erreur(AParametres, SCodeInvalideOuExpire);
            ExpirerSession(AParametres);
            evenement = E_A_RecuperationMotDePasseCodeInvalide;
        } else if (AControlerMDP && AControlerMDP(mdp, FNumeroUtilisateur)) {
            AParametres.JSONParametresZEZ().Ajouter("MotDePasse", std::make_unique<TChaineJson>(mdp));
            // The key has served: it opens no second change.
            plateforme::EffacerMemoire(FCodeSecurite.data(), FCodeSecurite.size());
            FCodeSecurite.clear();
            motDePasseAccepte = true;
            resultat = true;
        }
    }
    if (objet)
        AParametres.JSONReponse().Ajouter("etape", std::make_unique<TNombreJson>(static_cast<int64_t>(AEtape)));
    if (!resultat && evenement != E_A_RecuperationMotDePasseMailInvalide && evenement != E_A_RecuperationMotDePasseCodeInvalide)
        evenement = E_A_RecuperationMotDePasse;
    if (evenement != E_A_Aucun)
        Evenement(AParametres, evenement);
    if (!(AEtape == 1 && resultat))
        Journaliser(AParametres, AEtape, false, motDePasseAccepte, false);
    return resultat;
}

void TUtilitaireRecuperationMDP::ConstruireReponseDeDialogue(TParametresHttpRequeteCP& AParametres,
                                                             const TObjetJson& AReponseServeur, bool& AMailEnvoye) {
    int64_t etape = 0;
    EntierMembre(AReponseServeur, "etape", etape);
    AParametres.JSONReponse().Ajouter("etape", std::make_unique<TNombreJson>(etape));
    const TObjetJson* parametres = AParametres.JSONParametres();
    const bool creation = parametres && BooleenMembre(*parametres, "estCreation");
    const bool echec = BooleenMembre(AReponseServeur, "echec");
    AParametres.JSONReponse().Ajouter("estEchec", std::make_unique<TBooleenJson>(echec));
    if (etape == 1) {
        AParametres.JSONReponse().Ajouter("mailEnvoye", std::make_unique<TBooleenJson>(!echec));
        AParametres.JSONReponse().Ajouter("erreurSMTP", std::make_unique<TBooleenJson>(echec));
        AMailEnvoye = !echec;
        Journaliser(AParametres, 1, !echec, false, false);
        return;
    }
    AMailEnvoye = false;
    if (!creation)
        ExpirerSession(AParametres);
    Journaliser(AParametres, 4, false, false, !echec);
}

void TUtilitaireRecuperationMDP::Journaliser(TParametresHttpRequeteCP& AParametres, int32_t AEtape, bool AMailEnvoye,
                                             bool AMotDePasseAccepte, bool AResultat) {
    if (!FJournalRecupMdp)
        return;
    TSessionHttp* session = AParametres.Session();
    TSecuriteSessionHttp* securite = session ? session->Securite() : nullptr;
    const TParametresAppelFonction* enveloppe = AParametres.ParametresAppelFonction();
    auto b = [](bool A) { return std::string(A ? "1" : "0"); };
    std::string ligne = "<Recup D=\"" + TexteDateHeure(FMaintenant()) + "\" IP=\"" +
                        AttributXml(securite ? securite->AdresseIP() : std::string()) + "\" S=\"" +
                        std::to_string(session ? session->GetNumero() : 0) + "\" N=\"" +
                        AttributXml(FLogin + " (" + std::to_string(FNumeroUtilisateur) + ")") + "\" G=\"" +
                        AttributXml(FNomEspaceTrace) + "\" E=\"" + std::to_string(AEtape) + "\" ME=\"" + b(AMailEnvoye) +
                        "\"";
    if (FDatimeEmission != 0)
        ligne += " DE=\"" + TexteDateHeure(FDatimeEmission) + "\"";
    ligne += " DV=\"" + b(AMotDePasseAccepte) + "\" SE=\"" + b(enveloppe && enveloppe->SessionExpiree) + "\" MR=\"" +
             b(AResultat) + "\"><Erreur><![CDATA[]]></Erreur></Recup>";
    FJournalRecupMdp->Tracer(ligne);
}

} // namespace qv
