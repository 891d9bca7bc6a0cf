#pragma once
// The web spaces and the tabs of the web client, as far as the server's pages read them: the
// seventeen spaces with their names and kind (phone or not), and the tab tree with the
// declarations of each space (set by the product's tables at start-up).
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

enum class TypeHttpEspace : uint8_t {
    HttpEspace_Enseignants,
    HttpEspace_Etudiants,
    HttpEspace_Invites,
    HttpEspace_Accueil,
    HttpEspace_Horva,
    HttpMobile_Enseignants,
    HttpMobile_Etudiants,
    HttpEspace_Secretariat,
    HttpEspace_Appariteur,
    HttpMobile_Appariteur,
    HttpMobile_Horva,
    HttpEspace_PanneauInformations,
    HttpMobile_Accueil,
    HttpEspace_Parents,
    HttpEspace_Entreprise,
    HttpMobile_Parents,
    HttpMobile_Entreprise,
};
inline constexpr uint8_t CNombreHttpEspaces = 17;

class THttpEspace {
public:
    THttpEspace() = delete;
    // The enumeration name; empty for a value outside the enumeration.
    static std::string ToStr(TypeHttpEspace AEspace);
    static bool EstUnEspaceMobile(TypeHttpEspace AEspace) noexcept;
};

// One tab as a space shows it, in display order.
struct TypeDeclarationOnglet {
    std::string Onglet;
    std::string Libelle;
    bool Publie = false;
    bool AvecMotDePasse = false;
};

// One tab of the tree: its parent (empty for a root) and whether it is a resource tab.
struct TypeDefinitionOnglet {
    std::string Onglet;
    std::string Pere;
    bool EstRessource = false;
};

class TOngletHttp {
public:
    TOngletHttp() = delete;
    // The product's tables; replace what was set before.
    static void DefinirOnglets(std::vector<TypeDefinitionOnglet> AOnglets);
    static void DefinirDeclarationsEspace(TypeHttpEspace AEspace, std::vector<TypeDeclarationOnglet> ADeclarations);

    static std::vector<TypeDeclarationOnglet> GetDeclarationsOngletsDEspace(TypeHttpEspace AEspace);
    // Empty for a root or an unknown tab.
    static std::string OngletPere(const std::string& AOnglet);
    // Empty when the space does not declare it.
    static std::string GetLibelleOngletDEspace(TypeHttpEspace AEspace, const std::string& AOnglet);
    // True when AChemin is the tab itself or one of its ancestors.
    static bool OngletDansChemin(const std::string& AOnglet, const std::string& AChemin);
    static bool EstOngletRessource(const std::string& AOnglet);
};

} // namespace qv
