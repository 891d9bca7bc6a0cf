// A converter plug-in for the tests. Built three times:
// - without QV_GREFFON_REFUS nor QV_GREFFON_VIDE: converts product 4, versions 2023.*, by prefixing
//   "CONVERTI <format>:" to the bytes; a file starting with "ECHEC" is refused;
// - with QV_GREFFON_REFUS: claims only version 2020.* and always fails to convert;
// - with QV_GREFFON_VIDE: claims only version 2021.* and answers success without bytes (no address,
//   or for a file starting with "ADRESSE" an address with a count of 0).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int32_t GLiberations = 0;
}

extern "C" {

__attribute__((visibility("default"))) uint8_t VersionEstGeree(uint8_t AProduit, uint32_t AV1, uint32_t,
                                                               uint32_t, uint32_t) {
#if defined(QV_GREFFON_REFUS)
    return AProduit == 4 && AV1 == 2020 ? 1 : 0;
#elif defined(QV_GREFFON_VIDE)
    return AProduit == 4 && AV1 == 2021 ? 1 : 0;
#else
    return AProduit == 4 && AV1 == 2023 ? 1 : 0;
#endif
}

__attribute__((visibility("default"))) int32_t Convertir(uint32_t AFormat, const uint8_t* AOctets,
                                                         uint64_t ANombre, uint8_t** AOctetsConvertis,
                                                         uint64_t* ANombreConvertis) {
#if defined(QV_GREFFON_REFUS)
    (void)AFormat, (void)AOctets, (void)ANombre, (void)AOctetsConvertis, (void)ANombreConvertis;
    return 0;
#elif defined(QV_GREFFON_VIDE)
    (void)AFormat;
    const std::string source(reinterpret_cast<const char*>(AOctets), static_cast<size_t>(ANombre));
    *AOctetsConvertis = source.rfind("ADRESSE", 0) == 0 ? static_cast<uint8_t*>(std::malloc(1)) : nullptr;
    *ANombreConvertis = 0;
    return 1;
#else
    const std::string source(reinterpret_cast<const char*>(AOctets), static_cast<size_t>(ANombre));
    if (source.rfind("ECHEC", 0) == 0)
        return 0;
    const std::string r = "CONVERTI " + std::to_string(AFormat) + ":" + source;
    auto* sortie = static_cast<uint8_t*>(std::malloc(r.size()));
    std::memcpy(sortie, r.data(), r.size());
    *AOctetsConvertis = sortie;
    *ANombreConvertis = r.size();
    return 1;
#endif
}

__attribute__((visibility("default"))) void LibererMemoire(uint8_t* AOctetsConvertis) {
    ++GLiberations;
    std::free(AOctetsConvertis);
}

// For the tests, while they keep the library loaded themselves.
__attribute__((visibility("default"))) int32_t NombreLiberations() {
    return GLiberations;
}
}
