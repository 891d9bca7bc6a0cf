// Arbitrary bytes read as a base stream: the header (every header version), the parameters block,
// then the DATA and CMD blocks, handed to a block receiver that skips their content as the skeleton
// builder does. Malformed input must end in a qv::Exception: any crash, sanitizer report, other
// exception, endless loop or allocation beyond what the input can hold is a finding.
#include "CommunProduits/data/FormatBase.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace qv;

namespace {

class TSauteur : public IConstructeurBlocsZez {
public:
    void GererEnteteFichier(const TypeEnteteZezFichier&, bool, const TypeEnteteZezBase&,
                            TRef<IGestionSecretChiffrementSymetrique>, TypeProduitVantrel,
                            TypeGenreApplicationVantrel, TypePaysDistribution, const TypeVersion&) override {}
    void GererParametresBase(IFormatter& F, int64_t, int64_t, int32_t ATaille) override {
        Sauter(F, ATaille);
    }
    void GererZezDonnee(IFormatter& F, const std::string&, int64_t, int64_t, int32_t ATaille) override {
        Sauter(F, ATaille);
    }
    void GererCommande(IFormatter& F, int64_t, int64_t, int32_t ATaille) override { Sauter(F, ATaille); }

private:
    static void Sauter(IFormatter& F, int32_t ATaille) {
        F.GetFlux().SetPosition(F.GetFlux().GetPosition() + ATaille);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    std::vector<uint8_t> octets(AData, AData + ATaille);
    TBinaryFormatter brut(TEncodage::UTF8(), new TFluxMemoire(std::move(octets)), true);
    TSauteur sauteur;
    for (bool enteteSeul : {true, false}) {
        brut.GetFlux().SetPosition(0);
        TSupFormatterQxvMonoFichier f(brut, nullptr);
        try {
            f.LireEntete(0, &sauteur, enteteSeul);
            if (enteteSeul)
                continue;
            TCustomZezDonnee* donnee = nullptr;
            while (f.EstDebutZezDonnee())
                f.LireZezDonnee(donnee, &sauteur);
            while (f.EstDebutCommande())
                f.LireObjetCommande(&sauteur);
        } catch (const Exception&) {
        }
    }
    return 0;
}
