// Arbitrary bytes read as a URL's query parameters. The parameters must be those the regular
// expression (\?|\&)([^=]+)\=([^&]+) finds left to right (the walk's definition); a difference,
// a crash or a sanitizer report is a finding. The expression is only the reference for texts short
// enough for its backtracking; the walk itself takes every input.
#include "CommunProduits/base/EncodageUrl.h"

#include "platform/regex/Regex.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace qv;

namespace {

const plateforme::TExpressionReguliere& Reference() {
    static const plateforme::TExpressionReguliere e = [] {
        plateforme::TExpressionReguliere r;
        std::string erreur;
        if (!r.Compiler(R"((\?|\&)([^=]+)\=([^&]+))", erreur))
            std::abort();
        return r;
    }();
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    const std::string_view url(reinterpret_cast<const char*>(AData), ATaille);
    TypeParametresUrl p = TypeParametresUrl::DecoderUrl(url);
    (void)ConstruireUrl(url, url, false, true);
    if (ATaille > 2048)
        return 0;
    std::string erreur;
    const auto correspondances = Reference().Correspondances(url, 0, erreur);
    if (!correspondances)
        return 0;
    // Each match alone is one parameter: merged in order, they give what the walk gave.
    TypeParametresUrl q;
    for (const auto& c : *correspondances)
        q.Ajouter("?" + std::string(c.Groupe(url, 2)) + "=" + std::string(c.Groupe(url, 3)));
    if (!(p.Liste == q.Liste))
        std::abort();
    return 0;
}
