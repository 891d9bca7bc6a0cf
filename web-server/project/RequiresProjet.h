#pragma once
// What the development form of the web client learns from its source files: the require lines of
// a script (its dependencies and the resources it declares), the description of each catalogued
// file, filled on first use, and the spaces of the development declaration with their entry files.
#include "CommunProduits/base/Ensembles.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "platform/regex/Regex.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Paths of the client's files hold "\" (identifiers, URLs) or "/" (the disk).
// The last name of a path.
std::string NomSansDossier(const std::string& AChemin);
// The extension of the last name, lower-cased, with its dot; empty without one.
std::string ExtensionIdentifiant(const std::string& ANom);
bool CommenceParSansCasse(std::string_view ATexte, std::string_view ADebut) noexcept;
bool FinitParSansCasse(std::string_view ATexte, std::string_view AFin) noexcept;

// One require line: require('nom') (a dependency) or require.ressource('nom') (a resource), with
// the options of its "/*qv-import ...*/" comment.
struct TypeRequire {
    std::string NomRacine; // lower-cased, "\" separators
    std::string NomBloc;   // "groupe=" as written
    TypeEnsemble<std::string> Espaces;
    TypeEnsemble<std::string> EspacesExclus;
    bool PourDev = false;
    bool PourProd = false;
    bool NoMinification = false;
    std::string StrLigne;
    bool DerogationRepertoire = false;

    std::string GetNom(bool AAvecExtensionJS) const { return AAvecExtensionJS ? NomRacine + ".js" : NomRacine; }
    // Whether the line applies to a production (or development) build.
    bool PourBuild(bool AProd) const noexcept { return AProd ? !PourDev : !PourProd; }
};

// Reads the require lines of a script.
class TExtraireInfosFichier {
public:
    TExtraireInfosFichier();

    // False with "Echec lecture fichier <nom>" when the text cannot be decoded; a file that cannot
    // be opened raises.
    bool Extraire(const std::string& ANomComplet, TypeListe<std::string>* AErreurs);
    // The same from a decoded text (ANomComplet only names the file in messages).
    void ExtraireTexte(std::string_view ATexte, const std::string& ANomComplet, TypeListe<std::string>* AErreurs);

    std::vector<TypeRequire> FListeRequire;
    std::vector<TypeRequire> FListeRessources;
    TypeEnsemble<std::string> FListeGroupesDefer;
    bool FPrivateJS = false;

private:
    plateforme::TExpressionReguliere FExpressionRequire;
    plateforme::TExpressionReguliere FExpressionOptions;
};

// A catalogued file of the development declaration; its require lines are read on first use.
class TDescriptionFichierEtRequire {
public:
    explicit TDescriptionFichierEtRequire(TypeListe<std::string>* AErreurs) : FErreurs(AErreurs) {}

    const std::vector<TypeRequire>& ListeRequire() { Charger(); return FListeRequire; }
    const std::vector<TypeRequire>& ListeRessources() { Charger(); return FListeRessources; }
    const TypeEnsemble<std::string>& ListeGroupesDefer() { Charger(); return FListeGroupesDefer; }
    bool PrivateJS() { Charger(); return FPrivateJS; }

    std::string CheminComplet;      // lower-cased
    std::string CheminRelatifCasse; // relative to its root, "\" separators, case kept
    std::string CheminCompletCasse;
    bool NoMinification = false;
    int32_t IndiceRepertoire = -1;
    bool Utilise = false;

private:
    void Charger();

    TypeListe<std::string>* FErreurs;
    std::vector<TypeRequire> FListeRequire;
    std::vector<TypeRequire> FListeRessources;
    TypeEnsemble<std::string> FListeGroupesDefer;
    bool FPrivateJS = false;
    bool FLoaded = false;
};

struct TypeRequireEspace {
    std::string NomGroupe; // empty: no "nom" attribute
    std::string NomRequire;
};

struct TypeDescriptifEspace {
    std::string Nom; // lower-cased
    uint32_t Numero = 0;
    std::vector<TypeRequireEspace> ListeRequires;
    bool EspaceMobile = false;
};

// RechercheIdentifiant of a declaration.
using TFonctionRechercheIdentifiant =
    std::function<bool(const std::string& AIdentifiant, bool AAvecRechercheExtension,
                       TDescriptionFichierEtRequire*& ADescription, bool& AExtensionModifiee)>;

// A plug-in that computes the dependencies of files in place of their require lines.
struct ITraitementGenerationRequire : virtual IInterface {
    QV_INTERFACE("{4B22FBBF-6833-45DC-8466-E190694841DF}");
    virtual void FichierAjoute(TDescriptionFichierEtRequire* ADescription, const std::string& AIdentifiant) = 0;
    virtual void IdentifiantModifie(const std::string& AAncien, const std::string& ANouveau) = 0;
    virtual std::vector<TypeRequire> GenererRequires(
        const std::string& AIdentifiant, TDescriptionFichierEtRequire* ADescription,
        const TypeListe<std::string>& AListeChemins,
        const std::map<std::string, std::unique_ptr<TDescriptionFichierEtRequire>>& AListeFichiers,
        const TFonctionRechercheIdentifiant& ARecherche) = 0;
};

// Told the lower-cased full paths of every catalogued file (the translations file writes the
// declarations of the text keys the sources use).
struct ITraitementGenerationTraduction : virtual IInterface {
    QV_INTERFACE("{05F9195E-9A30-4556-BC45-D8997628271F}");
    virtual void Generer(const TypeListe<std::string>& AListe) = 0;
};

} // namespace qv
