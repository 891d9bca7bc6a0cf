#pragma once
// Translations of the program's texts. Every text is written in French in the code as a resource
// string; the build lists them in each module's resource-string table ("DRC") and the resource
// module carries their translations ("CHAINES", one per language). One dictionary per process
// answers, for the calling thread, the text in the first of the thread's preferred languages that
// has a translation, else in French.
//
//   QV_CHAINE_RESSOURCE(MonUnite, SFichierIntrouvable, "Fichier %s introuvable");
//   throw Exception(Formater(ChargerChaine(SFichierIntrouvable), {nom}));
//
// The key of a resource string is the unit and the name joined by "_" ("MonUnite_SFichierIntrouvable").
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

// A resource string of the code: its key and its French text.
struct TChaineRessource {
    const char* Cle;
    const char* Texte;
};

// Declares a resource string; the build's packer finds these declarations in the sources (outside
// comments), so AUnite and ANom are plain names and ATexte string literals.
#define QV_CHAINE_RESSOURCE(AUnite, ANom, ATexte)                                                            \
    inline constexpr ::qv::TChaineRessource ANom {                                                           \
#AUnite "_" #ANom, ATexte                                                                            \
    }

// The text of a resource string for the calling thread: the dictionary's when there is one and it
// holds the key, else the code's own text.
std::string ChargerChaine(const TChaineRessource& AChaine);

QV_CHAINE_RESSOURCE(Traductions, SInstallationIncorrecte,
                    "Installation incorrecte : impossible de charger le module de ressources.");
QV_CHAINE_RESSOURCE(Traductions, SCleTraductionEnDoublon, "La clé de traduction %s est en doublon.");

// The command-line text that puts each text's number in front of it.
inline constexpr const char* CCommutateurNumerosClesTraduction = "-NumerosClesTraduction";
// Keys holding this text never show a number.
inline constexpr const char* CMarqueSansPrefixe = "_RS_SP_";

class TModuleProgramme;
class TModulesProgramme;
class TPaquetRessources;

// The product's own changes to the translations.
struct IPersonnalisationTraductions : virtual IInterface {
    QV_INTERFACE("{A35DF146-8576-4B6C-9356-0EA39E5B0831}");
    // Changes the text in place; AIdLangue is the language asked for.
    virtual void Personnaliser(std::string& ATexte, uint16_t AIdLangue) = 0;
};

// One text in every language of the dictionary, by language position.
class TChaineMultilingue {
public:
    explicit TChaineMultilingue(size_t ALangues);

    bool GetTraductionDeLangue(size_t AIndiceLangue, std::string& AValeur) const;
    void SetTraductionDeLangue(size_t AIndiceLangue, std::string AValeur);
    // The text for the calling thread: with one language its text as is; else the first of the
    // thread's languages found among ALangues with a text, else the text at AIndiceLangueParDefaut;
    // then, with AAjouterPrefixe, the prefix in front.
    std::string GetTraduction(std::span<const uint16_t> ALangues, size_t AIndiceLangueParDefaut,
                              bool AAjouterPrefixe) const;
    // The languages in the order the calling thread would try them.
    static std::vector<uint16_t> LanguesEvaluees(std::span<const uint16_t> ALangues,
                                                 size_t AIndiceLangueParDefaut);
    // True the first time only.
    bool Referencer();

    // Customises the text at AIndiceLangue (nothing when it has none there), always starting from
    // the text as loaded.
    void PersonnaliserTraductions(IPersonnalisationTraductions& APersonnalisation, size_t AIndiceLangue,
                                  uint16_t AIdLangue);

    const std::string& Prefixe() const noexcept { return FPrefixe; }
    void SetPrefixe(std::string APrefixe) { FPrefixe = std::move(APrefixe); }

private:
    std::vector<std::string> FTraductions;
    std::vector<bool> FDefinies;
    std::vector<std::string> FTraductionsInit;
    std::vector<bool> FPersonnalisees;
    std::string FPrefixe;
    bool FDejaReferencee = false;
};

// A resource string as the run time knows it: its module and its identifier in that module's table.
struct TypeModuleEtIdRessource {
    const TModuleProgramme* Module = nullptr;
    uint32_t IdRessource = 0;

    TypeModuleEtIdRessource() = default;
    TypeModuleEtIdRessource(const TModuleProgramme* AModule, uint32_t AIdRessource)
        : Module(AModule), IdRessource(AIdRessource) {}
    friend bool operator==(const TypeModuleEtIdRessource&, const TypeModuleEtIdRessource&) = default;
};

struct THachageModuleEtIdRessource {
    size_t operator()(const TypeModuleEtIdRessource& A) const noexcept {
        return std::hash<const void*>()(A.Module) ^
               (static_cast<size_t>(A.IdRessource) * 0x9E3779B97F4A7C15ull);
    }
};

struct IDictionnaireTraductions : virtual IInterface {
    QV_INTERFACE("{78D992CA-0BA9-4117-9B85-4B7B3A511AAF}");
    virtual std::vector<uint16_t> GetLangues() = 0;
    virtual std::vector<uint16_t> GetLanguesEvaluees() = 0;
    // Empty for a key the dictionary does not hold; keys are compared without regard to case.
    virtual std::string GetTraductionParCle(const std::string& ACle) = 0;
    // Empty when the dictionary does not hold the resource string.
    virtual std::string GetTraductionParRessource(const TModuleProgramme* AModule, uint32_t AIdRessource) = 0;
    virtual void PersonnaliserTraductions(IPersonnalisationTraductions* APersonnalisation,
                                          uint16_t AIdLangue) = 0;
    // Both maps hold at least one entry.
    virtual bool EstRempli() = 0;
    // GetTraductionParCle that tells a key it does not hold (False) from an empty text.
    virtual bool ChercherTraductionParCle(const std::string& ACle, std::string& ATraduction) = 0;
};

class TDictionnaireTraductions : public TImplemente<TObjetInterfacable, IDictionnaireTraductions> {
public:
    // From the resource module attached to the main module and the resource-string tables of every
    // module. Exception SInstallationIncorrecte when no resource module is attached; SCleTraductionEnDoublon
    // when two tables define one key; EConvertError for an identifier that is not five digits.
    explicit TDictionnaireTraductions(TModulesProgramme& AModules);
    const char* NomClasse() const noexcept override { return "TDictionnaireTraductions"; }

    std::vector<uint16_t> GetLangues() override;
    std::vector<uint16_t> GetLanguesEvaluees() override;
    std::string GetTraductionParCle(const std::string& ACle) override;
    std::string GetTraductionParRessource(const TModuleProgramme* AModule, uint32_t AIdRessource) override;
    void PersonnaliserTraductions(IPersonnalisationTraductions* APersonnalisation,
                                  uint16_t AIdLangue) override;
    bool EstRempli() override;
    bool ChercherTraductionParCle(const std::string& ACle, std::string& ATraduction) override;

protected:
    ~TDictionnaireTraductions() override;

private:
    void ChargerLangues(const TPaquetRessources& AModuleRessources);
    void ChargerTraductions(const TPaquetRessources& AModuleRessources, size_t AIndiceLangue);
    void AnalyserDrcDesModules(TModulesProgramme& AModules);
    void AnalyserDrc(const std::string& ADrc, const TModuleProgramme* AModule);
    TChaineMultilingue& Obtenir(const std::string& ACle);

    // Re-entrant: a customisation may itself load texts.
    std::recursive_mutex FSectionCritique;
    std::vector<uint16_t> FLangues;
    size_t FIndiceLangueParDefaut = 0;
    std::unordered_map<std::string, std::unique_ptr<TChaineMultilingue>> FDictParCle;
    std::unordered_map<TypeModuleEtIdRessource, TChaineMultilingue*, THachageModuleEtIdRessource>
        FDictParModuleEtIdRessource;
    bool FAjouterPrefixe = false;
};

// Holds the process's dictionary.
class TSingletonDictionnaireTraductions : public TClasseFinalisable {
public:
    // The dictionary, or none. It is built at the first call made on the main thread, once: a
    // failed attempt is never repeated, and a call made while it is being built gets none.
    static TRef<IDictionnaireTraductions> GetDictionnaire();
    // Releases the dictionary and the language state.
    static void Finaliser();
};

// The text of a resource string for the calling thread: the dictionary's, else as stored in the module.
std::string ChargerChaineDeRessource(const TModuleProgramme* AModule, uint32_t AIdRessource);
// The string as its module's table stores it, at most 4,095 UTF-16 units; empty when the module has
// no such string.
std::string ChargerChaineSansTraduction(const TModuleProgramme* AModule, uint32_t AIdRessource);
// Customises every text of the language (and of its neutral form) when there is a dictionary.
void PersonnaliserToutesLesTraductions(IPersonnalisationTraductions* APersonnalisation, uint16_t AIdLangue);
// The start-up check: Exception SInstallationIncorrecte without a filled dictionary. Registered in
// the deferred initialisations (TInitialisationsDifferees::Enregistrer) by the program entry, so
// that the work registered before it runs, and fails, first.
void VerifierDictionnaireTraductions();

// Reading of the translation texts ("CHAINES"): for each element, its key (entities decoded), its
// number prefix ("57 ", empty without number) and its text (line breaks as CR LF, entities decoded,
// trimmed). Exceptions of the entity decoding propagate.
void AnalyserChaines(
    std::string_view ATexte,
    const std::function<void(std::string ACle, std::string APrefixe, std::string ATexte)>& AElement);

} // namespace qv
