#pragma once
// Typed parameters: small serialisable objects carrying one named value of a fixed data type,
// written into commands and calls and kept by name in parameter dictionaries.
//
//   TRef<IParametreBooleen> p = CreerParametreBooleen(true, "AArchivageActif");
//   p->GetValeur();                                  // true
//   F.EcrireObjet(p.Get(), TFSElements::Classe());   // "TPARAMETREBOOLEEN", then the value alone
//
// Each parameter class is linked both ways with the registry entry of the data type it carries
// (IAvecMetaInfoTypeDonnee on the class's entry, IAvecClasseParametre on the type's entry), so that
// a data type leads to the parameter class able to carry it.
#include "CommunProduits/base/Methodes.h"
#include "CommunProduits/base/Serialisable.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qv {

// An interface asked of an object that does not implement it, where the caller required it.
QV_DECLARER_EXCEPTION(EIntfCastError, Exception);
inline constexpr const char* SInterfaceNonSupportee = "Interface non supportée";

// ---- Links between a parameter class and its data type ----

// Attached to the entry of a parameter class: the entry of the data type it carries.
struct IAvecMetaInfoTypeDonnee : virtual IInterface {
    QV_INTERFACE("{562E19EB-E9DE-4043-8C4C-C79148289B61}");
    virtual TRef<IMetaInfo> GetMetaInfoTypeDonnee() = 0;
    virtual void SetMetaInfoTypeDonnee(IMetaInfo* AMetaInfo) = 0;
};

// Attached to the entry of a data type: the entry of the first parameter class declared for it.
struct IAvecClasseParametre : virtual IInterface {
    QV_INTERFACE("{C4474EA3-44F0-4A50-B99A-5DFF3744F4F9}");
    virtual IMetaInfoClasse* GetMetaInfoClasseParametre() = 0;
    virtual void SetMetaInfoClasseParametre(IMetaInfoClasse* AMetaInfo) = 0;
    // Later classes for the same type leave the link as it is.
    virtual void AjouterClasseParametre(TClasse AClasse) = 0;
};

class TAvecMetaInfoTypeDonnee : public TImplemente<TObjetInterfacable, IAvecMetaInfoTypeDonnee> {
public:
    // AMetaInfoClasse: the class entry this link is attached to (not counted: it owns the link).
    TAvecMetaInfoTypeDonnee(TRef<IMetaInfo> AMetaInfoTypeDonnee, IMetaInfoClasse* AMetaInfoClasse)
        : TImplemente(true), FMetaInfoTypeDonnee(std::move(AMetaInfoTypeDonnee)),
          FMetaInfoClasse(AMetaInfoClasse) {}

    TRef<IMetaInfo> GetMetaInfoTypeDonnee() override { return FMetaInfoTypeDonnee; }
    void SetMetaInfoTypeDonnee(IMetaInfo* AMetaInfo) override { FMetaInfoTypeDonnee = AMetaInfo; }

protected:
    // The type's reverse link must not outlive the class entry it designates.
    ~TAvecMetaInfoTypeDonnee() override;

private:
    TRef<IMetaInfo> FMetaInfoTypeDonnee;
    IMetaInfoClasse* FMetaInfoClasse;
};

class TAvecClasseParametre : public TImplemente<TObjetInterfacable, IAvecClasseParametre> {
public:
    // Not counted, so that the class entry and the type entry do not keep each other alive.
    explicit TAvecClasseParametre(IMetaInfoClasse* AMetaInfoClasse)
        : TImplemente(true), FMetaInfo(AMetaInfoClasse) {}

    IMetaInfoClasse* GetMetaInfoClasseParametre() override { return FMetaInfo; }
    void SetMetaInfoClasseParametre(IMetaInfoClasse* AMetaInfo) override { FMetaInfo = AMetaInfo; }
    void AjouterClasseParametre(TClasse) override {}

protected:
    ~TAvecClasseParametre() override { FMetaInfo = nullptr; }

private:
    IMetaInfoClasse* FMetaInfo;
};

// ---- Parameters ----

struct ICustomParametre : virtual IInterface {
    QV_INTERFACE("{1E1B3732-7B06-4F59-AEFD-42FB1C176AE6}");
    virtual const std::string& GetNom() = 0;
    virtual void SetNom(std::string_view ANom) = 0;
    virtual bool GetLibererValeur() = 0;
    virtual void SetLibererValeur(bool ALibererValeur) = 0;
    // Copies name and flag, then the value: EIntfCastError (name and flag already copied, value
    // unchanged) when ASource carries another type.
    virtual void Affecter(ICustomParametre* ASource) = 0;
};

// The value accessors of a parameter of type T. Arrays and strings come back by reference to the
// stored value.
template <class T> struct IParametreValeur : ICustomParametre {
    using TypeValeur = T;
    using TypeRetour = std::conditional_t<std::is_trivially_copyable_v<T>, T, const T&>;
    virtual TypeRetour GetValeur() = 0;
    virtual void SetValeur(const T& AValeur) = 0;
};

struct IParametreBooleen : IParametreValeur<bool> {
    QV_INTERFACE("{BB724B66-4DB2-412F-97E0-C83D40888493}");
};
struct IParametreByte : IParametreValeur<uint8_t> {
    QV_INTERFACE("{E4119604-CC4E-43F0-B233-9416EAFD138F}");
};
struct IParametreBytes : IParametreValeur<std::vector<uint8_t>> {
    QV_INTERFACE("{60F1DA2A-91F1-40FF-AB3C-C28EB53E8267}");
};
struct IParametreCardinal : IParametreValeur<uint32_t> {
    QV_INTERFACE("{3876637E-0BD0-4A5F-89D1-E4C5525CB419}");
};
struct IParametreDateTime : IParametreValeur<double> {
    QV_INTERFACE("{4BE75FF8-C12C-42F6-83D8-71A45509477F}");
};
struct IParametreDomaine : IParametreValeur<TypeDomaine> {
    QV_INTERFACE("{742F9B42-144F-47D7-BAAB-1C2BE4046756}");
};
struct IParametreDouble : IParametreValeur<double> {
    QV_INTERFACE("{5D8B95CA-9F89-477D-84F2-416E4BBA9F0E}");
};
struct IParametreInt64 : IParametreValeur<int64_t> {
    QV_INTERFACE("{5B2A8738-BB69-4192-A5CF-2179D99F5F71}");
};
struct IParametreInteger : IParametreValeur<int32_t> {
    QV_INTERFACE("{F90C7656-A512-40A2-928E-3ECD57D22DBF}");
};
struct IParametreIntegerDynArray : IParametreValeur<std::vector<int32_t>> {
    QV_INTERFACE("{B932B854-AE5E-47B2-90A3-0EE48ED04DD3}");
};
struct IParametreString : IParametreValeur<std::string> {
    QV_INTERFACE("{6D8697E6-0023-4FFE-B7F1-DEFE28B0A871}");
};

// Written whole as the name (string), LibererValeur (Boolean), then the value; element-wise
// (TFSElements) as the value alone.
class TCustomParametre : public TImplemente<TObjetSerialisable, IFSPourTrace, IFSElements, ICustomParametre> {
    QV_CLASSE_SERIALISABLE(TCustomParametre, TObjetSerialisable)
    explicit TCustomParametre(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}

    const std::string& GetNom() override { return FNom; }
    void SetNom(std::string_view ANom) override { FNom = ANom; }
    bool GetLibererValeur() override { return FLibererValeur; }
    void SetLibererValeur(bool ALibererValeur) override { FLibererValeur = ALibererValeur; }
    void Affecter(ICustomParametre* ASource) override;

    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    // Elements "Nom", "LibererValeur" and "Valeur".
    void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    // The value alone.
    void SerialiserElements(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override = 0;
    void DeserialiserElements(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override = 0;

    // The entry of the data type carried (the class operation of the actual class).
    virtual TRef<IMetaInfo> MetaInfoTypeDonnee() = 0;

protected:
    ~TCustomParametre() override = default;

    // The entry of a parameter class, linked with its data type's entry on first declaration.
    static TRef<IMetaInfoClasse> DeclarerMetaInfoClasseParametre(const TInfoClasse& AClasse,
                                                                 TRef<IMetaInfo> (*AMetaInfoTypeDonnee)());

private:
    std::string FNom;
    bool FLibererValeur = false;
};

// The members of the family differ only by their method class M and interface I.
template <class M, class I> class TParametre : public TImplemente<TCustomParametre, I> {
    using TBase = TImplemente<TCustomParametre, I>;

public:
    using TMethodes = M;
    using TypeValeur = typename M::TypeValeur;
    static_assert(std::is_same_v<TypeValeur, typename I::TypeValeur>);

    explicit TParametre(bool ALiberationAutomatique = true) noexcept : TBase(ALiberationAutomatique) {}

    // One body for the accessors reached through I and through ICustomParametre.
    const std::string& GetNom() override { return TCustomParametre::GetNom(); }
    void SetNom(std::string_view ANom) override { TCustomParametre::SetNom(ANom); }
    bool GetLibererValeur() override { return TCustomParametre::GetLibererValeur(); }
    void SetLibererValeur(bool ALibererValeur) override {
        TCustomParametre::SetLibererValeur(ALibererValeur);
    }
    void Affecter(ICustomParametre* ASource) override {
        TCustomParametre::Affecter(ASource);
        TRef<I> source = Supports<I>(ASource);
        if (!source)
            throw EIntfCastError(SInterfaceNonSupportee);
        SetValeur(source->GetValeur());
    }

    typename I::TypeRetour GetValeur() override { return FValeur; }
    void SetValeur(const TypeValeur& AValeur) override {
        // A copy first: AValeur may be the stored value itself.
        TypeValeur nouvelle = AValeur;
        M::Vider(FValeur, this->GetLibererValeur());
        FValeur = std::move(nouvelle);
    }

    void SerialiserElements(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override {
        M::Serialiser(FValeur, AFormateur, AFormat);
    }
    void DeserialiserElements(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override {
        FValeur = M::Deserialiser(AFormateur, AFormat);
    }
    TRef<IMetaInfo> MetaInfoTypeDonnee() override { return M::DeclarerMetaInfo(); }

protected:
    ~TParametre() override { M::Vider(FValeur, this->GetLibererValeur()); }

private:
    TypeValeur FValeur{};
};

} // namespace qv

// Declares parameter class C (stream name: C upper-cased) in its class body.
#define QV_CLASSE_PARAMETRE(C)                                                                               \
public:                                                                                                      \
    static const ::qv::TInfoClasseSerialisable& InfoClasse() noexcept {                                      \
        static const ::qv::TInfoClasseSerialisable info{                                                     \
            {#C, &::qv::TCustomParametre::InfoClasse(), &C::DeclarerInstanciateurs},                         \
            ::qv::detail::FabriqueSerialisable<C>()};                                                        \
        return info;                                                                                         \
    }                                                                                                        \
    static ::qv::TRef<::qv::IMetaInfoClasse> DeclarerMetaInfoClasse() {                                      \
        return DeclarerMetaInfoClasseParametre(InfoClasse(), &TMethodes::DeclarerMetaInfo);                  \
    }                                                                                                        \
    ::qv::TClasse ClasseObjet() const noexcept override {                                                    \
        return &InfoClasse();                                                                                \
    }                                                                                                        \
    using TParametre::TParametre;

namespace qv {

class TParametreBooleen final : public TParametre<TMethodesBooleen, IParametreBooleen> {
    QV_CLASSE_PARAMETRE(TParametreBooleen)
};
class TParametreByte final : public TParametre<TMethodesByte, IParametreByte> {
    QV_CLASSE_PARAMETRE(TParametreByte)
};
class TParametreBytes final : public TParametre<TMethodesBytes, IParametreBytes> {
    QV_CLASSE_PARAMETRE(TParametreBytes)
};
class TParametreCardinal final : public TParametre<TMethodesCardinal, IParametreCardinal> {
    QV_CLASSE_PARAMETRE(TParametreCardinal)
};
class TParametreDateTime final : public TParametre<TMethodesDateTime, IParametreDateTime> {
    QV_CLASSE_PARAMETRE(TParametreDateTime)
};
class TParametreDomaine final : public TParametre<TMethodesDomaine_, IParametreDomaine> {
    QV_CLASSE_PARAMETRE(TParametreDomaine)
};
class TParametreDouble final : public TParametre<TMethodesDouble, IParametreDouble> {
    QV_CLASSE_PARAMETRE(TParametreDouble)
};
class TParametreInt64 final : public TParametre<TMethodesInt64, IParametreInt64> {
    QV_CLASSE_PARAMETRE(TParametreInt64)
};
class TParametreInteger final : public TParametre<TMethodesInteger, IParametreInteger> {
    QV_CLASSE_PARAMETRE(TParametreInteger)
};
class TParametreIntegerDynArray final
    : public TParametre<TMethodesIntegerDynArray, IParametreIntegerDynArray> {
    QV_CLASSE_PARAMETRE(TParametreIntegerDynArray)
};
class TParametreString final : public TParametre<TMethodesString, IParametreString> {
    QV_CLASSE_PARAMETRE(TParametreString)
};

namespace detail {
// Value first, then name; LibererValeur stays False.
template <class C, class I>
TRef<I> CreerParametre(const typename C::TypeValeur& AValeur, std::string_view ANom) {
    TRef<C> p = Creer<C>();
    p->SetValeur(AValeur);
    p->SetNom(ANom);
    return TRef<I>(static_cast<I*>(p.Get()));
}
} // namespace detail

// clang-format off
inline TRef<IParametreBooleen> CreerParametreBooleen(bool AValeur, std::string_view ANom) {
    return detail::CreerParametre<TParametreBooleen, IParametreBooleen>(AValeur, ANom);
}
inline TRef<IParametreBytes> CreerParametreBytes(const std::vector<uint8_t>& AValeur, std::string_view ANom) {
    return detail::CreerParametre<TParametreBytes, IParametreBytes>(AValeur, ANom);
}
inline TRef<IParametreCardinal> CreerParametreCardinal(uint32_t AValeur, std::string_view ANom) {
    return detail::CreerParametre<TParametreCardinal, IParametreCardinal>(AValeur, ANom);
}
inline TRef<IParametreDateTime> CreerParametreDateTime(double AValeur, std::string_view ANom) {
    return detail::CreerParametre<TParametreDateTime, IParametreDateTime>(AValeur, ANom);
}
inline TRef<IParametreDouble> CreerParametreDouble(double AValeur, std::string_view ANom) {
    return detail::CreerParametre<TParametreDouble, IParametreDouble>(AValeur, ANom);
}
inline TRef<IParametreInt64> CreerParametreInt64(int64_t AValeur, std::string_view ANom) {
    return detail::CreerParametre<TParametreInt64, IParametreInt64>(AValeur, ANom);
}
inline TRef<IParametreInteger> CreerParametreInteger(int32_t AValeur, std::string_view ANom) {
    return detail::CreerParametre<TParametreInteger, IParametreInteger>(AValeur, ANom);
}
inline TRef<IParametreIntegerDynArray> CreerParametreIntegerDynArray(const std::vector<int32_t>& AValeur, std::string_view ANom) {
    return detail::CreerParametre<TParametreIntegerDynArray, IParametreIntegerDynArray>(AValeur, ANom);
}
inline TRef<IParametreString> CreerParametreString(std::string_view AValeur, std::string_view ANom) {
    return detail::CreerParametre<TParametreString, IParametreString>(std::string(AValeur), ANom);
}
// clang-format on

// Declares the parameter classes, their data types and the interfaces of this file. Called by
// the application's start-up (and by tests) before any stream is read; safe to call again.
void DeclarerClassesParametres_Base();

} // namespace qv
