#include "platform/compression/Zlib.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace qv::plateforme {

namespace {

// zlib counts in 32-bit units: larger inputs go through in several calls.
constexpr size_t CMaxAppel = std::numeric_limits<uInt>::max();

// Ends the stream whatever happens in between.
struct TFinDeflate {
    z_stream* Flux;
    ~TFinDeflate() { deflateEnd(Flux); }
};
struct TFinInflate {
    z_stream* Flux;
    ~TFinInflate() { inflateEnd(Flux); }
};

} // namespace

TypeResultatZlib DeflaterZlib(std::span<const uint8_t> AEntree, int ABitsFenetre, int ANiveau,
                              int ANiveauMemoire, int AStrategie, std::vector<uint8_t>& ASortie) {
    // A single call is the contract: an input zlib cannot take in one call cannot finish in one.
    if (AEntree.size() > CMaxAppel)
        return TypeResultatZlib::ErreurDonnees;
    z_stream z{};
    if (deflateInit2(&z, ANiveau, Z_DEFLATED, ABitsFenetre, ANiveauMemoire, AStrategie) != Z_OK)
        return TypeResultatZlib::ErreurInitialisation;
    TFinDeflate fin{&z};
    const uLong borne = deflateBound(&z, static_cast<uLong>(AEntree.size()));
    if (borne > CMaxAppel)
        return TypeResultatZlib::ErreurDonnees;
    std::vector<uint8_t> sortie(borne);
    z.next_in = const_cast<Bytef*>(AEntree.data());
    z.avail_in = static_cast<uInt>(AEntree.size());
    z.next_out = sortie.data();
    z.avail_out = static_cast<uInt>(sortie.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        return TypeResultatZlib::ErreurDonnees;
    sortie.resize(z.total_out);
    ASortie = std::move(sortie);
    return TypeResultatZlib::Succes;
}

TypeResultatZlib InflaterZlib(std::span<const uint8_t> AEntree, int ABitsFenetre, size_t APasInitial,
                              size_t ATailleMax, std::vector<uint8_t>& ASortie) {
    const size_t plafond = ATailleMax < std::numeric_limits<size_t>::max() ? ATailleMax + 1 : ATailleMax;
    z_stream z{};
    if (inflateInit2(&z, ABitsFenetre) != Z_OK)
        return TypeResultatZlib::ErreurInitialisation;
    TFinInflate fin{&z};
    std::vector<uint8_t> sortie(std::min(std::max<size_t>(APasInitial, 1), plafond));
    size_t produits = 0;
    size_t lus = 0;
    for (;;) {
        if (produits == sortie.size()) {
            if (sortie.size() >= plafond)
                return TypeResultatZlib::LimiteDepassee;
            // Doubling keeps the copies linear in the output, whatever the ratio of the input.
            sortie.resize(sortie.size() > plafond / 2 ? plafond : sortie.size() * 2);
        }
        const size_t entree = std::min(AEntree.size() - lus, CMaxAppel);
        const size_t place = std::min(sortie.size() - produits, CMaxAppel);
        z.next_in = const_cast<Bytef*>(AEntree.data() + lus);
        z.avail_in = static_cast<uInt>(entree);
        z.next_out = sortie.data() + produits;
        z.avail_out = static_cast<uInt>(place);
        const int r = inflate(&z, Z_NO_FLUSH);
        lus += entree - z.avail_in;
        produits += place - z.avail_out;
        if (r == Z_STREAM_END)
            break;
        // Z_NEED_DICT would come back on every call: it ends the reading like an error.
        if (r != Z_OK)
            return TypeResultatZlib::ErreurDonnees;
        // No room was lacking and nothing is left to read: the data ends before its stream does.
        if (z.avail_out != 0 && lus == AEntree.size())
            return TypeResultatZlib::ErreurDonnees;
    }
    if (produits > ATailleMax)
        return TypeResultatZlib::LimiteDepassee;
    sortie.resize(produits);
    ASortie = std::move(sortie);
    return TypeResultatZlib::Succes;
}

uint32_t Crc32Zlib(const void* ABuffer, size_t ATaille, uint32_t ACrcInitial) noexcept {
    uLong crc = ACrcInitial;
    auto* p = static_cast<const Bytef*>(ABuffer);
    while (ATaille > 0) {
        const size_t n = std::min(ATaille, CMaxAppel);
        crc = crc32(crc, p, static_cast<uInt>(n));
        p += n;
        ATaille -= n;
    }
    return static_cast<uint32_t>(crc);
}

} // namespace qv::plateforme
