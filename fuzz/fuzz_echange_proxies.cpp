// Arbitrary bytes as the serving peer's answer to the proxy exchange: the proxies offered, the
// annex-data manager and the notification proxies, read and bound as a connecting peer binds
// them (listed, notifications associated with the local subscribers' invokers). Malformed input
// must end in a qv::Exception; everything read is released.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/Interlocuteurs.h"
#include "CommunProduits/communication/ServicesGestionProxies.h"

#include <cstddef>
#include <cstdint>

namespace {

// The serving peer, as its invoker: every call gets the bytes of the input.
class TInvocateurFuzz : public qv::TImplemente<qv::TObjetInterfacable, qv::IInvocateurService> {
public:
    explicit TInvocateurFuzz(qv::TInterlocuteur& AInterlocuteur)
        : TImplemente(true), FInterlocuteur(AInterlocuteur) {}
    std::span<const uint8_t> Reponse;
    uint32_t GetTypeDeClient() override { return 0xFFFFFFFFu; }
    bool GetSansReponse() override { return false; }
    qv::IContexteSerialisation* GetContexteSerialisation() override {
        return FInterlocuteur.GetContexteSerialisation();
    }
    std::vector<uint8_t> Invoquer(const qv::TGuid& AGuidService, int32_t, std::vector<uint8_t>, uint32_t,
                                  bool) override {
        if (AGuidService != qv::IServiceGestionProxies::IID)
            return {};
        return {Reponse.begin(), Reponse.end()};
    }

private:
    qv::TInterlocuteur& FInterlocuteur;
};

qv::TInterlocuteur& Interlocuteur() {
    static qv::TRef<qv::TInterlocuteur> i = [] {
        qv::DeclarerClasses_CommunProduitsBase();
        qv::DeclarerClassesInterlocuteurs();
        qv::DeclarerClassesEchangeProxies();
        return qv::Creer<qv::TInterlocuteur>(0x2u);
    }();
    return *i;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    qv::TInterlocuteur& interlocuteur = Interlocuteur();
    auto invocateur = qv::Creer<TInvocateurFuzz>(interlocuteur);
    invocateur->Reponse = std::span<const uint8_t>(AData, ATaille);
    qv::TListeProxiesServicesInvocables liste;
    qv::TGestionnaireInvocateursMultiplesCS notifications;
    try {
        (void)qv::RecupererProxiesDistants(liste, *invocateur, &notifications, nullptr);
    } catch (const qv::Exception&) {
    }
    notifications.ViderListeProxies();
    liste.Vider();
    return 0;
}
