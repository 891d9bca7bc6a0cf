#pragma once
// Pages of the spaces server for the people who build the web client: the graphic demonstration
// page, the script test page (a test project built on demand from its development declaration) and
// the ordered list of a space's script files ("listefichiers.txt").
#include "web-server/core/TraitementRequeteHttp.h"
#include "web-server/project/TraductionsHttp.h"
#include "web-server/project/TraitementRequeteFichierHttp.h"

#include <string>

namespace qv {

class TAiguilleurHttp;
class TConteneurProjetsHttp;

// "/demo.graphique" and "/mobile.demo.graphique", any case.
class TFiltreRequeteDemoGraphique : public TFiltreTraitementRequeteHttp {
public:
    using TFiltreTraitementRequeteHttp::TFiltreTraitementRequeteHttp;
    bool EstConcernePar(TEchangeConnexionHttp& AEchange, const std::string& AUrl) override;
};

// "/testsmocha" and "/mobile.testsmocha", any case.
class TFiltreRequeteTestsMocha : public TFiltreTraitementRequeteHttp {
public:
    using TFiltreTraitementRequeteHttp::TFiltreTraitementRequeteHttp;
    bool EstConcernePar(TEchangeConnexionHttp& AEchange, const std::string& AUrl) override;
};

// The empty page of the spaces "DemoGraphique" and "DemoGraphique_Mobile", answered in debug mode
// or when the option ActiverDemoGraphique is on.
class TTraitementRequeteDemoGraphique : public TTraitementRequeteFichierHttp {
public:
    // The container is not owned.
    TTraitementRequeteDemoGraphique(TConteneurProjetsHttp* AConteneur, std::string AIdentifiantProjet)
        : FConteneur(AConteneur), FIdentifiantProjet(std::move(AIdentifiantProjet)) {}

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    TConteneurProjetsHttp* FConteneur;
    std::string FIdentifiantProjet;
};

// The page of the test project "testsmocha", every script and style sheet under its own tag;
// "?off=1" serves them minified.
class TTraitementRequeteTestsMocha : public TTraitementRequeteFichierHttp {
public:
    TTraitementRequeteTestsMocha(TConteneurProjetsHttp* AConteneur, std::string AFichierDeclaration,
                                 std::string ARepertoireRacine, TFonctionCreationBlocTraduction ACreateBloc)
        : FConteneur(AConteneur), FFichierDeclaration(std::move(AFichierDeclaration)),
          FRepertoireRacine(std::move(ARepertoireRacine)), FCreateBloc(std::move(ACreateBloc)) {}

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    TConteneurProjetsHttp* FConteneur;
    std::string FFichierDeclaration;
    std::string FRepertoireRacine;
    TFonctionCreationBlocTraduction FCreateBloc;
};

// The script files of a space of the development project "espaces" ("?Espace=n"), as text or, with
// "?Ant=true", as the compiler's build file.
class TTraitementRequeteListeFichiersHttp : public TTraitementRequeteFichierHttp {
public:
    explicit TTraitementRequeteListeFichiersHttp(TConteneurProjetsHttp* AConteneur) : FConteneur(AConteneur) {}

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    TConteneurProjetsHttp* FConteneur;
};

// A warning level from a request parameter: "w"/"warning" 0, "e"/"error" 1, "o"/"off" 255, else
// the low byte of an integer (0 when it is none).
uint8_t NiveauAvertissementDeTexte(const std::string& ATexte);

// Installs the development routes of the spaces server: the demonstration page always, the test
// page and the file list only in debug mode. ADossierProgramme: the program's folder.
void InstallerRoutesDeveloppement(TAiguilleurHttp& AAiguilleur, TConteneurProjetsHttp* AConteneur,
                                  const std::string& ADossierProgramme, TFonctionCreationBlocTraduction ACreateBloc);

} // namespace qv
