#pragma once
// Text forms of the formatter. TCustomFormateurTexte turns every typed value into text; a format
// decides where the text goes:
//   - TFormateurTexte (write only): one value per line, indented by element; journals and traces;
//   - TFormateurXml (FormateurXml.h): an XML document, written and read back.
//
// Value texts (independent of the locale):
//   Boolean "true" / "false"; integers in decimal; reals in the general form, at most 15
//   significant digits, '.' as separator; date-times "0" for 0, else ISO 8601 to the millisecond
//   with "Z" (UTC) or the local offset; Char the character; GUID braced upper-case hexadecimal;
//   bytes and blocks Base64 with a CR LF after every 76 characters.
// The generic Write writes Booleans described by their type as "False" / "True", whereas
// EcrireBoolean writes "false" / "true": a value must be read the way it was written.
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FormateurArbre.h"

#include <memory>
#include <string>
#include <string_view>

namespace qv {

class TFluxFichier;

inline constexpr const char* SValeurBooleenneInvalide = "'%s' n'est pas une valeur booléenne";
inline constexpr const char* SDebordementEntier = "Débordement d'entier";
inline constexpr const char* SNombreCaracteresInattendu =
    "L'expression \"%s\" n'a pas le nombre de caractères attendu.";
inline constexpr const char* SGuidInvalide = "'%s' n'est pas un GUID valide";

class TCustomFormateurTexte : public TCustomFormateur {
public:
    // APreambule is written in front of the first text when the stream is at position 0.
    TCustomFormateurTexte(const TEncodage& AEncodage, TFlux* AFlux, bool AProprietaireFlux,
                          std::string APreambule);

    void EcrireBoolean(bool AValeur) override;
    bool LireBoolean() override;
    void EcrireShortInt(int8_t AValeur) override { EcrireInt64(AValeur); }
    int8_t LireShortInt() override;
    void EcrireSmallInt(int16_t AValeur) override { EcrireInt64(AValeur); }
    int16_t LireSmallInt() override;
    void EcrireLongInt(int32_t AValeur) override { EcrireInt64(AValeur); }
    int32_t LireLongInt() override;
    void EcrireInt64(int64_t AValeur) override;
    int64_t LireInt64() override;
    void EcrireByte(uint8_t AValeur) override { EcrireUInt64(AValeur); }
    uint8_t LireByte() override;
    void EcrireWord(uint16_t AValeur) override { EcrireUInt64(AValeur); }
    uint16_t LireWord() override;
    void EcrireLongWord(uint32_t AValeur) override { EcrireUInt64(AValeur); }
    uint32_t LireLongWord() override;
    void EcrireUInt64(uint64_t AValeur) override;
    uint64_t LireUInt64() override;
    void EcrireSingle(float AValeur) override { EcrireDouble(AValeur); }
    float LireSingle() override;
    void EcrireDouble(double AValeur) override;
    double LireDouble() override;
    void EcrireDateTime(double AValeur, bool AUtc) override;
    double LireDateTime(bool AUtc) override;
    void EcrireChar(char16_t AValeur) override;
    char16_t LireChar() override;
    void EcrireString(std::string_view AValeur) override;
    std::string LireString() override { return LireTexte(); }
    void EcrireGUID(const TGuid& AValeur) override;
    TGuid LireGUID() override;
    void EcrireBytes(std::span<const uint8_t> AValeur) override;
    std::vector<uint8_t> LireBytes() override;
    // EReadError "Erreur de lecture du flux" when the block read has another length.
    void EcrireBuffer(const void* ABuffer, size_t ALongueur) override;
    void LireBuffer(void* ABuffer, size_t ALongueur) override;

    using TCustomFormateur::EcrireDateTime;
    using TCustomFormateur::LireDateTime;
    using TCustomFormateur::LireObjet;

    // The only place where bytes reach the stream: nothing for an empty text; the preamble first
    // at position 0; EWriteError on a short write.
    virtual void EcrireTexte(std::string_view ATexte);
    // The next value's text; empty here (a write-only format).
    virtual std::string LireTexte() { return {}; }

protected:
    // A value's text. AEchapper marks free text (strings, characters), which a markup escapes.
    virtual void EcrireValeur(std::string_view ATexte, bool AEchapper);

private:
    std::string FPreambule;
};

// One value per line, prefixed by the current indentation, ended by CR LF; each element writes
// its name as a line and indents what it holds by one unit. Reading gives empty texts.
class TFormateurTexte : public TCustomFormateurTexte {
public:
    TFormateurTexte(const TEncodage& AEncodage, TFlux* AFlux, bool AProprietaireFlux, std::string APreambule,
                    std::string AIndentation);
    const char* NomClasse() const noexcept override { return "TFormateurTexte"; }

    void EcrireTexte(std::string_view ATexte) override;
    void DebutEcritureElement(std::string_view ANom) override;
    void FinEcritureElement() override { Desindenter(); }
    void DebutLectureElement(std::string_view) override { FIndentationCourante += FIndentation; }
    void FinLectureElement() override { Desindenter(); }

private:
    // Keeps all but the last unit's length, whatever those characters are.
    void Desindenter();
    std::string FIndentation;
    std::string FIndentationCourante;
};

// The text formatter of the journal file in use: one file open at a time, written at its end,
// other writers refused. Belongs to one thread at a time.
class TCacheFormateurFichierTexte {
public:
    // AEntete is written at the top of files that are empty when opened.
    explicit TCacheFormateurFichierTexte(std::string AEntete);
    ~TCacheFormateurFichierTexte();
    TCacheFormateurFichierTexte(const TCacheFormateurFichierTexte&) = delete;
    TCacheFormateurFichierTexte& operator=(const TCacheFormateurFichierTexte&) = delete;

    // The same formatter while the name is the same (exact comparison); another name closes the
    // current file and opens that one (created when missing), in UTF-8, indented by two spaces.
    IFormatter& GetFormateur(const std::string& ANomFichier);
    const std::string& NomFichier() const noexcept { return FNomFichier; }

private:
    std::string FEntete;
    std::string FNomFichier;
    std::unique_ptr<TFormateurTexte> FFormateur;
};

// The object written for traces (TFSPourTrace) as indented text (UTF-8, no preamble, two spaces);
// the exception's message instead when writing fails. Never raises.
std::string TexteDeTrace(IInterface* AInstance);
std::string TexteDeTrace(TObjetInterfacable* AObjet);

} // namespace qv
