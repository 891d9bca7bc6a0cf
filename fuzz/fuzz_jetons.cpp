// Arbitrary text read as the tokens of the web exchanges: the first byte chooses the reader (a
// calendar token, exchange encryption with and without decompression, a support token), the rest
// is the token. The calendar keys are fixed bytes written once into a folder of the run, so that
// the seeds hold tokens that read. Only the readers' exceptions may come out; a calendar token
// that reads is issued again identically.
#include "CommunProduits/security/CertificatsRessources.h"
#include "CommunProduits/security/CryptageInternet.h"
#include "CommunProduits/security/JetonsEtIdentifiants.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

bool Preparer() {
    std::string modele = (std::filesystem::temp_directory_path() / "qv-fuzz-jetons-XXXXXX").string();
    if (!mkdtemp(modele.data()))
        std::abort();
    const std::filesystem::path fichier = std::filesystem::path(modele) / "cle-jeton-calendrier";
    std::string cles;
    for (int i = 0; i < 48; ++i)
        cles.push_back(static_cast<char>(i + 1));
    std::ofstream(fichier, std::ios::binary) << cles;
    std::filesystem::permissions(fichier, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    qv::DefinirDossierSecretsInstallation(modele);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static const bool prepare = Preparer();
    (void)prepare;
    if (ATaille == 0)
        return 0;
    const std::string_view texte(reinterpret_cast<const char*>(AData) + 1, ATaille - 1);
    try {
        switch (AData[0] % 4) {
        case 0: {
            uint8_t v1 = 0, v2 = 0;
            std::string t1, t2;
            qv::DechiffrerJetonCalendrier(texte, v1, v2, t1, t2);
            std::string haut(texte);
            for (char& c : haut)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (qv::ChiffrerJetonCalendrier(v1, v2, t1, t2) != haut)
                std::abort();
            break;
        }
        case 1:
            qv::TCryptageInternet::TryFluxDecrypteString(texte, "cle", "iv", false);
            break;
        case 2:
            qv::TCryptageHttp::DecrypterDonnees(texte, "cle", "", true, qv::TCryptageHttp::AvecAES, true);
            break;
        default:
            qv::TCryptageHttp::ValiderTokenSAV(texte, "cle", "iv");
            break;
        }
    } catch (const qv::EConvertError&) {
    } catch (const qv::EExceptionChiffrement&) {
    }
    return 0;
}
