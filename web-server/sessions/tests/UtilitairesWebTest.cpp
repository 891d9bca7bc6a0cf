#include "web-server/sessions/UtilitairesWeb.h"

#include "CommunProduits/security/tests/ServeursHttpEssai.h"
#include "web-server/core/tests/JournalEssai.h"

#include "web-server/core/EchangeServeurHttp.h"
#include "web-server/core/ErreursRequeteHttp.h"
#include "web-server/sessions/DispatchRequetesAjax.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace qv;
using plateforme::TObjetJson;

namespace {

class TVersionsEssai final : public TImplemente<TObjetInterfacable, IGestionnaireVersionApplicationMobile> {
public:
    typeVersionApplicationMobile Versions;
    int Demandes = 0;
    typeVersionApplicationMobile GetVersionsApplicationMobile() override {
        ++Demandes;
        return Versions;
    }
};

class TRemplacementEssai final : public TImplemente<TObjetInterfacable, IRemplacementBaliseInfosDynamiques> {
public:
    std::string RemplacerBalises(const std::string& AHtml) override {
        std::string r = AHtml;
        if (auto p = r.find("[[RNE]]"); p != std::string::npos)
            r.replace(p, 7, "0750001A");
        return r;
    }
};

std::string Texte(const TObjetJson& AObjet) {
    std::string r;
    plateforme::EcrireJson(AObjet, r);
    return r;
}

} // namespace

TEST(UtilitaireHttpParametresCP, VersionAppliMobileSeulementQuandUnePlusRecenteExiste) {
    TRef<TVersionsEssai> versions = Creer<TVersionsEssai>();
    versions->Versions = {TypeVersion{3, 0, 0}, TypeVersion{2, 4, 0}};
    struct Cas {
        TypeGenreNomNavigateur Navigateur;
        TypeGenreNomSysteme Systeme;
        TypeVersion Version;
        std::string Attendu;
    };
    for (const Cas& c : {
             Cas{ScolviaMobileApp, iOS, {2, 3, 1},
                 R"({"versionAppliMobile":"2.3.1","derniereVersionAppliMobile":"2.4.0"})"},
             Cas{ScolviaMobileApp, iOS, {2, 4, 0}, "{}"},
             Cas{ScolviaMobileApp, Android, {2, 4, 0},
                 R"({"versionAppliMobile":"2.4.0","derniereVersionAppliMobile":"3.0.0"})"},
             Cas{QxvMobileApp, iOS, {2, 3, 1}, "{}"},          // not the official application
             Cas{ScolviaMobileApp, WindowsMobile, {1}, "{}"}, // no version for that system
         }) {
        TypeUserAgent ua;
        ua.NomNavigateur = c.Navigateur;
        ua.NomSysteme = c.Systeme;
        ua.VersionNavigateur = c.Version;
        TObjetJson o;
        TUtilitaireHttpParametresCP::AjouterVersionAppliMobile(o, ua, versions.Get(), ScolviaMobileApp);
        EXPECT_EQ(Texte(o), c.Attendu) << c.Version.EnChaine(".", 0);
    }
}

class UtilitaireHttpMessagesDynamiquesCP : public ::testing::Test {
protected:
    essai::TDossierEssai Dossier;
    TInfosDynamiquesEspaces Infos{Dossier.Chemin.string(), nullptr, nullptr, {}, 7200, 600};
    TRef<essai::TJournalTraces<>> Journal = Creer<essai::TJournalTraces<>>();
    TRef<TRemplacementEssai> Remplacement = Creer<TRemplacementEssai>();
    TypeContexteMessagesDynamiques Contexte() {
        TypeContexteMessagesDynamiques c;
        c.Infos = &Infos;
        c.IdentUtilisateur = 7;
        c.NumeroSession = 12;
        c.JournalExceptions = TRef<ICustomJournal>(Journal.Get());
        return c;
    }
    void SetUp() override {
        const std::string doc = "<r><informationdyn identifiant=\"A\" profil=\"etudiant\"><langue langid=\"fr-FR\">"
                                "<![CDATA[<p>RNE [[RNE]]</p>]]></langue></informationdyn></r>";
        Infos.TraiterNouvellesInfosDynamiques({doc.begin(), doc.end()}, false);
    }
};

TEST_F(UtilitaireHttpMessagesDynamiquesCP, MessagesNonLusPuisMarquesLusParLaSaisie) {
    TObjetJson o;
    TUtilitaireHttpMessagesDynamiquesCP::ConstruireMessagesDynamiques(o, Contexte(), "Etudiant", Remplacement.Get());
    const std::string t = Texte(o);
    EXPECT_NE(t.find("\"messagesDyn\":[{\"id\":\"A\",\"contenu\":"), std::string::npos) << t;
    EXPECT_NE(t.find("RNE 0750001A"), std::string::npos) << t;

    auto parametres = TJSONUtilitaire::Parse(R"({"tab":["A"]})");
    TUtilitaireHttpMessagesDynamiquesCP::SaisieMessagesDynamiques(parametres.get(), Contexte(), "Etudiant");
    TObjetJson apres;
    TUtilitaireHttpMessagesDynamiquesCP::ConstruireMessagesDynamiques(apres, Contexte(), "etudiant", nullptr);
    EXPECT_EQ(Texte(apres), "{}");

    // In a demonstration session nothing is read nor marked.
    auto demo = Contexte();
    demo.ModeDemo = true;
    demo.IdentUtilisateur = 8;
    TObjetJson d;
    TUtilitaireHttpMessagesDynamiquesCP::ConstruireMessagesDynamiques(d, demo, "etudiant", nullptr);
    EXPECT_EQ(Texte(d), "{}");
    TUtilitaireHttpMessagesDynamiquesCP::SaisieMessagesDynamiques(parametres.get(), demo, "etudiant");
    EXPECT_EQ(Infos.GetInformations("etudiant", 8).size(), 1u);
}

TEST_F(UtilitaireHttpMessagesDynamiquesCP, SimulationQuandAucunMessage) {
    auto c = Contexte();
    c.Simuler = true;
    TObjetJson o;
    TUtilitaireHttpMessagesDynamiquesCP::ConstruireMessagesDynamiques(o, c, "professeur", Remplacement.Get());
    const std::string t = Texte(o);
    EXPECT_NE(t.find("\"id\":\"id_bidon_simulation\""), std::string::npos) << t;
    EXPECT_NE(t.find("test message dynamique, balise RNE : 0750001A"), std::string::npos) << t;
    EXPECT_TRUE(Journal->LignesJSON.empty());
}

TEST(UtilitaireHttpDiversCP, ExceptionsEnReponseDErreurEtJournal) {
    TRef<essai::TJournalTraces<>> journal = Creer<essai::TJournalTraces<>>();
    TUtilitaireHttpDiversCP divers{TRef<ICustomJournal>(journal.Get())};
    struct Cas {
        std::function<void()> Lever;
        bool Traitee;
        std::string Signature;
        bool Journalisee;
    };
    const std::string droits = R"({"Erreur":true,"MessageErreur":"Vos droits sont insuffisants pour effectuer cette opération."})";
    for (const Cas& c : {
             Cas{[] { throw EExceptionSecuriteHttpExpiration("expirée"); }, false, "{}", false},
             Cas{[] { throw EExceptionSecuriteHttp("refus"); }, true, droits, true},
             Cas{[] { throw EExceptionRequeteHttpAvecMessage("Date incorrecte"); }, true,
                 R"({"Erreur":true,"MessageErreur":"Date incorrecte"})", true},
             Cas{[] { throw EExceptionRequeteHttpAvecMessageSansLog("Déjà saisi"); }, true,
                 R"({"Erreur":true,"MessageErreur":"Déjà saisi"})", false},
             Cas{[] { throw std::runtime_error("interne"); }, true, R"({"Erreur":true})", true},
         }) {
        journal->LignesJSON.clear();
        TParametresHttpRequeteCP p(nullptr, nullptr, 0);
        p.SetNomRequete("SaisieNotes");
        try {
            c.Lever();
        } catch (const std::exception& e) {
            EXPECT_EQ(divers.TraiterException(e, p, nullptr, "onglet3"), c.Traitee) << e.what();
            EXPECT_EQ(Texte(p.JSONSignatureReponse()), c.Signature) << e.what();
            ASSERT_EQ(journal->LignesJSON.size(), c.Journalisee ? 1u : 0u) << e.what();
            if (c.Journalisee) {
                EXPECT_NE(journal->LignesJSON[0].find("\"message\":\"TraiterException\",\"requete\":\"SaisieNotes\""),
                          std::string::npos);
                EXPECT_NE(journal->LignesJSON[0].find(std::string("\"messageException\":\"") + e.what()),
                          std::string::npos);
                EXPECT_NE(journal->LignesJSON[0].find("\"onglet\":\"onglet3\""), std::string::npos);
            }
        }
    }

    // The request's exchange no longer waits once its failure is answered.
    class TC : public TConditionAttenteEchangeConnexionHttp {
    public:
        using TConditionAttenteEchangeConnexionHttp::TConditionAttenteEchangeConnexionHttp;
        bool EstEnAttente() override { return true; }
    };
    TEchangeServeurHttp* e = CreerObjet<TEchangeServeurHttp>();
    Creer<TC>(e, 0);
    ASSERT_NE(e->GetTraitementEnCours(), nullptr);
    TParametresHttpRequeteCP p(nullptr, nullptr, 0);
    EXPECT_TRUE(divers.TraiterException(EExceptionRequeteHttp("x"), p, e));
    EXPECT_EQ(e->GetTraitementEnCours(), nullptr);
    e->Liberer();

    EXPECT_EQ(TUtilitaireHttpDiversCP::GetJSONTraceGenerationPDF("etudiant", "o2", 12, 7, 3, 250)->ToJSON(),
              R"({"espace":"etudiant","userId":7,"session":12,"onglet":"o2","dureeGeneration":250,"genreGenerationPDF":3})");
}
