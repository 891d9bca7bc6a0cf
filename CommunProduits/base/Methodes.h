#pragma once
// Per-type method classes: for one data type, what generic containers (typed parameters, typed
// arrays) need without knowing the type: empty a value, tell whether it is empty, compare two
// values, write and read one through a formatter, and name the type in the meta-information
// registry. Only class operations: a container takes its method class as a template argument.
//
//   template <class M> void Ecrire(const typename M::TypeValeur& v, IFormatter& F) {
//       M::Serialiser(v, F, nullptr);
//   }
#include "CommunProduits/base/Domaine.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/Formateur.h"
#include "CommunProduits/base/MetaInfo.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv {

class TCustomMethodes : public TClasseNonInstanciable {};

// Defaults shared by the method classes: the empty value is the value-initialised one and values
// compare in their natural order, reversed by the mode 1.
template <class T> class TMethodesValeur : public TCustomMethodes {
public:
    using TypeValeur = T;

    // Nothing of these types is owned, so ALiberer changes nothing.
    static void Vider(T& AValeur, bool ALiberer) {
        (void)ALiberer;
        AValeur = T{};
    }
    static bool EstValeurNulle(const T& AValeur) { return AValeur == T{}; }
    static int8_t Comparer(const T& AValeur1, const T& AValeur2, int32_t AMode, IInterface* AParam) {
        (void)AParam;
        return AppliquerMode(Naturel(AValeur1, AValeur2), AMode);
    }

protected:
    static int8_t Naturel(const T& A, const T& B) { return static_cast<int8_t>((B < A) - (A < B)); }
    static int8_t AppliquerMode(int8_t ANaturel, int32_t AMode) {
        return AMode == 1 ? static_cast<int8_t>(-ANaturel) : ANaturel;
    }
};

class TMethodesBooleen : public TMethodesValeur<bool> {
public:
    static void Serialiser(bool AValeur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static bool Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static TRef<IMetaInfo> DeclarerMetaInfo();
};

// Travels widened to a 32-bit Integer; reading keeps the low 8 bits.
class TMethodesByte : public TMethodesValeur<uint8_t> {
public:
    static void Serialiser(uint8_t AValeur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static uint8_t Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static TRef<IMetaInfo> DeclarerMetaInfo();
};

class TMethodesBytes : public TMethodesValeur<std::vector<uint8_t>> {
public:
    static void Serialiser(const std::vector<uint8_t>& AValeur, IFormatter& AFormateur,
                           TypeClasseFormatSerialisation AFormat);
    static std::vector<uint8_t> Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static TRef<IMetaInfo> DeclarerMetaInfo();
};

class TMethodesCardinal : public TMethodesValeur<uint32_t> {
public:
    // 0 is a number like any other here: no Cardinal counts as empty.
    static bool EstValeurNulle(uint32_t AValeur) {
        (void)AValeur;
        return false;
    }
    static void Serialiser(uint32_t AValeur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static uint32_t Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static TRef<IMetaInfo> DeclarerMetaInfo();
};

// Date-times are days since 30 December 1899 (time of day as the fraction).
class TMethodesDateTime : public TMethodesValeur<double> {
public:
    static void Serialiser(double AValeur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static double Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static TRef<IMetaInfo> DeclarerMetaInfo();
};

// Week sets travel as their 64-bit value. Their order is the signed order of that value, reversed
// for every mode but 1: for one mode, week-set arrays sort the other way round from Cardinal and
// string arrays.
class TMethodesDomaine_ : public TMethodesValeur<TypeDomaine> {
public:
    static bool EstValeurNulle(TypeDomaine AValeur) { return AValeur.EstVide(); }
    static int8_t Comparer(TypeDomaine AValeur1, TypeDomaine AValeur2, int32_t AMode, IInterface* AParam);
    static void Serialiser(TypeDomaine AValeur, IFormatter& AFormateur,
                           TypeClasseFormatSerialisation AFormat);
    static TypeDomaine Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static TRef<IMetaInfo> DeclarerMetaInfo();
};

class TMethodesDouble : public TMethodesValeur<double> {
public:
    static void Serialiser(double AValeur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static double Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static TRef<IMetaInfo> DeclarerMetaInfo();
};

class TMethodesInt64 : public TMethodesValeur<int64_t> {
public:
    static void Serialiser(int64_t AValeur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static int64_t Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static TRef<IMetaInfo> DeclarerMetaInfo();
};

class TMethodesInteger : public TMethodesValeur<int32_t> {
public:
    static void Serialiser(int32_t AValeur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static int32_t Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static TRef<IMetaInfo> DeclarerMetaInfo();
};

class TMethodesIntegerDynArray : public TMethodesValeur<std::vector<int32_t>> {
public:
    static void Serialiser(const std::vector<int32_t>& AValeur, IFormatter& AFormateur,
                           TypeClasseFormatSerialisation AFormat);
    static std::vector<int32_t> Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static TRef<IMetaInfo> DeclarerMetaInfo();
};

// Texts compare ignoring case, by the rules of the user's language.
class TMethodesString : public TMethodesValeur<std::string> {
public:
    static bool EstValeurNulle(const std::string& AValeur) { return AValeur.empty(); }
    static int8_t Comparer(const std::string& AValeur1, const std::string& AValeur2, int32_t AMode,
                           IInterface* AParam);
    static void Serialiser(const std::string& AValeur, IFormatter& AFormateur,
                           TypeClasseFormatSerialisation AFormat);
    static std::string Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);
    static TRef<IMetaInfo> DeclarerMetaInfo();
};

// Week-set utilities of other subsystems.
class TMethodesDomaine : public TClasseNonInstanciable {
public:
    // True for a non-empty set made of one run of consecutive cycles.
    static bool EstContinu(TypeDomaine ADomaine) noexcept;
    // Removes the cycles ADebut to AFin; nothing when AFin < ADebut.
    static void SupprimerLesCycles(int32_t ADebut, int32_t AFin, TypeDomaine& ADomaine) noexcept;
    // The first ANombreCycles cycles of ADomaine (the whole set when it holds fewer).
    static TypeDomaine PremiersCycles(TypeDomaine ADomaine, int32_t ANombreCycles) noexcept;
};

class TMethodesIntegerParCycle : public TClasseNonInstanciable {
public:
    // The cycles c of ADomaine whose AValeurs[c - 1] is above ASeuil. ERangeError when a cycle of
    // ADomaine has no value in AValeurs.
    static TypeDomaine DomaineDepassantSeuil(std::span<const int32_t> AValeurs, int32_t ASeuil,
                                             TypeDomaine ADomaine);
};

} // namespace qv
