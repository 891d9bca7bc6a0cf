#pragma once
// The named arguments of an operation as typed parameters, so that the operation can be recorded,
// sent and replayed by a code that reads its arguments back by name:
//
//   TDictionnaireParametres d;
//   d.Ajouter("AMaxChangements", CreerParametreInteger(3, "AMaxChangements"));
//   int32_t n = d.GetInteger("AMaxChangements");   // EExceptionLectureFichier when absent
//
// Names are compared exactly (case-sensitive). A parameter is never converted: asking a name with the
// getter of another type raises EIntfCastError.
#include "CommunProduits/base/Parametres.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

inline constexpr const char* SNomParametresInconnu = "Nom de paramètres inconnu";

class TDictionnaireParametres {
public:
    using TypeEntree = std::pair<std::string, TRef<ICustomParametre>>;

    // EListError "Doublons non autorisés" when the name is there already; EIntfCastError for no
    // parameter.
    void Ajouter(std::string_view ANom, TRef<ICustomParametre> AParametre);
    bool Contient(std::string_view ANom) const { return FIndices.contains(std::string(ANom)); }
    size_t Nombre() const noexcept { return FEntrees.size(); }
    void Vider() noexcept;
    // In the order of addition.
    std::vector<TypeEntree>::const_iterator begin() const noexcept { return FEntrees.begin(); }
    std::vector<TypeEntree>::const_iterator end() const noexcept { return FEntrees.end(); }

    // Empty when the name is absent.
    TRef<ICustomParametre> GetParametre(std::string_view ANom) const;

    // Try-getters: False, with the value untouched, when the name is absent. Getters: an absent name
    // raises EExceptionLectureFichier whose result is a TErreur "Nom de paramètres inconnu". Both
    // raise EIntfCastError when the parameter is of another type.
    bool TryGetBooleen(std::string_view ANom, bool& AValeur) const {
        return TryGet<IParametreBooleen>(ANom, AValeur);
    }
    bool GetBooleen(std::string_view ANom) const { return Get<IParametreBooleen>(ANom); }
    bool TryGetInteger(std::string_view ANom, int32_t& AValeur) const {
        return TryGet<IParametreInteger>(ANom, AValeur);
    }
    int32_t GetInteger(std::string_view ANom) const { return Get<IParametreInteger>(ANom); }
    bool TryGetCardinal(std::string_view ANom, uint32_t& AValeur) const {
        return TryGet<IParametreCardinal>(ANom, AValeur);
    }
    uint32_t GetCardinal(std::string_view ANom) const { return Get<IParametreCardinal>(ANom); }
    bool TryGetString(std::string_view ANom, std::string& AValeur) const {
        return TryGet<IParametreString>(ANom, AValeur);
    }
    std::string GetString(std::string_view ANom) const { return Get<IParametreString>(ANom); }
    bool TryGetDouble(std::string_view ANom, double& AValeur) const {
        return TryGet<IParametreDouble>(ANom, AValeur);
    }
    double GetDouble(std::string_view ANom) const { return Get<IParametreDouble>(ANom); }
    bool TryGetDateTime(std::string_view ANom, double& AValeur) const {
        return TryGet<IParametreDateTime>(ANom, AValeur);
    }
    double GetDateTime(std::string_view ANom) const { return Get<IParametreDateTime>(ANom); }
    bool TryGetInt64(std::string_view ANom, int64_t& AValeur) const {
        return TryGet<IParametreInt64>(ANom, AValeur);
    }
    int64_t GetInt64(std::string_view ANom) const { return Get<IParametreInt64>(ANom); }
    bool TryGetTableauInteger(std::string_view ANom, std::vector<int32_t>& AValeur) const {
        return TryGet<IParametreIntegerDynArray>(ANom, AValeur);
    }
    std::vector<int32_t> GetTableauInteger(std::string_view ANom) const {
        return Get<IParametreIntegerDynArray>(ANom);
    }
    bool TryGetBytes(std::string_view ANom, std::vector<uint8_t>& AValeur) const {
        return TryGet<IParametreBytes>(ANom, AValeur);
    }
    std::vector<uint8_t> GetBytes(std::string_view ANom) const { return Get<IParametreBytes>(ANom); }

    // The form the modification commands of settings blocks record: the number of parameters
    // (Integer), then for each its name (string) and the parameter as an object in the format
    // TFSElements, in the order of addition.
    void Serialiser(IFormatter& AFormateur) const;
    // Replaces the contents when the whole dictionary was read; a name read twice raises EListError
    // "Doublons non autorisés", an object that is no parameter EIntfCastError.
    void Deserialiser(IFormatter& AFormateur);

private:
    template <class I> TRef<I> Typer(const TRef<ICustomParametre>& AParametre) const {
        TRef<I> p = Supports<I>(AParametre);
        if (!p)
            throw EIntfCastError(SInterfaceNonSupportee);
        return p;
    }
    template <class I, class T> bool TryGet(std::string_view ANom, T& AValeur) const {
        TRef<ICustomParametre> p = GetParametre(ANom);
        if (!p)
            return false;
        AValeur = Typer<I>(p)->GetValeur();
        return true;
    }
    template <class I> typename I::TypeValeur Get(std::string_view ANom) const {
        TRef<ICustomParametre> p = GetParametre(ANom);
        if (!p)
            LeverNomInconnu();
        return Typer<I>(p)->GetValeur();
    }
    [[noreturn]] static void LeverNomInconnu();

    std::vector<TypeEntree> FEntrees;
    std::unordered_map<std::string, size_t> FIndices;
};

} // namespace qv
