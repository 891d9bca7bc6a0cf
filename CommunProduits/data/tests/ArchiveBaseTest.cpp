#include "CommunProduits/data/ArchiveBase.h"

#include "CommunProduits/base/CompresseurZip.h"
#include "CommunProduits/base/Fichiers.h"

#include "CommunProduits/data/tests/FichierZezBaseEssai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

using namespace qv;
using namespace essai_fichier_zez;

namespace {

// Keeps what was added: name, bytes, entry options.
struct TArchiveEssai : TCompresseurZip {
    struct TEntree {
        std::string Nom;
        Octets Contenu;
        TypeInformationsArchiveStream Infos;
    };
    std::vector<TEntree> Entrees;

    void Ouvrir(const std::string&, bool) override {}
    bool AjouterFichier(const std::string&, const TypeInformationsArchiveStream&,
                        ITransformateurNomFichierAAjouter*) override {
        return false;
    }

    bool AjouterFichierDepuisStream(const std::string& ANom, TFlux& AFlux,
                                    const TypeInformationsArchiveStream& AInfos,
                                    ITransformateurNomFichierAAjouter*) override {
        Octets o(static_cast<size_t>(AFlux.GetTaille()));
        AFlux.SetPosition(0);
        AFlux.LireExactement(o.data(), o.size());
        Entrees.push_back({ANom, std::move(o), AInfos});
        return true;
    }
};

struct ArchiveBase : ::testing::Test {
    TDossierEssai Dossier;
    TEnsembleFichier Base;
    std::string Nom = Dossier.Nom("base.zz");

    void SetUp() override {
        Base.CreerGroupe("Bleus");
        Base.Fichier().SetNomFichier(Nom, true);
        ASSERT_FALSE(Base.Fichier().Creer(GOF_LectureEcriture));
        ASSERT_FALSE(Base.Fichier().Ecrire(nullptr, 0, 0, false, false, false, nullptr, false));
    }
};

TEST_F(ArchiveBase, FichierFermeOuAbsentNAjouteRien) {
    TArchiveEssai archive;
    Base.Fichier().Fermer();
    EXPECT_FALSE(Archiver(Base.Fichier(), archive, nullptr, 0, 0, Dossier.Chemin));
    TEnsembleFichier autre;
    autre.Fichier().SetNomFichier(Dossier.Nom("absent.zz"), true);
    EXPECT_FALSE(Archiver(autre.Fichier(), archive, nullptr, 0, 0, Dossier.Chemin));
    EXPECT_TRUE(archive.Entrees.empty());
}

TEST_F(ArchiveBase, LeFichierTelQuelAvecSaDate) {
    TArchiveEssai archive;
    ASSERT_TRUE(Archiver(Base.Fichier(), archive, nullptr, 0, 0, Dossier.Chemin));
    ASSERT_EQ(archive.Entrees.size(), 1u);
    const auto& e = archive.Entrees[0];
    EXPECT_EQ(e.Nom, Nom);
    EXPECT_EQ(e.Contenu, LireOctets(Nom));
    EXPECT_TRUE(e.Infos.AvecBaseDirectory);
    EXPECT_EQ(e.Infos.BaseDirectory, Dossier.Chemin);
    EXPECT_FALSE(e.Infos.AvecAttributsExternes);
    ASSERT_TRUE(e.Infos.AvecDerniereModification);
    // Today's date in MS-DOS form: years from 1980 in the top seven bits.
    const std::time_t maintenant = std::time(nullptr);
    std::tm t{};
    ::localtime_r(&maintenant, &t);
    EXPECT_EQ((static_cast<uint32_t>(e.Infos.DerniereModification) >> 25) + 1980u,
              static_cast<uint32_t>(t.tm_year + 1900));
    EXPECT_EQ((static_cast<uint32_t>(e.Infos.DerniereModification) >> 21) & 0xF,
              static_cast<uint32_t>(t.tm_mon + 1));
}

TEST_F(ArchiveBase, UneDateDonneUneCopieAvecUnNouveauBlocDeCles) {
    TArchiveEssai archive;
    IGestionSecretChiffrementSymetrique* gestion = Base.BaseXi->GetChiffreurBase()->GetGestionSecret().Get();
    ASSERT_NE(gestion, nullptr);
    ASSERT_TRUE(Archiver(Base.Fichier(), archive, gestion, 0, 46000.5, Dossier.Chemin));
    ASSERT_EQ(archive.Entrees.size(), 1u);
    const Octets fichier = LireOctets(Nom);
    const Octets& copie = archive.Entrees[0].Contenu;
    ASSERT_EQ(copie.size(), fichier.size());
    EXPECT_NE(copie, fichier);
    // Only the key block after the canary differs.
    const auto canari =
        std::search(fichier.begin(), fichier.end(), CCanaryChiffrement.begin(), CCanaryChiffrement.end());
    ASSERT_NE(canari, fichier.end());
    const size_t debutBloc = static_cast<size_t>(canari - fichier.begin()) + CCanaryChiffrement.size();
    EXPECT_TRUE(
        std::equal(fichier.begin(), fichier.begin() + static_cast<std::ptrdiff_t>(debutBloc), copie.begin()));
    EXPECT_TRUE(std::equal(fichier.begin() + static_cast<std::ptrdiff_t>(debutBloc + 1028), fichier.end(),
                           copie.begin() + static_cast<std::ptrdiff_t>(debutBloc + 1028)));
    EXPECT_FALSE(archive.Entrees[0].Infos.AvecDerniereModification) << "the copy is not the disk file";
    // The base file itself is untouched.
    EXPECT_EQ(LireOctets(Nom), fichier);
}

} // namespace
