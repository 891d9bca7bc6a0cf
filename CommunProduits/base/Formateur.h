#pragma once
// IFormatter: the one interface through which every serialiser writes and reads a tree of values
// and objects. Implemented once by TCustomFormateur (FormateurArbre.h) for the parts that do not
// depend on the byte layout, and by each format for the rest (binary: FormateurBinaire.h).
//
// Reading must call the operations in the order and with the types used for writing: the binary
// format carries no names and no type tags.
//
//   void TPoint::SerialiserTout(IFormatter& F, TypeClasseFormatSerialisation C) {
//       F.EcrireInteger(X);
//       F.EcrireString(Nom);
//       F.EcrireObjet(Fils.Get(), C);          // nested objects go in the caller's format
//   }
//   void TPoint::DeserialiserTout(IFormatter& F, TypeClasseFormatSerialisation C) {
//       X = F.LireInteger();
//       Nom = F.LireString();
//       Fils = LireObjet<TPoint>(F, C);        // refuses any class that is not a TPoint
//   }
//
// Failures are exceptions (qv::Exception and descendants); a formatter keeps no error state.
#include "CommunProduits/base/Classe.h"
#include "CommunProduits/base/Guid.h"
#include "CommunProduits/base/InfoType.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TFlux;
class TEncodage;
class TCustomFormatSerialisation;

// A serialisation format, chosen by the caller of EcrireObjet / LireObjet (Serialisable.h):
// TFSTout, TFSPourTrace... Null stands for TFSTout.
using TypeClasseFormatSerialisation = const TCustomFormatSerialisation*;

// Options of the generic value writers: a set of one byte.
enum class TypeOptionsFormateur : uint8_t {
    Aucune = 0,
    ParNom = 1 << 0,   // enumerations and sets by their identifiers
    Tolerant = 1 << 1, // on reading, an identifier or ordinal out of range is replaced or skipped
};
constexpr TypeOptionsFormateur operator|(TypeOptionsFormateur a, TypeOptionsFormateur b) noexcept {
    return static_cast<TypeOptionsFormateur>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool Contient(TypeOptionsFormateur AOptions, TypeOptionsFormateur AOption) noexcept {
    return (static_cast<uint8_t>(AOptions) & static_cast<uint8_t>(AOption)) != 0;
}

// Writes and reads a value described by its type descriptor (InfoType.h) through a formatter.
class TMethodesParametreesFormateur {
public:
    virtual ~TMethodesParametreesFormateur() = default;
    virtual void EcrireValeur(const void* AValeur, TypeOptionsFormateur AOptions, const TInfoType& AType) = 0;
    virtual void LireValeur(void* AValeur, TypeOptionsFormateur AOptions, const TInfoType& AType) = 0;

    template <class T>
    void Ecrire(const T& AValeur, TypeOptionsFormateur AOptions = TypeOptionsFormateur::Aucune) {
        EcrireValeur(&AValeur, AOptions, InfoType<T>());
    }
    template <class T> void Lire(T& AValeur, TypeOptionsFormateur AOptions = TypeOptionsFormateur::Aucune) {
        LireValeur(&AValeur, AOptions, InfoType<T>());
    }
};

// What a reader accepts in place of an object: a class and its descendants, and/or the classes
// that implement an interface. Checked from the class name, before anything is created.
struct TTypeObjetAttendu {
    TClasse Classe = nullptr;
    const TGuid* Interface = nullptr;
};

struct IFormatter : virtual IInterface {
    QV_INTERFACE("{C69B3581-A8CD-40B4-A22A-2E1B4DFB30B3}");

    virtual TFlux& GetFlux() = 0;
    virtual TMethodesParametreesFormateur& GetMethodesParametrees() = 0;
    virtual const TEncodage& GetEncoding() = 0;
    virtual void SetEncoding(const TEncodage& AEncodage) = 0;
    // The serialisation context (an IContexteSerialisation) attached by the caller; may be empty.
    virtual TRef<IInterface> GetContexte() = 0;
    virtual void SetContexte(IInterface* AContexte) = 0;
    // The context without a reference of its own: valid while the formatter keeps it.
    virtual IInterface* ContexteEmprunte() = 0;
    // Puts AContexte in place of the context and answers the one before, without counting either.
    virtual TRef<IInterface> EchangerContexte(TRef<IInterface> AContexte) = 0;

    virtual void EcrireBoolean(bool AValeur) = 0;
    virtual bool LireBoolean() = 0;
    virtual void EcrireShortInt(int8_t AValeur) = 0;
    virtual int8_t LireShortInt() = 0;
    virtual void EcrireSmallInt(int16_t AValeur) = 0;
    virtual int16_t LireSmallInt() = 0;
    virtual void EcrireLongInt(int32_t AValeur) = 0;
    virtual int32_t LireLongInt() = 0;
    virtual void EcrireInt64(int64_t AValeur) = 0;
    virtual int64_t LireInt64() = 0;
    virtual void EcrireInteger(int32_t AValeur) = 0; // = EcrireLongInt
    virtual int32_t LireInteger() = 0;
    virtual void EcrireByte(uint8_t AValeur) = 0;
    virtual uint8_t LireByte() = 0;
    virtual void EcrireWord(uint16_t AValeur) = 0;
    virtual uint16_t LireWord() = 0;
    virtual void EcrireLongWord(uint32_t AValeur) = 0;
    virtual uint32_t LireLongWord() = 0;
    virtual void EcrireUInt64(uint64_t AValeur) = 0;
    virtual uint64_t LireUInt64() = 0;
    virtual void EcrireCardinal(uint32_t AValeur) = 0; // = EcrireLongWord
    virtual uint32_t LireCardinal() = 0;
    virtual void EcrireSingle(float AValeur) = 0;
    virtual float LireSingle() = 0;
    virtual void EcrireDouble(double AValeur) = 0;
    virtual double LireDouble() = 0;
    // Date-time: days since 30 December 1899, time of day as the fraction. AUtc tells that the value
    // is in UTC (writing) or asks for UTC (reading); formats that store numbers ignore it.
    virtual void EcrireDateTime(double AValeur, bool AUtc) = 0;
    virtual double LireDateTime(bool AUtc) = 0;
    // One UTF-16 code unit.
    virtual void EcrireChar(char16_t AValeur) = 0;
    virtual char16_t LireChar() = 0;
    // UTF-8 text, converted with the formatter's encoding.
    virtual void EcrireString(std::string_view AValeur) = 0;
    virtual std::string LireString() = 0;
    // The same into AValeur, whose storage a formatter may reuse.
    virtual void LireStringDans(std::string& AValeur) { AValeur = LireString(); }
    // A class reference, by its meta-information name; null for none.
    virtual void EcrireClasse(TClasse AClasse) = 0;
    virtual TClasse LireClasse() = 0;
    virtual void EcrireGUID(const TGuid& AValeur) = 0;
    virtual TGuid LireGUID() = 0;
    virtual void EcrireBytes(std::span<const uint8_t> AValeur) = 0;
    virtual std::vector<uint8_t> LireBytes() = 0;
    // The bytes LireBytes would answer when they lie in memory: read past and seen where they lie
    // (valid until the stream changes). False, nothing read, otherwise: LireBytes then answers.
    virtual bool LireBytesEnPlace(std::span<const uint8_t>& AOctets) {
        (void)AOctets;
        return false;
    }
    virtual void EcrireIntegers(std::span<const int32_t> AValeur) = 0;
    virtual std::vector<int32_t> LireIntegers() = 0;
    virtual void EcrireCardinals(std::span<const uint32_t> AValeur) = 0;
    virtual std::vector<uint32_t> LireCardinals() = 0;
    // An untyped block whose length both sides know.
    virtual void EcrireBuffer(const void* ABuffer, size_t ALongueur) = 0;
    virtual void LireBuffer(void* ABuffer, size_t ALongueur) = 0;

    // Element brackets: named groups of values (no trace in the binary format).
    virtual void DebutEcritureElement(std::string_view ANom) = 0;
    virtual void DebutLectureElement(std::string_view ANom) = 0;
    virtual void FinEcritureElement() = 0;
    virtual void FinLectureElement() = 0;

    // An object: the meta-information name of its class ("NIL" for none), then its fields as the
    // format class writes them. The instance must implement IAvecMetaInfoClasse.
    virtual void EcrireObjet(IInterface* AInstance, TypeClasseFormatSerialisation AFormat) = 0;
    // Recreates an object by name and reads its fields; empty for "NIL". The returned reference
    // owns the object. A class outside AAttendu is refused before it is created.
    virtual TRef<IInterface> LireObjet(TypeClasseFormatSerialisation AFormat,
                                       const TTypeObjetAttendu& AAttendu) = 0;
    virtual void EcrireObjet(TObjetInterfacable* AObjet, TypeClasseFormatSerialisation AFormat) = 0;
    // As LireObjet; the object is freed when the reading fails.
    virtual TRef<IInterface> LireInstance(TypeClasseFormatSerialisation AFormat,
                                          const TTypeObjetAttendu& AAttendu) = 0;
    // Grows an in-memory stream once before a large write of about ANombreOctets bytes.
    virtual void ReserverCapacite(int64_t ANombreOctets) = 0;

    // Shorthands.
    void EcrireDateTime(double AValeur) { EcrireDateTime(AValeur, false); }
    double LireDateTime() { return LireDateTime(false); }
    TRef<IInterface> LireObjet(TypeClasseFormatSerialisation AFormat) { return LireObjet(AFormat, {}); }

protected:
    ~IFormatter() override = default;
};

} // namespace qv
