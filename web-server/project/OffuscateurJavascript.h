#pragma once
// Shrinks a script or a style sheet that the development server sends: removes comments, calls of
// "assert", DEBUG zones and calls of require.ressource, squeezes the blanks between tokens and can
// break long lines after a ";". It works on the tokens of TParseurCodeJs, one section per token
// with the blanks before it, and never renames or reorders anything.
//
//   TOffuscateurJavascript o(TypeLangageOffuscation::TLO_Javascript, nullptr);
//   std::string court = o.OffuscerChaine(texte, "a.js", TOO_SupprimerCommentaires | TOO_SupprimerCaracteresInutile, 0);
#include "web-server/project/ParseurCodeJavascript.h"

#include <cstdint>
#include <list>
#include <string>

namespace qv {

class TTraceSimple;

enum TypeOptionOffuscation : uint8_t {
    TOO_SupprimerCommentaires = 1,
    // Scripts only.
    TOO_SupprimerCaracteresInutile = 2,
    // Scripts only.
    TOO_SupprimerAssert = 4,
    TOO_SupprimerZoneDEBUG = 8,
    TOO_CommenterZoneDEBUG = 16,
    // Scripts only.
    TOO_SupprimerRequireRessource = 32,
};
using TypeOptionsOffuscation = uint8_t;

struct TPositionSection {
    int32_t Ligne = -1;
    int32_t Colonne = -1;
};

// One token with the blanks written before it.
struct TSection {
    std::string Token;
    std::string PreToken;
    TypeGenreTokenJs GenreToken = TypeGenreTokenJs::FIN;
    // A CR LF is written before PreToken.
    bool NouvelleLigne = false;
    // The tokenizer's position just after the token; -1, -1 for sections made here.
    TPositionSection PositionInitiale;
};

using TSections = std::list<TSection>;

class TOffuscateurJavascript {
public:
    TOffuscateurJavascript(TypeLangageOffuscation ALangage, TTraceSimple* ATrace)
        : FTrace(ATrace), FLangage(ALangage) {}
    virtual ~TOffuscateurJavascript() = default;

    // EExceptionParsing when the text cannot be tokenized. ANbMaxCaracteresLigne 0: no limit.
    std::string OffuscerChaine(const std::string& AChaine, const std::string& ANomFichier,
                               TypeOptionsOffuscation AOptions, int32_t ANbMaxCaracteresLigne);

protected:
    // Called once the list is built, before the optional steps.
    virtual void TraiterSections(TSections& ASections, const std::string& ANomFichier) {
        (void)ASections, (void)ANomFichier;
    }

private:
    void RetirerAppels(TSections& ASections, const std::string& ANom, bool ARequire);

    TTraceSimple* FTrace;
    TypeLangageOffuscation FLangage;
};

} // namespace qv
