#pragma once
// The files a development space loads, found by following the require lines of its entry scripts,
// and their cut into ordered script and style groups (some deferred, loaded after the page). A file
// has one node however many files require it; the tree owns its nodes in a table.
#include "CommunProduits/base/Ensembles.h"
#include "CommunProduits/base/Exceptions.h"
#include "web-server/project/DeclarationProjet.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// Ends the build of a project for one file (nothing raises them yet): Traite passes through to
// the caller, NonTrouve ends the load silently.
QV_DECLARER_EXCEPTION(EAbortFichierUnique, EAbort);
QV_DECLARER_EXCEPTION(EAbortFichierUniqueNonTrouve, EAbortFichierUnique);
QV_DECLARER_EXCEPTION(EAbortFichierUniqueTraite, EAbortFichierUnique);

// One file inside a space's tree.
struct TypeDecriptionFichier {
    std::string Identifiant; // lower-cased
    std::string CheminComplet;
    std::string CheminCompletCasse;
    std::string CheminRelatifCasse;
    std::string Extension; // lower-cased, with its dot
    bool NoMinification = false;
    int32_t IndiceRepertoire = -1;
    TypeEnsemble<std::string> ListeGroupesDefer;
    TypeEnsemble<std::string> ListePrioritesHorsGroupe;
    bool EstInitiateurRequire = false;
    bool PrivateJS = false;
};

// One group of a space, its files in load order.
struct TOrdreDescriptionsFichier {
    std::vector<TypeDecriptionFichier> Liste;
    int32_t OrdreApparition = 0;
    bool Defer = false;
    std::string NomPreDefer; // the pre-deferred group to load before this deferred group
    bool EstPreDefer = false;
};

using TGroupesDescriptionsFichier = std::map<std::string, TOrdreDescriptionsFichier>;
using TRessourcesDescriptionsFichier = std::map<std::string, TypeDecriptionFichier>;

class TArbreDependencesJS {
public:
    struct TypeDependanceGroupe {
        std::string NomGroupeCourant;
        std::vector<std::string> CheminGroupes;
    };

    TArbreDependencesJS(bool AAvecMappingTS, TypeListe<std::string>* AErreurs, bool AAvecControlesRequire);
    ~TArbreDependencesJS();
    TArbreDependencesJS(const TArbreDependencesJS&) = delete;
    TArbreDependencesJS& operator=(const TArbreDependencesJS&) = delete;

    // Builds the tree of one space; AProd applies the production rules of the require lines.
    void Demarrer(TDeclarationProjetHttp& ADeclarationProjetHttp, const std::string& ANomEspace, bool AProd);
    // Adds the resources the tree collected that ARessources lacks; the first file to declare a
    // name wins.
    void RemplirRessources(TRessourcesDescriptionsFichier* ARessources) const;
    void RemplirListeDependances(TGroupesDescriptionsFichier& AListeJs, TGroupesDescriptionsFichier& AListeCss) const;
    // The group names, lowest position first.
    static std::vector<std::string> GetGroupessTries(const TGroupesDescriptionsFichier& AListe);

private:
    struct TNoeud;
    struct TFilsArbre {
        TNoeud* Arbre;
        std::string NomBloc;
    };
    struct TNoeud {
        TypeDecriptionFichier Description;
        std::vector<TFilsArbre> Fils;
        TRessourcesDescriptionsFichier Ressources;
    };
    class TDecoupage;

    TNoeud* NouveauNoeud(const std::string& AIdentifiant, const TDescriptionFichierEtRequire& ADescription);
    void Developper(TNoeud& ANoeud, TDescriptionFichierEtRequire& ADescription, const TypeDescriptifEspace& AEspace);
    bool ConcerneEspace(const TypeRequire& ARequire, const TypeDescriptifEspace& AEspace) const;
    bool Trouver(const TypeRequire& ARequire, const std::string& AIdentifiant, bool AEtendre, bool ASilencieux,
                 TDescriptionFichierEtRequire*& ADescription, bool& AExtensionModifiee);
    void ControlerCycles();
    void Signaler(std::string ALigne) const;

    TNoeud FRacine;
    std::vector<std::unique_ptr<TNoeud>> FNoeuds;
    std::map<std::string, TNoeud*> FNoeudsParChemin;
    TDeclarationProjetHttp* FDeclarationProjetHttp = nullptr;
    bool FProd = false;
    bool FAvecMappingTS;
    TypeListe<std::string>* FErreurs;
    bool FAvecControlesRequire;
};

} // namespace qv
