#pragma once
// Descriptions of invocable services: for an interface callable from another peer, its GUID and
// name, and for each method (in the interface's slot order, after QueryInterface, _AddRef and
// _Release) its parameters with their passing modes, the serialiser of each value, and the layout
// of the call frame. The layout is data carried by the description, not a calling mechanism.
//
// C++ has no run-time description of interfaces, so each published interface is declared once,
// next to it, listing its methods in declaration order with their parameters' names:
//
//   struct IServiceExemple : virtual IInterface {
//       QV_INTERFACE("{...}");
//       virtual void Vider() = 0;
//       virtual int32_t Compter(const std::string& ANom, TypeDomaine ADomaine) = 0;
//       virtual void Lire(uint32_t ANumero, std::string& AResultat) = 0;
//   };
//   QV_SERVICE_INVOCABLE(IServiceExemple,
//       QV_METHODE(Vider),
//       QV_METHODE(Compter, "ANom", "ADomaine"),
//       QV_METHODE(Lire, "ANumero", Sortant("AResultat")));
//
//   TRef<IInfoServiceInvocable> d = CreerInfoServiceInvocableAuto<IServiceExemple>();
//
// Parameter flags come from the C++ declaration: by value none (an object pointer: address),
// const T& const, T& var (out when its name is given with Sortant), std::span<const T> a const
// open array, std::span<T> a var open array. Records used as parameters or fields declare their
// fields once with QV_INFO_TYPE_ENREGISTREMENT.
#include "CommunProduits/base/Domaine.h"
#include "CommunProduits/base/InfoType.h"
#include "CommunProduits/base/Serialisable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

// ---- Type descriptions ----

enum class TypeGenreTypeParametre : uint8_t {
    Entier,          // ordinal of 1, 2 or 4 bytes
    Caractere,       // 1-byte character
    Enumeration,     // Boolean included
    CaractereLarge,  // UTF-16 code unit
    Flottant,        // Precision tells which
    Ensemble,        // set of the ordinals Min..Max
    Classe,          // object reference
    TableauStatique, // NombreElements elements inline
    Enregistrement,  // Champs
    Interface,       // interface reference of Guid
    Int64,           // 64-bit integer, signed or not
    TableauDynamique,
    ChaineUnicode,
    Autre, // pointers, procedures, class references...: no serialiser
};

struct TInfoTypeParametre;

// A field of a record: its offset in the record's layout.
struct TInfoChampType {
    std::string_view Nom;
    const TInfoTypeParametre* Type = nullptr;
    int32_t Offset = 0;
};

// What the description builder knows of a type. Sizes and offsets are those of the call model,
// where strings, interfaces, objects and dynamic arrays are one 8-byte reference whatever their
// C++ representation; records are laid out in that model from their declaration.
struct TInfoTypeParametre {
    std::string_view Nom;
    TypeGenreTypeParametre Genre = TypeGenreTypeParametre::Autre;
    int32_t Taille = 0;
    int32_t Alignement = 1;
    TypePrecisionReel Precision = TypePrecisionReel::Double;
    // Ensemble: range of the members.
    int32_t Min = 0;
    int32_t Max = 0;
    // TableauStatique, TableauDynamique: the elements' type (null when unknown, then TailleElement).
    const TInfoTypeParametre* Element = nullptr;
    int32_t TailleElement = 0;
    int32_t NombreElements = 0;
    // Enregistrement: the fields that carry information, in declaration order.
    std::span<const TInfoChampType> Champs;
    // Interface.
    TGuid Guid;
};

template <class T> const TInfoTypeParametre& InfoTypeParametre();

// GUIDs are 16 raw bytes aligned on 4.
const TInfoTypeParametre& InfoTypeParametreDe(const TGuid*);
// Week sets: a record of two overlaid views of one 8-byte word.
const TInfoTypeParametre& InfoTypeParametreDe(const TypeNumerosCycles*);
const TInfoTypeParametre& InfoTypeParametreDe(const TypeDomaine*);

// ---- Parameter modes ----

enum TypeModeParametre : uint8_t {
    mpEntrant,      // the value goes to the callee
    mpSortant,      // the value comes back
    mpParReference, // the frame holds the value's address
    mpRegles32En64, // a set: the by-reference decision follows the rule of small values
};
using TypeModesParametre = TEnsemble<TypeModeParametre, mpEntrant, mpRegles32En64>;
constexpr uint8_t ValeurModes(TypeModesParametre AModes) noexcept {
    return AModes.FOctets[0];
}

// How a parameter is declared.
enum TypeDrapeauParametre : uint8_t { dpVar, dpConst, dpTableau, dpAdresse, dpSortant };
using TypeDrapeauxParametre = TEnsemble<TypeDrapeauParametre, dpVar, dpSortant>;

// ---- Parameter serialisers ----

// The holder of one parameter's value during one call. Each serialiser family has its own
// subclass that owns the storage AdresseValeur points at. Sub-containers (record fields, array
// element and index) are owned; coupled containers (those of the parameters this one's
// serialiser reads) are not.
class TConteneurParametre {
public:
    TConteneurParametre(std::string_view ANom, void* AAdresseValeur) : FNom(ANom), FAdresseValeur(AAdresseValeur) {}
    TConteneurParametre(const TConteneurParametre&) = delete;
    TConteneurParametre& operator=(const TConteneurParametre&) = delete;
    virtual ~TConteneurParametre() = default;
    // What the value owns, released when the container goes without LibererConteneur (a call
    // that failed half-way); must be harmless on a released value.
    void SetLiberation(std::function<void(void*)> ALiberation) { FLiberation = std::move(ALiberation); }

    const std::string& GetNom() const noexcept { return FNom; }
    void* GetAdresseValeur() const noexcept { return FAdresseValeur; }

    int32_t GetNombreSousConteneurs() const noexcept { return static_cast<int32_t>(FSousConteneurs.size()); }
    void SetNombreSousConteneurs(int32_t ANombre);
    // ERangeError outside 0..GetNombreSousConteneurs()-1.
    TConteneurParametre* GetSousConteneur(int32_t AIndice) const;
    void SetSousConteneur(int32_t AIndice, std::unique_ptr<TConteneurParametre> AConteneur);
    // Takes a sub-container out (the place stays, empty).
    std::unique_ptr<TConteneurParametre> DetacherSousConteneur(int32_t AIndice);

    int32_t GetNombreConteneursCouples() const noexcept {
        return static_cast<int32_t>(FConteneursCouples.size());
    }
    TConteneurParametre* GetConteneurCouple(int32_t AIndice) const;
    void CouplerAvec(TConteneurParametre* AConteneur) { FConteneursCouples.push_back(AConteneur); }

protected:
    void SetAdresseValeur(void* AAdresse) noexcept { FAdresseValeur = AAdresse; }
    // Called by the destructor of each subclass, while its storage still lives.
    void LibererValeurPossedee() noexcept {
        if (auto f = std::move(FLiberation)) {
            FLiberation = nullptr;
            f(FAdresseValeur);
        }
    }

private:
    std::string FNom;
    void* FAdresseValeur;
    std::vector<std::unique_ptr<TConteneurParametre>> FSousConteneurs;
    std::vector<TConteneurParametre*> FConteneursCouples;
    std::function<void(void*)> FLiberation;
};

// Storage: Taille zero bytes.
class TConteneurParametreRaw final : public TConteneurParametre {
public:
    TConteneurParametreRaw(std::string_view ANom, int32_t ATaille)
        : TConteneurParametre(ANom, nullptr), FValeur(static_cast<size_t>(ATaille > 0 ? ATaille : 0)) {
        SetAdresseValeur(FValeur.data());
    }
    ~TConteneurParametreRaw() override { LibererValeurPossedee(); }

private:
    std::vector<uint8_t> FValeur;
};

// Storage: one 8-byte slot (a reference), nil at first.
class TConteneurParametreReference final : public TConteneurParametre {
public:
    explicit TConteneurParametreReference(std::string_view ANom) : TConteneurParametre(ANom, nullptr) {
        SetAdresseValeur(&FValeur);
    }
    ~TConteneurParametreReference() override { LibererValeurPossedee(); }

private:
    void* FValeur = nullptr;
};

// Storage: the high bound and address of the elements, and the elements received.
class TConteneurParametreTableauOuvert final : public TConteneurParametre {
public:
    explicit TConteneurParametreTableauOuvert(std::string_view ANom) : TConteneurParametre(ANom, nullptr) {
        SetAdresseValeur(&FValeur);
    }
    ~TConteneurParametreTableauOuvert() override { LibererValeurPossedee(); }
    std::vector<uint8_t>& GetStockage() noexcept { return FStockage; }

private:
    struct {
        void* Premier = nullptr;
        int32_t IndiceMax = -1;
    } FValeur;
    std::vector<uint8_t> FStockage;
};

struct ISerialisateurParametre : virtual IInterface {
    QV_INTERFACE("{BAC53061-D6D5-4963-857D-48129418906F}");
    // A new container holding a zero value of the type.
    virtual std::unique_ptr<TConteneurParametre> CreerConteneur(std::string_view ANom) = 0;
    // Releases the container's value (as LibererValeur) and frees the container.
    virtual void LibererConteneur(std::unique_ptr<TConteneurParametre> AConteneur, bool ALiberer) = 0;
    // Copies a value with the type's semantics; ALiberer: the value previously at the destination
    // may be freed.
    virtual void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) = 0;
    // Releases the value at AAdresse and leaves a zero value.
    virtual void LibererValeur(void* AAdresse, bool ALiberer) = 0;
    // AEnPlace: the value already in the container is updated (objects without their class).
    virtual void Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                            TypeClasseFormatSerialisation AFormat, bool AEnPlace) = 0;
    virtual void Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                              TypeClasseFormatSerialisation AFormat, bool AEnPlace) = 0;
    // Bytes of the value in frames and records, and its alignment in records.
    virtual int32_t GetTaille() = 0;
    virtual int32_t GetAlignement() = 0;
    // Strings, interfaces, dynamic arrays and records holding them: never returned in a register.
    virtual bool EstGere() = 0;
    // Travels in a floating-point register.
    virtual bool EstFlottant() = 0;
    // Argument slots taken (2 for open arrays).
    virtual int32_t GetNombreEmplacements() = 0;
    // True when AAutre may be replaced by this serialiser.
    virtual bool EstCompatible(ISerialisateurParametre* AAutre) = 0;
};

struct ISerialisateurParametreInterface : virtual IInterface {
    QV_INTERFACE("{19FC36D6-8795-4997-961C-42103E004649}");
    virtual TGuid GetGuid() = 0;
};

class TInfoParametreServiceInvocable;

// Parameter descriptions owned by a method, a record serialiser or an array serialiser.
class TypeListeInfoParametresServiceInvocable {
public:
    // Frees the descriptions beyond ANombre, creates empty ones up to it.
    void SetNombre(int32_t ANombre);
    int32_t GetNombre() const noexcept { return static_cast<int32_t>(FInfoParametres.size()); }
    // ERangeError outside 0..GetNombre()-1.
    TInfoParametreServiceInvocable& operator[](int32_t AIndice) const;
    // Appends ANombre empty descriptions; the former count.
    int32_t CreerInfoParametres(int32_t ANombre);
    void Vider() { SetNombre(0); }

    // The count, then each parameter in the format's form (without class). Reading empties the
    // list first; a count the remaining bytes cannot hold is refused before anything is created.
    void Serialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) const;
    void Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    // One "Parametre" element per parameter.
    void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) const;

    // The index path of a dotted name ("ATableau.Elements.@Indice"), names compared without regard
    // to case; a tail under a serialiser without sub-parameters is ignored. Exception when a name
    // is not found.
    std::vector<int32_t> GetCheminParametre(std::string_view AStrChemin) const;
    // The descriptions met along an index path: the parameter, then its sub-parameters.
    std::vector<TInfoParametreServiceInvocable*> GetTabInfoParametresTraverses(std::span<const int32_t> AChemin) const;

private:
    struct TLiberation {
        void operator()(TInfoParametreServiceInvocable* p) const noexcept;
    };
    std::vector<std::unique_ptr<TInfoParametreServiceInvocable, TLiberation>> FInfoParametres;
};

// A coupling: the parameter whose serialiser needs a value (CheminParamUtilisateur) and the one
// that provides it (CheminParamUtilise), as index paths.
struct TypeInfoCouplageParametresServiceInvocable {
    std::vector<int32_t> CheminParamUtilisateur;
    std::vector<int32_t> CheminParamUtilise;

    static TypeInfoCouplageParametresServiceInvocable Create(std::vector<int32_t> ACheminParamUtilisateur,
                                                             std::vector<int32_t> ACheminParamUtilise) {
        return {std::move(ACheminParamUtilisateur), std::move(ACheminParamUtilise)};
    }
    void SerialiserTout(IFormatter& AFormateur) const;
    void DeserialiserTout(IFormatter& AFormateur);
    void SerialiserPourTrace(IFormatter& AFormateur) const;
    // The container reached by CheminParamUtilisateur is coupled with the one reached by
    // CheminParamUtilise; AConteneurs holds the call's containers in parameter order. ERangeError
    // for a path that leaves the containers.
    void CouplerConteneurs(std::span<TConteneurParametre* const> AConteneurs) const;
};
using TypeInfoCouplagesParametresServiceInvocable = std::vector<TypeInfoCouplageParametresServiceInvocable>;

struct ISerialisateurAvecSousParametres : virtual IInterface {
    QV_INTERFACE("{1813DCA9-0DCF-4B26-9565-28A6EE57BDB8}");
    virtual TypeListeInfoParametresServiceInvocable& GetSousParametres() = 0;
};

// Serialisers are serialisable objects: they travel inside descriptions.
class TSerialisateurParametre : public TImplemente<TObjetSerialisable, ISerialisateurParametre, IFSPourTrace> {
    QV_CLASSE_SERIALISABLE(TSerialisateurParametre, TObjetSerialisable)
    using TImplemente::TImplemente;

    // Families whose values do not travel yet raise "Valeurs non transmissibles par <classe>".
    std::unique_ptr<TConteneurParametre> CreerConteneur(std::string_view ANom) override;
    void LibererConteneur(std::unique_ptr<TConteneurParametre> AConteneur, bool ALiberer) override;
    void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
    void LibererValeur(void* AAdresse, bool ALiberer) override;
    void Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
    void Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                      TypeClasseFormatSerialisation AFormat, bool AEnPlace) override;
    // Element "Classe".
    void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

    int32_t GetTaille() override = 0;
    int32_t GetAlignement() override { return 8; }
    bool EstGere() override { return false; }
    bool EstFlottant() override { return false; }
    int32_t GetNombreEmplacements() override { return 1; }
    // Same size and same alignment.
    bool EstCompatible(ISerialisateurParametre* AAutre) override;

protected:
    ~TSerialisateurParametre() override = default;
};

// The size a value of ATailleUtile bytes takes: the smallest power of two not below it up to 8
// (0 gives 1), the size itself from 8 on.
constexpr int32_t TailleAlignee(int32_t ATailleUtile) noexcept {
    if (ATailleUtile <= 1)
        return 1;
    if (ATailleUtile <= 2)
        return 2;
    if (ATailleUtile <= 4)
        return 4;
    if (ATailleUtile <= 8)
        return 8;
    return ATailleUtile;
}

// Bytes copied as they are: the TailleUtile first bytes travel, with no length.
// General form: TailleUtile, Alignement (Integer). V1 form: TailleUtile alone, the alignment being
// then the rounded size.
class TSerialisateurParametreRaw : public TImplemente<TSerialisateurParametre, IFSSerialisationGeneriqueV1> {
    QV_CLASSE_SERIALISABLE(TSerialisateurParametreRaw, TSerialisateurParametre)
    explicit TSerialisateurParametreRaw(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}
    // AAlignement -1: aligned on ATailleUtile.
    TSerialisateurParametreRaw(int32_t ATailleUtile, int32_t AAlignement = -1)
        : TImplemente(true), FTailleUtile(ATailleUtile), FTaille(TailleAlignee(ATailleUtile)),
          FAlignement(AAlignement == -1 ? ATailleUtile : AAlignement) {}

    // The largest size read from a peer: a container of that many bytes is made per call.
    static constexpr int32_t TailleMaximale = 1 << 16;

    int32_t GetTailleUtile() const noexcept { return FTailleUtile; }
    int32_t GetTaille() override { return FTaille; }
    int32_t GetAlignement() override { return FAlignement; }

    std::unique_ptr<TConteneurParametre> CreerConteneur(std::string_view ANom) override;
    void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
    void LibererValeur(void* AAdresse, bool ALiberer) override;
    void Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
    void Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                      TypeClasseFormatSerialisation AFormat, bool AEnPlace) override;

    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void SerialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TSerialisateurParametreRaw() override = default;

private:
    int32_t FTailleUtile = 0;
    int32_t FTaille = 1;
    int32_t FAlignement = 0;
};

// Single (4 bytes) and Double (8 bytes).
class TSerialisateurParametreFlottant final : public TSerialisateurParametreRaw {
    QV_CLASSE_SERIALISABLE(TSerialisateurParametreFlottant, TSerialisateurParametreRaw)
    using TSerialisateurParametreRaw::TSerialisateurParametreRaw;
    bool EstFlottant() override { return true; }
};

class TSerialisateurParametreString final : public TSerialisateurParametre {
    QV_CLASSE_SERIALISABLE(TSerialisateurParametreString, TSerialisateurParametre)
    explicit TSerialisateurParametreString(bool ALiberationAutomatique = true) noexcept
        : TSerialisateurParametre(ALiberationAutomatique) {}
    int32_t GetTaille() override { return 8; }
    bool EstGere() override { return true; }

    // The value is a std::string; one string item.
    std::unique_ptr<TConteneurParametre> CreerConteneur(std::string_view ANom) override;
    void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
    void LibererValeur(void* AAdresse, bool ALiberer) override;
    void Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
    void Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                      TypeClasseFormatSerialisation AFormat, bool AEnPlace) override;
};

enum TypeGenreConversionTickCountRel : uint8_t { gctTickCountAbsolu, gctRelatifAMaintenant };

// A 64-bit tick count of this machine (milliseconds) that keeps its meaning on the peer: sent
// either as absolute time (milliseconds since 1601-01-01 UTC) or as the time left from now, and
// rounded on arrival to a multiple of Precision (0: none). Arrives inside peers' descriptions.
class TSerialisateurParametreTickCountRel final : public TSerialisateurParametreRaw {
    QV_CLASSE_SERIALISABLE(TSerialisateurParametreTickCountRel, TSerialisateurParametreRaw)
    explicit TSerialisateurParametreTickCountRel(bool ALiberationAutomatique = true) noexcept
        : TSerialisateurParametreRaw(ALiberationAutomatique) {}
    TSerialisateurParametreTickCountRel(TypeGenreConversionTickCountRel AGenre, int64_t APrecision)
        : TSerialisateurParametreRaw(8), FGenre(AGenre), FPrecision(APrecision) {}

    TypeGenreConversionTickCountRel GetGenre() const noexcept { return FGenre; }
    int64_t GetPrecision() const noexcept { return FPrecision; }

    void Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
    void Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                      TypeClasseFormatSerialisation AFormat, bool AEnPlace) override;
    // The raw form, the genre by its name (string), the precision (Int64).
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

    // The clocks, replaceable by tests: this machine's tick count and absolute time, in ms.
    using TFonctionHorloge = int64_t (*)();
    static void DefinirHorloges(TFonctionHorloge ATickCount, TFonctionHorloge AAbsolu) noexcept;

private:
    TypeGenreConversionTickCountRel FGenre = gctTickCountAbsolu;
    int64_t FPrecision = 0;
};

// Declares every parameter serialiser class to the meta-information registry.
void DeclarerClassesSerialisateursParametres();

// Values in the call model. Strings, interfaces and objects are one 8-byte slot holding a counted
// reference (nil for the empty string); dynamic arrays one slot holding nil or the first element of
// a counted block; open arrays a TypeTableauOuvert; records and fixed arrays their bytes inline.
std::string_view LireChaineValeur(const void* AAdresse) noexcept;
// Releases the previous string of the slot.
void EcrireChaineValeur(void* AAdresse, std::string_view ATexte);
// The same, the slot taking the text's storage instead of a copy (large texts of calls).
void PrendreChaineValeur(void* AAdresse, std::string&& ATexte);

struct TypeTableauOuvert {
    void* Premier = nullptr;
    int32_t IndiceMax = -1;
};
static_assert(sizeof(TypeTableauOuvert) == 16);

// The length of the dynamic array held by a slot (0 for nil) and its first element.
int64_t LongueurTableauDynamique(const void* AAdresse) noexcept;
inline void* ElementsTableauDynamique(const void* AAdresse) noexcept {
    void* p;
    std::memcpy(&p, AAdresse, sizeof p);
    return p;
}
// For the C++ conversions. The slot gives up its block (left nil): the last holder releases each
// element with ALibererElement before the block is freed.
void LacherTableauDynamique(void* AAdresse, int32_t ATailleElement, void (*ALibererElement)(void*));
// A new block of ANombre zeroed elements (nil when 0) in the slot, which must be nil.
void PoserNouveauTableauDynamique(void* AAdresse, int64_t ANombre, int32_t ATailleElement);

class TSerialisateurParametreInterface
    : public TImplemente<TSerialisateurParametre, ISerialisateurParametreInterface> {
    QV_CLASSE_SERIALISABLE(TSerialisateurParametreInterface, TSerialisateurParametre)
    explicit TSerialisateurParametreInterface(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}
    explicit TSerialisateurParametreInterface(const TGuid& AGuid) : TImplemente(true), FGuid(AGuid) {}

    TGuid GetGuid() override { return FGuid; }
    int32_t GetTaille() override { return 8; }
    bool EstGere() override { return true; }
    // The base test, and an interface serialiser of the same GUID.
    bool EstCompatible(ISerialisateurParametre* AAutre) override;

    // The slot holds one counted IInterface* of an object that supports the GUID (nil); callers
    // reach the interface itself with Supports.
    std::unique_ptr<TConteneurParametre> CreerConteneur(std::string_view ANom) override;
    void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
    void LibererValeur(void* AAdresse, bool ALiberer) override;
    // The object item (class name or "NIL", then the object's form); in place, the form alone.
    // Reading creates only a registered class that implements the GUID: any other is refused
    // before it is created.
    void Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
    void Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                      TypeClasseFormatSerialisation AFormat, bool AEnPlace) override;
    // Guid (16 bytes).
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TSerialisateurParametreInterface() override = default;

private:
    TGuid FGuid;
};

// An object reference. Objects of this system are counted: the slot holds one reference.
class TSerialisateurParametreObject final : public TSerialisateurParametre {
    QV_CLASSE_SERIALISABLE(TSerialisateurParametreObject, TSerialisateurParametre)
    explicit TSerialisateurParametreObject(bool ALiberationAutomatique = true) noexcept
        : TSerialisateurParametre(ALiberationAutomatique) {}
    int32_t GetTaille() override { return 8; }

    std::unique_ptr<TConteneurParametre> CreerConteneur(std::string_view ANom) override;
    void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
    void LibererValeur(void* AAdresse, bool ALiberer) override;
    // Reading creates only serialisable classes.
    void Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
    void Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                      TypeClasseFormatSerialisation AFormat, bool AEnPlace) override;
};

// A record, field by field: one parameter description per field (name, offset, serialiser). It
// travels as its fields' forms one after the other.
class TSerialisateurParametreRecord final
    : public TImplemente<TSerialisateurParametre, ISerialisateurAvecSousParametres, IFSSerialisationGeneriqueV1> {
    QV_CLASSE_SERIALISABLE(TSerialisateurParametreRecord, TSerialisateurParametre)
    explicit TSerialisateurParametreRecord(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}

    // The largest record: a container of that many bytes is made per call.
    static constexpr int32_t TailleMaximale = 1 << 20;

    void SetNombreChamps(int32_t ANombre) { FChamps.SetNombre(ANombre); }
    int32_t CreerChamps(int32_t ANombre) { return FChamps.CreerInfoParametres(ANombre); }
    int32_t GetNombreChamps() const noexcept { return FChamps.GetNombre(); }
    TInfoParametreServiceInvocable& GetChamp(int32_t AIndice) const { return FChamps[AIndice]; }
    bool GetCompacte() const noexcept { return FCompacte; }
    void SetCompacte(bool ACompacte) noexcept { FCompacte = ACompacte; }
    // Offsets of the fields, size and alignment of the record: each field at the next multiple of
    // its alignment and the size rounded to the largest, or, packed, one after another. ERangeError
    // beyond TailleMaximale.
    void CalculerDisposition();

    TypeListeInfoParametresServiceInvocable& GetSousParametres() override { return FChamps; }
    int32_t GetTaille() override { return FTaille; }
    int32_t GetAlignement() override { return FAlignement; }
    bool EstGere() override;

    // The record's bytes, one sub-container per field.
    std::unique_ptr<TConteneurParametre> CreerConteneur(std::string_view ANom) override;
    void LibererConteneur(std::unique_ptr<TConteneurParametre> AConteneur, bool ALiberer) override;
    void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
    void LibererValeur(void* AAdresse, bool ALiberer) override;
    void Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
    void Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                      TypeClasseFormatSerialisation AFormat, bool AEnPlace) override;
    // Compacte, then the fields; reading lays the record out again.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    // Taille, then the fields in the sub-parameter form; read back unpacked.
    void SerialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
    TypeListeInfoParametresServiceInvocable FChamps;
    bool FCompacte = false;
    int32_t FTaille = 0;
    int32_t FAlignement = 1;
};

// Arrays: the element pseudo-parameter "Elements" and the index pseudo-parameter
// "Elements.@Indice" (4 raw bytes), whose container holds, while an element is handled, its index.
class TSerialisateurParametreTableau
    : public TImplemente<TSerialisateurParametre, ISerialisateurAvecSousParametres, IFSSerialisationGeneriqueV1> {
    QV_CLASSE_SERIALISABLE(TSerialisateurParametreTableau, TSerialisateurParametre)
    explicit TSerialisateurParametreTableau(bool ALiberationAutomatique = true);

    // With the compatibility check when the element already has a serialiser.
    void SetSerialisateurElement(TRef<ISerialisateurParametre> ASerialisateur);
    void AffecterSerialiseurElements(TRef<ISerialisateurParametre> ASerialisateur) {
        SetSerialisateurElement(std::move(ASerialisateur));
    }
    TRef<ISerialisateurParametre> GetSerialisateurElement() const;

    TypeListeInfoParametresServiceInvocable& GetSousParametres() override { return FSousParametres; }

    void LibererConteneur(std::unique_ptr<TConteneurParametre> AConteneur, bool ALiberer) override;
    // The element description without class.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    // The element description in the sub-parameter form.
    void SerialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TSerialisateurParametreTableau() override = default;
    // The element and index containers of a new container.
    void AjouterSousConteneurs(TConteneurParametre& AConteneur);
    int32_t TailleElement();
    // AEcrire/ALire the ANombre elements from APremier, the index container following.
    void SerialiserElements(TConteneurParametre& AConteneur, uint8_t* APremier, int64_t ANombre,
                            IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat, bool AEnPlace);
    void DeserialiserElements(TConteneurParametre& AConteneur, uint8_t* APremier, int64_t ANombre,
                              IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat, bool AEnPlace);
    // "Erreur de lecture du flux" for a count below 0 or whose elements would take more than four
    // times the stream.
    void VerifierNombre(IFormatter& AFormateur, int64_t ANombre);

private:
    TypeListeInfoParametresServiceInvocable FSousParametres;
};

class TSerialisateurParametreTableauDynamique final : public TSerialisateurParametreTableau {
    QV_CLASSE_SERIALISABLE(TSerialisateurParametreTableauDynamique, TSerialisateurParametreTableau)
    using TSerialisateurParametreTableau::TSerialisateurParametreTableau;
    int32_t GetTaille() override { return 8; }
    bool EstGere() override { return true; }

    // The length (Integer), then the elements.
    std::unique_ptr<TConteneurParametre> CreerConteneur(std::string_view ANom) override;
    void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
    void LibererValeur(void* AAdresse, bool ALiberer) override;
    void Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
    void Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                      TypeClasseFormatSerialisation AFormat, bool AEnPlace) override;
    // A new array of ANombre zero elements in the slot (nil for 0), the previous one dropped.
    void Allouer(void* AAdresse, int64_t ANombre);
    // One reference more (+1) or less (-1); at 0 the elements are released and the block freed.
    void ChangerReferences(void* AAdresse, int32_t AChangement, bool ALiberer);
};

// The address of the first element and the index of the last: two argument slots.
class TSerialisateurParametreTableauOuvert final : public TSerialisateurParametreTableau {
    QV_CLASSE_SERIALISABLE(TSerialisateurParametreTableauOuvert, TSerialisateurParametreTableau)
    using TSerialisateurParametreTableau::TSerialisateurParametreTableau;
    int32_t GetTaille() override { return 16; }
    int32_t GetNombreEmplacements() override { return 2; }

    // The last index (Integer, -1 when empty), then the elements, received into the container.
    std::unique_ptr<TConteneurParametre> CreerConteneur(std::string_view ANom) override;
    void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
    void LibererValeur(void* AAdresse, bool ALiberer) override;
    void Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
    void Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                      TypeClasseFormatSerialisation AFormat, bool AEnPlace) override;
};

class TSerialisateurParametreTableauTailleFixe final : public TSerialisateurParametreTableau {
    QV_CLASSE_SERIALISABLE(TSerialisateurParametreTableauTailleFixe, TSerialisateurParametreTableau)
    explicit TSerialisateurParametreTableauTailleFixe(bool ALiberationAutomatique = true)
        : TSerialisateurParametreTableau(ALiberationAutomatique) {}
    explicit TSerialisateurParametreTableauTailleFixe(int32_t ANombreElements)
        : TSerialisateurParametreTableau(true), FNombreElements(ANombreElements) {}

    int32_t GetNombreElements() const noexcept { return FNombreElements; }
    // The elements inline: the element's size times the count, the element's alignment.
    int32_t GetTaille() override;
    int32_t GetAlignement() override;

    // The elements, no count.
    std::unique_ptr<TConteneurParametre> CreerConteneur(std::string_view ANom) override;
    void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
    void LibererValeur(void* AAdresse, bool ALiberer) override;
    void Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
    void Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                      TypeClasseFormatSerialisation AFormat, bool AEnPlace) override;
    // The base's form, then NombreElements; the V1 form is the base's.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
    int32_t FNombreElements = 0;
};

// ---- Descriptions ----

// One parameter of a method, or one field of a record, or an array's pseudo-parameter. Owned by
// its list.
class TInfoParametreServiceInvocable
    : public TImplemente<TObjetInterfacable, IFSTout, IFSSerialisationGeneriqueV1,
                         IFSSerialisationGeneriqueV1SousParametre, IFSPourTrace> {
public:
    TInfoParametreServiceInvocable() noexcept : TImplemente(false) {}

    const std::string& GetNom() const noexcept { return FNom; }
    void SetNom(std::string_view ANom) { FNom = ANom; }
    // Place in the call block (0: the integer result register); for a field, its offset.
    int32_t GetOffset() const noexcept { return FOffset; }
    void SetOffset(int32_t AOffset) noexcept { FOffset = AOffset; }
    // The modes of the declaration, and the modes after CalculerDisposition.
    TypeModesParametre GetModesAPriori() const noexcept { return FModesAPriori; }
    void SetModesAPriori(TypeModesParametre AModes) noexcept { FModesAPriori = AModes; }
    TypeModesParametre GetModes() const noexcept { return FModes; }
    void SetModes(TypeModesParametre AModes) noexcept { FModes = AModes; }
    const TRef<ISerialisateurParametre>& GetSerialisateur() const noexcept { return FSerialisateur; }
    // Exception "Les types sérialisateurs de paramètres sont incompatibles." when a serialiser is
    // already set and ASerialisateur is not compatible with it; the parameter then keeps its own.
    void SetSerialisateur(TRef<ISerialisateurParametre> ASerialisateur);
    // The value belongs to someone else: releases never free it.
    bool GetNePasLibererLaValeur() const noexcept { return FNePasLibererLaValeur; }
    void SetNePasLibererLaValeur(bool AValeur) noexcept { FNePasLibererLaValeur = AValeur; }
    // Element and index of arrays: one container for many values.
    bool GetPlusieursParametres() const noexcept { return FPlusieursParametres; }
    void SetPlusieursParametres(bool AValeur) noexcept { FPlusieursParametres = AValeur; }

    // The serialiser's operations; ALiberer forced to False when NePasLibererLaValeur.
    // Exception "Paramètre sans sérialisateur : <nom>" when there is none.
    std::unique_ptr<TConteneurParametre> CreerConteneur() const;
    void LibererConteneur(std::unique_ptr<TConteneurParametre> AConteneur, bool ALiberer) const;
    void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) const;
    void LibererValeur(void* AAdresse, bool ALiberer) const;
    void Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) const;
    void Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                      TypeClasseFormatSerialisation AFormat, bool AEnPlace) const;
    // ABloc + Offset; by reference, the address stored there.
    void* GetAdresseDansBloc(uint8_t* ABloc) const noexcept;
    // The serialiser's size rounded up to a multiple of 8.
    int32_t GetTailleArrondie() const;

    // General form: Nom, ModesAPriori (Byte), Serialisateur with class, NePasLibererLaValeur,
    // PlusieursParametres.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    // V1 form: Nom, Offset - 8 (0 stays 0), Modes, Serialisateur with class, the two Booleans; the
    // reader skips the offset and takes the modes as ModesAPriori.
    void SerialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    // The V1 form with the offset unchanged (record fields, array elements).
    void SerialiserSousParametre(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserSousParametre(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TInfoParametreServiceInvocable() override = default;

private:
    void SerialiserV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat, int32_t AOffset);
    void DeserialiserV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    const TRef<ISerialisateurParametre>& SerialisateurExige() const;

    std::string FNom;
    int32_t FOffset = 0;
    TypeModesParametre FModesAPriori;
    TypeModesParametre FModes;
    TRef<ISerialisateurParametre> FSerialisateur;
    bool FNePasLibererLaValeur = false;
    bool FPlusieursParametres = false;
};

inline constexpr const char* SSerialisateursIncompatibles =
    "Les types sérialisateurs de paramètres sont incompatibles.";

// One method. The result, when there is one, is parameter 0.
class TInfoMethodeServiceInvocable
    : public TImplemente<TObjetInterfacable, IFSTout, IFSSerialisationGeneriqueV1, IFSPourTrace> {
public:
    TInfoMethodeServiceInvocable() noexcept : TImplemente(false) {}

    const std::string& GetNom() const noexcept { return FNom; }
    void SetNom(std::string_view ANom) { FNom = ANom; }
    bool GetAvecValeurRetour() const noexcept { return FAvecValeurRetour; }
    void SetAvecValeurRetour(bool AAvecValeurRetour) noexcept { FAvecValeurRetour = AAvecValeurRetour; }
    int32_t GetAutorisationsSpeciales() const noexcept { return FAutorisationsSpeciales; }
    void SetAutorisationsSpeciales(int32_t AAutorisations) noexcept {
        FAutorisationsSpeciales = AAutorisations;
    }

    void SetNombreParametres(int32_t ANombre) { FParametres.SetNombre(ANombre); }
    int32_t GetNombreParametres() const noexcept { return FParametres.GetNombre(); }
    TInfoParametreServiceInvocable& GetParametre(int32_t AIndice) const { return FParametres[AIndice]; }
    int32_t CreerInfoParametres(int32_t ANombre) { return FParametres.CreerInfoParametres(ANombre); }
    TypeListeInfoParametresServiceInvocable& GetParametres() noexcept { return FParametres; }
    const TypeInfoCouplagesParametresServiceInvocable& GetInfoCouplages() const noexcept { return FInfoCouplages; }

    // The result is returned in the integer register: 1, 2, 4 or 8 bytes and not managed.
    bool ResultatDansRegistre() const;
    // The parameter, field or element at the end of the dotted path gets ASerialiseur (with the
    // compatibility check).
    void AffecterSerialiseurParametre(std::string_view AChemin, TRef<ISerialisateurParametre> ASerialiseur);
    // The serialiser of AUtilisateur reads the value of AUtilise; both are dotted paths.
    void CouplerParametres(std::string_view ACheminUtilisateur, std::string_view ACheminUtilise);
    // One container per parameter, in order, coupled as declared.
    std::vector<std::unique_ptr<TConteneurParametre>> CreerConteneurs() const;

    // Runs the method on an implementation with the values of the call's containers (one per
    // parameter, the result first), writing back the outputs and the result. Set by the builder
    // from the interface's declaration; null for a description read from a peer.
    using TFonctionRejeu = void (*)(IInterface* ACible, TConteneurParametre* const* AConteneurs);
    TFonctionRejeu GetRejeu() const noexcept { return FRejeu; }
    void SetRejeu(TFonctionRejeu ARejeu) noexcept { FRejeu = ARejeu; }
    // Releases them in reverse order.
    void LibererConteneurs(std::vector<std::unique_ptr<TConteneurParametre>>& AConteneurs, bool ALiberer) const;

    // General form: Nom, AvecValeurRetour, AutorisationsSpeciales, the parameters, the couplings;
    // the layout is computed again on reading, before the couplings.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    // V1 form: Nom, TaillePile, ResultatDansRegistre, AutorisationsSpeciales, OffsetInterface - 8,
    // the parameters; no couplings. AvecValeurRetour read back from a first parameter named exactly
    // "Result".
    void SerialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

    // Once every parameter is declared: the modes adjusted to the sizes of the values, the offsets
    // in the call block (Self at 24, arguments after it in 8-byte slots, the result first), the
    // frame size (at least 32, a multiple of 16) and the mask of the register arguments that are
    // floating-point (bit k for the k-th argument after Self, k = 1..3).
    void CalculerDisposition();
    int32_t GetTaillePile() const noexcept { return FTaillePile; }
    int32_t GetOffsetInterface() const noexcept { return FOffsetInterface; }
    uint8_t GetMasqueSse() const noexcept { return FMasqueSse; }

protected:
    ~TInfoMethodeServiceInvocable() override = default;

private:
    std::string FNom;
    bool FAvecValeurRetour = false;
    int32_t FAutorisationsSpeciales = 0;
    int32_t FTaillePile = 0;
    int32_t FOffsetInterface = 0;
    uint8_t FMasqueSse = 0;
    TypeListeInfoParametresServiceInvocable FParametres;
    TypeInfoCouplagesParametresServiceInvocable FInfoCouplages;
    TFonctionRejeu FRejeu = nullptr;
};

struct IInfoServiceInvocable : virtual IInterface {
    QV_INTERFACE("{9CD0A60C-5742-45A3-9147-B151E1CAF5DB}");
    virtual TGuid GetGuidService() = 0;
    // The method at a slot index (0: QueryInterface); ERangeError outside the slots.
    virtual TInfoMethodeServiceInvocable& GetMethode(int32_t AIndice) = 0;
    // The first method of that name, case ignored; null when none.
    virtual TInfoMethodeServiceInvocable* GetMethodeParNom(std::string_view ANom) = 0;
    virtual int32_t GetNombreMethodes() = 0;
    virtual std::string GetNomService() = 0;
    // The service's call flags ("AutorisationsSpeciales").
    virtual int32_t GetAutorisationsSpeciales() = 0;
    // AStrict: no parameter of any method comes back (the interface is one-way); otherwise no
    // parameter is out without being in.
    virtual bool EstSansSortie(bool AStrict) = 0;
};

// An object that carries a service description (the generic proxy).
struct IAvecInfoServiceInvocable : virtual IInterface {
    QV_INTERFACE("{AFF270EC-4244-46DB-965F-6E11AC8CDDD3}");
    virtual TRef<IInfoServiceInvocable> GetInfoServiceInvocable() = 0;
};

// A service description; self-freeing, shared through IInfoServiceInvocable.
class TInfoServiceInvocable
    : public TImplemente<TObjetInterfacable, IInfoServiceInvocable, IFSTout, IFSSerialisationGeneriqueV1, IFSPourTrace> {
public:
    explicit TInfoServiceInvocable(int32_t AAutorisationsSpeciales)
        : TImplemente(true), FAutorisationsSpeciales(AAutorisationsSpeciales) {}

    TGuid GetGuidService() override { return FGuidService; }
    void SetGuidService(const TGuid& AGuid) noexcept { FGuidService = AGuid; }
    std::string GetNomService() override { return FNomService; }
    void SetNomService(std::string_view ANom) { FNomService = ANom; }
    int32_t GetAutorisationsSpeciales() override { return FAutorisationsSpeciales; }

    TInfoMethodeServiceInvocable& GetMethode(int32_t AIndice) override;
    int32_t GetNombreMethodes() override { return static_cast<int32_t>(FMethodes.size()); }
    // Frees the methods beyond ANombre, creates empty ones up to it.
    void SetNombreMethodes(int32_t ANombre);
    TInfoMethodeServiceInvocable* GetMethodeParNom(std::string_view ANom) override;
    bool EstSansSortie(bool AStrict) override;

    // General form: GuidService, NomService, AutorisationsSpeciales, the methods without class.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    // V1 form: without AutorisationsSpeciales, which reads back as 0x100.
    void SerialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TInfoServiceInvocable() override = default;

private:
    struct TLiberation {
        void operator()(TInfoMethodeServiceInvocable* p) const noexcept { p->LibererQuandInutilise(); }
    };
    TGuid FGuidService;
    std::string FNomService;
    int32_t FAutorisationsSpeciales;
    std::vector<std::unique_ptr<TInfoMethodeServiceInvocable, TLiberation>> FMethodes;
};

// ---- Interface declarations ----

struct TInfoTypeParametreMethode {
    std::string_view Nom;
    TypeDrapeauxParametre Drapeaux;
    // For an open array, the elements' type.
    const TInfoTypeParametre* Type = nullptr;
};

struct TInfoTypeMethode {
    std::string_view Nom;
    // Null for a method without result.
    const TInfoTypeParametre* TypeResultat = nullptr;
    std::vector<TInfoTypeParametreMethode> Parametres;
    // The method's slot in the interface's table when the compiler tells it, else -1.
    int32_t Emplacement = -1;
    // Identifies the member function (see CleMethode) and replays a call on it.
    const void* Cle = nullptr;
    void (*Rejouer)(IInterface* ACible, TConteneurParametre* const* AConteneurs) = nullptr;
};

// An interface as QV_SERVICE_INVOCABLE declares it.
struct TInfoTypeInterface {
    // Exception when the methods are not listed in the order of the interface's slots, or one is
    // left out between two listed ones.
    TInfoTypeInterface(const TGuid& AGuid, std::string_view ANom, std::vector<TInfoTypeMethode> AMethodes);

    TGuid Guid;
    std::string_view Nom;
    std::vector<TInfoTypeMethode> Methodes;
};

// A parameter name given with Sortant declares an out parameter (a T& the callee only fills).
struct TNomSortant {
    std::string_view Nom;
};
constexpr TNomSortant Sortant(std::string_view ANom) noexcept {
    return {ANom};
}

template <class I> const TInfoTypeInterface& InfoTypeInterface() {
    return InfoTypeInterfaceDe(static_cast<const I*>(nullptr));
}

// ---- The description builder ----

// Built from an interface's declaration: methods 0 to 2 are "QueryInterface", "_AddRef" and
// "_Release" without parameters, the declared methods follow in order, each with "Result" first
// when it has one.
class TInfoServiceInvocableAuto : public TInfoServiceInvocable {
public:
    TInfoServiceInvocableAuto(const TInfoTypeInterface& AType, int32_t AAutorisationsSpeciales);

protected:
    ~TInfoServiceInvocableAuto() override = default;
};

template <class I>
TRef<IInfoServiceInvocable> CreerInfoServiceInvocableAuto(int32_t AAutorisationsSpeciales = 0) {
    TRef<TInfoServiceInvocableAuto> d =
        Creer<TInfoServiceInvocableAuto>(InfoTypeInterface<I>(), AAutorisationsSpeciales);
    return TRef<IInfoServiceInvocable>(d.Get());
}

// The serialiser of a type, or empty for a type that has none (nor has any part of it). Exception
// "Type interdit dans une structure de ce genre" when the type or one of its parts is in AInterdits.
TRef<ISerialisateurParametre>
CreerSerialisateurParametre(const TInfoTypeParametre* AType,
                            std::span<const TInfoTypeParametre* const> AInterdits = {});
// An open array of AElement.
TRef<ISerialisateurParametre> CreerSerialisateurTableauOuvert(const TInfoTypeParametre* AElement);
// Name, serialiser and modes of a parameter from its declaration.
void DeclarerParametre(TInfoParametreServiceInvocable& AParametre, std::string_view ANom,
                       TypeDrapeauxParametre ADrapeaux, const TInfoTypeParametre* AType);

// The fields of a record type.
struct TypeInfoChampEnregistement {
    const TInfoTypeParametre* PtrInfoChamp = nullptr;
    int32_t Offset = 0;
    std::string Nom;
};
struct TypeInfoEnregistrement {
    int32_t TailleTotale = 0;
    std::vector<TypeInfoChampEnregistement> InfoChamps;
};
TypeInfoEnregistrement LireChampsEnregistrement(const TInfoTypeParametre& AType);

// The bytes of a set of the ordinals AMin..AMax: (AMax div 8) - (AMin div 8) + 1, rounded to the
// storage of a set when AArrondir.
constexpr int32_t CalculerTailleEnsemble(int32_t AMin, int32_t AMax, bool AArrondir) noexcept {
    int32_t n = AMax / 8 - AMin / 8 + 1;
    return AArrondir ? static_cast<int32_t>(TailleStockageEnsemble(static_cast<size_t>(n))) : n;
}

// ---- Type descriptions of C++ types ----

namespace detail {

template <class T> struct EstSpan : std::false_type {};
template <class T, size_t N> struct EstSpan<std::span<T, N>> : std::true_type { using Element = T; };
template <class T> struct EstRef : std::false_type {};
template <class T> struct EstRef<TRef<T>> : std::true_type { using Cible = T; };
template <class T> struct EstVecteur : std::false_type {};
template <class T, class A> struct EstVecteur<std::vector<T, A>> : std::true_type { using Element = T; };
template <class T> struct EstTableauFixe : std::false_type {};
template <class T, size_t N> struct EstTableauFixe<std::array<T, N>> : std::true_type {
    using Element = T;
    static constexpr size_t Nombre = N;
};
template <class T, size_t N> struct EstTableauFixe<T[N]> : std::true_type {
    using Element = T;
    static constexpr size_t Nombre = N;
};
template <class T> struct EstEnsemble : std::false_type {};
template <class E, int AMin, int AMax> struct EstEnsemble<TEnsemble<E, AMin, AMax>> : std::true_type {
    static constexpr int Min = AMin;
    static constexpr int Max = AMax;
};

template <class C> constexpr bool EstInterfaceDeclaree() {
    return std::is_class_v<C> && requires {
        C::IID;
    }
    &&!std::is_base_of_v<TObjetInterfacable, C>;
}
// A reference to an object (TObjet* or TRef<TObjet>) rather than to an interface.
template <class T> constexpr bool EstReferenceObjet() {
    if constexpr (std::is_pointer_v<T>) {
        using C = std::remove_cv_t<std::remove_pointer_t<T>>;
        return std::is_class_v<C> && !EstInterfaceDeclaree<C>();
    } else if constexpr (EstRef<T>::value)
        return !EstInterfaceDeclaree<typename EstRef<T>::Cible>();
    else
        return false;
}
template <class T> constexpr bool EstReferenceInterface() {
    if constexpr (std::is_pointer_v<T>)
        return EstInterfaceDeclaree<std::remove_cv_t<std::remove_pointer_t<T>>>();
    else if constexpr (EstRef<T>::value)
        return EstInterfaceDeclaree<typename EstRef<T>::Cible>();
    else
        return false;
}
template <class T> constexpr const TGuid& GuidDeReference() {
    if constexpr (std::is_pointer_v<T>)
        return std::remove_cv_t<std::remove_pointer_t<T>>::IID;
    else
        return EstRef<T>::Cible::IID;
}

template <class T> TInfoTypeParametre InfoTypeAutomatique() {
    using G = TypeGenreTypeParametre;
    TInfoTypeParametre i;
    auto simple = [&](std::string_view ANom, G AGenre, int32_t ATaille) {
        i.Nom = ANom;
        i.Genre = AGenre;
        i.Taille = ATaille;
        i.Alignement = ATaille;
    };
    if constexpr (std::is_same_v<T, bool>)
        simple("Boolean", G::Enumeration, 1);
    else if constexpr (std::is_same_v<T, char>)
        simple("AnsiChar", G::Caractere, 1);
    else if constexpr (std::is_same_v<T, char16_t>)
        simple("Char", G::CaractereLarge, 2);
    else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4)
        simple("integer", G::Entier, sizeof(T));
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 8)
        simple(std::is_signed_v<T> ? "Int64" : "UInt64", G::Int64, 8);
    else if constexpr (std::is_enum_v<T> && sizeof(T) <= 4)
        simple("enumeration", G::Enumeration, sizeof(T));
    else if constexpr (std::is_enum_v<T> && sizeof(T) == 8)
        simple("enumeration", G::Int64, 8);
    else if constexpr (std::is_floating_point_v<T>) {
        // Wider kinds take 8 bytes in the call model.
        simple(sizeof(T) == 4   ? "Single"
               : sizeof(T) == 8 ? "Double"
                                : "Extended",
               G::Flottant, sizeof(T) == 4 ? 4 : 8);
        i.Precision = sizeof(T) == 4   ? TypePrecisionReel::Single
                      : sizeof(T) == 8 ? TypePrecisionReel::Double
                                       : TypePrecisionReel::Extended;
    } else if constexpr (EstEnsemble<T>::value) {
        simple("set", G::Ensemble, CalculerTailleEnsemble(EstEnsemble<T>::Min, EstEnsemble<T>::Max, true));
        i.Alignement = 1;
        i.Min = EstEnsemble<T>::Min;
        i.Max = EstEnsemble<T>::Max;
    } else if constexpr (std::is_same_v<T, std::string>)
        simple("string", G::ChaineUnicode, 8);
    else if constexpr (EstReferenceInterface<T>()) {
        simple("interface", G::Interface, 8);
        i.Guid = GuidDeReference<T>();
    } else if constexpr (EstReferenceObjet<T>())
        simple("class", G::Classe, 8);
    else if constexpr (EstTableauFixe<T>::value) {
        const TInfoTypeParametre& e = InfoTypeParametre<typename EstTableauFixe<T>::Element>();
        i.Nom = "array";
        i.Genre = G::TableauStatique;
        i.Element = &e;
        i.NombreElements = static_cast<int32_t>(EstTableauFixe<T>::Nombre);
        i.TailleElement = e.Taille;
        i.Taille = e.Taille * i.NombreElements;
        i.Alignement = e.Alignement;
    } else if constexpr (EstVecteur<T>::value) {
        simple("dynamic array", G::TableauDynamique, 8);
        i.Element = &InfoTypeParametre<typename EstVecteur<T>::Element>();
        i.TailleElement = i.Element->Taille;
    } else {
        static_assert(!std::is_class_v<T> && !std::is_union_v<T>,
                      "type sans description : déclarer ses champs avec QV_INFO_TYPE_ENREGISTREMENT");
        // Pointers, procedures and the like: described, never carried.
        simple("pointer", G::Autre, sizeof(T));
    }
    return i;
}

// A field as the record's declaration lists it: its C++ offset tells the fields that overlay.
// A field's value between the C++ record and the call model; null when its type has no conversion.
using TConversionVersModele = void (*)(void* AModele, const void* ANatif);
using TConversionDepuisModele = void (*)(const void* AModele, void* ANatif);

struct TChampDeclare {
    std::string_view Nom;
    const TInfoTypeParametre* Type;
    size_t OffsetNatif;
    TConversionVersModele VersModele = nullptr;
    TConversionDepuisModele DepuisModele = nullptr;
};

struct TConversionChamp {
    int32_t OffsetModele;
    TConversionVersModele VersModele;
    TConversionDepuisModele DepuisModele;
};

// A record's description: fields laid out in the call model in declaration order, each at the
// next multiple of its alignment (one after another when the C++ record is packed); fields that
// share a C++ offset share their offset.
struct TInfoTypeEnregistrement {
    TInfoTypeEnregistrement(std::string_view ANom, bool ACompacte,
                            std::initializer_list<TChampDeclare> AChamps);
    TInfoTypeEnregistrement(const TInfoTypeEnregistrement&) = delete;
    TInfoTypeEnregistrement& operator=(const TInfoTypeEnregistrement&) = delete;
    std::vector<TInfoChampType> Champs;
    TInfoTypeParametre Info;
    // Field by field, at the fields' offsets in the call model.
    std::vector<TConversionChamp> Conversions;
};

template <class T> constexpr bool AInfoTypeDeclaree = requires {
    InfoTypeParametreDe(static_cast<const T*>(nullptr));
};

} // namespace detail

template <class T> const TInfoTypeParametre& InfoTypeParametre() {
    using U = std::remove_cv_t<T>;
    if constexpr (detail::AInfoTypeDeclaree<U>)
        return InfoTypeParametreDe(static_cast<const U*>(nullptr));
    else {
        static const TInfoTypeParametre info = detail::InfoTypeAutomatique<U>();
        return info;
    }
}
// ---- Method declarations ----

namespace detail {

template <class M> struct TClasseMethode;
template <class C, class R, class... A> struct TClasseMethode<R (C::*)(A...)> {
    using Classe = C;
};
template <class C, class R, class... A> struct TClasseMethode<R (C::*)(A...) noexcept> {
    using Classe = C;
};
template <class M> struct TSignatureMethode;
template <class C, class R, class... A> struct TSignatureMethode<R (C::*)(A...)> {
    using Resultat = R;
    using Parametres = std::tuple<A...>;
};
template <class C, class R, class... A> struct TSignatureMethode<R (C::*)(A...) noexcept> {
    using Resultat = R;
    using Parametres = std::tuple<A...>;
};

template <class A, class N> TInfoTypeParametreMethode ParametreDeclare(N ANom) {
    constexpr bool sortant = std::is_same_v<N, TNomSortant>;
    using V = std::remove_cvref_t<A>;
    TInfoTypeParametreMethode p;
    if constexpr (sortant)
        p.Nom = ANom.Nom;
    else
        p.Nom = ANom;
    if constexpr (EstSpan<V>::value) {
        static_assert(!sortant, "un tableau ouvert n'est pas un paramètre sortant");
        using E = typename EstSpan<V>::Element;
        p.Drapeaux = {dpTableau, std::is_const_v<E> ? dpConst : dpVar};
        p.Type = &InfoTypeParametre<std::remove_cv_t<E>>();
    } else {
        static_assert(!std::is_rvalue_reference_v<A>, "paramètre par référence de valeur temporaire");
        if constexpr (std::is_lvalue_reference_v<A> && std::is_const_v<std::remove_reference_t<A>>) {
            static_assert(!sortant, "un paramètre constant n'est pas sortant");
            p.Drapeaux = {dpConst};
        } else if constexpr (std::is_lvalue_reference_v<A>)
            p.Drapeaux = {sortant ? dpSortant : dpVar};
        else {
            static_assert(!sortant, "un paramètre sortant se déclare par référence");
            // An object passed by value: the callee may update its contents.
            if constexpr (EstReferenceObjet<V>())
                p.Drapeaux = {dpAdresse};
        }
        p.Type = &InfoTypeParametre<V>();
    }
    return p;
}

// The slot of a virtual method in its class's table, from the representation of its member
// pointer in the ABI of this platform; -1 when unknown.
template <class P> int32_t EmplacementVirtuel(P AMethode) noexcept {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    struct {
        uintptr_t Ptr;
        ptrdiff_t Ajustement;
    } r;
    static_assert(sizeof(P) == sizeof(r));
    std::memcpy(&r, &AMethode, sizeof r);
    if ((r.Ptr & 1) == 0 || r.Ajustement != 0)
        return -1;
    return static_cast<int32_t>((r.Ptr - 1) / sizeof(void*));
#else
    (void)AMethode;
    return -1;
#endif
}

} // namespace detail

// A C++ value and its value in the call model (what containers hold, see LireChaineValeur):
// plain bytes for trivially copyable types, a counted string, a counted interface or object
// reference, a set's bytes; below, records declared field by field, vectors and fixed arrays.
// Open arrays have no conversion yet: their methods cannot be replayed.
template <class T> struct TValeurModele {
    static constexpr bool Connue = false;
};
template <class T>
requires(std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, TGuid>) struct TValeurModele<T> {
    static constexpr bool Connue = true;
    static void Ecrire(void* AModele, const T& AValeur) { std::memcpy(AModele, &AValeur, sizeof(T)); }
    static T Lire(const void* AModele) {
        T v;
        std::memcpy(&v, AModele, sizeof(T));
        return v;
    }
};
template <> struct TValeurModele<std::string> {
    static constexpr bool Connue = true;
    static void Ecrire(void* AModele, const std::string& AValeur) { EcrireChaineValeur(AModele, AValeur); }
    static void Ecrire(void* AModele, std::string&& AValeur) { PrendreChaineValeur(AModele, std::move(AValeur)); }
    static std::string Lire(const void* AModele) { return std::string(LireChaineValeur(AModele)); }
};
template <class I>
requires(!std::is_base_of_v<TObjetInterfacable, I>) struct TValeurModele<TRef<I>> {
    static constexpr bool Connue = true;
    static void Ecrire(void* AModele, const TRef<I>& AValeur) {
        IInterface* i = AValeur ? static_cast<IInterface*>(AValeur.Get()) : nullptr;
        if (i)
            i->_AddRef();
        IInterface* ancienne;
        std::memcpy(&ancienne, AModele, sizeof ancienne);
        std::memcpy(AModele, &i, sizeof i);
        if (ancienne)
            ancienne->_Release();
    }
    static TRef<I> Lire(const void* AModele) {
        IInterface* i;
        std::memcpy(&i, AModele, sizeof i);
        return i ? Supports<I>(i) : TRef<I>();
    }
};

// Counted objects of this system, by TRef or pointer: the slot holds one reference. An object of
// another class than the parameter's (a peer may send any serialisable class) is refused.
namespace detail {
void PoserObjetModele(void* AModele, TObjetInterfacable* AObjet);
template <class O> O* LireObjetModele(const void* AModele) {
    IInterface* i;
    std::memcpy(&i, AModele, sizeof i);
    if (!i)
        return nullptr;
    O* o = dynamic_cast<O*>(i);
    if (!o)
        throw EInvalidCast("Transtypage de classe incorrect");
    return o;
}
} // namespace detail
template <class O>
requires std::is_base_of_v<TObjetInterfacable, O> struct TValeurModele<TRef<O>> {
    static constexpr bool Connue = true;
    static void Ecrire(void* AModele, const TRef<O>& AValeur) { detail::PoserObjetModele(AModele, AValeur.Get()); }
    static TRef<O> Lire(const void* AModele) { return TRef<O>(detail::LireObjetModele<O>(AModele)); }
};
template <class O>
requires std::is_base_of_v<TObjetInterfacable, O> struct TValeurModele<O*> {
    static constexpr bool Connue = true;
    static void Ecrire(void* AModele, O* AValeur) { detail::PoserObjetModele(AModele, AValeur); }
    static O* Lire(const void* AModele) { return detail::LireObjetModele<O>(AModele); }
};

// Vectors of convertible elements: the model's dynamic arrays, element by element.
template <class T>
requires TValeurModele<T>::Connue struct TValeurModele<std::vector<T>> {
    static constexpr bool Connue = true;
    static int32_t TailleElement() { return InfoTypeParametre<T>().Taille; }
    static void Ecrire(void* AModele, const std::vector<T>& AValeur) {
        const int32_t taille = TailleElement();
        LacherTableauDynamique(AModele, taille, [](void* AElement) { TValeurModele<T>::Ecrire(AElement, T{}); });
        PoserNouveauTableauDynamique(AModele, static_cast<int64_t>(AValeur.size()), taille);
        auto* p = static_cast<uint8_t*>(ElementsTableauDynamique(AModele));
        for (size_t i = 0; i < AValeur.size(); ++i)
            TValeurModele<T>::Ecrire(p + i * static_cast<size_t>(taille), AValeur[i]);
    }
    static std::vector<T> Lire(const void* AModele) {
        const int64_t n = LongueurTableauDynamique(AModele);
        const auto* p = static_cast<const uint8_t*>(ElementsTableauDynamique(AModele));
        std::vector<T> v;
        v.reserve(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i)
            v.push_back(TValeurModele<T>::Lire(p + i * TailleElement()));
        return v;
    }
};

// Sets: their storage is the model's.
template <class E, int AMin, int AMax> struct TValeurModele<TEnsemble<E, AMin, AMax>> {
    using T = TEnsemble<E, AMin, AMax>;
    static constexpr bool Connue = true;
    static void Ecrire(void* AModele, const T& AValeur) {
        std::memcpy(AModele, AValeur.FOctets.data(), AValeur.FOctets.size());
    }
    static T Lire(const void* AModele) {
        T v;
        std::memcpy(v.FOctets.data(), AModele, v.FOctets.size());
        return v;
    }
};

// Open arrays (std::span of convertible elements): the elements of a call live in its container's
// storage; a var open array (span of non-const elements) is written back in place.
template <class T>
requires TValeurModele<std::remove_const_t<T>>::Connue struct TValeurModele<std::span<T>> {
    using E = std::remove_const_t<T>;
    static constexpr bool Connue = true;
    static size_t TailleElement() { return static_cast<size_t>(InfoTypeParametre<E>().Taille); }
    static TypeTableauOuvert Tableau(const void* AModele) {
        TypeTableauOuvert t;
        std::memcpy(&t, AModele, sizeof t);
        return t;
    }
    static size_t Nombre(const TypeTableauOuvert& ATableau) {
        return ATableau.Premier && ATableau.IndiceMax >= 0 ? static_cast<size_t>(ATableau.IndiceMax) + 1 : 0;
    }
    // The caller's elements into the container (of an open-array parameter).
    static void EcrireConteneur(TConteneurParametre& AConteneur, std::span<const E> AValeurs) {
        auto& c = dynamic_cast<TConteneurParametreTableauOuvert&>(AConteneur);
        const size_t taille = TailleElement();
        TypeTableauOuvert ancien = Tableau(AConteneur.GetAdresseValeur());
        if (ancien.Premier && ancien.Premier == c.GetStockage().data())
            for (size_t i = 0; i < Nombre(ancien); ++i)
                TValeurModele<E>::Ecrire(static_cast<uint8_t*>(ancien.Premier) + i * taille, E{});
        c.GetStockage().assign(taille * AValeurs.size(), 0);
        TypeTableauOuvert t{AValeurs.empty() ? nullptr : c.GetStockage().data(),
                            static_cast<int32_t>(AValeurs.size()) - 1};
        std::memcpy(AConteneur.GetAdresseValeur(), &t, sizeof t);
        for (size_t i = 0; i < AValeurs.size(); ++i)
            TValeurModele<E>::Ecrire(c.GetStockage().data() + i * taille, AValeurs[i]);
    }
    static std::vector<E> Lire(const void* AModele) {
        const TypeTableauOuvert t = Tableau(AModele);
        const size_t taille = TailleElement();
        std::vector<E> v;
        v.reserve(Nombre(t));
        for (size_t i = 0; i < Nombre(t); ++i)
            v.push_back(TValeurModele<E>::Lire(static_cast<const uint8_t*>(t.Premier) + i * taille));
        return v;
    }
    // The model's elements into ADestination, as many as both hold (a reply's count is the other
    // side's claim).
    static void LireVers(const void* AModele, std::span<E> ADestination) {
        const TypeTableauOuvert t = Tableau(AModele);
        const size_t taille = TailleElement();
        for (size_t i = 0; i < std::min(Nombre(t), ADestination.size()); ++i)
            ADestination[i] = TValeurModele<E>::Lire(static_cast<const uint8_t*>(t.Premier) + i * taille);
    }
    // AValeurs back into the model's elements, in place.
    static void EcrireEnPlace(void* AModele, std::span<const E> AValeurs) {
        const TypeTableauOuvert t = Tableau(AModele);
        const size_t taille = TailleElement();
        for (size_t i = 0; i < std::min(Nombre(t), AValeurs.size()); ++i)
            TValeurModele<E>::Ecrire(static_cast<uint8_t*>(t.Premier) + i * taille, AValeurs[i]);
    }
};

// Fixed arrays of convertible elements: inline, element by element.
template <class T, size_t N>
requires TValeurModele<T>::Connue struct TValeurModele<std::array<T, N>> {
    static constexpr bool Connue = true;
    static void Ecrire(void* AModele, const std::array<T, N>& AValeur) {
        const size_t taille = static_cast<size_t>(InfoTypeParametre<T>().Taille);
        for (size_t i = 0; i < N; ++i)
            TValeurModele<T>::Ecrire(static_cast<uint8_t*>(AModele) + i * taille, AValeur[i]);
    }
    static std::array<T, N> Lire(const void* AModele) {
        const size_t taille = static_cast<size_t>(InfoTypeParametre<T>().Taille);
        std::array<T, N> v{};
        for (size_t i = 0; i < N; ++i)
            v[i] = TValeurModele<T>::Lire(static_cast<const uint8_t*>(AModele) + i * taille);
        return v;
    }
};

// Records declared with QV_INFO_TYPE_ENREGISTREMENT whose fields all convert: field by field.
namespace detail {
template <class T>
concept EnregistrementConvertible = requires { EnregistrementDe(static_cast<const T*>(nullptr)); } &&
                                    ChampsConvertiblesDe(static_cast<const T*>(nullptr));

template <class T, class F, auto M> TConversionVersModele VersModeleChamp() {
    using V = std::remove_cv_t<F>;
    if constexpr (TValeurModele<V>::Connue)
        return [](void* AModele, const void* ANatif) {
            TValeurModele<V>::Ecrire(AModele, static_cast<const T*>(ANatif)->*M);
        };
    else
        return nullptr;
}
template <class T, class F, auto M> TConversionDepuisModele DepuisModeleChamp() {
    using V = std::remove_cv_t<F>;
    if constexpr (TValeurModele<V>::Connue && !std::is_const_v<F>)
        return [](const void* AModele, void* ANatif) {
            static_cast<T*>(ANatif)->*M = TValeurModele<V>::Lire(AModele);
        };
    else
        return nullptr;
}
} // namespace detail

template <class T>
requires detail::EnregistrementConvertible<T> struct TValeurModele<T> {
    static constexpr bool Connue = true;
    static void Ecrire(void* AModele, const T& AValeur) {
        for (const auto& c : EnregistrementDe(static_cast<const T*>(nullptr)).Conversions)
            c.VersModele(static_cast<uint8_t*>(AModele) + c.OffsetModele, &AValeur);
    }
    static T Lire(const void* AModele) {
        T v{};
        for (const auto& c : EnregistrementDe(static_cast<const T*>(nullptr)).Conversions)
            c.DepuisModele(static_cast<const uint8_t*>(AModele) + c.OffsetModele, &v);
        return v;
    }
};

inline constexpr const char* SMethodeNonRejouable =
    "Cette méthode a des paramètres que l'invocation à distance ne sait pas encore servir.";

// A key per member function: its address identifies the method in a declaration.
template <auto M> inline constexpr char CleMethode = 0;

namespace detail {

// The argument for parameter A read from its container; written back for a non-const reference.
template <class A> struct TArgumentRejeu {
    using V = std::remove_cvref_t<A>;
    V Valeur;
    void* Modele;
    explicit TArgumentRejeu(TConteneurParametre* AConteneur)
        : Valeur(TValeurModele<V>::Lire(AConteneur->GetAdresseValeur())), Modele(AConteneur->GetAdresseValeur()) {}
    V& Get() noexcept { return Valeur; }
    void Rendre() {
        if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>)
            TValeurModele<V>::Ecrire(Modele, Valeur);
    }
};

// An open array: the elements copied for the call, written back when they are not const.
template <class T> struct TArgumentRejeu<std::span<T>> {
    using M = TValeurModele<std::span<T>>;
    std::vector<typename M::E> Elements;
    void* Modele;
    explicit TArgumentRejeu(TConteneurParametre* AConteneur)
        : Elements(M::Lire(AConteneur->GetAdresseValeur())), Modele(AConteneur->GetAdresseValeur()) {}
    std::span<T> Get() noexcept { return std::span<T>(Elements); }
    void Rendre() {
        if constexpr (!std::is_const_v<T>)
            M::EcrireEnPlace(Modele, Elements);
    }
};

template <auto M, size_t... K> constexpr bool MethodeRejouable(std::index_sequence<K...>) {
    using S = TSignatureMethode<decltype(M)>;
    using R = typename S::Resultat;
    bool resultat = true;
    if constexpr (!std::is_void_v<R>)
        resultat = TValeurModele<std::remove_cv_t<R>>::Connue;
    return resultat &&
           (TValeurModele<std::remove_cvref_t<std::tuple_element_t<K, typename S::Parametres>>>::Connue && ...);
}

template <auto M, size_t... K>
void RejouerMethode(IInterface* ACible, TConteneurParametre* const* AConteneurs, std::index_sequence<K...>) {
    using S = TSignatureMethode<decltype(M)>;
    using R = typename S::Resultat;
    using C = typename TClasseMethode<decltype(M)>::Classe;
    TRef<C> cible = Supports<C>(ACible);
    if (!cible)
        throw Exception("Interface non prise en charge");
    constexpr size_t decalage = std::is_void_v<R> ? 0 : 1;
    std::tuple<TArgumentRejeu<std::tuple_element_t<K, typename S::Parametres>>...> arguments{
        TArgumentRejeu<std::tuple_element_t<K, typename S::Parametres>>(AConteneurs[K + decalage])...};
    if constexpr (std::is_void_v<R>)
        (cible.Get()->*M)(std::get<K>(arguments).Get()...);
    else {
        R r = (cible.Get()->*M)(std::get<K>(arguments).Get()...);
        TValeurModele<std::remove_cv_t<R>>::Ecrire(AConteneurs[0]->GetAdresseValeur(), std::move(r));
    }
    (std::get<K>(arguments).Rendre(), ...);
}

template <auto M, class... N, size_t... K>
TInfoTypeMethode DeclarerMethode(std::string_view ANom, std::index_sequence<K...>, N... ANoms) {
    using S = TSignatureMethode<decltype(M)>;
    using R = typename S::Resultat;
    static_assert(!std::is_reference_v<R>, "un résultat se rend par valeur");
    TInfoTypeMethode m;
    m.Nom = ANom;
    if constexpr (!std::is_void_v<R>)
        m.TypeResultat = &InfoTypeParametre<std::remove_cv_t<R>>();
    m.Parametres = {ParametreDeclare<std::tuple_element_t<K, typename S::Parametres>>(ANoms)...};
    m.Emplacement = EmplacementVirtuel(M);
    m.Cle = &CleMethode<M>;
    if constexpr (MethodeRejouable<M>(std::index_sequence<K...>{}))
        m.Rejouer = [](IInterface* ACible, TConteneurParametre* const* AConteneurs) {
            RejouerMethode<M>(ACible, AConteneurs, std::index_sequence<K...>{});
        };
    else
        m.Rejouer = [](IInterface*, TConteneurParametre* const*) { throw Exception(SMethodeNonRejouable); };
    return m;
}

} // namespace detail

// A method of an interface and the names of its parameters, in order.
template <auto M, class... N> TInfoTypeMethode DeclarerMethode(std::string_view ANom, N... ANoms) {
    using S = detail::TSignatureMethode<decltype(M)>;
    static_assert(sizeof...(N) == std::tuple_size_v<typename S::Parametres>, "un nom par paramètre");
    return detail::DeclarerMethode<M>(ANom, std::index_sequence_for<N...>{}, ANoms...);
}

} // namespace qv

// Declares the invocable interface I (in I's namespace): its methods in declaration order.
#define QV_SERVICE_INVOCABLE(I, ...)                                                                         \
    inline const ::qv::TInfoTypeInterface& InfoTypeInterfaceDe(const I*) {                                   \
        using TInterfaceDeclaree [[maybe_unused]] = I;                                                       \
        static const ::qv::TInfoTypeInterface info(I::IID, #I, {__VA_ARGS__});                               \
        return info;                                                                                         \
    }                                                                                                        \
    static_assert(true)

// A method of the interface being declared, with the names of its parameters.
#define QV_METHODE(M, ...) ::qv::DeclarerMethode<&TInterfaceDeclaree::M>(#M __VA_OPT__(, ) __VA_ARGS__)

// Declares the fields of record T (in T's namespace), in declaration order.
#define QV_INFO_TYPE_ENREGISTREMENT(T, ...)                                                                  \
    inline const ::qv::detail::TInfoTypeEnregistrement& EnregistrementDe(const T*) {                         \
        using TEnregistrementDeclare [[maybe_unused]] = T;                                                   \
        static const ::qv::detail::TInfoTypeEnregistrement info(                                             \
            #T, alignof(T) == 1, {QV_DETAIL_POUR_CHAQUE(QV_DETAIL_CHAMP, __VA_ARGS__)});                     \
        return info;                                                                                         \
    }                                                                                                        \
    inline const ::qv::TInfoTypeParametre& InfoTypeParametreDe(const T*) {                                   \
        return EnregistrementDe(static_cast<const T*>(nullptr)).Info;                                        \
    }                                                                                                        \
    constexpr bool ChampsConvertiblesDe(const T*) {                                                          \
        using TEnregistrementDeclare [[maybe_unused]] = T;                                                   \
        return QV_DETAIL_POUR_CHAQUE(QV_DETAIL_CHAMP_CONVERTIBLE, __VA_ARGS__) true;                         \
    }                                                                                                        \
    static_assert(true)

#define QV_DETAIL_CHAMP(F)                                                                                   \
    ::qv::detail::TChampDeclare{                                                                             \
        #F, &::qv::InfoTypeParametre<decltype(TEnregistrementDeclare::F)>(), offsetof(TEnregistrementDeclare, F), \
        ::qv::detail::VersModeleChamp<TEnregistrementDeclare, decltype(TEnregistrementDeclare::F),               \
                                      &TEnregistrementDeclare::F>(),                                          \
        ::qv::detail::DepuisModeleChamp<TEnregistrementDeclare, decltype(TEnregistrementDeclare::F),             \
                                        &TEnregistrementDeclare::F>()},
#define QV_DETAIL_CHAMP_CONVERTIBLE(F)                                                                       \
    ::qv::TValeurModele<std::remove_cv_t<decltype(TEnregistrementDeclare::F)>>::Connue &&

#define QV_DETAIL_PARENTHESES ()
#define QV_DETAIL_DEPLIER(...)                                                                               \
    QV_DETAIL_DEPLIER4(QV_DETAIL_DEPLIER4(QV_DETAIL_DEPLIER4(QV_DETAIL_DEPLIER4(__VA_ARGS__))))
#define QV_DETAIL_DEPLIER4(...)                                                                              \
    QV_DETAIL_DEPLIER3(QV_DETAIL_DEPLIER3(QV_DETAIL_DEPLIER3(QV_DETAIL_DEPLIER3(__VA_ARGS__))))
#define QV_DETAIL_DEPLIER3(...)                                                                              \
    QV_DETAIL_DEPLIER2(QV_DETAIL_DEPLIER2(QV_DETAIL_DEPLIER2(QV_DETAIL_DEPLIER2(__VA_ARGS__))))
#define QV_DETAIL_DEPLIER2(...)                                                                              \
    QV_DETAIL_DEPLIER1(QV_DETAIL_DEPLIER1(QV_DETAIL_DEPLIER1(QV_DETAIL_DEPLIER1(__VA_ARGS__))))
#define QV_DETAIL_DEPLIER1(...) __VA_ARGS__
#define QV_DETAIL_POUR_CHAQUE(MACRO, ...)                                                                    \
    __VA_OPT__(QV_DETAIL_DEPLIER(QV_DETAIL_POUR_CHAQUE_AIDE(MACRO, __VA_ARGS__)))
#define QV_DETAIL_POUR_CHAQUE_AIDE(MACRO, A, ...)                                                            \
    MACRO(A) __VA_OPT__(QV_DETAIL_POUR_CHAQUE_ENCORE QV_DETAIL_PARENTHESES(MACRO, __VA_ARGS__))
#define QV_DETAIL_POUR_CHAQUE_ENCORE() QV_DETAIL_POUR_CHAQUE_AIDE
