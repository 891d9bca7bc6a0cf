#include "web-server/project/FichiersExternesLectureBase.h"

#include "CommunProduits/data/tests/FichierZezBaseEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace essai_fichier_zez;

namespace {

qv::TRef<qv::IInformationApplication> Programme(const TypeVersion& AVersion) {
    return qv::TRef<qv::IInformationApplication>(
        Creer<TInformationApplication>("KALENDRA", pvKalendra, GAI_ServeurHttp, AVersion, 0, FRANCE, meAucun)
            .Get());
}

// The fixtures' ensemble, its program at AVersion: a base is written at its program's version.
struct TEnsembleVersion : TEnsembleFichier {
    explicit TEnsembleVersion(const TypeVersion& AVersion) {
        Base->Detruire();
        Base = Creer<essai_zez::TZezBaseEssai>(1, BaseXi.get(), 0, Personnalisation, Programme(AVersion));
        Base->SetVersion(AVersion, true);
    }
};

// A base written by a program of version AVersion into a stream, as the data server sends it.
std::vector<uint8_t> BaseEnFlux(const TypeVersion& AVersion, std::vector<std::string>& AContenu) {
    TEnsembleVersion source(AVersion);
    const uint32_t g = source.CreerGroupe("Bleus");
    source.CreerMembre("Ana", "s1", g);
    auto cible = TFichierReseau::CreerSurFlux(new TFluxMemoire(), true);
    EXPECT_FALSE(source.Fichier().Ecrire(&cible->Formateur(), 0, 0, false, false, false, nullptr, false));
    AContenu = source.Contenu();
    return static_cast<TFluxMemoire&>(cible->Formateur().GetFlux()).Copier();
}

struct Cas {
    TypeVersion VersionBase;
    uint8_t Options;
    bool Accepte;
};

// The reading program is 2024.1.0.0; two numbers are compared.
TEST(LireBaseDepuisFluxRecus, VersionControleeSeulementQuandDemandee) {
    const Cas cas[] = {
        {{2024, 1, 3, 0}, COptionLectureFluxControleVersion, true},
        {{2024, 2, 0, 0}, COptionLectureFluxControleVersion, false},
        {{2024, 2, 0, 0}, 0, true},
        {{2024, 0, 5, 0}, 0, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.VersionBase.EnChaine(".", 0) + " options " + std::to_string(c.Options));
        std::vector<std::string> attendu;
        TFluxMemoire fluxBase(BaseEnFlux(c.VersionBase, attendu));
        TFluxMemoire fluxParametres;
        TEnsembleFichier cible;
        EXPECT_EQ(LireBaseDepuisFluxRecus(*cible.Base, c.Options, fluxBase, "/srv/bases/../bases/lycee.zz",
                                          fluxParametres, 2, nullptr),
                  c.Accepte);
        EXPECT_EQ(cible.Contenu(), attendu) << "the base is read whatever the answer";
        EXPECT_EQ(cible.Base->GetVersionFichier(), c.VersionBase);
        EXPECT_EQ(cible.Base->NomFichier(), "/srv/bases/lycee.zz");
        // The streams are the caller's: still there, the base one read to its end.
        EXPECT_EQ(fluxBase.GetPosition(), fluxBase.GetTaille());
        fluxBase.SetPosition(0);
        EXPECT_GT(fluxBase.Restants(), 0u);
    }
}

TEST(LireBaseDepuisFluxRecus, FluxIllisibleLeveEtLaisseLesFlux) {
    std::vector<std::string> attendu;
    std::vector<uint8_t> octets = BaseEnFlux({2024, 1, 0, 0}, attendu);
    octets.resize(octets.size() / 2);
    TFluxMemoire fluxBase(std::move(octets));
    TFluxMemoire fluxParametres;
    TEnsembleFichier cible;
    EXPECT_THROW(LireBaseDepuisFluxRecus(*cible.Base, COptionLectureFluxControleVersion, fluxBase, "/tmp/b.zz",
                                         fluxParametres, 2, nullptr),
                 std::exception);
    EXPECT_EQ(fluxBase.GetTaille(), static_cast<int64_t>(fluxBase.Octets().size()));
    EXPECT_EQ(fluxParametres.GetTaille(), 0);
}

} // namespace
