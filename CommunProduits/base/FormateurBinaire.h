#pragma once
// The binary format: the wire format of remote calls and the storage format of the server's
// streams. Values are raw little-endian bytes or a 32-bit length followed by bytes; no names, no
// type tags, no header. The only self-describing item is the class name in front of an object.
//
//   bool        1 byte (0 False, anything else True on reading)
//   integers    1, 2, 4 or 8 bytes; Single 4, Double and date-time 8 (IEEE 754)
//   Char        2 bytes (one UTF-16 code unit)
//   GUID        16 bytes in memory order
//   bytes       int32 length n, then n bytes (empty: 00 00 00 00)
//   string      the text in the formatter's encoding, written as bytes
//   object      its class's meta-information name as a string ("NIL"), then its fields
//
// Reading checks every length and count against the bytes left in the stream before anything is
// allocated: a truncated or oversized stream raises EReadError "Erreur de lecture du flux".
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FormateurArbre.h"

#include <cstring>

namespace qv {

struct IBinaryFormatter : virtual IFormatter {
    QV_INTERFACE("{8108BB82-8C3D-43F2-9B13-B5E18CE1B96A}");
    // The whole source, from its beginning, as an unsigned 32-bit size and its bytes.
    virtual void EcrireFlux(TFlux& ASource) = 0;
    // A stream written by EcrireFlux, appended at the destination's position.
    virtual void LireFlux(TFlux& ADestination) = 0;
    // Conditional reads: True and past the item when the next item is exactly the expected one;
    // otherwise False with the position unchanged (also for a stream that ends early).
    virtual bool LireSiEgal(std::span<const uint8_t> AAttendu) = 0;
    virtual bool LireSiEgal(std::string_view AAttendu) = 0;
    virtual bool LireSiEgal(int32_t AAttendu) = 0;
    bool LireSiEgal(const char* AAttendu) { return LireSiEgal(std::string_view(AAttendu)); }

protected:
    ~IBinaryFormatter() override = default;
};

class TBinaryFormatter : public TCustomFormateur, public IBinaryFormatter {
public:
    // Embedded streams are copied in chunks of this size.
    static constexpr size_t TailleBlocCopie = 1024 * 1024;

    explicit TBinaryFormatter(const TEncodage& AEncodage = TEncodage::UTF8(), TFlux* AFlux = nullptr,
                              bool AProprietaireFlux = false)
        : TCustomFormateur(AEncodage, AFlux, AProprietaireFlux),
          FMemoire(dynamic_cast<TFluxMemoire*>(&GetFlux())) {}
    ~TBinaryFormatter() override = default;

    const char* NomClasse() const noexcept override { return "TBinaryFormatter"; }
    int32_t QueryInterface(const TGuid& AIID, void** AObj) override {
        return TCustomFormateur::QueryInterface(AIID, AObj);
    }
    int32_t _AddRef() override { return TCustomFormateur::_AddRef(); }
    int32_t _Release() override { return TCustomFormateur::_Release(); }
    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;

    // Enumerations and sets as ordinals and raw bytes unless ParNom; vectors as a count and elements.
    void Write(const void* AValeur, TypeOptionsFormateur AOptions, const TInfoType& AType) override;
    void Read(void* AValeur, TypeOptionsFormateur AOptions, const TInfoType& AType) override;

    void EcrireBoolean(bool AValeur) override { EcrireFixe<uint8_t>(AValeur ? 1 : 0); }
    bool LireBoolean() override { return LireFixe<uint8_t>() != 0; }
    void EcrireShortInt(int8_t AValeur) override { EcrireFixe(AValeur); }
    int8_t LireShortInt() override { return LireFixe<int8_t>(); }
    void EcrireSmallInt(int16_t AValeur) override { EcrireFixe(AValeur); }
    int16_t LireSmallInt() override { return LireFixe<int16_t>(); }
    // Integer and Cardinal are LongInt and LongWord here: written at once, without a second call.
    void EcrireInteger(int32_t AValeur) override { EcrireFixe(AValeur); }
    int32_t LireInteger() override { return LireFixe<int32_t>(); }
    void EcrireCardinal(uint32_t AValeur) override { EcrireFixe(AValeur); }
    uint32_t LireCardinal() override { return LireFixe<uint32_t>(); }
    void EcrireLongInt(int32_t AValeur) override { EcrireFixe(AValeur); }
    int32_t LireLongInt() override { return LireFixe<int32_t>(); }
    void EcrireInt64(int64_t AValeur) override { EcrireFixe(AValeur); }
    int64_t LireInt64() override { return LireFixe<int64_t>(); }
    void EcrireByte(uint8_t AValeur) override { EcrireFixe(AValeur); }
    uint8_t LireByte() override { return LireFixe<uint8_t>(); }
    void EcrireWord(uint16_t AValeur) override { EcrireFixe(AValeur); }
    uint16_t LireWord() override { return LireFixe<uint16_t>(); }
    void EcrireLongWord(uint32_t AValeur) override { EcrireFixe(AValeur); }
    uint32_t LireLongWord() override { return LireFixe<uint32_t>(); }
    void EcrireUInt64(uint64_t AValeur) override { EcrireFixe(AValeur); }
    uint64_t LireUInt64() override { return LireFixe<uint64_t>(); }
    void EcrireSingle(float AValeur) override { EcrireFixe(AValeur); }
    float LireSingle() override { return LireFixe<float>(); }
    void EcrireDouble(double AValeur) override { EcrireFixe(AValeur); }
    double LireDouble() override { return LireFixe<double>(); }
    void EcrireDateTime(double AValeur, bool) override { EcrireFixe(AValeur); }
    double LireDateTime(bool) override { return LireFixe<double>(); }
    void EcrireChar(char16_t AValeur) override { EcrireFixe(static_cast<uint16_t>(AValeur)); }
    char16_t LireChar() override { return static_cast<char16_t>(LireFixe<uint16_t>()); }
    void EcrireString(std::string_view AValeur) override;
    std::string LireString() override;
    void LireStringDans(std::string& AValeur) override;
    void EcrireGUID(const TGuid& AValeur) override;
    TGuid LireGUID() override;
    void EcrireBytes(std::span<const uint8_t> AValeur) override;
    std::vector<uint8_t> LireBytes() override;
    bool LireBytesEnPlace(std::span<const uint8_t>& AOctets) override;
    void EcrireBuffer(const void* ABuffer, size_t ALongueur) override;
    void LireBuffer(void* ABuffer, size_t ALongueur) override;
    // Names read in place from a memory stream when they are "NIL" or already met; otherwise as
    // every format reads them.
    TRef<IMetaInfo> LireMetaInfo() override;
    void DebutEcritureElement(std::string_view) override {}
    void DebutLectureElement(std::string_view) override {}
    void FinEcritureElement() override {}
    void FinLectureElement() override {}

    using TCustomFormateur::EcrireDateTime;
    using TCustomFormateur::LireDateTime;
    using TCustomFormateur::LireObjet;

    void EcrireFlux(TFlux& ASource) override;
    void LireFlux(TFlux& ADestination) override;
    using IBinaryFormatter::LireSiEgal;
    bool LireSiEgal(std::span<const uint8_t> AAttendu) override;
    bool LireSiEgal(std::string_view AAttendu) override;
    bool LireSiEgal(int32_t AAttendu) override;

protected:
    int64_t NombreMaximalElements(int64_t AOctetsParElement) override;
    // Names met before are found where they lie, with the entry LireMetaInfo gave for them.
    TEntreeLue* LireEntreeObjet() override;

private:
    template <class T> void EcrireFixe(T AValeur) { EcrireExact(&AValeur, sizeof AValeur); }
    template <class T> T LireFixe() {
        T v;
        // In memory, a value of fixed size is copied where it lies, without a call.
        if (FMemoire && FMemoire->Restants() >= sizeof v) {
            const int64_t position = FMemoire->GetPosition();
            std::memcpy(&v, FMemoire->Octets().data() + position, sizeof v);
            FMemoire->SetPosition(position + static_cast<int64_t>(sizeof v));
            return v;
        }
        LireExact(&v, sizeof v);
        return v;
    }
    // Exactly ALongueur bytes, straight on the stream.
    void EcrireExact(const void* ABuffer, size_t ALongueur) {
        if (ALongueur && (FMemoire ? FMemoire->Ecrire(ABuffer, ALongueur)
                                   : GetFlux().Ecrire(ABuffer, ALongueur)) != ALongueur)
            throw EWriteError(SErreurEcritureFlux);
    }
    void LireExact(void* ABuffer, size_t ALongueur) {
        if (ALongueur &&
            (FMemoire ? FMemoire->Lire(ABuffer, ALongueur) : GetFlux().Lire(ABuffer, ALongueur)) != ALongueur)
            throw EReadError(SErreurLectureFlux);
    }
    int64_t Restants() {
        return FMemoire ? static_cast<int64_t>(FMemoire->Restants()) : GetFlux().OctetsRestants();
    }
    // A length read from the stream, checked against the bytes left.
    size_t LireLongueur();
    // The next string of a UTF-8 memory stream, where it lies, without moving; false otherwise.
    bool ChaineEnPlace(std::string_view& AChaine);
    // The same for the next byte array of a memory stream, whatever the encoding.
    bool OctetsEnPlace(std::span<const uint8_t>& AOctets);

    // The stream when it is in memory: its inline operations, without virtual calls.
    TFluxMemoire* FMemoire;
};

} // namespace qv
