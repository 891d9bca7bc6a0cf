// The dialogue with the data server: one pending entry per session, the answer taken while the
// exchange is parked or by a repeat, expiry, and the data server's errors.
#include "web-server/sessions/DialogueServeurSessionHttp.h"

#include "web-server/sessions/DispatchRequetesAjax.h"
#include "web-server/sessions/EnveloppeEchange.h"
#include "web-server/sessions/tests/BouclageSessionsEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

// The data server as the test plays it: what was sent, and the callbacks to answer by.
class TDialogueEssai : public TDialogueServeurSessionHttp {
public:
    using TDialogueServeurSessionHttp::TDialogueServeurSessionHttp;
    bool AvecBase = true;
    std::vector<std::string> Envois;
    TRef<ICallbackSaisiePontrel> Saisie;
    TRef<ICallbackConsultationPontrel> Consultation;

protected:
    bool SessionAvecBase() const override { return AvecBase; }
    void TransmettreSaisie(TRef<ICallbackSaisiePontrel> ACallback, const std::string& AJSON,
                           TRef<TDictionnaireFlux>) override {
        Envois.push_back(AJSON);
        Saisie = std::move(ACallback);
    }
    void TransmettreConsultation(TRef<ICallbackConsultationPontrel> ACallback, const std::string& AJSON,
                                 TRef<TDictionnaireFlux>) override {
        Envois.push_back(AJSON);
        Consultation = std::move(ACallback);
    }
};

std::unique_ptr<TParametresAppelFonction> Enveloppe(const std::string& ADonnees) {
    return TParametresAppelFonction::Lire(
        R"({"session":1,"no":"","id":"SaisieNotes","dataSec":)" + ADonnees + "}", 32);
}

class DialogueServeur : public SessionSeuleEssai<TSessionEssai, 9> {
protected:
    void SetUp() override {
        SessionSeuleEssai::SetUp();
        Dialogue = new TDialogueEssai(*Session, [this](bool A) { Issues.push_back(A); });
        Session->ObjetsParClasse().EnregistrerObjet<TDialogueServeurSessionHttp>(Dialogue, true);
    }
    // A first request on its own exchange; the id sent.
    uint32_t Envoyer(TPtrEchangeConnexion& AEchange, bool ASaisie = true) {
        auto env = Enveloppe(R"({"data":{"note":12}})");
        TParametresHttpRequeteCP p(Session, env.get(), Horloge.Compteur);
        uint32_t id = 0;
        const bool ok =
            ASaisie ? Dialogue->SaisiePontrel(*AEchange, p, true, nullptr, "Notes", 0, true, id)
                    : Dialogue->ConsultationPontrel(*AEchange, p, "Notes", nullptr, 0, false, true, id);
        EXPECT_TRUE(ok);
        return id;
    }

    TDialogueEssai* Dialogue = nullptr;
    std::vector<bool> Issues;
    TRequeteEssai Requete;
};

} // namespace

TEST(ParametresAttente, MembresSelonLesOptions) {
    EXPECT_EQ(TexteJson(*CreerParametresAttente(false, 0, 0, false, false, 77)), R"({"date":77})");
    EXPECT_EQ(
        TexteJson(*CreerParametresAttente(true, 5, 12, true, true, 77)),
        R"({"sansBlocageInterface":true,"delai":5,"date":12,"repeterRequete":true,"deserialisation":true})");
}

TEST_F(DialogueServeur, ReponseArriveePendantLAttente) {
    TPtrEchangeConnexion e = Requete.Creer();
    const uint32_t id = Envoyer(e);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Dialogue->Envois.size(), 1u);
    EXPECT_NE(Dialogue->Envois[0].find(R"("note":12)"), std::string::npos) << Dialogue->Envois[0];
    IConditionAttenteEchangeServeurHttp* condition = e->GetTraitementEnCours();
    ASSERT_NE(condition, nullptr);
    EXPECT_TRUE(condition->EstEnAttente());
    EXPECT_TRUE(Dialogue->EstAttenteEnCours());

    Dialogue->Saisie->Saisie(R"({"Reponse":{"ok":true},"Reponse_Log":["calcul fait"]})", {1, 2});
    EXPECT_FALSE(condition->EstEnAttente());
    EXPECT_EQ(Issues, std::vector<bool>{true});
    EXPECT_TRUE(Saisie->Contient(R"("logsServeur":["LOG - calcul fait"])"));

    // The same exchange runs the request again: the answer is handed over.
    auto env = Enveloppe(R"({"data":{"note":12}})");
    TParametresHttpRequeteCP repetition(Session, env.get(), Horloge.Compteur);
    ASSERT_TRUE(Dialogue->DemandeClientReponseServeur(*e, repetition));
    EXPECT_EQ(repetition.ReponseServeurContenu(), (std::vector<uint8_t>{1, 2}));
    EXPECT_FALSE(Dialogue->EstAttenteEnCours());
    const std::string racine = TexteJson(*repetition.PrendreRacineReponse());
    EXPECT_NE(racine.find(R"("RapportSaisie":{"ok":true})"), std::string::npos) << racine;
    EXPECT_EQ(racine.find("SignatureAttente"), std::string::npos) << racine;
}

TEST_F(DialogueServeur, AttenteTermineeSansReponsePuisRepetition) {
    TPtrEchangeConnexion e = Requete.Creer();
    const uint32_t id = Envoyer(e, false);
    // The parked exchange's wait ended (120 s): the client is told to repeat.
    auto env = Enveloppe(R"({"data":{}})");
    TParametresHttpRequeteCP p(Session, env.get(), Horloge.Compteur);
    EXPECT_FALSE(Dialogue->DemandeClientReponseServeur(*e, p));
    EXPECT_EQ(e->GetTraitementEnCours(), nullptr);
    const std::string racine = TexteJson(*p.PrendreRacineReponse());
    EXPECT_NE(racine.find(R"("SignatureAttente":{"ParametresAtt":{"date":)" +
                          std::to_string(Horloge.Compteur) + R"(},"Donnees":{"IdSaisie":)" +
                          std::to_string(id) + "}}"),
              std::string::npos)
        << racine;

    // The repeat, on a new exchange, carries the identifier and parks again.
    TPtrEchangeConnexion e2 = Requete.Creer();
    auto envRep = Enveloppe(R"({"SignatureAttente":{"ParametresAtt":{"date":5},"Donnees":{"IdSaisie":)" +
                            std::to_string(id) + "}}}");
    TParametresHttpRequeteCP rep(Session, envRep.get(), Horloge.Compteur);
    EXPECT_FALSE(Dialogue->DemandeClientReponseServeur(*e2, rep));
    ASSERT_NE(e2->GetTraitementEnCours(), nullptr);
    EXPECT_TRUE(e2->GetTraitementEnCours()->EstEnAttente());
    Dialogue->Consultation->Consultation(R"({"Reponse":{}})", {});
    EXPECT_FALSE(e2->GetTraitementEnCours()->EstEnAttente());
}

TEST_F(DialogueServeur, RepetitionAvecUnAutreIdentifiant) {
    TPtrEchangeConnexion e = Requete.Creer();
    const uint32_t id = Envoyer(e);
    TPtrEchangeConnexion e2 = Requete.Creer();
    auto env =
        Enveloppe(R"({"SignatureAttente":{"Donnees":{"IdSaisie":)" + std::to_string(id + 1000) + "}}}");
    TParametresHttpRequeteCP rep(Session, env.get(), Horloge.Compteur);
    EXPECT_FALSE(Dialogue->DemandeClientReponseServeur(*e2, rep));
    EXPECT_FALSE(Dialogue->EstAttenteEnCours());
    EXPECT_TRUE(Saisie->Contient("IDSaisie n'existe plus"));
    EXPECT_NE(TexteJson(*rep.PrendreRacineReponse()).find(R"("Erreur":true)"), std::string::npos);
    // The late answer is dropped and journalled.
    Dialogue->Saisie->Saisie("{}", {});
    EXPECT_TRUE(Saisie->Contient("Reponse serveur (Expiration saisie)"));
}

TEST_F(DialogueServeur, ExpirationVueParLaRepetitionEtParLeNettoyage) {
    TPtrEchangeConnexion e = Requete.Creer();
    Envoyer(e);
    // 30 s by default; the cleanup waits one more second.
    Horloge.Avancer(30000);
    Session->NettoyerSession();
    EXPECT_TRUE(Dialogue->EstAttenteEnCours());
    Horloge.Avancer(1000);
    Session->NettoyerSession();
    EXPECT_TRUE(Dialogue->EstAttenteEnCours());
    Horloge.Avancer(1);
    Session->NettoyerSession();
    EXPECT_FALSE(Dialogue->EstAttenteEnCours());
    EXPECT_TRUE(Saisie->Contient("Pas de reponse du serveur)"));
    EXPECT_EQ(Issues, std::vector<bool>{false});

    TPtrEchangeConnexion e2 = Requete.Creer();
    Envoyer(e2);
    Horloge.Avancer(30001);
    e2->SetTraitementEnCours({});
    auto env = Enveloppe(R"({"data":{}})");
    TParametresHttpRequeteCP rep(Session, env.get(), Horloge.Compteur);
    // The identifier comes from the exchange the request was parked on.
    EXPECT_FALSE(Dialogue->DemandeClientReponseServeur(*e2, rep));
    EXPECT_TRUE(Saisie->Contient("Pas de reponse du serveur dans les temps"));
    EXPECT_EQ(Issues, (std::vector<bool>{false, false}));
}

TEST_F(DialogueServeur, ErreurDuServeurEtSessionsSansEnvoi) {
    struct Cas {
        int G;
        bool Fermee;
    };
    for (const Cas& c : {Cas{1, false}, Cas{2, true}}) {
        SCOPED_TRACE(c.G);
        TPtrEchangeConnexion e = Requete.Creer();
        Envoyer(e);
        Dialogue->Saisie->Saisie(R"({"Message_Exception":{"G":)" + std::to_string(c.G) + R"(,"L":"refus"}})",
                                 {});
        EXPECT_TRUE(Erreurs->Contient(R"("messageException":"refus")"));
        EXPECT_TRUE(Saisie->Contient("EXCEPTION SAISIE"));
        EXPECT_EQ(Session->Fermee(), c.Fermee);
    }

    TPtrEchangeConnexion e = Requete.Creer();
    auto env = Enveloppe(R"({"data":{}})");
    TParametresHttpRequeteCP p(Session, env.get(), 0);
    uint32_t id = 99;
    Dialogue->AvecBase = false;
    EXPECT_FALSE(Dialogue->SaisiePontrel(*e, p, true, nullptr, "Notes", 0, false, id));
    EXPECT_FALSE(Dialogue->ConsultationPontrel(*e, p, "Notes", nullptr, 0, false, false, id));
    Dialogue->AvecBase = true;
    Session->SetEtatModeExclusif(emeh_ModeExclusif);
    EXPECT_FALSE(Dialogue->SaisiePontrel(*e, p, true, nullptr, "Notes", 0, false, id));
    Session->SetEtatModeExclusif(emeh_Normal);
    // Demonstration: true, identifier 0, nothing sent nor pending.
    Dialogue->SetModeDemo(true);
    const size_t envois = Dialogue->Envois.size();
    EXPECT_TRUE(Dialogue->SaisiePontrel(*e, p, true, nullptr, "Notes", 0, false, id));
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(Dialogue->Envois.size(), envois);
    EXPECT_EQ(e->GetTraitementEnCours(), nullptr);

    // An answer for a session already freed is journalled, and still counts as an answer.
    Dialogue->SetModeDemo(false);
    TPtrEchangeConnexion e4 = Requete.Creer();
    Envoyer(e4);
    TRef<ICallbackSaisiePontrel> callback = Dialogue->Saisie;
    Issues.clear();
    Session->Liberer();
    Session = nullptr;
    callback->Saisie("{}", {});
    EXPECT_TRUE(Saisie->Contient("La session n'existe plus"));
    EXPECT_EQ(Issues, std::vector<bool>{true});
}
