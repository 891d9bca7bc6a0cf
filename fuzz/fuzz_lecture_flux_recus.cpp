// Arbitrary bytes read as the two streams the data server sends, the base and the users' parameters,
// into a small stored base through LireBaseDepuisFluxRecus, with and without the version check. The
// first two bytes (little-endian) give the length of the base stream, the rest after it is the
// parameters stream. Malformed input must end in a qv::Exception or a refused version: any crash,
// sanitizer report, hang, other exception or allocation beyond what the input can hold is a finding.
#include "web-server/project/FichiersExternesLectureBase.h"

#include "CommunProduits/data/tests/FichierZezBaseEssai.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

using namespace qv;

namespace {

// Reads the users' parameters: a count, then as many texts.
class TZezBaseFluxRecus : public essai_zez::TZezBaseEssai {
public:
    using TZezBaseEssai::TZezBaseEssai;
    std::vector<std::string> Parametres;

    bool AvecParametresUtilisateur(bool) override { return true; }
    void LireInfosUtilisateur(IFormatter& AFormateur) override {
        const int32_t n = AFormateur.LireInteger();
        for (int32_t i = 0; i < n; ++i)
            Parametres.push_back(AFormateur.LireString());
    }
};

void Lire(std::span<const uint8_t> ABase, std::span<const uint8_t> AParametres, uint8_t AOptions) {
    essai_fichier_zez::TEnsembleFichierDe<TZezBaseFluxRecus> e;
    TFluxMemoire fluxBase(ABase);
    TFluxMemoire fluxParametres(AParametres);
    try {
        if (LireBaseDepuisFluxRecus(*e.Base, AOptions, fluxBase, "/tmp/fuzz_flux_recus.zz", fluxParametres, 2,
                                    nullptr)) {
            volatile size_t n = e.Contenu().size() + e.Base->Parametres.size();
            (void)n;
        }
    } catch (const Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    if (ATaille < 2)
        return 0;
    const size_t longueur = std::min<size_t>(ATaille - 2, size_t(AData[0]) | size_t(AData[1]) << 8);
    const std::span<const uint8_t> base(AData + 2, longueur);
    const std::span<const uint8_t> parametres(AData + 2 + longueur, ATaille - 2 - longueur);
    Lire(base, parametres, 0);
    Lire(base, parametres, COptionLectureFluxControleVersion);
    return 0;
}
