#include "web-server/project/RequiresProjet.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/FichiersTexte.h"
#include "CommunProduits/base/OptionsDynamiques.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qv {

namespace {

bool EstGuillemet(char c) noexcept { return c == '\'' || c == '`' || c == '"'; }

void Signaler(TypeListe<std::string>* AErreurs, std::string ALigne) {
    if (AErreurs)
        AErreurs->Ajouter(std::move(ALigne));
}

} // namespace

std::string NomSansDossier(const std::string& AChemin) {
    const size_t p = AChemin.find_last_of("/\\");
    return p == std::string::npos ? AChemin : AChemin.substr(p + 1);
}

std::string ExtensionIdentifiant(const std::string& ANom) {
    const size_t p = ANom.find_last_of(".\\/");
    return p == std::string::npos || ANom[p] != '.' ? std::string() : MinusculesAscii(ANom.substr(p));
}

bool CommenceParSansCasse(std::string_view ATexte, std::string_view ADebut) noexcept {
    return ATexte.size() >= ADebut.size() && EgalSansCasseAscii(ATexte.substr(0, ADebut.size()), ADebut);
}

bool FinitParSansCasse(std::string_view ATexte, std::string_view AFin) noexcept {
    return ATexte.size() >= AFin.size() && EgalSansCasseAscii(ATexte.substr(ATexte.size() - AFin.size()), AFin);
}

TExtraireInfosFichier::TExtraireInfosFichier() {
    std::string erreur;
    FExpressionRequire.Compiler(R"((.*?)\brequire\b(.*?)\s*\((.*?)\)(.*))", erreur);
    FExpressionOptions.Compiler(R"(\/\*qv-import (.*?)\*\/)", erreur);
}

bool TExtraireInfosFichier::Extraire(const std::string& ANomComplet, TypeListe<std::string>* AErreurs) {
    std::ifstream f(ANomComplet, std::ios::binary);
    if (!f)
        throw std::runtime_error("Impossible d'ouvrir le fichier " + ANomComplet);
    const std::string octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::string texte;
    bool decode = false;
    try {
        TFluxMemoireTexte flux(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(octets.data()), octets.size()));
        flux.LireContenu(texte, TEncodage::UTF8());
        // Without a mark of another encoding the bytes themselves must be UTF-8.
        const bool utf16 = octets.starts_with("\xff\xfe") || octets.starts_with("\xfe\xff");
        decode = utf16 || EstUtf8Valide(std::string_view(octets).substr(octets.starts_with("\xef\xbb\xbf") ? 3 : 0));
    } catch (const std::exception&) {
        decode = false;
    }
    if (!decode) {
        Signaler(AErreurs, "Echec lecture fichier " + NomSansDossier(ANomComplet));
        return false;
    }
    if (OptionsLibrairies.debug) {
        std::string copie = texte;
        for (size_t p; (p = copie.find("\r\n")) != std::string::npos;)
            copie.erase(p, 2);
        if (copie.find_first_of("\r\n") != std::string::npos)
            Signaler(AErreurs, "Retour chariot incorrect dans " + NomSansDossier(ANomComplet));
    }
    ExtraireTexte(texte, ANomComplet, AErreurs);
    return true;
}

void TExtraireInfosFichier::ExtraireTexte(std::string_view ATexte, const std::string& ANomComplet,
                                          TypeListe<std::string>* AErreurs) {
    FPrivateJS = ATexte.find("/*[NO_MODULE]*/") == std::string_view::npos;
    std::string erreur;
    const auto correspondances = FExpressionRequire.Correspondances(ATexte, 0, erreur);
    if (!correspondances)
        return;
    for (const plateforme::TCorrespondance& c : *correspondances) {
        const std::string ligne(Rogner(c.Groupe(ATexte, 0)));
        const std::string_view avant = Rogner(c.Groupe(ATexte, 1));
        const std::string_view entre = Rogner(c.Groupe(ATexte, 2));
        const std::string_view argument = Rogner(c.Groupe(ATexte, 3));
        const std::string_view reste = Rogner(c.Groupe(ATexte, 4));
        if (!avant.empty() && avant.find("//") != std::string_view::npos)
            continue;
        const bool estRessource = entre == ".ressource";
        if ((!entre.empty() && !estRessource) || argument.empty() || !EstGuillemet(argument[0]))
            continue;
        size_t fin = std::string_view::npos;
        for (const char q : {'\'', '`', '"'})
            if (argument.size() > 2 && (fin = argument.find(q, 2)) != std::string_view::npos)
                break;
        if (fin == std::string_view::npos)
            continue;
        std::string nom(Rogner(argument.substr(0, fin + 1)));
        const std::string_view queue = argument.substr(fin + 1);
        if (nom.size() >= 2 && EstGuillemet(nom.front()) && nom.front() == nom.back())
            nom = nom.substr(1, nom.size() - 2);
        std::replace(nom.begin(), nom.end(), '/', '\\');
        TypeRequire r;
        r.NomRacine = MinusculesAscii(Rogner(nom));
        if (OptionsLibrairies.debug) {
            const size_t d = queue.find("/*");
            const size_t f = d == std::string_view::npos ? d : queue.find("*/", d + 2);
            if (f != std::string_view::npos && !Rogner(queue.substr(d + 2, f - d - 2)).empty())
                Signaler(AErreurs, "Erreur require avec ancien type de comm obsolète " + ligne + " - " + ANomComplet);
        }
        bool defer = false;
        if (const auto o = FExpressionOptions.Chercher(reste, 0, 0, erreur); o && !o->Groupe(reste, 1).empty()) {
            for (const std::string& brut : DecouperChaine(o->Groupe(reste, 1), ",")) {
                const std::string item(Rogner(brut));
                if (item == "dev")
                    r.PourDev = true;
                else if (item == "prod")
                    r.PourProd = true;
                else if (!estRessource && item == "defer")
                    defer = true;
                else if (!estRessource && item.starts_with("espaces=")) {
                    for (const std::string& partie : DecouperChaine(item.substr(8), " ")) {
                        const std::string e = MinusculesAscii(Rogner(partie));
                        if (e.empty())
                            continue;
                        if (e[0] == '!') {
                            if (e.size() > 1)
                                r.EspacesExclus.Ajouter(e.substr(1));
                        } else
                            r.Espaces.Ajouter(e);
                    }
                } else if (!estRessource && item.starts_with("groupe="))
                    r.NomBloc = item.substr(7);
                else if (!estRessource && item == "derogation_ordre_repertoire")
                    r.DerogationRepertoire = true;
                else
                    Signaler(AErreurs, "Erreur infos supp require non connue " + ligne + " : " + ANomComplet);
            }
        }
        if (defer) {
            if (r.NomBloc.empty())
                Signaler(AErreurs, "Erreur infos supp require, defer marqué sans groupe " + ligne + " : " + ANomComplet);
            else
                FListeGroupesDefer.Ajouter(MinusculesAscii(r.NomBloc));
        }
        (estRessource ? FListeRessources : FListeRequire).push_back(std::move(r));
    }
}

void TDescriptionFichierEtRequire::Charger() {
    if (FLoaded)
        return;
    FLoaded = true;
    if (NoMinification || !CheminComplet.ends_with(".js"))
        return;
    TExtraireInfosFichier extraire;
    try {
        extraire.Extraire(CheminCompletCasse.empty() ? CheminComplet : CheminCompletCasse, FErreurs);
    } catch (const std::exception&) {
        Signaler(FErreurs, "Erreur lecture fichier : " + CheminComplet);
    }
    FListeRequire = std::move(extraire.FListeRequire);
    FListeRessources = std::move(extraire.FListeRessources);
    FPrivateJS = extraire.FPrivateJS;
    FListeGroupesDefer.AjouterEnsemble(extraire.FListeGroupesDefer);
}

} // namespace qv
