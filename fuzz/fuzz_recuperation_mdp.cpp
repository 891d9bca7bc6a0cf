// Arbitrary text read as the enciphered data of a password recovery's last step, and arbitrary
// bytes enciphered as the browser does. Reading never raises; what reads is UTF-8, and any UTF-8
// text enciphered and encoded reads back unchanged.
#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/security/Chiffrement.h"
#include "CommunProduits/security/Chiffreur.h"
#include "web-server/sessions/RecuperationMotDePasse.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static const qv::TRef<qv::IChiffreur> chiffreur =
        qv::Creer<qv::TChiffreurSymetriqueCapi>(qv::CAlgoAesCbc, std::vector<uint8_t>(32, 7), 16);
    const std::string_view texte(reinterpret_cast<const char*>(AData), ATaille);
    std::string clair;
    if (qv::TUtilitaireRecuperationMDP::LireDonneeChiffree(*chiffreur, texte, clair)) {
        if (!qv::EstUtf8Valide(clair))
            std::abort();
    } else if (!clair.empty()) {
        std::abort();
    }
    const std::string donnee = qv::EncoderBase64(chiffreur->Chiffrer(std::span(AData, ATaille)), false);
    const bool lu = qv::TUtilitaireRecuperationMDP::LireDonneeChiffree(*chiffreur, donnee, clair);
    if (lu != qv::EstUtf8Valide(texte) || (lu && clair != texte))
        std::abort();
    return 0;
}
