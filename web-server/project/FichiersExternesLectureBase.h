#pragma once
// The base as the data server sends it: two streams, the base itself and the users' parameters, read
// into the stored base whose external-file store is then attached and initialised by its tables.
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/Progression.h"
#include "CommunProduits/data/ZezBase.h"

#include <cstdint>
#include <string>

namespace qv {

// Bit 0 of the options: the stream is the data server's, and a base whose version, cut to
// ANombreNumerosVersion numbers, differs from the program's is refused.
inline constexpr uint8_t COptionLectureFluxControleVersion = 1 << 0;
// What the data-server link raises when the base it received is refused.
inline constexpr const char* SProblemeLectureBase = "Problème de lecture de base";

// The version compared is the one the stream was written in (the data are at the program's version
// once read). Reads both streams from their current positions (the streams stay the caller's), names the base's
// file ACheminBase, and answers False only for a refused version; a failed reading raises.
bool LireBaseDepuisFluxRecus(TZezBase& ABase, uint8_t AOptions, TFlux& AFluxBase, const std::string& ACheminBase,
                             TFlux& AFluxParametresUtilisateur, int32_t ANombreNumerosVersion,
                             IProgression* AProgression);

} // namespace qv
