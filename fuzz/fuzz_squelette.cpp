// Arbitrary bytes read as the data server's minimal stream and rebuilt against a small cached file,
// as the server's base cache does after a partial transfer. Malformed input must end in a
// qv::Exception: any crash, sanitizer report, hang, other exception or allocation beyond what the
// input and the cached file can hold is a finding.
//
// The cached file (300 bytes, byte i = i * 37 + 11) holds, after 20 bytes of headers:
//   PARAMETRES [20, 60)   GROUPES [60, 210)   MEMBRES [210, 280)   COMMANDES [280, 300)
// cut into blocks of 16 bytes (the commands have no block). The seeds in corpus/fuzz_squelette are
// minimal streams over that file.
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/data/DeclarationsData.h"
#include "CommunProduits/data/SqueletteZez.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace qv;

namespace {

struct TCacheFuzz {
    std::unique_ptr<TBinaryFormatter> Formateur;
    TSqueletteZezFichier Squelette;

    TCacheFuzz() {
        std::vector<uint8_t> octets(300);
        for (size_t i = 0; i < octets.size(); ++i)
            octets[i] = static_cast<uint8_t>(i * 37 + 11);
        Formateur =
            std::make_unique<TBinaryFormatter>(TEncodage::UTF8(), new TFluxMemoire(std::move(octets)), true);
        OptionsLibrairies.GestionTransfertFlux.OptimisationCacheActivee = false;
        TRef<TDecoupeurDonneesBrutesStandard> d = Creer<TDecoupeurDonneesBrutesStandard>(nullptr, 16);
        TConstructeurSquelette c(Squelette, TRef<IDecoupeurDonneesBrutes>(d.Get()));
        TFlux& flux = Formateur->GetFlux();
        flux.SetPosition(33);
        c.GererParametresBase(*Formateur, 20, 13, 27);
        c.PositionSignature = 60;
        flux.SetPosition(88);
        c.GererZezDonnee(*Formateur, "GROUPES", 68, 20, 122);
        c.PositionSignature = 210;
        flux.SetPosition(238);
        c.GererZezDonnee(*Formateur, "MEMBRES", 218, 20, 32);
        c.PositionSignature = 280;
        flux.SetPosition(291);
        c.GererCommande(*Formateur, 287, 4, 9);
        flux.SetPosition(0);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static const bool declare = (DeclarerClasses_CommunProduitsData(), true);
    (void)declare;
    static TCacheFuzz cache;
    try {
        const std::vector<uint8_t> r = TUtilitairesSqueletteZezFichier::ReconstituerFluxComplet(
            std::span<const uint8_t>(AData, ATaille), *cache.Formateur, cache.Squelette);
        (void)r;
    } catch (const Exception&) {
    }
    // The cached file is read at the skeleton's positions only: its position never moves.
    if (cache.Formateur->GetFlux().GetPosition() != 0)
        __builtin_trap();
    return 0;
}
