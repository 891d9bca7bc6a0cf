#include "web-server/project/EmpaquetageClientWeb.h"

#include "CommunProduits/base/Exceptions.h"
#include "platform/json/Json.h"
#include "web-server/project/DeclarationProjet.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace qv {

namespace {

using plateforme::TObjetJson;
using plateforme::TTableauJson;
using plateforme::TValeurJson;
using plateforme::TypeValeurJson;

std::optional<std::vector<uint8_t>> LireOctets(const std::filesystem::path& AChemin) {
    std::ifstream f(AChemin, std::ios::binary);
    if (!f)
        return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::filesystem::path CheminFichier(const std::string& ADossier, std::string ANom) {
    for (char& c : ANom)
        if (c == '\\')
            c = '/';
    return std::filesystem::path(ADossier) / ANom;
}

// A copy of a file list, each "c" recomputed from the file when asked; the files found go to AEntrees.
std::unique_ptr<TValeurJson> Fichiers(const TTableauJson& AListe, const std::string& ADossier, bool ACalculerCRC,
                                      std::vector<TPaquetRessources::TEntree>& AEntrees, std::set<std::string>& ANoms) {
    auto r = std::make_unique<TTableauJson>();
    for (size_t i = 0; i < AListe.Nombre(); ++i) {
        const TValeurJson& v = AListe.Element(i);
        const TValeurJson* n = v.Type() == TypeValeurJson::Objet ? static_cast<const TObjetJson&>(v).Trouver("n")
                                                                  : nullptr;
        if (!n || n->Type() != TypeValeurJson::Chaine) {
            r->Ajouter(v.Cloner());
            continue;
        }
        const std::string nom = static_cast<const plateforme::TChaineJson*>(n)->Valeur();
        const auto octets = LireOctets(CheminFichier(ADossier, nom));
        const std::string nomRC = TDeclarationProjetHttp::GetNomRC(nom, CInstanceRessourcesWeb);
        if (octets && ANoms.insert(nomRC).second)
            AEntrees.push_back({CGenreRcData, nomRC, 0, *octets});
        if (!ACalculerCRC || !octets) {
            r->Ajouter(v.Cloner());
            continue;
        }
        const auto& o = static_cast<const TObjetJson&>(v);
        auto copie = std::make_unique<TObjetJson>();
        for (size_t j = 0; j < o.Nombre(); ++j)
            copie->Ajouter(o.Nom(j), o.Nom(j) == "c" ? std::make_unique<plateforme::TNombreJson>(
                                                           static_cast<int64_t>(Crc32FichierWeb(*octets)))
                                                     : o.Valeur(j).Cloner());
        r->Ajouter(std::move(copie));
    }
    return r;
}

} // namespace

std::vector<TPaquetRessources::TEntree> EntreesClientWeb(const std::string& ADossier, const std::string& ADeclaration,
                                                         std::string_view ANomInstance, bool ACalculerCRC) {
    const auto octets = LireOctets(ADeclaration);
    if (!octets)
        throw EConvertError("Déclaration illisible : " + ADeclaration);
    std::string_view texte(reinterpret_cast<const char*>(octets->data()), octets->size());
    if (texte.starts_with("\xEF\xBB\xBF"))
        texte.remove_prefix(3);
    std::unique_ptr<TValeurJson> racine;
    const plateforme::TResultatJson lu = plateforme::LireJson(texte, racine);
    if (!lu.Reussi || racine->Type() != TypeValeurJson::Objet)
        throw EConvertError("Déclaration JSON invalide : " + ADeclaration + " " + lu.Message);
    const auto& objet = static_cast<const TObjetJson&>(*racine);

    std::vector<TPaquetRessources::TEntree> entrees;
    std::set<std::string> noms;
    TObjetJson declaration;
    for (size_t i = 0; i < objet.Nombre(); ++i) {
        const std::string& nom = objet.Nom(i);
        const TValeurJson& v = objet.Valeur(i);
        if ((nom == "requires" || nom == "ressources") && v.Type() == TypeValeurJson::Tableau)
            declaration.Ajouter(nom, Fichiers(static_cast<const TTableauJson&>(v), ADossier, ACalculerCRC, entrees, noms));
        else
            declaration.Ajouter(nom, v.Cloner());
    }
    const std::string texteDeclaration = "\xEF\xBB\xBF" + plateforme::TexteJson(declaration);
    entrees.push_back({CGenreRcData,
                       TDeclarationProjetHttp::GetNomRC(NomFichierDeclarationProjets(ANomInstance), CInstanceRessourcesWeb),
                       0, std::vector<uint8_t>(texteDeclaration.begin(), texteDeclaration.end())});
    return entrees;
}

} // namespace qv
