#pragma once
// Character entities of SGML, XML and HTML: "&name;" and "&#code;". Three tables: the SGML base
// (quot, amp, lt, gt), XML (the base and apos) and HTML 4.01 (its 252 character entities, one
// process-wide table). Tables are read-only once built and may be shared between threads.
//
//   RemplacerCaracteresNonEncodables("Noël €", ascii, TEntitesHtml::Instance())  // "No&euml;l &euro;"
//   DecoderEntites("a &lt; &eacute;", TEntitesHtml::Instance(), false)           // "a < é"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qv {

class TEncodage;

inline constexpr const char* SEntiteInconnue = "L'entité '%s' est inconnue";
inline constexpr const char* SEntiteNonTerminee = "Une entité n'est pas terminée dans la chaîne \"%0:s\".";
inline constexpr const char* SErreurConversionUtf16Ucs4 = "Erreur de conversion UTF-16 vers UCS-4.";

struct IEntiteSgml : virtual IInterface {
    QV_INTERFACE("{E1265D89-4288-477E-87DF-36A585748A28}");
    // The code point.
    virtual uint32_t GetCodeCaractere() = 0;
    // The character as text (U+FFFD for a code that is not a character).
    virtual std::string GetCaractere() = 0;
    // "&" + name + ";" for a named entity, else the numeric form.
    virtual std::string GetEntite() = 0;
    // "&#" + the code in decimal + ";".
    virtual std::string GetEntiteNumerique() = 0;
};

class TEntiteSgml : public TImplemente<TObjetInterfacable, IEntiteSgml> {
public:
    // Without a name the entity text is the numeric one.
    TEntiteSgml(uint32_t ACode, std::string_view ANom);
    const char* NomClasse() const noexcept override { return "TEntiteSgml"; }

    uint32_t GetCodeCaractere() override { return FCode; }
    std::string GetCaractere() override { return FCaractere; }
    std::string GetEntite() override { return FEntite; }
    std::string GetEntiteNumerique() override { return FEntiteNumerique; }

protected:
    ~TEntiteSgml() override = default;

private:
    uint32_t FCode;
    std::string FCaractere;
    std::string FEntite;
    std::string FEntiteNumerique;
};

class TEntitesSgml {
public:
    // quot, amp, lt, gt.
    TEntitesSgml();
    TEntitesSgml(const TEntitesSgml&) = delete;
    TEntitesSgml& operator=(const TEntitesSgml&) = delete;
    virtual ~TEntitesSgml() = default;

    // The registered entity, else a new numeric one. Never fails.
    TRef<IEntiteSgml> ChercherEntiteParCaractere(uint32_t ACaractere) const;
    // "#233", "#xE9", "#$E9", "#0xE9" (leading spaces allowed after "#") give the entity of that
    // code when it is below 2^32; other names are looked up exactly (case-sensitive).
    bool TryChercherEntiteParNom(std::string_view ANom, TRef<IEntiteSgml>& AEntite) const;
    // Exception SEntiteInconnue where the Try form fails.
    TRef<IEntiteSgml> ChercherEntiteParNom(std::string_view ANom) const;
    // The number of registered entities.
    size_t Nombre() const noexcept { return FDictParNom.size(); }

protected:
    // EListError "Doublons non autorisés" for a code or a name already registered.
    void AjouterEntiteSgml(uint32_t ACode, std::string_view ANom);

private:
    std::unordered_map<uint32_t, TRef<IEntiteSgml>> FDictParCaractere;
    std::map<std::string, TRef<IEntiteSgml>, std::less<>> FDictParNom;
};

class TEntitesXml : public TEntitesSgml {
public:
    // The base and apos.
    TEntitesXml();
};

class TEntitesHtml : public TEntitesSgml {
public:
    // The base and the other 248 entities of HTML 4.01, from nbsp (160) to diams (9830).
    TEntitesHtml();
    // The process-wide table, created once (also when threads ask at the same time) and freed when
    // the application finalises its classes.
    static const TEntitesHtml& Instance();
};

// Holder of the HTML table for the finalisation registry.
class TEntitesHtmlParDefaut : public TClasseFinalisable {
public:
    static void Finaliser();
};

// 7-bit ASCII: other characters are written as "?", bytes above 127 read as "?". A shared
// encoding, never freed.
const TEncodage& EncodageAscii();

// Each character that does not survive the encoding (through it and back) becomes its entity,
// named when the table knows it, numeric otherwise, everywhere in the text; "&" itself is kept.
// Callers pass EncodageAscii() and the HTML table. Malformed UTF-8 is read as U+FFFD.
std::string RemplacerCaracteresNonEncodables(std::string_view ATexte, const TEncodage& AEncodage,
                                             const TEntitesSgml& AEntites);
// Decodes the entities of the text (names as the table reads them); with ASeulementNonAscii those
// of characters up to 127 stay as they are. "&amp;" is decoded last, so "&amp;lt;" gives "&lt;".
// Exception SEntiteNonTerminee when a "&" has no ";" after it, SEntiteInconnue for a name the
// table does not hold.
std::string DecoderEntites(std::string_view ATexte, const TEntitesSgml& AEntites, bool ASeulementNonAscii);

} // namespace qv
