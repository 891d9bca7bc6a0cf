#include "CommunProduits/base/Compression.h"

#include "CommunProduits/base/Format.h"
#include "platform/compression/Zlib.h"

namespace qv {

namespace {

int BitsFenetre(int32_t AFormat) noexcept {
    switch (AFormat) {
    case fcDeflateBrut:
        return -15;
    case fcZlib:
        return 15;
    case fcGzip:
        return 31;
    case fcAutomatique:
        return 47;
    default:
        return 0;
    }
}

// zlib's own values: the fastest level, the largest memory for its state, the default strategy.
constexpr int CNiveauRapide = 1;
constexpr int CNiveauMemoire = 9;
constexpr int CStrategieParDefaut = 0;

} // namespace

void CompresserOctets(std::vector<uint8_t>& AOctets, int32_t AFormat) {
    std::vector<uint8_t> sortie;
    if (plateforme::DeflaterZlib(AOctets, BitsFenetre(AFormat), CNiveauRapide, CNiveauMemoire,
                                 CStrategieParDefaut, sortie) != plateforme::TypeResultatZlib::Succes)
        throw EErreurCompression(SErreurCompression);
    AOctets = std::move(sortie);
}

void DecompresserOctets(std::vector<uint8_t>& AOctets, int32_t AFormat, size_t ATailleMax) {
    // The first guess: the input's length rounded up to a multiple of 256.
    const size_t pas = AOctets.size() < 256 ? 256 : (AOctets.size() + 255) / 256 * 256;
    std::vector<uint8_t> sortie;
    switch (plateforme::InflaterZlib(AOctets, BitsFenetre(AFormat), pas, ATailleMax, sortie)) {
    case plateforme::TypeResultatZlib::Succes:
        AOctets = std::move(sortie);
        return;
    case plateforme::TypeResultatZlib::LimiteDepassee:
        throw ELimiteDecompression(
            Formater(SLimiteDecompression, {static_cast<unsigned long long>(ATailleMax)}));
    default:
        throw EErreurCompression(SErreurDecompression);
    }
}

} // namespace qv
