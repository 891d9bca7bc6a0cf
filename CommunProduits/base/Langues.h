#pragma once
// The interface language. The process and each thread keep their own ordered lists of preferred
// languages (16-bit language identifiers: 0x040C French of France, 0x0409 English of the United
// States; the low 10 bits are the primary language, the neutral form). The host's locale never
// counts: without any preference the program's own language, French, is used.
//
// At start-up the language file next to the executable ("<executable>.lng", an INI file in UTF-8)
// names the resource module and the languages it offers; the start-up language comes from the
// command line ("-Locale 1033"), the registry (value named by the executable's full path under
// "\Software\Vantrel\Locales", the user's then the machine's), or the file's default.
#include "CommunProduits/base/ModulesRessources.h"
#include "CommunProduits/base/Traductions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

QV_CHAINE_RESSOURCE(Langues, SModuleRessourceIntrouvable, "Module de ressource introuvable");

using TypeIdLangue = uint16_t;
inline constexpr TypeIdLangue CIdLangueFrancais = 0x040C;
inline constexpr TypeIdLangue CIdLangueFrancaisNeutre = 0x000C;

// The identifier with only its primary language (1036 gives 12).
constexpr TypeIdLangue LangueNeutre(TypeIdLangue AIdLangue) noexcept {
    return static_cast<TypeIdLangue>(AIdLangue & 0x3FF);
}

// Every line break (CR LF, a lone CR, a lone LF, an LF CR pair) written as CR LF.
std::string NormaliserFinsDeLigne(std::string_view ATexte);

// The process's preferred interface languages, in order; an empty list clears them. An identifier
// whose primary language is 0 raises the system-error exception naming "SetProcessPreferredUILanguages".
void DefinirLanguesInterface(std::span<const TypeIdLangue> ALangues);
// The calling thread's preferred interface languages (the web side sets them per request); an
// empty list clears them. An identifier whose primary language is 0 raises the system-error
// exception naming "SetThreadPreferredUILanguages".
void DefinirLanguesPrefereesThread(std::span<const TypeIdLangue> ALangues);
// The calling thread's own list, as last set (empty when none).
std::vector<TypeIdLangue> LanguesPrefereesThread();
// The languages to try for a text on the calling thread: the thread's, then the process's, each
// followed by its neutral form, without repeats and without primary language 0; French of France
// then French when that leaves nothing. The reference stays valid until the thread's next call.
const std::vector<TypeIdLangue>& LanguesPrefereesAvecRepli();

// One language offered by the installation.
struct TypeDefinitionLangue {
    TypeIdLangue IdLangue = 0;
    TypeIdLangue IdLangueNeutre = 0;
    // No other offered language has the same neutral language.
    bool SeuleLangueDeCetteLangueNeutre = false;
    // The language's own name ("Français", or "Français (Canada)" beside another French).
    std::string Description;
    // The language chosen at start-up.
    bool Actif = false;

    TypeDefinitionLangue() = default;
    TypeDefinitionLangue(TypeIdLangue AIdLangue, TypeIdLangue AIdLangueDemarrage)
        : IdLangue(AIdLangue), IdLangueNeutre(LangueNeutre(AIdLangue)),
          Actif(AIdLangue == AIdLangueDemarrage) {}
};
// In the order of the language file.
using TypeDefinitionsLangues = std::vector<TypeDefinitionLangue>;

// The process's language state.
class TChangementDeLangue {
public:
    // The language file of the running executable: its name with the extension ".lng", in its folder.
    TChangementDeLangue();
    // Reads the language file and sets the process's language when one is chosen. "Fichier" paths
    // are relative to the language file's folder; ANomExecutable names the recorded setting.
    // Exception SModuleRessourceIntrouvable without a usable "Module_" section; EConvertError for a
    // language that is not a number; the system-error exception naming "GetLocaleInfo" for a
    // language without a name.
    TChangementDeLangue(const std::string& ANomFichierLangues, const std::string& ANomExecutable);
    TChangementDeLangue(const TChangementDeLangue&) = delete;
    TChangementDeLangue& operator=(const TChangementDeLangue&) = delete;

    // Brings the resource module up to date or checks its version against AVersionExecutable, loads
    // it and attaches it to every module; True when a module is now attached.
    bool ChargerModuleDeRessources(TModulesProgramme& AModules, const TypeVersion& AVersionExecutable);
    // For the program's modules and the running executable's version.
    bool ChargerModuleDeRessources();

    const std::string& NomFichierDll() const noexcept { return FNomFichierDll; }
    const std::string& CheminMiseAJour() const noexcept { return FCheminMiseAJour; }
    // The digest a downloaded resource module must have (key "EmpreinteSha256" of its section).
    const std::string& EmpreinteSha256() const noexcept { return FEmpreinteSha256; }
    const TypeDefinitionsLangues& DefinitionsLangues() const noexcept { return FDefinitionsLangues; }

    // The process's state, created on first use; raises what the creation raises (and tries again
    // at the next call).
    static TChangementDeLangue& Instance();
    // Replaces the process's state (a program whose language file lies elsewhere, or a test).
    static void DefinirInstance(std::unique_ptr<TChangementDeLangue> AInstance);
    // Frees the state (at the dictionary's destruction).
    static void LibererInstance();

private:
    std::string FNomFichierDll;
    std::string FCheminMiseAJour;
    std::string FEmpreinteSha256;
    TypeDefinitionsLangues FDefinitionsLangues;
};

// The languages offered by the installation (the process's state, created when needed).
TypeDefinitionsLangues DefinitionsLangues();

// The program's modules: the executable first; a module's first request for its resource handle
// loads the resource module (ChargerModuleDeRessourcesDuModule).
TModulesProgramme& ModulesProgramme();

// The run time's request for the resource handle of the module named ANomFichierModule: loads the
// resource module, then returns the handle attached to that module; null when nothing matches or
// anything failed on the way.
TRefPaquet ChargerModuleDeRessourcesDuModule(const std::string& ANomFichierModule);

} // namespace qv
