// Arbitrary bytes as route-table messages a peer receives from a channel: first byte the kind
// (connected peers, disconnected peers, probe) and which of two channels it comes through, the
// rest the payload, several messages in a row separated by a 0xFF 0xFE pair. The peer is linked to
// a peer of its process and already reaches one remote peer; whatever arrives must end in a
// qv::Exception or leave a table whose routes all lead somewhere.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/Interlocuteurs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class TCanalFuzz : public qv::TImplemente<qv::TObjetInterfacable, qv::IIntermediaireCommunication> {
public:
    TCanalFuzz() : TImplemente(true) {}
    void TraiterMessage(qv::IIntermediaire*, const qv::TGuid&, const qv::TGuid&, int32_t, uint32_t,
                        std::span<const uint8_t> ADonnees) override {
        // What the peer sends must read back.
        if (!ADonnees.empty()) {
            qv::TypeInfoInterlocuteursConnectesPortableEtDeclarant a;
            a.Deserialiser(ADonnees);
        }
    }
    void DefinirSecretCanal(std::span<const uint8_t>) override {}
    void DemanderFermeture() override {}
};

const qv::TGuid IdDistant = qv::TGuid::Parse("{00000000-0000-0000-0000-0000000000D1}");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static const bool declare = [] {
        qv::DeclarerClasses_CommunProduitsBase();
        qv::DeclarerClassesInterlocuteurs();
        return true;
    }();
    (void)declare;
    auto canaux = std::array{qv::Creer<TCanalFuzz>(), qv::Creer<TCanalFuzz>()};
    auto pair = qv::Creer<qv::TInterlocuteur>(0x1u);
    auto voisin = qv::Creer<qv::TInterlocuteur>(0x2u);
    qv::RelierInterlocuteurs(*pair, *voisin);
    {
        qv::TypeInfoInterlocuteursConnectesPortableEtDeclarant a;
        a.IdInterlocuteurDeclarant = IdDistant;
        a.Interlocuteurs.push_back({IdDistant, IdDistant, IdDistant, IdDistant, 0x4, {}, {}, {}});
        pair->TraiterMessage(canaux[0].Get(), IdDistant, qv::IdAdresseAnnonce, 0, qv::AutorisationsAnnonceConnectes,
                             a.Serialiser());
    }
    static constexpr uint32_t genres[] = {qv::AutorisationsAnnonceConnectes, qv::AutorisationsAnnonceDeconnectes,
                                          qv::AutorisationsSondeRoute};
    size_t debut = 0;
    while (debut < ATaille) {
        size_t fin = debut;
        while (fin + 1 < ATaille && !(AData[fin] == 0xFF && AData[fin + 1] == 0xFE))
            ++fin;
        if (fin + 1 >= ATaille)
            fin = ATaille;
        if (fin > debut) {
            const uint8_t tete = AData[debut];
            std::span<const uint8_t> donnees(AData + debut + 1, fin - debut - 1);
            try {
                pair->TraiterMessage(canaux[(tete >> 4) & 1].Get(), IdDistant,
                                     (tete & 0x20) ? IdDistant : qv::IdAdresseAnnonce, 0, genres[(tete & 0x0F) % 3],
                                     donnees);
            } catch (const qv::Exception&) {
            }
        }
        debut = fin + 2;
    }
    for (const auto& e : pair->ListerInterlocuteursConnectes(nullptr, false))
        if (e.Cible && !e.Cible->EstActif() && e.Cible.Get() != pair.Get())
            abort();
    pair->Fermer();
    voisin->Fermer();
    return 0;
}
