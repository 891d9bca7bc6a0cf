// Arbitrary bytes read as a multipart/form-data body, the first byte choosing the field asked and
// the boundary. Nothing may come out but a result: any crash or sanitizer report is a finding, and
// a value found is always a piece of the body.
#include "web-server/core/UtilitaireConnexionHttp.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static const char* const CNoms[] = {"fichier", "texte", "x", "a"};
    static const char* const CFrontieres[] = {"XyZ", "b", "----WebKitFormBoundary7MA4YWxkTrZu0gW"};
    if (ATaille == 0)
        return 0;
    const std::vector<uint8_t> corps(AData + 1, AData + ATaille);
    std::string nom;
    std::vector<uint8_t> valeur;
    const bool trouve = qv::TUtilitaireConnexionHttp::ExtraireDonneeFormulaireMultiPartie(
        CNoms[AData[0] & 3], CFrontieres[(AData[0] >> 2) % 3], corps, nom, valeur);
    if (!trouve && (!nom.empty() || !valeur.empty()))
        std::abort();
    if (!valeur.empty() && std::search(corps.begin(), corps.end(), valeur.begin(), valeur.end()) == corps.end())
        std::abort();
    return 0;
}
