#pragma once
// Where a channel secret is installed: the channel hop on the route towards a peer. A hop is two
// consecutive steps that are not peers; the neighbour is the peer just past the hop (this peer
// when the hop ends the itinerary).
#include "CommunProduits/communication/MessagesInvocation.h"

#include <vector>

namespace qv {

inline constexpr const char* SCanalAChiffrerNonIdentifie =
    "Le canal de communication à chiffrer n'a pas pu être identifié.";
// The length of the secrets the server generates.
inline constexpr size_t cTailleSecretCanal = 10;

// The first hop from the start of the itinerary.
bool VoisinCanalDepuisDebut(const TGuid& AIdPropre, const std::vector<TypeInfoEtapeItineraire>& AItineraire,
                            TGuid& AVoisin);
// The last hop, searched from the end.
bool VoisinCanalDepuisFin(const TGuid& AIdPropre, const std::vector<TypeInfoEtapeItineraire>& AItineraire,
                          TGuid& AVoisin);
// A new secret from the secure random source.
std::vector<uint8_t> GenererOctetsSecretCanal();

} // namespace qv
