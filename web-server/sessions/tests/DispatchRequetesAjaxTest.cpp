// The request on its way (its data split, the answer root, an entry's round trip to the data
// server) and the dispatcher by name.
#include "web-server/sessions/DispatchRequetesAjax.h"

#include "web-server/sessions/EnveloppeEchange.h"
#include "web-server/sessions/tests/SessionsEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

// An envelope whose data are the given text (plain mode).
std::unique_ptr<TParametresAppelFonction> Enveloppe(const std::string& ADonnees, const std::string& ANonSec = "{}") {
    return TParametresAppelFonction::Lire(R"({"session":1,"no":"","id":"Saisie","dataSec":)" + ADonnees +
                                              R"(,"dataNonSec":)" + ANonSec + "}",
                                          32);
}

std::unique_ptr<TObjetJson> Json(const std::string& ATexte) { return LireObjetJsonEchange(ATexte, 32); }

} // namespace

TEST(ParametresRequete, SignatureDAttente) {
    struct TCas {
        const char* Donnees;
        bool Attente;
        int64_t Tick;
    };
    const TCas cas[] = {
        {R"({"data":{"a":1}})", false, 500},
        {R"({"SignatureAttente":{"ParametresAtt":{"date":120},"Donnees":{"k":2}}})", true, 120},
        {R"({"SignatureAttente":{"ParametresAtt":{"_mo_":true,"date":120}}})", false, 500},
        {R"({"SignatureAttente":{}})", true, 500},
    };
    for (const TCas& k : cas) {
        auto e = Enveloppe(k.Donnees);
        TParametresHttpRequeteCP p(nullptr, e.get(), 500);
        EXPECT_EQ(p.EstUneAttente(), k.Attente) << k.Donnees;
        EXPECT_EQ(p.TickDebutAttente(), k.Tick) << k.Donnees;
    }
    auto e = Enveloppe(R"({"Signature":{"onglet":4},"data":{"a":1},"SignatureAttente":{"Donnees":{"k":2}}})");
    TParametresHttpRequeteCP p(nullptr, e.get(), 0);
    EXPECT_EQ(p.NomRequete(), "Saisie");
    EXPECT_EQ(TexteJson(*p.JSONParametresSignature()), R"({"onglet":4})");
    EXPECT_EQ(TexteJson(*p.JSONParametres()), R"({"a":1})");
    EXPECT_EQ(TexteJson(*p.JSONDonneesAttente()), R"({"k":2})");
}

TEST(ParametresRequete, RacineDeLaReponse) {
    auto e = Enveloppe(R"({"data":{}})");
    TParametresHttpRequeteCP vide(nullptr, e.get(), 0);
    EXPECT_EQ(TexteJson(*vide.PrendreRacineReponse()), R"({"nom":"Saisie","data":{}})");
    EXPECT_EQ(vide.PrendreRacineReponse(), nullptr);

    TParametresHttpRequeteCP p(nullptr, e.get(), 0);
    p.JSONReponse().Ajouter("x", std::make_unique<TNombreJson>(int64_t{1}));
    p.CreerReponseErreur("refusé");
    p.AjouterReponseRepetitionAttente(Json(R"({"ParametresAtt":{"date":9}})"));
    EXPECT_TRUE(p.EstReponseRepetitionAttente());
    EXPECT_EQ(TexteJson(*p.PrendreRacineReponse()),
              R"({"nom":"Saisie","data":{"x":1},"SignatureAttente":{"ParametresAtt":{"date":9}},)"
              R"("Signature":{"Erreur":true,"MessageErreur":"refusé"}})");
}

TEST(ParametresRequete, AllerRetourVersLeServeurDeDonnees) {
    auto e = Enveloppe(R"({"Signature":{},"InfosSaisie":{"ancien":1},"data":{"a":1}})", R"({"fichiers":[{"n":"f"}]})");
    TParametresHttpRequeteCP p(nullptr, e.get(), 0);
    p.JSONParametresZEZ().Ajouter("zez", std::make_unique<TBooleenJson>(true));
    EXPECT_EQ(p.SerialiserPourServeur(), R"({"Signature":{},"InfosSaisie":{"zez":true},"data":{"a":1},"fichiers":[{"n":"f"}]})");

    // An answer without "Reponse" leaves no report.
    p.SetReponseServeur(Json(R"({"Reponse_ZEZ":{"r":1}})"), Json(R"({"data":{"b":2}})"), {1, 2});
    EXPECT_EQ(TexteJson(*p.JSONParametres()), R"({"b":2})");
    EXPECT_EQ(TexteJson(*p.ReponseServeurJSON_ZEZ()), R"({"r":1})");
    EXPECT_EQ(p.ReponseServeurContenu(), (std::vector<uint8_t>{1, 2}));
    TParametresHttpRequeteCP q(nullptr, e.get(), 0);
    q.SetReponseServeur(Json(R"({"Reponse":{"ok":false},"Erreur_Saisie":true,"titre_Messages_Erreur":"Titre",)"
                             R"("Messages_Erreur":["un",2,"deux"]})"),
                        nullptr, {});
    EXPECT_EQ(TexteJson(*q.PrendreRacineReponse()),
              R"({"nom":"Saisie","data":{},"RapportSaisie":{"ok":false,"_erreurSaisie_":true,"titre_Messages_Erreur":"Titre",)"
              R"("_messagesErreur_":["un","deux"]}})");
    TParametresHttpRequeteCP r(nullptr, e.get(), 0);
    r.SetReponseServeur(Json(R"({"Erreur_Saisie":true})"), nullptr, {});
    EXPECT_EQ(TexteJson(*r.PrendreRacineReponse()), R"({"nom":"Saisie","data":{}})");
}

TEST(AiguilleurRequetes, ParNomLeDernierEnregistreGagne) {
    TAiguilleurRequetesAjax* a = CreerObjet<TAiguilleurRequetesAjax>();
    std::string trace;
    a->AjouterRequete(Creer<TRequeteEssai_>("Lire", [&](TParametresHttpRequeteCP&) { trace += "1"; }));
    auto seconde = Creer<TRequeteEssai_>("Lire", [&](TParametresHttpRequeteCP&) { trace += "2"; });
    a->AjouterRequete(seconde);
    auto panne = Creer<TRequeteEssai_>("Panne", [](TParametresHttpRequeteCP&) { throw Exception("panne"); });
    a->AjouterRequete(panne);
    auto e = Enveloppe("{}");
    TParametresHttpRequeteCP p(nullptr, e.get(), 0);
    EXPECT_TRUE(a->Executer("Lire", p));
    EXPECT_EQ(trace, "2");
    EXPECT_EQ(seconde->Terminees, 1);
    EXPECT_FALSE(a->Executer("Inconnue", p));
    EXPECT_THROW(a->Executer("Panne", p), Exception);
    EXPECT_EQ(panne->Terminees, 1) << "finished even when it raises";
    a->Liberer();
}
