// Password recovery by a mailed key: the key's form, the mail, the key's checks in step 3 and the
// journal lines of each step.
#include "web-server/sessions/RecuperationMotDePasse.h"

#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/ParametresFormat.h"
#include "CommunProduits/security/Chiffrement.h"
#include "web-server/sessions/JSONUtilitaire.h"
#include "web-server/sessions/tests/BouclageSessionsEssai.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

class RecuperationMotDePasse : public SessionSeuleEssai<TSessionEssai, 9> {
protected:
    void SetUp() override {
        SessionSeuleEssai::SetUp();
        FormatDate = ParametresFormat().FormatDateCourte;
        ParametresFormat().FormatDateCourte = "dd/mm/yyyy";
        Echange = Requete.Creer();
        Session->ObjetsParClasse().EnregistrerObjet(new TSecuriteSessionHttp(*Session, *Echange, "", {}), true);
        Chiffreur = Creer<TChiffreurSymetriqueCapi>(CAlgoAesCbc, std::vector<uint8_t>(32, 7), 16);
        Journal = Creer<TJournalEssai>("RecupMdp");
        Utilitaire = std::make_unique<TUtilitaireRecuperationMDP>(
            "Espace Essai", Journal,
            TRef<IInformationApplication>(Creer<TInformationApplication>("HALVANE", pvKalendra, GAI_ServeurHttp,
                                                                         TypeVersion{}, 0, FRANCE, meAucun)
                                              .Get()),
            Chiffreur, [this] { return Maintenant; });
    }
    void TearDown() override {
        ParametresFormat().FormatDateCourte = FormatDate;
        Echange = nullptr;
        SessionSeuleEssai::TearDown();
    }
    std::unique_ptr<TParametresHttpRequeteCP> Requete_(const std::string& ADonnee, bool ACreation = false) {
        TJSONObject data;
        data.AjouterChaine("donnee", ADonnee).AjouterBooleen("estCreation", ACreation);
        Enveloppe = TParametresAppelFonction::Lire(
            R"({"session":9,"no":"","id":"RecupMdp","dataSec":{"data":)" + data.ToJSON() + "}}", 32);
        return std::make_unique<TParametresHttpRequeteCP>(Session, Enveloppe.get(), Horloge.Compteur);
    }
    std::string Etape3(const std::string& ACode, const std::string& AMdp) {
        TJSONObject o;
        o.AjouterChaine("codeSecurite", ACode).AjouterChaine("mdp", AMdp);
        const std::string t = o.ToJSON();
        return EncoderBase64(Chiffreur->Chiffrer(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(t.data()), t.size())), false);
    }
    bool Traiter(TParametresHttpRequeteCP& AParametres, int32_t AEtape) {
        return Utilitaire->Traiter(
            AParametres, AEtape,
            [this](std::vector<uint32_t>& AListe, const std::string& AEmail) {
                for (const auto& [n, e] : Emails)
                    if (e == AEmail)
                        AListe.push_back(n);
            },
            [this](uint32_t AUtilisateur) { return Logins[AUtilisateur]; },
            [this](const std::string& AMdp, uint32_t AUtilisateur) {
                Controles.push_back(AUtilisateur);
                return AMdp.size() >= 10;
            },
            [] { return std::string("Espace Professeurs"); });
    }
    // Step 1 for this address; the key the mail carries.
    std::string Demander(const std::string& AEmail, bool ACreation = false) {
        auto p = Requete_(R"({"courriel":"  )" + AEmail + R"( "})", ACreation);
        if (!Traiter(*p, 1))
            return {};
        const TObjetJson& zez = p->JSONParametresZEZ();
        Courriel = TexteMembre(zez, "courriel");
        Objet = TexteMembre(zez, "objetMail");
        const TObjetJson* corps = ObjetMembre(zez, "corpsMail");
        int64_t type = 0;
        Corps = corps && EntierMembre(*corps, "_T", type) && type == 23 ? TexteMembre(*corps, "V") : std::string();
        std::smatch m;
        return std::regex_search(Corps, m, std::regex("font-size:24px;\">([^<]+)<")) ? m[1].str() : std::string();
    }

    TDateTime Maintenant = EncoderDate(2026, 12, 17) + 0.5;
    TRequeteEssai Requete;
    TPtrEchangeConnexion Echange;
    std::unique_ptr<TParametresAppelFonction> Enveloppe;
    TRef<IChiffreur> Chiffreur;
    TRef<TJournalEssai> Journal;
    std::unique_ptr<TUtilitaireRecuperationMDP> Utilitaire;
    std::map<uint32_t, std::string> Emails{{1, "ana@exemple.fr"}, {2, "partage@exemple.fr"}, {3, "partage@exemple.fr"},
                                           {4, "nouveau@exemple.fr"}};
    std::map<uint32_t, std::string> Logins{{1, "ana"}, {2, "b"}, {3, "c"}};
    std::vector<uint32_t> Controles;
    std::string Courriel, Objet, Corps;
    std::string FormatDate;
};

TEST(CodeSecuriteRecuperation, FormAndCheckCharacter) {
    std::set<std::string> vus;
    for (int i = 0; i < 200; ++i) {
        const std::string code = TUtilitaireRecuperationMDP::GenererCodeSecurite();
        ASSERT_TRUE(TUtilitaireRecuperationMDP::CodeSecuriteBienForme(code)) << code;
        vus.insert(code);
    }
    EXPECT_EQ(vus.size(), 200u);
    // Positions 1..15 of "aaaaaaaaaaaaaaa" sum to 15: the check is the character at 62 - 15 = 47, "U".
    EXPECT_TRUE(TUtilitaireRecuperationMDP::CodeSecuriteBienForme("aaaa-aaaa-aaaa-aaaU"));
    EXPECT_FALSE(TUtilitaireRecuperationMDP::CodeSecuriteBienForme("aaaa-aaaa-aaaa-aaaV"));
    EXPECT_FALSE(TUtilitaireRecuperationMDP::CodeSecuriteBienForme("aaaa-aaaa-aaaaaaaaU"));
}

TEST_F(RecuperationMotDePasse, KeyMailedThenAcceptedOnceInAnyCase) {
    const std::string code = Demander("ana@exemple.fr");
    ASSERT_TRUE(TUtilitaireRecuperationMDP::CodeSecuriteBienForme(code)) << Corps;
    EXPECT_EQ(Courriel, "ana@exemple.fr");
    EXPECT_EQ(Objet, "Kalendra - récuperation des informations de connexion");
    EXPECT_EQ(Corps.rfind("<table style=", 0), 0u);
    EXPECT_NE(Corps.find("Rappel de votre identifiant : <b>ana</b>"), std::string::npos) << Corps;
    EXPECT_NE(Corps.find("soit le 17/12/2026 12:15:00"), std::string::npos) << Corps;
    EXPECT_NE(Corps.find("l'Espace Professeurs de Kalendra."), std::string::npos) << Corps;
    EXPECT_EQ(Corps.substr(Corps.size() - 8), "</table>");
    EXPECT_TRUE(Journal->Lignes.empty());
    EXPECT_EQ(Utilitaire->NumeroUtilisateur(), 1u);

    // A password the rules refuse keeps the key.
    std::string minuscules = code;
    for (char& c : minuscules)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto refuse = Requete_(Etape3(minuscules, "court"));
    EXPECT_FALSE(Traiter(*refuse, 3));
    ASSERT_EQ(Journal->Lignes.size(), 1u);
    EXPECT_NE(Journal->Lignes[0].find(R"x(N="ana (1)" G="Espace Essai" E="3" ME="0" DE="17/12/2026 12:00:00" DV="0" SE="0" MR="0"><Erreur><![CDATA[]]></Erreur></Recup>)x"),
              std::string::npos)
        << Journal->Lignes[0];
    EXPECT_EQ(Journal->Lignes[0].rfind(R"(<Recup D="17/12/2026 12:00:00" IP=")", 0), 0u) << Journal->Lignes[0];
    auto accepte = Requete_(Etape3(minuscules, "Nouveau-mdp-1"));
    EXPECT_TRUE(Traiter(*accepte, 3));
    EXPECT_EQ(TexteJson(accepte->JSONParametresZEZ()), R"({"MotDePasse":"Nouveau-mdp-1"})");
    EXPECT_EQ(TexteJson(accepte->JSONReponse()), R"({"etape":3})");
    EXPECT_EQ(Controles, (std::vector<uint32_t>{1, 1}));
    // Used once: the same key no longer opens anything, and the session ends.
    auto encore = Requete_(Etape3(code, "Nouveau-mdp-2"));
    EXPECT_FALSE(Traiter(*encore, 3));
    EXPECT_TRUE(Enveloppe->SessionExpiree);
    EXPECT_EQ(Enveloppe->EvenementAcces, E_A_RecuperationMotDePasseCodeInvalide);
    EXPECT_EQ(TexteJson(encore->JSONSignatureReponse()), R"({"Erreur":true,"MessageErreur":"Code invalide ou expiré"})");
}

TEST_F(RecuperationMotDePasse, AnnouncedLoginKeysTheSessionsBlacklist) {
    TSecuriteSessionHttp& securite = *Session->Securite();
    const std::string adresse = Echange->GetAdresseClientComplete();
    // An address that gives no mail names no login: the blacklist key stays the address.
    auto inconnu = Requete_(R"({"courriel":"inconnu@exemple.fr"})");
    EXPECT_FALSE(Traiter(*inconnu, 1));
    EXPECT_EQ(securite.LoginFourni(), "");
    securite.ModifierIPClientAvecLogin(*Echange);
    EXPECT_EQ(Echange->GetAdresseClientComplete(), adresse);

    ASSERT_FALSE(Demander("ana@exemple.fr").empty());
    EXPECT_EQ(securite.LoginFourni(), "ana");
    securite.ModifierIPClientAvecLogin(*Echange);
    const std::string cle = Echange->GetAdresseClientComplete();
    ASSERT_GE(cle.size(), 4u);
    EXPECT_EQ(cle.substr(cle.size() - 4), "_ana") << cle;
    EXPECT_EQ(cle.rfind(adresse, 0), 0u) << cle;
}

TEST_F(RecuperationMotDePasse, KeyRefusedOneSecondPastFifteenMinutes) {
    const std::string code = Demander("ana@exemple.fr");
    Maintenant += 15.0 / 1440 + 1.0 / 86400;
    auto p = Requete_(Etape3(code, "Nouveau-mdp-1"));
    EXPECT_FALSE(Traiter(*p, 3));
    EXPECT_TRUE(Enveloppe->SessionExpiree);
    EXPECT_TRUE(Controles.empty());
}

TEST_F(RecuperationMotDePasse, AddressesThatGiveNoMail) {
    struct TCas {
        const char* Email;
        bool Creation;
        int64_t Utilisateurs;
    };
    for (const TCas& c : {TCas{"partage@exemple.fr", false, 2}, TCas{"inconnu@exemple.fr", false, 0},
                          TCas{"ana@exemple.fr", true, 1}}) {
        SCOPED_TRACE(c.Email);
        auto p = Requete_(std::string(R"({"courriel":")") + c.Email + "\"}", c.Creation);
        EXPECT_FALSE(Traiter(*p, 1));
        EXPECT_EQ(TexteJson(p->JSONReponse()), R"({"nbrUtilisateurs":)" + std::to_string(c.Utilisateurs) + R"(,"etape":1})");
        EXPECT_EQ(TexteJson(p->JSONParametresZEZ()), "{}");
        EXPECT_EQ(Enveloppe->EvenementAcces, E_A_RecuperationMotDePasseMailInvalide);
    }
    EXPECT_FALSE(Utilitaire->CodeEnCours());
    // A creation for an address whose user has no login announces the address itself.
    EXPECT_FALSE(Demander("nouveau@exemple.fr", true).empty());
    EXPECT_EQ(Objet, "Kalendra - informations liées à la création de votre compte");
    EXPECT_NE(Corps.find("Rappel de votre identifiant : <b>nouveau@exemple.fr</b>"), std::string::npos) << Corps;
    EXPECT_EQ(Utilitaire->NumeroUtilisateur(), 0u);
}

TEST_F(RecuperationMotDePasse, UnreadableStepThreeAndExclusiveMode) {
    auto illisible = Requete_("pas du base64 !");
    EXPECT_FALSE(Traiter(*illisible, 3));
    EXPECT_EQ(TexteJson(illisible->JSONSignatureReponse()), R"({"Erreur":true,"MessageErreur":"Le serveur est occupé"})");
    EXPECT_TRUE(Enveloppe->SessionExpiree);
    EXPECT_EQ(Enveloppe->EvenementAcces, E_A_RecuperationMotDePasse);
    EXPECT_TRUE(Journal->Lignes.empty());
    // Without a key issued, a well-formed step 3 is refused.
    auto sansCle = Requete_(Etape3("aaaa-aaaa-aaaa-aaaU", "Nouveau-mdp-1"));
    EXPECT_FALSE(Traiter(*sansCle, 3));
    EXPECT_EQ(Enveloppe->EvenementAcces, E_A_RecuperationMotDePasseCodeInvalide);
    Session->SetEtatModeExclusif(emeh_ModeExclusif);
    auto exclusif = Requete_(R"({"courriel":"ana@exemple.fr"})");
    EXPECT_FALSE(Traiter(*exclusif, 1));
    EXPECT_EQ(TexteJson(exclusif->JSONSignatureReponse()),
              R"({"Erreur":true,"MessageErreur":"Le serveur est en usage exclusif"})");
}

TEST_F(RecuperationMotDePasse, DataServersAnswer) {
    Demander("ana@exemple.fr");
    auto p = Requete_("{}");
    bool envoye = false;
    Utilitaire->ConstruireReponseDeDialogue(*p, *TJSONUtilitaire::Parse(R"({"etape":1,"echec":false})"), envoye);
    EXPECT_TRUE(envoye);
    EXPECT_EQ(TexteJson(p->JSONReponse()), R"({"etape":1,"estEchec":false,"mailEnvoye":true,"erreurSMTP":false})");
    EXPECT_NE(Journal->Lignes.back().find(R"(E="1" ME="1")"), std::string::npos);
    auto fin = Requete_("{}");
    Utilitaire->ConstruireReponseDeDialogue(*fin, *TJSONUtilitaire::Parse(R"({"etape":3,"echec":false})"), envoye);
    EXPECT_FALSE(envoye);
    EXPECT_TRUE(Enveloppe->SessionExpiree);
    EXPECT_NE(Journal->Lignes.back().find(R"(E="4" ME="0")"), std::string::npos);
    EXPECT_NE(Journal->Lignes.back().find(R"(MR="1")"), std::string::npos);
}

} // namespace
