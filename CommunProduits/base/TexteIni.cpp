#include "CommunProduits/base/TexteIni.h"

#include "CommunProduits/base/Chaines.h"

namespace qv {

std::vector<TSectionIni> LireTexteIni(std::string_view ATexte) {
    if (ATexte.starts_with("\xEF\xBB\xBF"))
        ATexte.remove_prefix(3);
    std::vector<TSectionIni> sections;
    size_t debut = 0;
    while (debut <= ATexte.size()) {
        size_t fin = ATexte.find('\n', debut);
        if (fin == std::string_view::npos)
            fin = ATexte.size();
        std::string_view ligne = Rogner(ATexte.substr(debut, fin - debut));
        debut = fin + 1;
        if (ligne.empty() || ligne.front() == ';' || ligne.front() == '#')
            continue;
        if (ligne.front() == '[') {
            const size_t ferme = ligne.find(']');
            if (ferme != std::string_view::npos)
                sections.push_back({std::string(Rogner(ligne.substr(1, ferme - 1))), {}});
            continue;
        }
        const size_t egal = ligne.find('=');
        if (egal == std::string_view::npos || sections.empty())
            continue;
        sections.back().Valeurs.emplace_back(std::string(Rogner(ligne.substr(0, egal))),
                                             std::string(Rogner(ligne.substr(egal + 1))));
    }
    return sections;
}

std::string ValeurIni(const TSectionIni& ASection, std::string_view ACle) {
    for (const auto& [cle, valeur] : ASection.Valeurs)
        if (EgalSansCasseAscii(cle, ACle))
            return valeur;
    return {};
}

std::string ValeurIni(const std::vector<TSectionIni>& ASections, std::string_view ASection,
                      std::string_view ACle) {
    for (const TSectionIni& s : ASections)
        if (EgalSansCasseAscii(s.Nom, ASection))
            for (const auto& [cle, valeur] : s.Valeurs)
                if (EgalSansCasseAscii(cle, ACle))
                    return valeur;
    return {};
}

} // namespace qv
