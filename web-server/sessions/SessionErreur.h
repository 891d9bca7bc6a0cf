#pragma once
// The error answer of the session routes: {"Erreur":{"G":code,"Titre":...,"Message":...}}, sent
// plain, outside any envelope.
#include "CommunProduits/base/Finalisable.h"
#include "web-server/core/ErreursRequeteHttp.h"

#include <string>

namespace qv {

class TSessionErreur : public TClasseNonInstanciable {
public:
    static std::string RenvoyerErreur(TypeHttpErreurRequete ACode);
    // The texts the answer carries (line breaks as LF).
    static std::string Titre(TypeHttpErreurRequete ACode);
    static std::string Message(TypeHttpErreurRequete ACode);
};

} // namespace qv
