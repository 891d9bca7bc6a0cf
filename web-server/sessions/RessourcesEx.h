#pragma once
// Small value types shared by the web requests, the services and the administration: typed
// references to timetable resources with their sets and lists, the same paired with weeks, the
// OAuth 2.0 scenarios, the passes of an archive extraction, and the parameters of a hosted
// installation with their one-line text form.
#include "CommunProduits/base/Domaine.h"
#include "CommunProduits/base/Ensembles.h"

#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv {

enum TypeGenreRessourceEx : uint8_t {
    ProfesseurEx,
    GroupeEx,
    ClasseEx,
    PartieEx,
    SalleEx,
    EleveEx,
    ResponsableEx,
    PersonnelEx,
    MatiereEx,
    PartitionEx,
    MaterielEx,
    ClassePrevEx,
    InvalideEx
};

// Bit n: kind n.
using TypeGenresRessourcesEx = uint16_t;

constexpr TypeGenresRessourcesEx GenresRessourcesEx(std::initializer_list<TypeGenreRessourceEx> AGenres) noexcept {
    TypeGenresRessourcesEx r = 0;
    for (TypeGenreRessourceEx g : AGenres)
        r = static_cast<TypeGenresRessourcesEx>(r | (1u << g));
    return r;
}

struct TypeRessourceEx {
    TypeGenreRessourceEx Genre = InvalideEx;
    uint32_t Numero = 0;

    static TypeRessourceEx Create(TypeGenreRessourceEx AGenre, uint32_t ANumero) noexcept { return {AGenre, ANumero}; }
    void Init(TypeGenreRessourceEx AGenre, uint32_t ANumero) noexcept { *this = {AGenre, ANumero}; }
    void InitInvalide() noexcept { *this = {InvalideEx, 0}; }
    bool EstInvalide() const noexcept { return Numero == 0 || Genre == InvalideEx; }

    // By kind, then by number.
    friend constexpr auto operator<=>(const TypeRessourceEx&, const TypeRessourceEx&) noexcept = default;
};

class TMethodesGenresRessources {
public:
    static uint32_t GenresRessourcesExEnCardinal(TypeGenresRessourcesEx AGenres) noexcept { return AGenres; }
    // The high half is ignored.
    static TypeGenresRessourcesEx CardinalEnGenresRessourcesEx(uint32_t AValeur) noexcept {
        return static_cast<TypeGenresRessourcesEx>(AValeur & 0xFFFF);
    }
};

using TypeEnsembleRessourceEx = TypeEnsemble<TypeRessourceEx>;
using TypeListeRessourceEx = TypeListe<TypeRessourceEx>;

struct TypeRessourceExDomaine {
    TypeRessourceEx RessourceEx;
    TypeDomaine Domaine;

    void Init(const TypeRessourceEx& ARessource, const TypeDomaine& ADomaine) noexcept {
        RessourceEx = ARessource;
        Domaine = ADomaine;
    }
    friend bool operator==(const TypeRessourceExDomaine& A, const TypeRessourceExDomaine& B) noexcept {
        return A.RessourceEx == B.RessourceEx && A.Domaine == B.Domaine;
    }
    // By resource, then by the order of week sets.
    static int32_t Comparer(const TypeRessourceExDomaine& A, const TypeRessourceExDomaine& B) noexcept;
};

using TypeEnsembleRessourceExDomaine = TypeEnsemble<TypeRessourceExDomaine>;

// Each resource with the same weeks.
std::vector<TypeRessourceExDomaine> RessourcesExDomaine(std::span<const TypeRessourceEx> ARessources,
                                                        const TypeDomaine& ADomaine);

enum TypeScenarioOAuth : uint8_t { soaCodeGrant, soaDeviceGrant };

enum TypeParcoursExtraction : uint8_t { TPE_PourAnalyseCoherence, TPE_PourExtraction, TPE_PourMiseTags, TPE_PourSimulation };

enum TypeGenreActionInstallationHebergee : uint8_t { GAIH_Aucune, GAIH_Installation, GAIH_Desinstallation };

struct TypeConfigInstallationServiceNT {
    TypeGenreActionInstallationHebergee Action = GAIH_Aucune;
    std::string GUID;
    std::string Libelle;
    std::string NomCompte;
    std::string MotDePasse;
    bool operator==(const TypeConfigInstallationServiceNT&) const = default;
};

struct TypeConfigAdministrationDistance {
    bool EstSecurise = false;
    uint16_t PortEcoute = 0;
    std::string RacineUrl;
    bool operator==(const TypeConfigAdministrationDistance&) const = default;
};

struct TypeConfigDivers {
    std::string SurchargeProgramData;
    bool operator==(const TypeConfigDivers&) const = default;
};

inline constexpr const char* SParametreIncorrect = "Paramètre incorrect";
inline constexpr const char* SEntierIncorrect = "'%s' n'est pas une valeur entière correcte";

// Passed to the hosted installation as one line: 11 elements, each followed by ";", with "\" before
// a ";" or a "\" inside an element.
struct TypeParamInstallationHebergee {
    TypeConfigInstallationServiceNT ConfigInstallationServiceNT;
    TypeConfigAdministrationDistance ConfigAdministrationDistance;
    TypeConfigDivers ConfigDivers;

    std::string VersTexte() const;
    // Exception "Paramètre incorrect" unless 11 elements starting with "CIHB3"; the list
    // encoding's, boolean and integer errors as they come.
    static TypeParamInstallationHebergee DepuisTexte(std::string_view ATexte);
    bool operator==(const TypeParamInstallationHebergee&) const = default;
};

} // namespace qv
