#include "CommunProduits/base/ModulesRessources.h"

#include "OutilsLanguesTest.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qv;
using namespace qv::test_langues;

namespace {

std::string Texte(std::optional<std::span<const uint8_t>> AOctets) {
    return AOctets ? std::string(reinterpret_cast<const char*>(AOctets->data()), AOctets->size())
                   : "<absent>";
}

void Ecrire32(std::vector<uint8_t>& AOctets, size_t APosition, uint32_t AValeur) {
    for (int i = 0; i < 4; ++i)
        AOctets[APosition + static_cast<size_t>(i)] = static_cast<uint8_t>(AValeur >> (8 * i));
}

} // namespace

TEST(PaquetRessources, EntreesRetrouveesParGenreNomEtLangue) {
    const std::vector<uint8_t> paquet = TPaquetRessources::Empaqueter({
        {CGenreRcData, "CHAINES", 1036, Octets("fr-FR")},
        {CGenreRcData, "CHAINES", 12, Octets("fr")},
        {CGenreRcData, "CHAINES", 1033, Octets("en")},
        {CGenreRcData, "DRC", 0, Octets("")},
        {CGenreVersion, CNomVersion, 0, Octets("5.2.1.7")},
        {CGenreRcData, "CHAINES2", 1033, Octets("autre nom")},
    });
    // The program reads a copy as well as bytes linked in.
    for (const TRefPaquet& p :
         {TPaquetRessources::DepuisOctets(paquet), TPaquetRessources::DepuisMemoire(paquet)}) {
        EXPECT_EQ(p->Nombre(), 6u);
        EXPECT_EQ(p->Langues(CGenreRcData, "CHAINES"), (std::vector<uint16_t>{12, 1033, 1036}));
        EXPECT_EQ(Texte(p->Chercher(CGenreRcData, "CHAINES", 1033)), "en");
        EXPECT_EQ(Texte(p->Chercher(CGenreRcData, "CHAINES")), "fr"); // lowest language
        EXPECT_EQ(Texte(p->Chercher(CGenreRcData, "CHAINES", 3084)), "<absent>");
        EXPECT_EQ(Texte(p->Chercher(CGenreRcData, "DRC")), "");
        EXPECT_EQ(Texte(p->Chercher(CGenreRcData, "chaines", 1033)), "<absent>");
        EXPECT_EQ(Texte(p->Chercher(CGenreVersion, CNomVersion)), "5.2.1.7");
        EXPECT_EQ(Texte(p->Chercher(CGenreRcData, "CHAINE")), "<absent>");
        EXPECT_TRUE(p->Langues(CGenreRcData, "AUCUN").empty());
    }
    EXPECT_EQ(TPaquetRessources::Vide()->Nombre(), 0u);
}

TEST(PaquetRessources, DoublonRefuseALEmpaquetage) {
    EXPECT_THROW(TPaquetRessources::Empaqueter({{CGenreRcData, "DRC", 0, {}}, {CGenreRcData, "DRC", 0, {1}}}),
                 EConvertError);
}

TEST(PaquetRessources, PaquetAbimeRefuse) {
    const std::vector<uint8_t> bon = TPaquetRessources::Empaqueter({
        {CGenreRcData, "A", 0, Octets("aaaa")},
        {CGenreRcData, "B", 0, Octets("bbbb")},
    });
    struct Cas {
        const char* Nom;
        std::function<void(std::vector<uint8_t>&)> Abimer;
    };
    for (const Cas& c : {
             Cas{"vide", [](std::vector<uint8_t>& o) { o.clear(); }},
             Cas{"signature", [](std::vector<uint8_t>& o) { o[0] = 'X'; }},
             Cas{"format", [](std::vector<uint8_t>& o) { o[4] = 2; }},
             Cas{"index au-delà du paquet", [](std::vector<uint8_t>& o) { Ecrire32(o, 8, 0x10000000); }},
             Cas{"index coupé", [](std::vector<uint8_t>& o) { o.resize(12 + 30); }},
             Cas{"données hors du paquet", [](std::vector<uint8_t>& o) { Ecrire32(o, 12 + 16, 0xFFFFFFF0); }},
             Cas{"taille hors du paquet", [](std::vector<uint8_t>& o) { Ecrire32(o, 12 + 16, 0x7FFFFFFF); }},
             Cas{"nom hors du paquet", [](std::vector<uint8_t>& o) { Ecrire32(o, 12, 0xFFFFFFFF); }},
             Cas{"ordre",
                 [](std::vector<uint8_t>& o) {
                     std::swap_ranges(o.begin() + 12, o.begin() + 32, o.begin() + 32);
                 }},
             Cas{"doublon",
                 [](std::vector<uint8_t>& o) { std::copy(o.begin() + 12, o.begin() + 32, o.begin() + 32); }},
         }) {
        std::vector<uint8_t> o = bon;
        c.Abimer(o);
        try {
            TPaquetRessources::DepuisOctets(o);
            ADD_FAILURE() << c.Nom;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message().rfind("Paquet de ressources invalide : ", 0), 0u)
                << c.Nom << " " << e.Message();
        }
    }
}

TEST(PaquetRessources, VersionDuModule) {
    TDossierTemporaire d;
    struct Cas {
        std::string Version;
        TypeVersion Attendue;
    };
    for (const Cas& c : {Cas{"1.0.0.0", {1}}, Cas{"5.2.0.0", {5, 2}}, Cas{"5.2.1.7", {5, 2, 1, 7}},
                         Cas{"5.2.1.7.9", {5, 2, 1, 7}}}) {
        EcrireFichier(d / "m", Module(c.Version, {}));
        EXPECT_EQ(VersionModuleDeRessources(d / "m"), c.Attendue) << c.Version;
    }
    for (const std::string& sansVersion : {std::string(""), std::string("v")}) {
        EcrireFichier(d / "m", Module(sansVersion, {}));
        EXPECT_THROW(VersionModuleDeRessources(d / "m"), Exception);
    }
    try {
        VersionModuleDeRessources(d / "absent");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Impossible de lire les informations de version du fichier " + (d / "absent") +
                                   "\r\nNo such file or directory (2)");
    }
}

// ---- Keeping the module up to date ----

namespace {

struct TServeurFactice {
    struct TReponse {
        int32_t Statut;
        std::string Corps;
    };
    std::map<std::string, TReponse> Reponses;
    std::vector<std::string> Demandes;
    std::vector<std::string> Agents;

    TServeurFactice() {
        DefinirTelechargementModuleRessources([this](const std::string& AAgent, const std::string& AUrl,
                                                     std::vector<uint8_t>& ACorps) -> int32_t {
            Agents.push_back(AAgent);
            Demandes.push_back(AUrl);
            auto i = Reponses.find(AUrl);
            if (i == Reponses.end())
                return 404;
            ACorps = Octets(i->second.Corps);
            return i->second.Statut;
        });
    }
    ~TServeurFactice() { DefinirTelechargementModuleRessources({}); }
};

std::string Empreinte(const std::string& ATexte) {
    return EmpreinteSha256Hexa(Octets(ATexte));
}

} // namespace

TEST(MiseAJourModule, RemplaceParLaCopieDontLEmpreinteEstAttendue) {
    TDossierTemporaire d;
    TServeurFactice serveur;
    const std::string local = d / "module.ressources";
    const std::vector<uint8_t> nouveau = Module("1.0.0.0", {{1033, "nouveau"}});
    const std::string attendu(nouveau.begin(), nouveau.end());
    serveur.Reponses["https://maj.exemple/modules/module.ressources"] = {200, attendu};
    EcrireFichier(local, Module("1.0.0.0", {{1033, "ancien"}}));
    TModuleDeRessources module(local);
    // A handle taken before keeps showing what it read.
    TRefPaquet avant = module.Handle(false);
    ASSERT_TRUE(avant);
    // The digest is compared without regard to case.
    std::string empreinte = Empreinte(attendu);
    for (char& c : empreinte)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(module.MettreAJourDepuis("https://maj.exemple/modules/", empreinte));
    EXPECT_EQ(LireFichier(local), attendu);
    EXPECT_EQ(serveur.Demandes, (std::vector<std::string>{"https://maj.exemple/modules/module.ressources"}));
    EXPECT_EQ(serveur.Agents, (std::vector<std::string>{"MiseAJourModuleDeRessources"}));
    EXPECT_EQ(Texte(avant->Chercher(CGenreRcData, "CHAINES", 1033)), "ancien");
    EXPECT_EQ(Texte(module.Handle(false)->Chercher(CGenreRcData, "CHAINES", 1033)), "nouveau");
    EXPECT_EQ(d.Entrees(), (std::vector<std::string>{"module.ressources"}));
    // Now current: nothing is asked any more.
    EXPECT_TRUE(module.MettreAJourDepuis("https://maj.exemple/modules/", empreinte));
    EXPECT_EQ(serveur.Demandes.size(), 1u);
}

TEST(MiseAJourModule, RienNEstRemplaceSansPreuve) {
    TDossierTemporaire d;
    const std::string local = d / "module.ressources";
    const std::string bon = "module attendu";
    struct Cas {
        const char* Nom;
        std::string Emplacement;
        std::string Empreinte;
        int32_t Statut;
        std::string Corps;
        size_t Demandes;
    };
    for (const Cas& c : {
             Cas{"empreinte différente", "https://maj.exemple/", Empreinte(bon), 200, "module piégé", 1},
             Cas{"réponse 404", "https://maj.exemple/", Empreinte(bon), 404, bon, 1},
             Cas{"réponse 500", "https://maj.exemple/", Empreinte(bon), 500, bon, 1},
             Cas{"sans chiffrement", "http://maj.exemple/", Empreinte(bon), 200, bon, 0},
             Cas{"sans empreinte", "https://maj.exemple/", "", 200, bon, 0},
             Cas{"empreinte tronquée", "https://maj.exemple/", Empreinte(bon).substr(0, 32), 200, bon, 0},
         }) {
        TServeurFactice serveur;
        EcrireFichier(local, "module local");
        serveur.Reponses["https://maj.exemple/module.ressources"] = {c.Statut, c.Corps};
        serveur.Reponses["http://maj.exemple/module.ressources"] = {c.Statut, c.Corps};
        TModuleDeRessources module(local);
        EXPECT_FALSE(module.MettreAJourDepuis(c.Emplacement, c.Empreinte)) << c.Nom;
        EXPECT_EQ(LireFichier(local), "module local") << c.Nom;
        EXPECT_EQ(serveur.Demandes.size(), c.Demandes) << c.Nom;
        EXPECT_EQ(d.Entrees(), (std::vector<std::string>{"module.ressources"})) << c.Nom;
    }
}

TEST(MiseAJourModule, FichierAbsentCreeEtSansClientRienNeSePasse) {
    TDossierTemporaire d;
    const std::string local = d / "module.ressources";
    TModuleDeRessources module(local);
    EXPECT_FALSE(module.MettreAJourDepuis("https://maj.exemple/", Empreinte("m")));
    EXPECT_FALSE(fs::exists(local));
    TServeurFactice serveur;
    serveur.Reponses["https://maj.exemple/module.ressources"] = {200, "m"};
    EXPECT_TRUE(module.MettreAJourDepuis("https://maj.exemple/", Empreinte("m")));
    EXPECT_EQ(LireFichier(local), "m");
}

TEST(MiseAJourModule, UneErreurDeTransportRemonteSansToucherAuFichier) {
    TDossierTemporaire d;
    const std::string local = d / "module.ressources";
    EcrireFichier(local, "local");
    DefinirTelechargementModuleRessources(
        [](const std::string&, const std::string&, std::vector<uint8_t>&) -> int32_t {
            throw Exception("certificat refusé");
        });
    TModuleDeRessources module(local);
    EXPECT_THROW(module.MettreAJourDepuis("https://maj.exemple/", Empreinte("autre")), Exception);
    DefinirTelechargementModuleRessources({});
    EXPECT_EQ(LireFichier(local), "local");
}

TEST(ModuleDeRessources, HandleProprietaireRelitLeFichier) {
    TDossierTemporaire d;
    EcrireFichier(d / "m", Module("1.0.0.0", {{1033, "a"}}));
    TModuleDeRessources module(d / "m");
    TRefPaquet garde = module.Handle(false);
    EXPECT_EQ(module.Handle(false), garde);
    TRefPaquet pris = module.Handle(true);
    EXPECT_EQ(pris, garde);
    // Forgotten: the next call reads the file again.
    TRefPaquet nouveau = module.Handle(true);
    ASSERT_TRUE(nouveau);
    EXPECT_NE(nouveau, pris);
    TModuleDeRessources absent(d / "absent");
    EXPECT_EQ(absent.Handle(false), nullptr);
    EcrireFichier(d / "abime", "abîmé");
    EXPECT_EQ(TModuleDeRessources(d / "abime").Handle(false), nullptr);
}
