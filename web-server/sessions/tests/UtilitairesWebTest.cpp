#include "web-server/sessions/UtilitairesWeb.h"

#include "CommunProduits/security/tests/ServeursHttpEssai.h"
#include "web-server/core/tests/JournalEssai.h"

#include <gtest/gtest.h>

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

std::string Texte(const TObjetJson& AObjet) { return TJSONUtilitaire::ToStr(&AObjet); }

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
