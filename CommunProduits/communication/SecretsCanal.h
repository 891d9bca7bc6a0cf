#pragma once
// Where a channel secret is installed: the channel hop on the route towards a peer. A hop is two
// consecutive steps that are not peers; the neighbour is the peer just past the hop (this peer
// when the hop ends the itinerary).
#include "CommunProduits/communication/Interlocuteurs.h"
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

// The secret of the channel nearest to the current caller of AInterlocuteur, sent on its way to the
// near side of that channel and returned; false (or, Exiger, SCanalAChiffrerNonIdentifie) when the
// route to the caller shows no channel.
bool GenererSecretCanal(TInterlocuteur& AInterlocuteur, std::vector<uint8_t>& ASecret);
std::vector<uint8_t> ExigerSecretCanal(TInterlocuteur& AInterlocuteur);
// Removes the cipher of the channel nearest to the current caller. ALever: raises instead of false.
bool EffacerSecretCanalAppelant(TInterlocuteur& AInterlocuteur, bool ALever = false);
// Installs ASecret (empty: removes the cipher) on this side of the last channel towards the peer
// that AInterlocuteur stands for (its origin identifier).
bool InstallerSecretCanalOrigine(TInterlocuteur& AInterlocuteur, std::span<const uint8_t> ASecret, bool ALever = false);

// The description of the first image among the peer steps that open the itinerary; none otherwise.
TRef<IRefJsonObject> InfoProtectionPremiereImage(const std::vector<TypeInfoEtapeItineraire>& AItineraire);
// Whether a peer step of the itinerary has one of the role bits.
bool ItineraireAvecRoles(const std::vector<TypeInfoEtapeItineraire>& AItineraire, uint32_t ARoles);

} // namespace qv
