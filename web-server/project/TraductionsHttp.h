#pragma once
// The texts of the web client in the server's language, as far as the generated translations file
// needs them: a catalogue of texts per script, and the cache that turns it into the module text of
// one space, restricted to the scripts that space loads.
#include "CommunProduits/base/Ensembles.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace qv {

// The catalogue of the client's texts: for each script (its base name, lower-cased, without folder
// nor ".js"), its texts by key.
class TBlocTraductionRacineHttp {
public:
    // Replaces the text of that key; the script's name is lower-cased.
    void Ajouter(const std::string& AFichier, const std::string& ACle, const std::string& ATexte);
    const std::map<std::string, std::map<std::string, std::string>>& Textes() const noexcept { return FTextes; }

private:
    std::map<std::string, std::map<std::string, std::string>> FTextes;
};

using TFonctionCreationBlocTraduction = std::function<TBlocTraductionRacineHttp()>;

inline constexpr const char* CDebutPartieProtegeeTraductions =
    "/*»»»»»»»»»» PARTIE PROTÉGÉE TRADUCTIONS A NE PAS MODIFIER ! ««««««««««*/";
inline constexpr const char* CFinPartieProtegeeTraductions = "/*»»»»»»»»»» FIN PARTIE PROTÉGÉE TRADUCTIONS ««««««««««*/";
inline constexpr const char* CImportTraductionsModule = "import {TraductionsModule} from 'ObjetTraduction';";

// Rewrites the protected part of the TypeScript source AChemin with the declaration of the module
// AModule's keys (dotted keys make nested objects); True when the file was written.
bool GenererFichierTS(const std::string& AModule, const std::map<std::string, std::string>& ATextes,
                      const std::string& AChemin, bool AAvecExport = true);

class TCacheTraductionHttp {
public:
    explicit TCacheTraductionHttp(TFonctionCreationBlocTraduction ACreateBloc) : FCreateBloc(std::move(ACreateBloc)) {}

    // Keep what is computed until ViderCache; otherwise the catalogue is built again at each call,
    // so that edited texts show at once.
    bool FCacheActif = false;

    // "module.exports = {...};": the language and, per script of AListeFichiersJS that has texts,
    // its texts by key (JSON, scripts and keys in byte order).
    std::string GetContenu(uint32_t AEspace, const std::string& ANomEspace, const TypeEnsemble<std::string>& AListeFichiersJS,
                           const std::string& ALangue);
    // The version tag of that text.
    std::string GetCRC(uint32_t AEspace, const std::string& ANomEspace, const TypeEnsemble<std::string>& AListeFichiersJS,
                       const std::string& ALangue);
    void ViderCache();
    // Development aid: for each script of the catalogue, the first path of AListe that ends with
    // "/" or "\\", the script's name and ".tsx" gets the TypeScript declarations of the script's text
    // keys in its protected part, rewritten only when they changed. Errors of file access go up.
    void GenererTS(const TypeListe<std::string>& AListe);

    // How many times the catalogue was built (the cache's effect can be seen).
    int32_t NombreConstructions() const noexcept { return FNombreConstructions; }

private:
    struct TCalcul {
        std::string Contenu;
        std::string CRC;
    };
    const TCalcul& Calculer(uint32_t AEspace, const std::string& ANomEspace,
                            const TypeEnsemble<std::string>& AListeFichiersJS, const std::string& ALangue);

    TFonctionCreationBlocTraduction FCreateBloc;
    // Kept per space and language: a space's script list does not change while the cache is on.
    std::map<std::pair<std::string, std::string>, TCalcul> FCalculs;
    TCalcul FDernier;
    int32_t FNombreConstructions = 0;
};

} // namespace qv
