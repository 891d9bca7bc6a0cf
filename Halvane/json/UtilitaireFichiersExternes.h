#pragma once
// Which external file, or which address, stands behind an element of the web client (an attached
// document, an internship document, a photo, the subject of an assessment, a web link...), and
// whether it may be shown. Created by the external-file request for each question.
//
//   TUtilitaireFichiersExternes u(base);
//   std::unique_ptr<TInfosFichierExterne> i = u.GetInfosFichierExterne(element);
//   if (i->ReponseUrl == TRIFE_URL) ... i->Url; else if (i->NumeroFichier && i->Autorise) ...
#include "web-server/project/FichiersExternesResultats.h"
#include "web-server/sessions/BaseAvecSession.h"
#include "web-server/sessions/JSONUtilitaireXi.h"

#include <memory>

namespace qv {

enum TypeGenreDocJoint : uint8_t;

class TUtilitaireFichiersExternes {
public:
    // The base is not owned; none gives the starting answer to every question.
    explicit TUtilitaireFichiersExternes(TBaseXiZK* ABase) noexcept : FBase(ABase) {}

    // A new answer, owned by the caller: Autorise true and TRIFE_FILE to start with; then by the
    // element's Genre and table kind the file (with the Ident of its article), or the address with
    // TRIFE_URL, and Autorise false for a photo whose owner refuses its showing. A combination the
    // product does not serve, or a missing record, leaves it as it started.
    std::unique_ptr<TInfosFichierExterne> GetInfosFichierExterne(const TypeElementJSON& AElement);

private:
    // The file of the element's only attached document of that kind; 0 when it has none or several.
    uint32_t FichierDocumentJointUnique(uint32_t AElement, TypeGenreDocJoint AGenre) const;
    void RemplirDocumentSignature(uint32_t ANumero, TInfosFichierExterne& AInfos) const;

    TBaseXiZK* FBase;
};

} // namespace qv
