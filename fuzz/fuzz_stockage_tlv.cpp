// Arbitrary bytes read as a property store. Malformed documents must end in a qv::Exception: any
// crash, sanitizer report, other exception, deep recursion or allocation beyond what the input can
// hold is a finding. What was read is written again and must read back the same.
#include "CommunProduits/base/StockageTLV.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    qv::TFluxMemoire flux(std::span<const uint8_t>(AData, ATaille));
    qv::TProprietes arbre;
    try {
        qv::TSauvegardeurTLV::LireTLV(arbre, flux);
    } catch (const qv::Exception&) {
        return 0;
    }
    // A tree read from a document can always be written (its names are never empty and its depth
    // is bounded like the writer's), and reads back into the same document.
    qv::TFluxMemoire ecrit;
    qv::TSauvegardeurTLV::EcrireTLV(&arbre, ecrit);
    ecrit.SetPosition(0);
    qv::TProprietes relu;
    if (qv::TSauvegardeurTLV::LireTLV(relu, ecrit) != 0)
        std::abort();
    qv::TFluxMemoire reecrit;
    qv::TSauvegardeurTLV::EcrireTLV(&relu, reecrit);
    if (reecrit.Copier() != ecrit.Copier())
        std::abort();
    for (const auto& feuille : relu)
        (void)feuille;
    return 0;
}
