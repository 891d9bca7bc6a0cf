#pragma once
// TCustomFormateur: IFormatter implemented once for every format. It owns the stream (or borrows
// it), the text encoding and the serialisation context, and implements what does not depend on the
// byte layout: values described by their type descriptor (Write / Read), meta-information names,
// class references, objects and arrays of integers. A format supplies the typed writers and readers
// and the element brackets.
#include "CommunProduits/base/Formateur.h"
#include "CommunProduits/base/MetaInfo.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class TCustomFormateur;
struct TInfoClasseSerialisable;

// Write / Read of the formatter that owns it.
class TMethodesParametreesCustomFormateur final : public TMethodesParametreesFormateur {
public:
    explicit TMethodesParametreesCustomFormateur(TCustomFormateur& AFormateur) noexcept
        : FFormateur(AFormateur) {}
    void EcrireValeur(const void* AValeur, TypeOptionsFormateur AOptions, const TInfoType& AType) override;
    void LireValeur(void* AValeur, TypeOptionsFormateur AOptions, const TInfoType& AType) override;

private:
    TCustomFormateur& FFormateur;
};

// Formatters are not self-freeing: their creator frees them (they may also live on the stack).
// IFormatter is a virtual base so that a format's own interface (IBinaryFormatter) extends it.
class TCustomFormateur : public TObjetInterfacable, public virtual IFormatter {
public:
    // Nested objects deeper than this are refused, on writing (a cycle) as on reading (a hostile stream).
    static constexpr int ProfondeurMaximaleObjets = 200;

    // With no stream, the formatter creates an in-memory stream and owns it; a given stream is
    // owned only when AProprietaireFlux.
    explicit TCustomFormateur(const TEncodage& AEncodage, TFlux* AFlux = nullptr,
                              bool AProprietaireFlux = false);
    ~TCustomFormateur() override;

    int32_t QueryInterface(const TGuid& AIID, void** AObj) override {
        return TObjetInterfacable::QueryInterface(AIID, AObj);
    }
    int32_t _AddRef() override { return TObjetInterfacable::_AddRef(); }
    int32_t _Release() override { return TObjetInterfacable::_Release(); }
    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;

    TFlux& GetFlux() override { return *FFlux; }
    TMethodesParametreesFormateur& GetMethodesParametrees() override { return FMethodesParametrees; }
    const TEncodage& GetEncoding() override { return *FEncoding; }
    void SetEncoding(const TEncodage& AEncodage) override { FEncoding = &AEncodage; }
    TRef<IInterface> GetContexte() override { return FContexte; }
    void SetContexte(IInterface* AContexte) override { FContexte = AContexte; }
    IInterface* ContexteEmprunte() override { return FContexte.Get(); }
    TRef<IInterface> EchangerContexte(TRef<IInterface> AContexte) override {
        FContexte.Echanger(AContexte);
        return AContexte;
    }

    // Values by type descriptor (base form: enumerations and sets by identifiers).
    virtual void Write(const void* AValeur, TypeOptionsFormateur AOptions, const TInfoType& AType);
    virtual void Read(void* AValeur, TypeOptionsFormateur AOptions, const TInfoType& AType);
    // Element "NomMetaInfo" holding the entry's name, "NIL" for none.
    virtual void EcrireMetaInfo(IMetaInfo* AEntree);
    // Caller holds the registry's section. Empty for "NIL"; Exception when no single entry has the name.
    virtual TRef<IMetaInfo> LireMetaInfo();

    void EcrireInteger(int32_t AValeur) override { EcrireLongInt(AValeur); }
    int32_t LireInteger() override { return LireLongInt(); }
    void EcrireCardinal(uint32_t AValeur) override { EcrireLongWord(AValeur); }
    uint32_t LireCardinal() override { return LireLongWord(); }

    void EcrireClasse(TClasse AClasse) override;
    TClasse LireClasse() override;
    void EcrireIntegers(std::span<const int32_t> AValeur) override;
    std::vector<int32_t> LireIntegers() override;
    void EcrireCardinals(std::span<const uint32_t> AValeur) override;
    std::vector<uint32_t> LireCardinals() override;

    using IFormatter::EcrireDateTime;
    using IFormatter::LireDateTime;
    using IFormatter::LireObjet;
    void EcrireObjet(IInterface* AInstance, TypeClasseFormatSerialisation AFormat) override;
    TRef<IInterface> LireObjet(TypeClasseFormatSerialisation AFormat,
                               const TTypeObjetAttendu& AAttendu) override;
    void EcrireObjet(TObjetInterfacable* AObjet, TypeClasseFormatSerialisation AFormat) override;
    TRef<IInterface> LireInstance(TypeClasseFormatSerialisation AFormat,
                                  const TTypeObjetAttendu& AAttendu) override;
    void ReserverCapacite(int64_t ANombreOctets) override;

protected:
    // Upper bound of the number of items a count read from the stream may announce, each taking at
    // least AOctetsParElement bytes; formats that cannot tell answer the largest count.
    virtual int64_t NombreMaximalElements(int64_t AOctetsParElement) {
        (void)AOctetsParElement;
        return INT32_MAX;
    }
    // Checks a count read from the stream before anything is sized by it.
    void VerifierNombreLu(int64_t ANombre, int64_t AOctetsParElement);
    // The entry this formatter already found for ANom (as TCustomFormateur::LireMetaInfo answers
    // it), empty when it has none.
    TRef<IMetaInfo> EntreeDeNomLu(std::string_view ANom);

    // What the registry answered for an entry read here: its class and its instantiator.
    struct TEntreeLue {
        TRef<IMetaInfo> Entree;
        TClasse Classe = nullptr;
        TRef<IInstanciateur> Instanciateur; // empty: none when asked, asked again at each use
        // Set when the instantiator is the plain one of serialisable objects: the class it creates.
        const TInfoClasseSerialisable* Fabrique = nullptr;
        // The stream's name that LireMetaInfo answered with this entry, when a format noted it.
        std::string Nom;
    };
    // The entry of an object about to be read (LireMetaInfo), null for "NIL". The result stays
    // valid until the next lookup.
    virtual TEntreeLue* LireEntreeObjet();
    TEntreeLue& EntreeLue(TRef<IMetaInfo> AEntree);
    // An object of exactly the entry's class that LireObjet reads into instead of creating one, or
    // empty (the default): a formatter reading a run of objects of a few classes may hand back one
    // it keeps, whose reading then sets everything it holds.
    virtual TRef<IInterface> ObjetALire(const TEntreeLue& AEntree) {
        (void)AEntree;
        return {};
    }
    // The entry noted for a name read from the stream, null when none.
    TEntreeLue* EntreeLueDeNom(std::string_view ANom);
    // Raised for a value or a type the format cannot carry.
    [[noreturn]] void RefuserEcriture(const TInfoType& AType);
    [[noreturn]] void RefuserLecture(const TInfoType& AType);

private:
    class TNiveau;
    // Registry answers kept for this formatter's reads (a stream names few classes many times),
    // dropped when the registry's version moves.
    void VerifierVersionLectures();

    TMethodesParametreesCustomFormateur FMethodesParametrees;
    std::unique_ptr<TFlux> FFluxPossede;
    TFlux* FFlux;
    const TEncodage* FEncoding;
    TRef<IInterface> FContexte;
    int FProfondeur = 0;
    uint64_t FVersionLectures = 0;
    std::vector<std::pair<std::string, TRef<IMetaInfo>>> FNomsLus;
    std::vector<TEntreeLue> FEntreesLues;
};

} // namespace qv
