#pragma once
// One slice of a file uploaded to a session, as the upload route fills it.
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

namespace plateforme {
class TObjetJson;
}

// Bytes in, bytes out (an image scaled down on arrival).
struct IConvertisseur : virtual IInterface {
    QV_INTERFACE("{5B0F3C1E-7A64-4E1D-9C3B-2E8D41A6F0B7}");
    virtual std::vector<uint8_t> Convertir(const std::vector<uint8_t>& AOctets) = 0;
};

struct TypeInfosUploadFile {
    std::vector<uint8_t> Contenu; // bytes of this request
    std::string NomFichier;       // a base name, never a path
    std::string IdFichier;        // the client's identifier of the file
    std::string NomRequete;       // the entry request that will use it
    int64_t StartFlux = 0;        // first and last byte of this slice, and the file's size
    int64_t EndFlux = 0;
    int64_t LengthFlux = 0;
    std::vector<uint8_t> MD5; // 16 bytes or empty
    // Set by the user side: called with the finished file and the JSON reply.
    std::function<void(const std::vector<uint8_t>&, plateforme::TObjetJson&)> SurUploadTermine;
    TRef<IConvertisseur> Convertisseur;
    void DetacherFlux() { Contenu.clear(); }
};

} // namespace qv
