#include "web-server/sessions/CacheZezBase.h"

#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/data/DefinitionsBlocs.h"
#include "CommunProduits/data/FormatBase.h"
#include "CommunProduits/data/tests/FichierZezBaseEssai.h"
#include "web-server/sessions/tests/CacheZezBaseEssai.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace qv;
using namespace qv::essai_cache;

namespace {

TypeInfosChiffrementCacheZezBase Infos(TFournisseurEssai& AFournisseur) {
    TypeInfosChiffrementCacheZezBase r;
    AFournisseur.GetInfosChiffrement(r.Chiffreur, r.Empreinte, r.InfosAES);
    return r;
}

std::vector<uint8_t> FluxBase() {
    std::vector<uint8_t> r;
    for (int i = 0; i < 5000; ++i)
        r.push_back(static_cast<uint8_t>(i % 251 < 120 ? 'A' : i % 7));
    return r;
}

const std::vector<uint8_t> CDefinitions{'D', 'E', 'F', 0, 1, 2};

class CacheZezBase : public ::testing::Test {
protected:
    void SetUp() override {
        std::string modele = (std::filesystem::temp_directory_path() / "cachezez-XXXXXX").string();
        ASSERT_NE(::mkdtemp(modele.data()), nullptr);
        FDossier = modele;
    }
    void TearDown() override { std::filesystem::remove_all(FDossier); }
    std::string FDossier;
    TRef<TFournisseurEssai> FFournisseur = Creer<TFournisseurEssai>();
};

mode_t Mode(const std::string& AChemin) {
    struct stat e {};
    EXPECT_EQ(::lstat(AChemin.c_str(), &e), 0) << AChemin;
    return e.st_mode & 0777;
}

} // namespace

TEST_F(CacheZezBase, NomDuFichier) {
    EXPECT_EQ(NomFichierCacheZezBase("/donnees", "Base", 0x0B), "/donnees/Cache/Base_0B.cnb");
    EXPECT_EQ(NomFichierCacheZezBase("/donnees/", "Base", 255), "/donnees/Cache/Base_FF.cnb");
    EXPECT_EQ(NomFichierCacheZezBase("/donnees", "", 1), "");
    EXPECT_EQ(NomFichierCacheZezBase("", "Base", 1), "");
}

// Written privately, read back whole; the stream is stored compressed and enciphered.
TEST_F(CacheZezBase, EcritureEtRelecture) {
    const std::string chemin = NomFichierCacheZezBase(FDossier, "Base", 3);
    ASSERT_TRUE(EcrireFichierCacheZezBase(chemin, Infos(*FFournisseur), FluxBase(), CDefinitions));
    EXPECT_EQ(Mode(FDossier + "/Cache"), 0700u);
    EXPECT_EQ(Mode(chemin), 0600u);
    EXPECT_LT(std::filesystem::file_size(chemin), FluxBase().size());

    TypeContenuCacheZezBase contenu;
    ASSERT_TRUE(LireFichierCacheZezBase(chemin, *FFournisseur, contenu));
    EXPECT_EQ(contenu.FluxBase, FluxBase());
    EXPECT_EQ(contenu.DefinitionsBlocs, CDefinitions);

    // Written again over the first: the new content only.
    ASSERT_TRUE(EcrireFichierCacheZezBase(chemin, Infos(*FFournisseur), std::vector<uint8_t>{1, 2, 3}, {}));
    ASSERT_TRUE(LireFichierCacheZezBase(chemin, *FFournisseur, contenu));
    EXPECT_EQ(contenu.FluxBase, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(contenu.DefinitionsBlocs.empty());
}

// Every damage that leaves the arrays unreadable makes the cache ignored, the content left empty.
TEST_F(CacheZezBase, CacheEndommageIgnore) {
    const std::vector<uint8_t> bon = ComposerCacheZezBase(Infos(*FFournisseur), FluxBase(), CDefinitions);
    const size_t debutDefinitions = bon.size() - CDefinitions.size();
    TypeContenuCacheZezBase contenu;
    ASSERT_TRUE(TryLireCacheZezBase(bon, *FFournisseur, contenu));

    for (size_t n = 0; n < debutDefinitions; ++n) {
        contenu.FluxBase = {1};
        EXPECT_FALSE(TryLireCacheZezBase(std::span(bon).first(n), *FFournisseur, contenu)) << n;
        EXPECT_TRUE(contenu.FluxBase.empty() && contenu.DefinitionsBlocs.empty()) << n;
    }
    struct Cas {
        const char* Nom;
        size_t Position;
        uint8_t Valeur;
    };
    const size_t tailleEmpreinte = 2 * CEmpreinteConnue.size();
    const std::vector<Cas> cas{
        {"autre format", 0, 0x44},
        {"empreinte inconnue", 8, '0'},
        {"empreinte non hexadecimale", 8, 'G'},
        {"longueur demesuree", 4 + 4 + tailleEmpreinte + 3, 0x7F},
        {"chiffre altere", debutDefinitions - 40, 0x00},
        {"dernier bloc altere", debutDefinitions - 1, 0x00},
    };
    for (const Cas& c : cas) {
        std::vector<uint8_t> octets = bon;
        octets[c.Position] = octets[c.Position] == c.Valeur ? static_cast<uint8_t>(c.Valeur ^ 1) : c.Valeur;
        EXPECT_FALSE(TryLireCacheZezBase(octets, *FFournisseur, contenu)) << c.Nom;
        EXPECT_TRUE(contenu.FluxBase.empty()) << c.Nom;
    }
}

// A file reachable by others, or a link, is not read: the cache is written again instead.
TEST_F(CacheZezBase, FichierNonPriveIgnore) {
    const std::string chemin = NomFichierCacheZezBase(FDossier, "Base", 1);
    TypeContenuCacheZezBase contenu;
    EXPECT_FALSE(LireFichierCacheZezBase(chemin, *FFournisseur, contenu));
    ASSERT_TRUE(EcrireFichierCacheZezBase(chemin, Infos(*FFournisseur), FluxBase(), CDefinitions));

    const std::string lien = FDossier + "/Cache/Lien_01.cnb";
    std::filesystem::create_symlink(chemin, lien);
    EXPECT_FALSE(LireFichierCacheZezBase(lien, *FFournisseur, contenu));

    ASSERT_EQ(::chmod(chemin.c_str(), 0644), 0);
    EXPECT_FALSE(LireFichierCacheZezBase(chemin, *FFournisseur, contenu));
    EXPECT_TRUE(contenu.FluxBase.empty());

    ASSERT_TRUE(EcrireFichierCacheZezBase(chemin, Infos(*FFournisseur), FluxBase(), CDefinitions));
    EXPECT_EQ(Mode(chemin), 0600u);
    EXPECT_TRUE(LireFichierCacheZezBase(chemin, *FFournisseur, contenu));
}

TEST_F(CacheZezBase, EcritureImpossibleSansException) {
    EXPECT_FALSE(EcrireFichierCacheZezBase(FDossier + "/absent/Cache/Base_01.cnb", Infos(*FFournisseur), FluxBase(),
                                           CDefinitions));
    EXPECT_FALSE(EcrireFichierCacheZezBase(FDossier + "/Cache/Base_01.cnb", TypeInfosChiffrementCacheZezBase{},
                                           FluxBase(), CDefinitions));
    EXPECT_FALSE(EcrireFichierCacheZezBase("", Infos(*FFournisseur), FluxBase(), CDefinitions));
}

// ---- The skeleton of a cached base ----

namespace {

struct TBaseEnCache {
    essai_fichier_zez::TDossierEssai Dossier;
    std::vector<uint8_t> Fichier;
    std::vector<uint8_t> Definitions;

    TBaseEnCache() {
        SetExecuteurCommandesZez(&essai_fichier_zez::ExecuterCommandeEssai);
        essai_fichier_zez::TEnsembleFichier e;
        uint32_t premier = 0;
        for (int i = 1; i <= 3000; ++i) {
            const uint32_t g = e.CreerGroupe("Groupe " + std::to_string(10000 + i));
            if (!premier)
                premier = g;
        }
        e.CreerMembre("Ana", "s1", premier);
        TRef<TGestionDefinitionBlocsZezXi> defs = Creer<TGestionDefinitionBlocsZezXi>();
        const std::string nom = Dossier.Nom("base.zz");
        e.Base->AffecterFormateurTables(defs.Get());
        e.Fichier().SetNomFichier(nom, true);
        EXPECT_FALSE(e.Fichier().Creer(GOF_LectureEcriture));
        EXPECT_FALSE(e.Fichier().Ecrire(nullptr, 0, 0, false, false, false, nullptr, false));
        e.Fichier().Fermer();
        e.Base->AffecterFormateurTables(nullptr);
        Fichier = essai_fichier_zez::LireOctets(nom);
        TBinaryFormatter f;
        defs->EcrireDefinitions(f);
        Definitions.resize(static_cast<size_t>(f.GetFlux().GetTaille()));
        f.GetFlux().SetPosition(0);
        EXPECT_EQ(f.GetFlux().Lire(Definitions.data(), Definitions.size()), Definitions.size());
    }
    ~TBaseEnCache() { SetExecuteurCommandesZez(nullptr); }
};

} // namespace

// The cache written after a load gives the skeleton and the fingerprints the base file gives.
TEST_F(CacheZezBase, SqueletteDuCache) {
    TBaseEnCache base;
    const std::string chemin = NomFichierCacheZezBase(FDossier, "Base", 1);
    ASSERT_TRUE(EcrireFichierCacheZezBase(chemin, Infos(*FFournisseur), base.Fichier, base.Definitions));
    TypeContenuCacheZezBase contenu;
    ASSERT_TRUE(LireFichierCacheZezBase(chemin, *FFournisseur, contenu));

    TRef<TListeZezFormatterClassZK> classes = Creer<TListeZezFormatterClassZK>(essai_fichier_zez::SourceCles());
    TypeCacheZezBaseCharge charge;
    ASSERT_TRUE(ChargerCacheZezBase(contenu, *classes, ".zz", charge));
    ASSERT_TRUE(charge.Squelette);
    EXPECT_GT(charge.Squelette->GetNombreElements(), 2);
    EXPECT_EQ(charge.Squelette->GetElementDeNom("GROUPES", 0).Nom(), "GROUPES");
    EXPECT_EQ(charge.Empreintes, TUtilitairesSqueletteZezFichier::SerialiserEmpreintes(*charge.Squelette));
    EXPECT_FALSE(charge.Empreintes.empty());
    // A minimal stream that does not fit the cache rebuilds nothing.
    EXPECT_TRUE(ReconstituerFluxCompletCacheZezBase(std::vector<uint8_t>{1, 2, 3, 4, 5}, charge).empty());

    // A stream no class reads, or damaged definitions: no skeleton, nothing kept.
    TypeContenuCacheZezBase etranger{std::vector<uint8_t>(500, 0x5A), base.Definitions};
    EXPECT_FALSE(ChargerCacheZezBase(etranger, *classes, ".zz", charge));
    EXPECT_FALSE(charge.Squelette || charge.Lecteur || charge.Reseau || !charge.Empreintes.empty());
    TypeContenuCacheZezBase tronque{base.Fichier, std::vector<uint8_t>(base.Definitions.begin(), base.Definitions.begin() + 6)};
    EXPECT_FALSE(ChargerCacheZezBase(tronque, *classes, ".zz", charge));
    EXPECT_FALSE(charge.Squelette);
    TypeContenuCacheZezBase coupe{std::vector<uint8_t>(base.Fichier.begin(), base.Fichier.begin() + base.Fichier.size() / 2),
                                  base.Definitions};
    EXPECT_FALSE(ChargerCacheZezBase(coupe, *classes, ".zz", charge));
    EXPECT_TRUE(ReconstituerFluxCompletCacheZezBase(std::vector<uint8_t>{1}, charge).empty());
}
