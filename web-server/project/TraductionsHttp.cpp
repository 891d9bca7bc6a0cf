#include "web-server/project/TraductionsHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/ValeursSimples.h"
#include "platform/json/Json.h"
#include "web-server/project/ProtectionCRC.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace qv {

void TBlocTraductionRacineHttp::Ajouter(const std::string& AFichier, const std::string& ACle,
                                        const std::string& ATexte) {
    FTextes[MinusculesAscii(AFichier)][ACle] = ATexte;
}

const TCacheTraductionHttp::TCalcul& TCacheTraductionHttp::Calculer(uint32_t AEspace, const std::string& ANomEspace,
                                                                    const TypeEnsemble<std::string>& AListeFichiersJS,
                                                                    const std::string& ALangue) {
    const std::pair<std::string, std::string> cle(std::to_string(AEspace) + ":" + ANomEspace, ALangue);
    if (FCacheActif)
        if (const auto i = FCalculs.find(cle); i != FCalculs.end())
            return i->second;

    ++FNombreConstructions;
    const TBlocTraductionRacineHttp bloc = FCreateBloc ? FCreateBloc() : TBlocTraductionRacineHttp();
    using namespace plateforme;
    TObjetJson racine;
    racine.Ajouter("langue", std::make_unique<TChaineJson>(ALangue));
    auto textes = std::make_unique<TObjetJson>();
    for (const auto& [fichier, cles] : bloc.Textes()) {
        if (!AListeFichiersJS.Contient(fichier))
            continue;
        auto o = std::make_unique<TObjetJson>();
        for (const auto& [c, t] : cles)
            o->Ajouter(c, std::make_unique<TChaineJson>(t));
        textes->Ajouter(fichier, std::move(o));
    }
    racine.Ajouter("textes", std::move(textes));
    TCalcul r;
    r.Contenu = "module.exports = " + TexteJson(racine) + ";";
    r.CRC = TProtectionCRCFichierRessource::CalculerCRC32Protege(TMethodesMathematique::Crc32_Old(r.Contenu));
    if (FCacheActif)
        return FCalculs[cle] = std::move(r);
    FDernier = std::move(r);
    return FDernier;
}

std::string TCacheTraductionHttp::GetContenu(uint32_t AEspace, const std::string& ANomEspace,
                                             const TypeEnsemble<std::string>& AListeFichiersJS,
                                             const std::string& ALangue) {
    return Calculer(AEspace, ANomEspace, AListeFichiersJS, ALangue).Contenu;
}

std::string TCacheTraductionHttp::GetCRC(uint32_t AEspace, const std::string& ANomEspace,
                                         const TypeEnsemble<std::string>& AListeFichiersJS, const std::string& ALangue) {
    return Calculer(AEspace, ANomEspace, AListeFichiersJS, ALangue).CRC;
}

void TCacheTraductionHttp::ViderCache() {
    FCalculs.clear();
}

namespace {

// The keys of one module as a tree: a dotted key is a path of nested objects.
struct TNoeudCles {
    std::vector<std::pair<std::string, std::unique_ptr<TNoeudCles>>> Membres; // null: a text
    TNoeudCles* Enfant(const std::string& ANom) {
        for (auto& [nom, n] : Membres)
            if (nom == ANom)
                return n.get();
        Membres.emplace_back(ANom, std::make_unique<TNoeudCles>());
        return Membres.back().second.get();
    }
    void AjouterTexte(const std::string& ANom) {
        for (const auto& [nom, n] : Membres)
            if (nom == ANom)
                return;
        Membres.emplace_back(ANom, nullptr);
    }
};

void Declarations(const TNoeudCles& ANoeud, int32_t ANiveau, std::string& ATexte) {
    const std::string indentation(size_t(2 * ANiveau), ' ');
    for (size_t i = 0; i < ANoeud.Membres.size(); ++i) {
        const auto& [nom, enfant] = ANoeud.Membres[i];
        ATexte += indentation + nom;
        if (enfant) {
            ATexte += ": {\r\n";
            Declarations(*enfant, ANiveau + 1, ATexte);
            ATexte += indentation + "}";
        } else {
            ATexte += ": ''";
        }
        if (i + 1 < ANoeud.Membres.size())
            ATexte += ",";
        ATexte += "\r\n";
    }
}

bool FinitPar(const std::string& ATexte, const std::string& AFin) {
    return ATexte.size() >= AFin.size() && ATexte.compare(ATexte.size() - AFin.size(), AFin.size(), AFin) == 0;
}

} // namespace

bool GenererFichierTS(const std::string& AModule, const std::map<std::string, std::string>& ATextes,
                      const std::string& AChemin, bool AAvecExport) {
    std::string texte;
    {
        std::ifstream f(AChemin, std::ios::binary);
        if (!f)
            throw Exception("Impossible d'ouvrir le fichier " + AChemin);
        texte.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    if (texte.rfind("\xEF\xBB\xBF", 0) == 0)
        texte.erase(0, 3);

    std::string tete = texte, reste, protegee, queue;
    if (const size_t d = texte.find(CDebutPartieProtegeeTraductions); d != std::string::npos) {
        tete = texte.substr(0, d);
        reste = texte.substr(d + std::string_view(CDebutPartieProtegeeTraductions).size());
        protegee = reste;
        if (const size_t f = reste.find(CFinPartieProtegeeTraductions); f != std::string::npos) {
            protegee = reste.substr(0, f);
            queue = reste.substr(f + std::string_view(CFinPartieProtegeeTraductions).size());
        }
    }

    TNoeudCles racine;
    for (const auto& [cle, valeur] : ATextes) {
        TNoeudCles* n = &racine;
        std::string_view reste_cle = cle;
        for (size_t p; (p = reste_cle.find('.')) != std::string_view::npos; reste_cle.remove_prefix(p + 1))
            n = n->Enfant(std::string(reste_cle.substr(0, p)));
        n->AjouterTexte(std::string(reste_cle));
    }
    std::string corps = "\r\n";
    Declarations(racine, 1, corps);

    const std::string constante = "Trad" + PremiereLettreMajuscule(AModule);
    if (texte.find(CImportTraductionsModule) == std::string::npos)
        tete += std::string("\r\n") + CImportTraductionsModule + "\r\n";
    std::string declaration = "const " + constante + " = TraductionsModule.getModule('" + AModule + "', {" + corps + "});";
    if (AAvecExport)
        declaration += "\r\nexport {" + constante + "};";
    declaration = "\r\n" + declaration + "\r\n";
    if (!protegee.empty() && protegee == declaration)
        return false;

    std::string nouveau = "\xEF\xBB\xBF" + tete;
    if (protegee.empty())
        nouveau += "\r\n";
    nouveau += std::string(CDebutPartieProtegeeTraductions) + declaration + CFinPartieProtegeeTraductions + queue;
    std::ofstream f(AChemin, std::ios::binary | std::ios::trunc);
    if (!f || !f.write(nouveau.data(), std::streamsize(nouveau.size())) || !f.flush())
        throw Exception("Impossible d'écrire le fichier " + AChemin);
    return true;
}

void TCacheTraductionHttp::GenererTS(const TypeListe<std::string>& AListe) {
    if (!FCreateBloc)
        return;
    const TBlocTraductionRacineHttp bloc = FCreateBloc();
    for (const auto& [module, textes] : bloc.Textes()) {
        for (const std::string& chemin : AListe) {
            const std::string nom = MinusculesAscii(module) + ".tsx";
            if (FinitPar(chemin, "\\" + nom) || FinitPar(chemin, "/" + nom)) {
                GenererFichierTS(module, textes, chemin);
                break;
            }
        }
    }
}

} // namespace qv
