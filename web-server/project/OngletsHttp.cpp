#include "web-server/project/OngletsHttp.h"

#include <array>
#include <map>
#include <mutex>

namespace qv {

namespace {

constexpr const char* CNomsEspaces[CNombreHttpEspaces] = {
    "HttpEspace_Enseignants", "HttpEspace_Etudiants", "HttpEspace_Invites", "HttpEspace_Accueil",
    "HttpEspace_Horva", "HttpMobile_Enseignants", "HttpMobile_Etudiants", "HttpEspace_Secretariat",
    "HttpEspace_Appariteur", "HttpMobile_Appariteur", "HttpMobile_Horva", "HttpEspace_PanneauInformations",
    "HttpMobile_Accueil", "HttpEspace_Parents", "HttpEspace_Entreprise", "HttpMobile_Parents",
    "HttpMobile_Entreprise",
};

struct TTablesOnglets {
    std::mutex Verrou;
    std::map<std::string, TypeDefinitionOnglet> Onglets;
    std::array<std::vector<TypeDeclarationOnglet>, CNombreHttpEspaces> Declarations;
};

TTablesOnglets& Tables() {
    static TTablesOnglets t;
    return t;
}

} // namespace

std::string THttpEspace::ToStr(TypeHttpEspace AEspace) {
    const auto i = static_cast<uint8_t>(AEspace);
    return i < CNombreHttpEspaces ? CNomsEspaces[i] : std::string();
}

bool THttpEspace::EstUnEspaceMobile(TypeHttpEspace AEspace) noexcept {
    return ToStr(AEspace).rfind("HttpMobile_", 0) == 0;
}

void TOngletHttp::DefinirOnglets(std::vector<TypeDefinitionOnglet> AOnglets) {
    TTablesOnglets& t = Tables();
    std::lock_guard v(t.Verrou);
    t.Onglets.clear();
    for (TypeDefinitionOnglet& o : AOnglets)
        t.Onglets[o.Onglet] = std::move(o);
}

void TOngletHttp::DefinirDeclarationsEspace(TypeHttpEspace AEspace, std::vector<TypeDeclarationOnglet> ADeclarations) {
    const auto i = static_cast<uint8_t>(AEspace);
    if (i >= CNombreHttpEspaces)
        return;
    TTablesOnglets& t = Tables();
    std::lock_guard v(t.Verrou);
    t.Declarations[i] = std::move(ADeclarations);
}

std::vector<TypeDeclarationOnglet> TOngletHttp::GetDeclarationsOngletsDEspace(TypeHttpEspace AEspace) {
    const auto i = static_cast<uint8_t>(AEspace);
    TTablesOnglets& t = Tables();
    std::lock_guard v(t.Verrou);
    return i < CNombreHttpEspaces ? t.Declarations[i] : std::vector<TypeDeclarationOnglet>();
}

std::string TOngletHttp::OngletPere(const std::string& AOnglet) {
    TTablesOnglets& t = Tables();
    std::lock_guard v(t.Verrou);
    const auto o = t.Onglets.find(AOnglet);
    return o == t.Onglets.end() ? std::string() : o->second.Pere;
}

std::string TOngletHttp::GetLibelleOngletDEspace(TypeHttpEspace AEspace, const std::string& AOnglet) {
    for (const TypeDeclarationOnglet& d : GetDeclarationsOngletsDEspace(AEspace))
        if (d.Onglet == AOnglet)
            return d.Libelle;
    return {};
}

bool TOngletHttp::OngletDansChemin(const std::string& AOnglet, const std::string& AChemin) {
    TTablesOnglets& t = Tables();
    std::lock_guard v(t.Verrou);
    std::string o = AOnglet;
    // The tree is the product's: a loop in it ends the walk.
    for (size_t pas = 0; !o.empty() && pas <= t.Onglets.size(); ++pas) {
        if (o == AChemin)
            return true;
        const auto i = t.Onglets.find(o);
        if (i == t.Onglets.end())
            return false;
        o = i->second.Pere;
    }
    return false;
}

bool TOngletHttp::EstOngletRessource(const std::string& AOnglet) {
    TTablesOnglets& t = Tables();
    std::lock_guard v(t.Verrou);
    const auto o = t.Onglets.find(AOnglet);
    return o != t.Onglets.end() && o->second.EstRessource;
}

} // namespace qv
