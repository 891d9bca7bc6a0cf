#pragma once
// Cuts a script or a style sheet into tokens, one per Avancer, for the development minifier.
// Every character of the text ends up in a token, in the blanks before it (PreToken) or in the
// line break counted before it (NbPreLignes, 0 or 1), so the text can be rebuilt from the tokens
// (line ends become CR LF). It knows only what it takes to tell a regular expression from a
// division, to follow template strings through their ${} interpolations, and to recognise
// comments, strings, numbers and operators. Positions are in bytes of the UTF-8 text.
//
//   TParseurCodeJs p(true);
//   p.SetChaine(texte, "a.js");
//   for (bool ok = p.AllerAuDebut(); ok && p.GenreToken() != TypeGenreTokenJs::FIN; ok = p.Avancer())
//       ...p.PreToken(), p.Token()...
#include "CommunProduits/base/Exceptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TFlux;

enum class TypeGenreTokenJs : uint8_t {
    FIN,
    IDENT,
    NOMBRE,
    CHAINE,
    TEMPLATESTRING,
    COMMENTAIRE,
    SYMBOLE,
    OPERATEURMUL,
    EXPREG,
    // Only blanks and a line break: what ends a line.
    VIDE,
};

enum class TypeLangageOffuscation : uint8_t { TLO_Javascript, TLO_Css };

QV_DECLARER_EXCEPTION(EExceptionParsing, Exception);

// Position and last token, kept apart so that a reading point can be copied.
class TContexteParseurJs {
public:
    virtual ~TContexteParseurJs() = default;
    virtual void Copier(TContexteParseurJs& ADestination) const;

    std::string FNomFichier;
    std::string FToken;
    std::string FChaineCherchee;
    TypeGenreTokenJs FGenreToken = TypeGenreTokenJs::FIN;
    int32_t FLigne = 0;
    int32_t FColonne = 1;
    // One entry per open interpolation: the braces opened and not yet closed inside it; -1 once
    // closed, until the template string is taken up again.
    std::vector<int32_t> FInterpolationsTS;
};

class TParseurCodeJs;

// The lines of the text.
class TSmartBufferJs {
public:
    enum class TypeEncodage : uint8_t { Defaut, Utf8, Utf16LE, Utf16BE };

    explicit TSmartBufferJs(TParseurCodeJs* AParseur) : FParseur(AParseur) {}
    void Clear();
    // Lines end at CR LF, LF or CR; a line end at the very end starts no further line.
    void SetTexte(const std::string& ATexte);
    // The encoding comes from a byte-order mark (UTF-8 when there is none); the stream is read
    // from its current position.
    void LoadFromStream(TFlux& AFlux);
    void LoadFromFile(const std::string& ANomFichier);
    size_t Count() const noexcept { return FLignes.size(); }
    const std::string& Ligne(size_t AIndex) const { return FLignes.at(AIndex); }
    bool Modifie() const noexcept { return FModifie; }
    TypeEncodage EncodageOrigine() const noexcept { return FEncodageOrigine; }

private:
    void Changed();

    std::vector<std::string> FLignes;
    bool FModifie = false;
    TParseurCodeJs* FParseur;
    TypeEncodage FEncodageOrigine = TypeEncodage::Defaut;
};

class TParseurCodeJs {
public:
    explicit TParseurCodeJs(bool AllouerContexte);
    ~TParseurCodeJs();
    TParseurCodeJs(const TParseurCodeJs&) = delete;
    TParseurCodeJs& operator=(const TParseurCodeJs&) = delete;

    TypeLangageOffuscation Langage = TypeLangageOffuscation::TLO_Javascript;

    // ANomFichier names the text in error messages ("ENCHAINE" when empty).
    void SetChaine(const std::string& AChaine, const std::string& ANomFichier);
    // From AFlux when given, else from the file ANomFichier.
    void SetFichier(const std::string& ANomFichier, TFlux* AFlux);
    // False without a text; otherwise back to the start and the first token read.
    bool AllerAuDebut();
    // False at the end of the text. EExceptionParsing on a line end inside a regular expression
    // or a quoted string, or at the end of a text with interpolations still open.
    bool Avancer();

    const std::string& NomFichier() const;
    void SetNomFichier(const std::string& ANomFichier) { SetFichier(ANomFichier, nullptr); }
    int32_t LigneCourante() const { return FContexte->FLigne; }
    int32_t ColonneCourante() const { return FContexte->FColonne; }
    const TSmartBufferJs* Buffer() const noexcept { return FBuffer.get(); }
    const std::string& Token() const { return FContexte->FToken; }
    TypeGenreTokenJs GenreToken() const { return FContexte->FGenreToken; }
    const std::string& PreToken() const noexcept { return FPreToken; }
    int32_t NbPreLignes() const noexcept { return FNbPreLignes; }
    TContexteParseurJs& Contexte() { return *FContexte; }

private:
    friend class TSmartBufferJs;
    void PreparerBuffer();
    void Rembobiner();
    bool ChargerLigne(int32_t ALigne);

    std::string FBufferLigne;
    int32_t FLastLigne = -1;
    int32_t FBufferCount = 0;
    int32_t FLengthBufferLigne = 0;
    std::unique_ptr<TSmartBufferJs> FBuffer;
    std::unique_ptr<TContexteParseurJs> FContexte;
    std::string FPreToken;
    int32_t FNbPreLignes = 0;
};

} // namespace qv
