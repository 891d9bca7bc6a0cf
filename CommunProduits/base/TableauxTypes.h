#pragma once
// Typed arrays: serialisable, growable arrays of Cardinals, week sets or strings, with an optional
// order. An array remembers whether it is sorted by its current criterion (comparison mode and
// parameter), and searches binary when asked with that very criterion, linear otherwise. It may be
// kept sorted on every insertion (positional writes are then refused) and told to refuse
// duplicates.
//
//   TRef<TArrayOfCardinal> t = Creer<TArrayOfCardinal>(0, 100);   // capacity 0, grows by 100
//   t->SetToujoursTrie(true);
//   t->Ajouter(3); t->Ajouter(1); t->Ajouter(2);                    // 1, 2, 3
//   t->Contient(2);                                                 // true, by binary search
//
// Positions are 0-based; reading outside the elements gives the empty value, writing there is
// ignored. Each array class is linked both ways with the registry entry of its element type
// (IAvecMetaInfoTypeElements / IAvecClasseArray), as the parameter classes are.
#include "CommunProduits/base/Ensembles.h"
#include "CommunProduits/base/Parametres.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TCustomArray;

// ---- Links between an array class and its element type ----

// Attached to the entry of an array class: the entry of its element type.
struct IAvecMetaInfoTypeElements : virtual IInterface {
    QV_INTERFACE("{34FF173C-9476-45CB-9B80-4FC4BFC1BC8F}");
    virtual TRef<IMetaInfo> GetMetaInfoTypeElements() = 0;
    virtual void SetMetaInfoTypeElements(IMetaInfo* AMetaInfo) = 0;
};

// Attached to the entry of an element type: the entry of the first array class declared for it.
struct IAvecClasseArray : virtual IInterface {
    QV_INTERFACE("{E00FA0F8-A1A0-4D1A-BE95-3F803C92F015}");
    virtual IMetaInfoClasse* GetMetaInfoClasseArray() = 0;
    virtual void SetMetaInfoClasseArray(IMetaInfoClasse* AMetaInfo) = 0;
    // Later classes for the same type leave the link as it is.
    virtual void AjouterClasseArray(TClasse AClasse) = 0;
};

// Creates arrays of one class.
struct IInstanciateurArray : virtual IInterface {
    QV_INTERFACE("{B9AD983F-083C-4B52-9A4A-45B3A69D1595}");
    virtual TRef<TCustomArray> CreerArray(int32_t ATaille, int32_t AIncrementTaille) = 0;
};

class TAvecMetaInfoTypeElements : public TImplemente<TObjetInterfacable, IAvecMetaInfoTypeElements> {
public:
    // AMetaInfoClasse: the class entry this link is attached to (not counted: it owns the link).
    TAvecMetaInfoTypeElements(TRef<IMetaInfo> AMetaInfoTypeElements, IMetaInfoClasse* AMetaInfoClasse)
        : TImplemente(true), FMetaInfoTypeElements(std::move(AMetaInfoTypeElements)),
          FMetaInfoClasse(AMetaInfoClasse) {}

    TRef<IMetaInfo> GetMetaInfoTypeElements() override { return FMetaInfoTypeElements; }
    void SetMetaInfoTypeElements(IMetaInfo* AMetaInfo) override { FMetaInfoTypeElements = AMetaInfo; }

protected:
    // The type's reverse link must not outlive the class entry it designates.
    ~TAvecMetaInfoTypeElements() override;

private:
    TRef<IMetaInfo> FMetaInfoTypeElements;
    IMetaInfoClasse* FMetaInfoClasse;
};

class TAvecClasseArray : public TImplemente<TObjetInterfacable, IAvecClasseArray> {
public:
    // Not counted, so that the class entry and the type entry do not keep each other alive.
    explicit TAvecClasseArray(IMetaInfoClasse* AMetaInfoClasse)
        : TImplemente(true), FMetaInfo(AMetaInfoClasse) {}

    IMetaInfoClasse* GetMetaInfoClasseArray() override { return FMetaInfo; }
    void SetMetaInfoClasseArray(IMetaInfoClasse* AMetaInfo) override { FMetaInfo = AMetaInfo; }
    void AjouterClasseArray(TClasse) override {}

protected:
    ~TAvecClasseArray() override { FMetaInfo = nullptr; }

private:
    IMetaInfoClasse* FMetaInfo;
};

// Descriptor of an array class: adds the virtual constructor taking capacity and increment.
struct TInfoClasseArray : TInfoClasseSerialisable {
    TRef<TCustomArray> (*CreerArray)(int32_t ATaille, int32_t AIncrementTaille) = nullptr;
};

class TInstanciateurArray : public TImplemente<TCustomInstanciateur, IInstanciateurArray> {
public:
    explicit TInstanciateurArray(const TInfoClasseArray& AClasse) noexcept
        : TImplemente(&AClasse), FClasseArray(AClasse) {}

    // Capacity 0, increment 100.
    TRef<IInterface> Instancier() override;
    TRef<TCustomArray> CreerArray(int32_t ATaille, int32_t AIncrementTaille) override;

protected:
    ~TInstanciateurArray() override = default;

private:
    const TInfoClasseArray& FClasseArray;
};

// ---- Arrays ----

// The settings, the order and the stream forms; the elements belong to the concrete classes.
//
// Written whole as: capacity, IncrementTaille, LibererElements, Trie, ModeComparaison,
// ParamComparaison (an object, "NIL" for none), ToujoursTrie, DoublonsAutorises, the count, then
// the elements.
class TCustomArray : public TImplemente<TObjetSerialisable, IFSPourTrace> {
public:
    static const TInfoClasseArray& InfoClasse() noexcept;
    static TRef<IMetaInfoClasse> DeclarerMetaInfoClasse();
    TClasse ClasseObjet() const noexcept override { return &InfoClasse(); }
    // One TInstanciateurArray under IInstanciateur, another under IInstanciateurArray.
    static void DeclarerInstanciateurs(const TInfoClasse& AClasse, IMetaInfo& AEntree);

    int32_t GetIncrementTaille() const noexcept { return FIncrementTaille; }
    void SetIncrementTaille(int32_t AIncrement) noexcept { FIncrementTaille = AIncrement; }
    bool GetLibererElements() const noexcept { return FLibererElements; }
    void SetLibererElements(bool ALiberer) noexcept { FLibererElements = ALiberer; }
    bool GetTrie() const noexcept { return FTrie; }
    int32_t GetModeComparaison() const noexcept { return FModeComparaison; }
    IInterface* GetParamComparaison() const noexcept { return FParamComparaison.Get(); }
    bool GetToujoursTrie() const noexcept { return FToujoursTrie; }
    // True sorts the array by its current criterion; False lets duplicates in again.
    void SetToujoursTrie(bool AToujoursTrie);
    bool GetDoublonsAutorises() const noexcept { return FDoublonsAutorises; }
    // False keeps the array sorted from then on; duplicates already present keep the flag True.
    void SetDoublonsAutorises(bool ADoublonsAutorises);

    virtual int32_t GetNombreElements() const noexcept = 0;
    // Stores the count as it is: the storage does not change.
    virtual void SetNombreElements(int32_t ANombre) noexcept = 0;
    virtual int32_t GetTaille() const noexcept = 0;
    // Sets the storage length when ATaille exceeds the count.
    virtual void SetTaille(int32_t ATaille) = 0;

    // Slot-level operations, on elements in use (ERangeError otherwise).
    virtual void ViderElement(int32_t AIndice) = 0;
    virtual int8_t ComparerElements(int32_t AIndice1, int32_t AIndice2, int32_t AMode,
                                    IInterface* AParam) = 0;
    virtual void SerialiserElement(int32_t AIndice, IFormatter& AFormateur,
                                   TypeClasseFormatSerialisation AFormat) = 0;
    virtual void DeserialiserElement(int32_t AIndice, IFormatter& AFormateur,
                                     TypeClasseFormatSerialisation AFormat) = 0;

    // Nothing outside the elements.
    virtual void Supprimer(int32_t AIndice) = 0;
    // True outside the elements.
    virtual bool EstNul(int32_t AIndice) const = 0;
    // Empties every element; the storage keeps its length.
    virtual void Vider() = 0;
    // After Vider, EInvalidCast for an array of another class; then the settings and elements.
    virtual void Affecter(TCustomArray* AAutre) = 0;
    // A new array of this class (capacity 0, increment 100) that took this one's content.
    virtual TRef<TCustomArray> Cloner() = 0;
    // Ajouter / SupprimerToutes of each element of an array of the same class (EInvalidCast else).
    virtual void AjouterTableau(TCustomArray* AAutre) = 0;
    virtual void SupprimerTableau(TCustomArray* AAutre) = 0;
    // Swaps two elements (ERangeError outside the elements); refused in an always sorted array.
    virtual void Echanger(int32_t AIndice1, int32_t AIndice2) = 0;
    // Moves element AIndice to ADestination, counted after its removal. Nothing when either
    // position is outside the elements, or in an always sorted array.
    virtual void Deplacer(int32_t AIndice, int32_t ADestination) = 0;

    // Exchange with a typed parameter of the element type (EIntfCastError for another one).
    virtual void LireParametre(int32_t AIndice, IInterface* AParametre) = 0;
    virtual void EcrireParametre(int32_t AIndice, IInterface* AParametre) = 0;
    virtual void InsererParametre(IInterface* AParametre, int32_t AIndice) = 0;
    virtual int32_t AjouterParametre(IInterface* AParametre) = 0;
    virtual int32_t SupprimerParametre(IInterface* AParametre, int32_t ANombre) = 0;
    virtual bool ChercherParametre(IInterface* AParametre, int32_t AMode, IInterface* AParamComparaison,
                                   int32_t& APosition, int32_t ADebut, bool AVersLaFin) = 0;

    // Sorts by (AMode, AParam), which becomes the current criterion.
    virtual void Trier(int32_t AMode, IInterface* AParam) = 0;
    virtual bool ContientDoublons(int32_t AMode, IInterface* AParam) = 0;

    // The entry of the element type (the class operation of the actual class).
    virtual TRef<IMetaInfo> MetaInfoTypeElements() = 0;

    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    // Replaces the whole state. ERangeError for a negative capacity or count. A capacity is taken
    // as far as the count plus CMargeCapaciteLue: a few bytes of stream never reserve more.
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

    static constexpr int32_t CMargeCapaciteLue = 65536;

protected:
    TCustomArray(int32_t AIncrementTaille, bool ALiberationAutomatique) noexcept
        : TImplemente(ALiberationAutomatique), FIncrementTaille(AIncrementTaille) {}
    ~TCustomArray() override = default;

    // An array of this object's class.
    TRef<TCustomArray> CreerMemeClasse(int32_t ATaille, int32_t AIncrementTaille) const;
    // The seven settings of AAutre.
    void CopierReglages(const TCustomArray& AAutre);

    // The entry of an array class, linked with its element type's entry on first declaration.
    static TRef<IMetaInfoClasse> DeclarerMetaInfoClasseArray(const TInfoClasse& AClasse,
                                                             TRef<IMetaInfo> (*AMetaInfoTypeElements)());

    int32_t FIncrementTaille;
    bool FLibererElements = false;
    bool FTrie = true;
    int32_t FModeComparaison = 0;
    TRef<IInterface> FParamComparaison;
    bool FToujoursTrie = false;
    bool FDoublonsAutorises = true;
};

// The members of the family differ only by their method class M and parameter interface I.
template <class M, class I> class TArray : public TCustomArray {
public:
    using TMethodes = M;
    using TypeElement = typename M::TypeValeur;
    using T = TypeElement;

    TArray(int32_t ATaille, int32_t AIncrementTaille, bool ALiberationAutomatique = true)
        : TCustomArray(AIncrementTaille, ALiberationAutomatique) {
        SetTaille(ATaille);
    }
    // Capacity 0, increment 100.
    explicit TArray(bool ALiberationAutomatique = true) : TArray(0, 100, ALiberationAutomatique) {}
    // A lone number would be taken for the Boolean above.
    TArray(int32_t) = delete;

    int32_t GetNombreElements() const noexcept override { return FNombre; }
    void SetNombreElements(int32_t ANombre) noexcept override { FNombre = ANombre; }
    int32_t GetTaille() const noexcept override { return static_cast<int32_t>(FElements.size()); }
    void SetTaille(int32_t ATaille) override {
        if (ATaille > FNombre)
            FElements.resize(static_cast<size_t>(ATaille));
    }

    // The empty value of the type outside the elements.
    const T& GetElement(int32_t AIndice) const noexcept {
        static const T vide{};
        return EnPlace(AIndice) ? FElements[static_cast<size_t>(AIndice)] : vide;
    }
    const T& operator[](int32_t AIndice) const noexcept { return GetElement(AIndice); }
    // Ignored outside the elements or when always sorted.
    void SetElement(int32_t AIndice, T AValeur) {
        if (FToujoursTrie || !EnPlace(AIndice))
            return;
        T& e = FElements[static_cast<size_t>(AIndice)];
        if (FLibererElements)
            M::Vider(e, true);
        e = std::move(AValeur);
        FTrie = false;
    }
    // At 0 .. count; ignored elsewhere or when always sorted.
    void Inserer(T AValeur, int32_t AIndice) {
        if (FToujoursTrie || AIndice < 0 || AIndice > FNombre)
            return;
        InsererBrut(AIndice, std::move(AValeur));
        FTrie = false;
    }
    // At the end, or at its place when always sorted (where an equal one stops it when duplicates
    // are refused): the position in both cases.
    int32_t Ajouter(T AValeur) {
        if (!FToujoursTrie) {
            const int32_t pos = FNombre;
            InsererBrut(pos, std::move(AValeur));
            FTrie = false;
            return pos;
        }
        int32_t pos;
        const bool trouve = Chercher(AValeur, FModeComparaison, FParamComparaison.Get(), pos, 0, true);
        if (!trouve || FDoublonsAutorises)
            InsererBrut(pos, std::move(AValeur));
        return pos;
    }
    void Supprimer(int32_t AIndice) override {
        if (EnPlace(AIndice))
            SupprimerBrut(AIndice);
    }
    // Removes up to ANombre elements equal to AValeur by the array's criterion (-1: all of them);
    // how many went.
    int32_t SupprimerValeur(const T& AValeur, int32_t ANombre) {
        const T valeur = AValeur; // AValeur may be one of the elements
        int32_t n = 0, pos;
        while ((ANombre == -1 || n < ANombre) &&
               Chercher(valeur, FModeComparaison, FParamComparaison.Get(), pos, 0, true)) {
            SupprimerBrut(pos);
            ++n;
        }
        return n;
    }
    bool SupprimerToutes(const T& AValeur) { return SupprimerValeur(AValeur, -1) > 0; }
    bool EstNul(int32_t AIndice) const override {
        return !EnPlace(AIndice) || M::EstValeurNulle(FElements[static_cast<size_t>(AIndice)]);
    }
    void Echanger(int32_t AIndice1, int32_t AIndice2) override {
        VerifierPlace(AIndice1);
        VerifierPlace(AIndice2);
        if (AIndice1 == AIndice2 || FToujoursTrie)
            return;
        std::swap(FElements[static_cast<size_t>(AIndice1)], FElements[static_cast<size_t>(AIndice2)]);
        FTrie = false;
    }
    void Deplacer(int32_t AIndice, int32_t ADestination) override {
        // The element would be taken out and never put back.
        if (AIndice == ADestination || FToujoursTrie || !EnPlace(AIndice) || ADestination < 0 ||
            ADestination >= FNombre)
            return;
        T e = FElements[static_cast<size_t>(AIndice)];
        Supprimer(AIndice);
        Inserer(std::move(e), ADestination);
    }
    void Vider() override {
        for (int32_t i = 0; i < FNombre; ++i)
            M::Vider(FElements[static_cast<size_t>(i)], FLibererElements);
        FNombre = 0;
    }
    void Affecter(TCustomArray* AAutre) override {
        if (AAutre == this)
            return;
        Vider();
        const TArray& autre = MemeClasse(AAutre);
        CopierReglages(autre);
        FNombre = autre.FNombre;
        FElements.assign(autre.FElements.begin(), autre.FElements.begin() + FNombre);
    }
    TRef<TCustomArray> Cloner() override {
        TRef<TCustomArray> r = CreerMemeClasse(0, 100);
        r->Affecter(this);
        return r;
    }
    void AjouterTableau(TCustomArray* AAutre) override {
        const TArray& autre = MemeClasse(AAutre);
        const std::vector<T> valeurs(autre.FElements.begin(), autre.FElements.begin() + autre.FNombre);
        for (const T& v : valeurs)
            Ajouter(v);
    }
    void SupprimerTableau(TCustomArray* AAutre) override {
        const TArray& autre = MemeClasse(AAutre);
        const std::vector<T> valeurs(autre.FElements.begin(), autre.FElements.begin() + autre.FNombre);
        for (const T& v : valeurs)
            SupprimerToutes(v);
    }

    void ViderElement(int32_t AIndice) override {
        VerifierPlace(AIndice);
        M::Vider(FElements[static_cast<size_t>(AIndice)], FLibererElements);
    }
    int8_t ComparerElements(int32_t AIndice1, int32_t AIndice2, int32_t AMode, IInterface* AParam) override {
        VerifierPlace(AIndice1);
        VerifierPlace(AIndice2);
        return M::Comparer(FElements[static_cast<size_t>(AIndice1)], FElements[static_cast<size_t>(AIndice2)],
                           AMode, AParam);
    }
    void SerialiserElement(int32_t AIndice, IFormatter& AFormateur,
                           TypeClasseFormatSerialisation AFormat) override {
        VerifierPlace(AIndice);
        M::Serialiser(FElements[static_cast<size_t>(AIndice)], AFormateur, AFormat);
    }
    void DeserialiserElement(int32_t AIndice, IFormatter& AFormateur,
                             TypeClasseFormatSerialisation AFormat) override {
        if (AIndice < 0 || AIndice >= GetTaille())
            throw ERangeError(SErreurVerificationEtendue);
        FElements[static_cast<size_t>(AIndice)] = M::Deserialiser(AFormateur, AFormat);
    }

    void LireParametre(int32_t AIndice, IInterface* AParametre) override {
        Parametre(AParametre)->SetValeur(GetElement(AIndice));
    }
    void EcrireParametre(int32_t AIndice, IInterface* AParametre) override {
        SetElement(AIndice, Parametre(AParametre)->GetValeur());
    }
    void InsererParametre(IInterface* AParametre, int32_t AIndice) override {
        Inserer(Parametre(AParametre)->GetValeur(), AIndice);
    }
    int32_t AjouterParametre(IInterface* AParametre) override {
        return Ajouter(Parametre(AParametre)->GetValeur());
    }
    int32_t SupprimerParametre(IInterface* AParametre, int32_t ANombre) override {
        return SupprimerValeur(Parametre(AParametre)->GetValeur(), ANombre);
    }
    bool ChercherParametre(IInterface* AParametre, int32_t AMode, IInterface* AParamComparaison,
                           int32_t& APosition, int32_t ADebut, bool AVersLaFin) override {
        return Chercher(Parametre(AParametre)->GetValeur(), AMode, AParamComparaison, APosition, ADebut,
                        AVersLaFin);
    }

    void Trier(int32_t AMode, IInterface* AParam) override {
        if (FTrie && AMode == FModeComparaison && AParam == FParamComparaison.Get())
            return;
        FModeComparaison = AMode;
        FParamComparaison = AParam;
        TriRapide(0, FNombre - 1);
        FTrie = true;
    }
    bool ContientDoublons(int32_t AMode, IInterface* AParam) override {
        const bool trie = TrieSelon(AMode, AParam);
        if (!FDoublonsAutorises && trie)
            return false;
        const T* e = FElements.data();
        for (int32_t i = 0; i + 1 < FNombre; ++i) {
            const int32_t fin = trie ? i + 2 : FNombre;
            for (int32_t j = i + 1; j < fin; ++j)
                if (M::Comparer(e[i], e[j], AMode, AParam) == 0)
                    return true;
        }
        return false;
    }

    // Searches AValeur from ADebut, towards the end or the start. Sorted by this very criterion:
    // binary, APosition the first place from ADebut on whose element is not before AValeur
    // (forwards) or the last place up to ADebut whose element is not after it (backwards);
    // otherwise linear, APosition the element found, else count (forwards) or -1 (backwards).
    // False at once, APosition = ADebut, when ADebut is outside the elements.
    bool Chercher(const T& AValeur, int32_t AMode, IInterface* AParam, int32_t& APosition, int32_t ADebut,
                  bool AVersLaFin) const {
        APosition = ADebut;
        if (ADebut < 0 || ADebut >= FNombre)
            return false;
        const T* e = FElements.data();
        if (!TrieSelon(AMode, AParam)) {
            APosition = AVersLaFin ? FNombre : -1;
            for (int32_t i = ADebut; AVersLaFin ? i < FNombre : i >= 0; i += AVersLaFin ? 1 : -1) {
                const int8_t c = M::Comparer(AValeur, e[i], AMode, AParam);
                if (c == 0) {
                    APosition = i;
                    return true;
                }
                if (c < -1 || c > 1)
                    return false;
            }
            return false;
        }
        bool trouve = false;
        if (AVersLaFin) {
            int32_t bas = ADebut - 1, haut = FNombre;
            while (bas + 1 < haut) {
                const int32_t milieu = bas + (haut - bas) / 2;
                const int8_t c = M::Comparer(AValeur, e[milieu], AMode, AParam);
                if (c == -1)
                    haut = milieu;
                else if (c == 0)
                    trouve = true, haut = milieu;
                else if (c == 1)
                    bas = milieu;
                else
                    break;
            }
            APosition = haut;
        } else {
            int32_t bas = -1, haut = ADebut + 1;
            while (bas + 1 < haut) {
                const int32_t milieu = bas + (haut - bas) / 2;
                const int8_t c = M::Comparer(AValeur, e[milieu], AMode, AParam);
                if (c == -1)
                    haut = milieu;
                else if (c == 0 || c == 1)
                    trouve = trouve || c == 0, bas = milieu;
                else
                    return trouve;
            }
            APosition = bas;
        }
        return trouve;
    }

    TRef<IMetaInfo> MetaInfoTypeElements() override { return M::DeclarerMetaInfo(); }

protected:
    ~TArray() override { Vider(); }

    void InsererBrut(int32_t AIndice, T AValeur) {
        if (FNombre == GetTaille()) {
            const int64_t taille = int64_t{FNombre} + (FIncrementTaille > 0 ? FIncrementTaille : 1);
            if (taille > INT32_MAX)
                throw ERangeError(SErreurVerificationEtendue);
            FElements.resize(static_cast<size_t>(taille));
        }
        auto debut = FElements.begin() + AIndice;
        std::move_backward(debut, FElements.begin() + FNombre, FElements.begin() + FNombre + 1);
        *debut = std::move(AValeur);
        ++FNombre;
    }
    void SupprimerBrut(int32_t AIndice) {
        M::Vider(FElements[static_cast<size_t>(AIndice)], FLibererElements);
        --FNombre;
        std::move(FElements.begin() + AIndice + 1, FElements.begin() + FNombre + 1,
                  FElements.begin() + AIndice);
        FElements[static_cast<size_t>(FNombre)] = T{};
    }

private:
    bool EnPlace(int32_t AIndice) const noexcept { return AIndice >= 0 && AIndice < FNombre; }
    void VerifierPlace(int32_t AIndice) const {
        if (!EnPlace(AIndice))
            throw ERangeError(SErreurVerificationEtendue);
    }
    bool TrieSelon(int32_t AMode, IInterface* AParam) const noexcept {
        return FTrie && AMode == FModeComparaison && AParam == FParamComparaison.Get();
    }
    const TArray& MemeClasse(TCustomArray* AAutre) const {
        if (!AAutre || AAutre->ClasseObjet() != ClasseObjet())
            throw EInvalidCast(SInvalidCast);
        return static_cast<const TArray&>(*AAutre);
    }
    static TRef<I> Parametre(IInterface* AParametre) {
        TRef<I> p = Supports<I>(AParametre);
        if (!p)
            throw EIntfCastError(SInterfaceNonSupportee);
        return p;
    }

    // Quicksort on the current criterion, pivot in the middle. An equal pair met lets duplicates
    // in; a comparison answering anything but -1, 0 or 1 stops its partition. The smaller side
    // is sorted first by recursion, the larger one by the loop, so the depth stays logarithmic.
    void TriRapide(int32_t ABas, int32_t AHaut) {
        T* e = FElements.data();
        IInterface* param = FParamComparaison.Get();
        while (ABas < AHaut) {
            std::swap(e[ABas], e[ABas + (AHaut - ABas) / 2]);
            int32_t dernier = ABas;
            for (int32_t i = ABas + 1; i <= AHaut; ++i) {
                const int8_t c = M::Comparer(e[i], e[ABas], FModeComparaison, param);
                if (c == -1)
                    std::swap(e[i], e[++dernier]);
                else if (c == 0)
                    FDoublonsAutorises = true;
                else if (c != 1)
                    return;
            }
            std::swap(e[ABas], e[dernier]);
            if (dernier - ABas < AHaut - dernier) {
                TriRapide(ABas, dernier - 1);
                ABas = dernier + 1;
            } else {
                TriRapide(dernier + 1, AHaut);
                AHaut = dernier - 1;
            }
        }
    }

    std::vector<T> FElements;
    int32_t FNombre = 0;
};

} // namespace qv

// Declares array class C, derived from PARENT, in its class body (stream name: C upper-cased).
#define QV_CLASSE_ARRAY(C, PARENT)                                                                           \
public:                                                                                                      \
    static const ::qv::TInfoClasseArray& InfoClasse() noexcept {                                             \
        static const ::qv::TInfoClasseArray info{                                                            \
            {{#C, &PARENT::InfoClasse(), &C::DeclarerInstanciateurs},                                        \
             ::qv::detail::FabriqueSerialisable<C>()},                                                       \
            +[](int32_t ATaille, int32_t AIncrementTaille) -> ::qv::TRef<::qv::TCustomArray> {               \
                return ::qv::Creer<C>(ATaille, AIncrementTaille);                                            \
            }};                                                                                              \
        return info;                                                                                         \
    }                                                                                                        \
    static ::qv::TRef<::qv::IMetaInfoClasse> DeclarerMetaInfoClasse() {                                      \
        return DeclarerMetaInfoClasseArray(InfoClasse(), &TMethodes::DeclarerMetaInfo);                      \
    }                                                                                                        \
    ::qv::TClasse ClasseObjet() const noexcept override {                                                    \
        return &InfoClasse();                                                                                \
    }

namespace qv {

class TArrayOfCardinal_ : public TArray<TMethodesCardinal, IParametreCardinal> {
    QV_CLASSE_ARRAY(TArrayOfCardinal_, TCustomArray)
    using TArray::TArray;

    // Searched from the start with the array's criterion.
    bool Contient(uint32_t AValeur) const {
        int32_t pos;
        return Chercher(AValeur, FModeComparaison, FParamComparaison.Get(), pos, 0, true);
    }

protected:
    ~TArrayOfCardinal_() override = default;
};

class TArrayOfCardinal : public TArrayOfCardinal_ {
    QV_CLASSE_ARRAY(TArrayOfCardinal, TArrayOfCardinal_)
    using TArrayOfCardinal_::TArrayOfCardinal_;

protected:
    ~TArrayOfCardinal() override = default;
};

class TArrayOfDomaine_ : public TArray<TMethodesDomaine_, IParametreDomaine> {
    QV_CLASSE_ARRAY(TArrayOfDomaine_, TCustomArray)
    using TArray::TArray;

    // Ajouter of one set per maximal run of consecutive cycles of ADomaine, in cycle order.
    void AjouterBlocsContinus(TypeDomaine ADomaine);
    // Adds the runs of ADomaine's cycles that no element covers: before each element, the first
    // remaining run that starts earlier (one at most), the others at the end. The array then has
    // the settings of a new array.
    void CompleterDomaine(TypeDomaine ADomaine);

protected:
    ~TArrayOfDomaine_() override = default;
};

class TArrayOfDomaine : public TArrayOfDomaine_ {
    QV_CLASSE_ARRAY(TArrayOfDomaine, TArrayOfDomaine_)
    using TArrayOfDomaine_::TArrayOfDomaine_;

protected:
    ~TArrayOfDomaine() override = default;
};

class TArrayOfString;

// For-each over a string array: the element at each position, read when reached.
class TIterateurArrayOfString {
public:
    explicit TIterateurArrayOfString(TArrayOfString* ATableau) noexcept : FTableau(ATableau) {}
    bool MoveNext() noexcept;
    const std::string& Current() const noexcept;
    const std::string& GetCurrent() const noexcept { return Current(); }

    struct TPosition {
        TIterateurArrayOfString* FIterateur;
        bool FValide;
        const std::string& operator*() const noexcept { return FIterateur->Current(); }
        TPosition& operator++() noexcept {
            FValide = FIterateur->MoveNext();
            return *this;
        }
        friend bool operator==(const TPosition& p, TFinIteration) noexcept { return !p.FValide; }
    };
    TPosition begin() noexcept { return {this, MoveNext()}; }
    TFinIteration end() const noexcept { return {}; }

private:
    TArrayOfString* FTableau; // not owned
    int32_t FIndiceCourant = -1;
};

class TArrayOfString : public TArray<TMethodesString, IParametreString> {
    QV_CLASSE_ARRAY(TArrayOfString, TCustomArray)
    using TArray::TArray;

    TIterateurArrayOfString GetEnumerator() noexcept { return TIterateurArrayOfString(this); }

protected:
    ~TArrayOfString() override = default;
};

inline bool TIterateurArrayOfString::MoveNext() noexcept {
    return ++FIndiceCourant < FTableau->GetNombreElements();
}
inline const std::string& TIterateurArrayOfString::Current() const noexcept {
    return FTableau->GetElement(FIndiceCourant);
}

// Declares the array classes and the interfaces of this file. Called by the application's
// start-up (and by tests) before any stream is read; safe to call again.
void DeclarerClassesTableauxTypes_Base();

} // namespace qv
