// Arbitrary bytes as the payload of a received message: first byte the kind. The checks, the
// readers of each kind, announcements, exceptions in replies and (under the probe kind, which has
// no payload of its own) a received proxy must end in a qv::Exception on malformed input.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/communication/MessagesInvocation.h"
#include "CommunProduits/communication/ProxiesServices.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static const bool declare = [] {
        qv::DeclarerClasses_CommunProduitsBase();
        qv::DeclarerClassesProxies();
        return true;
    }();
    (void)declare;
    if (ATaille == 0)
        return 0;
    static constexpr uint32_t genres[] = {0x4, 0x8, 0x200000, 0x400000, 0x1, 0x2, 0x4000, 0x0};
    const uint32_t autorisations = genres[AData[0] % 8];
    std::span<const uint8_t> donnees(AData + 1, ATaille - 1);
    try {
        qv::VerifierMessage(autorisations, donnees);
        switch (qv::GenreMessage(autorisations)) {
        case qv::TypeGenreMessage::Requete: {
            auto r = qv::LireRequete(donnees);
            (void)qv::EcrireRequete(r.GuidService, r.IndiceMethode, r.Parametres, r.DonneesAnnexes);
            break;
        }
        case qv::TypeGenreMessage::Reponse: {
            auto r = qv::LireReponse(donnees);
            if (r.Exception)
                (void)qv::LireExceptionReponse(r.Corps);
            break;
        }
        case qv::TypeGenreMessage::AnnonceConnectes:
        case qv::TypeGenreMessage::AnnonceDeconnectes: {
            qv::TypeInfoInterlocuteursConnectesPortableEtDeclarant a;
            a.Deserialiser(donnees);
            (void)a.Serialiser();
            break;
        }
        default:
            break;
        }
        if (qv::GenreMessage(autorisations) == qv::TypeGenreMessage::Sonde) {
            // A proxy as a peer sends it, with its class name and description.
            qv::TFluxMemoire flux(donnees);
            qv::TBinaryFormatter f(qv::TEncodage::UTF8(), &flux);
            auto proxy = qv::LireObjet<qv::IProxyServiceInvocable>(f, qv::TFSTout::Classe());
            if (proxy) {
                qv::TBinaryFormatter ecrivain(qv::TEncodage::UTF8());
                ecrivain.EcrireObjet(static_cast<qv::IInterface*>(proxy.Get()), qv::TFSTout::Classe());
            }
        }
    } catch (const qv::Exception&) {
    }
    return 0;
}
