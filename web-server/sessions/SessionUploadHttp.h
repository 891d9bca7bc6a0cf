#pragma once
// One slice of a file uploaded to a session, as the upload route fills it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

namespace plateforme {
class TObjetJson;
}

struct TypeInfosUploadFile {
    std::vector<uint8_t> Contenu; // bytes of this request
    std::string NomFichier;
    std::string IdFichier;  // the client's identifier of the file
    std::string NomRequete; // the entry request that will use it
    int64_t StartFlux = 0;  // first and last byte of this slice, and the file's size
    int64_t EndFlux = 0;
    int64_t LengthFlux = 0;
    std::vector<uint8_t> MD5; // 16 bytes or empty
    // Set by the user side: called with the finished file and the JSON reply.
    std::function<void(const std::vector<uint8_t>&, plateforme::TObjetJson&)> SurUploadTermine;
    void DetacherFlux() { Contenu.clear(); }
};

} // namespace qv
