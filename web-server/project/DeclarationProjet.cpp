#include "web-server/project/DeclarationProjet.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/EncodageUrl.h"
#include "CommunProduits/base/ValeursSimples.h"
#include "platform/json/Json.h"
#include "platform/regex/Regex.h"
#include "web-server/core/TexteHttp.h"
#include "web-server/project/ProtectionCRC.h"

#include <charconv>
#include <stdexcept>

namespace qv {

namespace {

using plateforme::TObjetJson;
using plateforme::TTableauJson;
using plateforme::TValeurJson;
using plateforme::TypeValeurJson;

// A member of the wrong type ends the reading, as any fault of the text does.
struct EDeclarationInvalide : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const TValeurJson* Membre(const TObjetJson& AObjet, std::string_view ANom, TypeValeurJson AType) {
    const TValeurJson* v = AObjet.Trouver(ANom);
    if (!v || v->Type() == TypeValeurJson::Nul)
        return nullptr;
    if (v->Type() != AType)
        throw EDeclarationInvalide(std::string(ANom));
    return v;
}
const TTableauJson* Tableau(const TObjetJson& AObjet, std::string_view ANom) {
    return static_cast<const TTableauJson*>(Membre(AObjet, ANom, TypeValeurJson::Tableau));
}
std::string Chaine(const TValeurJson& AValeur) {
    if (AValeur.Type() != TypeValeurJson::Chaine)
        throw EDeclarationInvalide("chaîne attendue");
    return static_cast<const plateforme::TChaineJson&>(AValeur).Valeur();
}
std::string Chaine(const TObjetJson& AObjet, std::string_view ANom) {
    const TValeurJson* v = Membre(AObjet, ANom, TypeValeurJson::Chaine);
    return v ? Chaine(*v) : std::string();
}
bool Booleen(const TObjetJson& AObjet, std::string_view ANom) {
    const TValeurJson* v = Membre(AObjet, ANom, TypeValeurJson::Booleen);
    return v && static_cast<const plateforme::TBooleenJson*>(v)->Valeur();
}
int64_t Entier(const TValeurJson& AValeur) {
    if (AValeur.Type() != TypeValeurJson::Nombre)
        throw EDeclarationInvalide("nombre attendu");
    const std::string& t = static_cast<const plateforme::TNombreJson&>(AValeur).Texte();
    int64_t r = 0;
    const auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), r);
    if (ec != std::errc() || fin != t.data() + t.size())
        throw EDeclarationInvalide("entier attendu : " + t);
    return r;
}
uint32_t Cardinal(const TObjetJson& AObjet, std::string_view ANom) {
    const TValeurJson* v = Membre(AObjet, ANom, TypeValeurJson::Nombre);
    if (!v)
        return 0;
    const int64_t n = Entier(*v);
    if (n < 0 || n > UINT32_MAX)
        throw EDeclarationInvalide(std::string(ANom) + " hors bornes");
    return static_cast<uint32_t>(n);
}
const TObjetJson& Objet(const TValeurJson& AValeur) {
    if (AValeur.Type() != TypeValeurJson::Objet)
        throw EDeclarationInvalide("objet attendu");
    return static_cast<const TObjetJson&>(AValeur);
}
std::vector<std::string> Chaines(const TObjetJson& AObjet, std::string_view ANom) {
    std::vector<std::string> r;
    if (const TTableauJson* t = Tableau(AObjet, ANom))
        for (size_t i = 0; i < t->Nombre(); ++i)
            r.push_back(Chaine(t->Element(i)));
    return r;
}
std::vector<TypeFichierDeclare> Fichiers(const TObjetJson& AObjet, std::string_view ANom) {
    std::vector<TypeFichierDeclare> r;
    if (const TTableauJson* t = Tableau(AObjet, ANom))
        for (size_t i = 0; i < t->Nombre(); ++i) {
            const TObjetJson& o = Objet(t->Element(i));
            r.push_back({Chaine(o, "n"), Cardinal(o, "c")});
        }
    return r;
}

void Signaler(TypeListe<std::string>* AErreurs, std::string ALigne) {
    if (AErreurs)
        AErreurs->Ajouter(std::move(ALigne));
}

// The part of a script's identifier before its first ".js", after its last backslash.
std::string NomDeBaseJS(const std::string& AFichier) {
    std::string r = AFichier.substr(0, AFichier.find(".js"));
    const size_t barre = r.rfind('\\');
    return barre == std::string::npos ? r : r.substr(barre + 1);
}

void LireGroupes(const TObjetJson& AEspace, bool AEstJS, const TDeclarationEmbarquee& ADeclaration,
                 TypeEspaceDeclare& AResultat, TypeListe<std::string>* AErreurs) {
    const TTableauJson* groupes = Tableau(AEspace, AEstJS ? "groupesJS" : "groupesCSS");
    if (!groupes)
        return;
    for (size_t i = 0; i < groupes->Nombre(); ++i) {
        const TObjetJson& o = Objet(groupes->Element(i));
        TypeGroupeDeclare g;
        g.Nom = MinusculesAscii(Chaine(o, "nom"));
        if (AEstJS && Booleen(o, "defer")) {
            g.Defer = true;
            g.EstPreDefer = Booleen(o, "estPreDefer");
            if (!g.EstPreDefer)
                g.NomPreDefer = Chaine(o, "nomPreDefer");
        }
        if (const TTableauJson* req = Tableau(o, "require"))
            for (size_t j = 0; j < req->Nombre(); ++j) {
                const int64_t pos = Entier(req->Element(j));
                if (pos < 0 || pos >= static_cast<int64_t>(ADeclaration.Requires.size())) {
                    Signaler(AErreurs, AResultat.Nom + (AEstJS ? " fichier js d'ordre " : " fichier css d'ordre ") +
                                           std::to_string(pos) + " non trouvé");
                    continue;
                }
                const std::string& f = ADeclaration.Requires[static_cast<size_t>(pos)].Nom;
                if (AEstJS) {
                    AResultat.ListeFichiersJS.Ajouter(NomDeBaseJS(f));
                    if (ADeclaration.RequiresManquants.Contient(f))
                        continue;
                }
                g.Fichiers.push_back(f);
            }
        g.FichiersVirtuels = Chaines(o, "requireV");
        (AEstJS ? AResultat.GroupesJS : AResultat.GroupesCSS).push_back(std::move(g));
    }
}

void LireCorps(const TObjetJson& ARacine, const TPaquetRessources& ARessources, TDeclarationEmbarquee& AResultat,
               TypeListe<std::string>* AErreurs) {
    AResultat.CheminCssRegroupement = Chaine(ARacine, "cheminCssRegroupement");
    for (const std::string& e : Chaines(ARacine, "listeErreursPrecompilation"))
        Signaler(AErreurs, "Erreur pré-compilation : " + e);

    AResultat.Requires = Fichiers(ARacine, "requires");
    for (const TypeFichierDeclare& f : AResultat.Requires) {
        const auto octets = LireRessourceWeb(ARessources, f.Nom);
        if (!octets)
            AResultat.RequiresManquants.Ajouter(f.Nom);
        else if (Crc32FichierWeb(*octets) != f.CRC32)
            Signaler(AErreurs, "Fichier corrompus : " + f.Nom);
    }
    for (const TypeFichierDeclare& f : Fichiers(ARacine, "ressources"))
        AResultat.RessourcesExistantes[f.Nom] = TProtectionCRCFichierRessource::CalculerCRC32Protege(f.CRC32);
    for (std::string& n : Chaines(ARacine, "ressourceDll"))
        AResultat.RessourcesDll.Ajouter(std::move(n));

    if (const TTableauJson* espaces = Tableau(ARacine, "espaces"))
        for (size_t i = 0; i < espaces->Nombre(); ++i) {
            const TObjetJson& o = Objet(espaces->Element(i));
            TypeEspaceDeclare e;
            e.Nom = Chaine(o, "nom");
            e.Numero = Cardinal(o, "numero");
            e.EspaceMobile = Booleen(o, "espaceMobile");
            LireGroupes(o, true, AResultat, e, AErreurs);
            LireGroupes(o, false, AResultat, e, AErreurs);
            AResultat.Espaces.push_back(std::move(e));
        }
}

} // namespace

std::string TDeclarationProjetHttp::GetNomRC(std::string_view ANomFichier, std::string_view ANomInstance) {
    std::string r = http::RemplacerTout(ANomFichier, "wwwroot\\", "");
    r = http::RemplacerTout(r, "\\", "_");
    r = http::RemplacerTout(r, ".", "_");
    r = std::string(ANomInstance) + "_" + r;
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return http::RemplacerTout(http::RemplacerTout(r, "+", "_PLUS_"), "-", "_MOINS_");
}

std::string TDeclarationProjetHttp::ConstruireChaineFichier(std::string_view AContenu, std::string_view AIdentifiant,
                                                            bool APourProd) {
    std::string contenu(AContenu);
    if (!APourProd) {
        if (!contenu.starts_with("\"use strict\""))
            contenu = "'use strict';" + contenu;
        contenu += "\r\n";
    }
    std::string identifiant(AIdentifiant);
    for (char& c : identifiant)
        if (c == '\\')
            c = '/';
    return "QV.fModule({f:function(exports,require,module,global){" + contenu + "},fn:'" + identifiant + "'});";
}

TypeEnsemble<std::string> TOutilsRechercheProjetHttp::RechercheRessourcesDll(
    std::string_view AChaine, const TypeFonctionControleRessourceDll& AControle) {
    // Compiled once; a compiled expression may be shared by threads.
    static const auto CExpressions = [] {
        std::vector<std::pair<std::string, plateforme::TExpressionReguliere>> r;
        for (const char* extension : {"png", "cur"}) {
            plateforme::TExpressionReguliere e;
            std::string erreur;
            // The lookahead's dot is left unescaped: any character before the extension will do.
            if (!e.Compiler(std::string("(?i)(?:FichiersRessource/)(.*?)(?=.") + extension + "\")", erreur))
                throw std::logic_error(erreur);
            r.emplace_back(extension, std::move(e));
        }
        return r;
    }();
    TypeEnsemble<std::string> r;
    for (const auto& [extension, e] : CExpressions) {
        std::string erreur;
        const auto correspondances = e.Correspondances(AChaine, plateforme::COptionRegexNonVide, erreur);
        if (!correspondances)
            continue;
        for (const plateforme::TCorrespondance& c : *correspondances) {
            const std::string m = MinusculesAscii(c.Groupe(AChaine, 1));
            r.Ajouter(DecoderTexteUrl(m) + "." + extension);
            if (AControle)
                AControle(m, extension);
        }
    }
    return r;
}

std::string NomFichierDeclarationProjets(std::string_view ANomInstance) {
    return "declarationProjets_" + std::string(ANomInstance) + ".json";
}

std::optional<std::span<const uint8_t>> LireRessourceWeb(const TPaquetRessources& ARessources,
                                                         std::string_view ANomFichier) {
    return ARessources.Chercher(CGenreRcData,
                                TDeclarationProjetHttp::GetNomRC(ANomFichier, CInstanceRessourcesWeb));
}

uint32_t Crc32FichierWeb(std::span<const uint8_t> AOctets) {
    return TMethodesMathematique::Crc32(AOctets, 0xFFFFFFFFu);
}

TDeclarationEmbarquee TDeclarationEmbarquee::Lire(const TPaquetRessources& ARessources,
                                                  std::string_view ANomInstance, TypeListe<std::string>* AErreurs) {
    TDeclarationEmbarquee r;
    const std::string nom = NomFichierDeclarationProjets(ANomInstance);
    const auto octets = LireRessourceWeb(ARessources, nom);
    if (!octets) {
        Signaler(AErreurs, "PROD : Fichier source " + nom + " non trouvé");
        return r;
    }
    std::string_view texte(reinterpret_cast<const char*>(octets->data()), octets->size());
    if (texte.starts_with("\xEF\xBB\xBF"))
        texte.remove_prefix(3);
    std::unique_ptr<TValeurJson> racine;
    if (!plateforme::LireJson(texte, racine).Reussi || racine->Type() != TypeValeurJson::Objet)
        return r;
    r.Lue = true;
    try {
        LireCorps(static_cast<const TObjetJson&>(*racine), ARessources, r, AErreurs);
    } catch (const std::exception&) {
        // A malformed declaration keeps what was read before the fault.
    }
    return r;
}

} // namespace qv
