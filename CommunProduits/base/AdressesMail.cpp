#include "CommunProduits/base/AdressesMail.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Format.h"

#include "platform/processus/EtatProcessus.h"
#include "platform/processus/ProcessusSysteme.h"
#include "platform/regex/Regex.h"

#include <algorithm>

namespace qv {

namespace {

// The character right after "//" may be any character but one that ends an HTML attribute or
// opens a tag: the rest of the URL is made of characters that cannot.
constexpr std::string_view CMotifUrl =
    R"motif((?'url'\b(http(s)?:\/\/[^\s"'<>`])(www\.)?[-a-zA-Z0-9@:%._\+~#=]{2,256}\.[a-z]{2,6}\b([-a-zA-Z0-9@:%_\+.~#?&;\/=]*)\b))motif";
constexpr std::string_view CRemplacementUrl = R"(<a href="${url}">${url}</a>)";

plateforme::TExpressionReguliere Compiler(std::string_view AMotif) {
    plateforme::TExpressionReguliere e;
    std::string erreur;
    if (!e.Compiler(AMotif, erreur))
        throw EExpressionReguliere(Formater(SExpressionReguliereIncorrecte, {erreur}));
    return e;
}

// The fixed patterns are compiled once; a compiled pattern serves every thread.
const plateforme::TExpressionReguliere& ExpressionAdresseMail() {
    static const plateforme::TExpressionReguliere e = Compiler(CMotifAdresseMail);
    return e;
}

const plateforme::TExpressionReguliere& ExpressionUrl() {
    static const plateforme::TExpressionReguliere e = Compiler(CMotifUrl);
    return e;
}

} // namespace

bool TOutilsAdresseMail::EstCorrectementFormee(std::string_view AAdresseMail) {
    std::string erreur;
    return ExpressionAdresseMail().CorrespondEntierement(AAdresseMail, plateforme::COptionRegexNonVide,
                                                         erreur);
}

bool TOutilsAdresseMail::SontCorrectementFormees(std::string_view AAdresseMail) {
    if (AAdresseMail.empty())
        return true;
    const std::vector<std::string> parties = DecouperChaine(AAdresseMail, ";", -1, true);
    return std::all_of(parties.begin(), parties.end(),
                       [](const std::string& p) { return EstCorrectementFormee(p); });
}

std::vector<std::string> TUtilitaireHelperRegex::GetAllMatchesInText(std::string_view AText,
                                                                     std::string_view APattern) {
    const plateforme::TExpressionReguliere e = Compiler(APattern);
    std::string erreur;
    auto correspondances = e.Correspondances(AText, 0, erreur);
    if (!correspondances)
        throw EExpressionReguliere(Formater(SEchecRechercheExpressionReguliere, {erreur}));
    std::vector<std::string> r;
    r.reserve(correspondances->size());
    for (const plateforme::TCorrespondance& c : *correspondances)
        r.emplace_back(c.Groupe(AText, 0));
    return r;
}

void TUtilitaireHelperRegex::MakeURLCliquableDansHTMLVantrel(std::string& AHTML) {
    std::string erreur;
    auto r = ExpressionUrl().RemplacerTout(AHTML, CRemplacementUrl, erreur);
    if (!r)
        throw EExpressionReguliere(Formater(SEchecRechercheExpressionReguliere, {erreur}));
    AHTML = std::move(*r);
}

bool ProcessusExiste(uint32_t APid) {
    return plateforme::ProcessusExiste(APid);
}

bool ProcessusPresentDansInstantane(uint32_t APid) {
    std::vector<uint32_t> ids;
    return plateforme::InstantaneProcessus(ids) && std::find(ids.begin(), ids.end(), APid) != ids.end();
}

} // namespace qv
