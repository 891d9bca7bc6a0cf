#pragma once
// The process-wide options of the web files, which the administrator may change while the server
// runs. Read and written on the main thread only.
namespace qv {

// The minifier's switches, all off by default.
struct TypeOptionsOffuscateurFichiersInternet {
    bool ActiverOffuscateurJs = false;
    bool ActiverOffuscateurCss = false;
    bool SupprimerCommentaires = false;
    bool SupprimerCaracteresInutile = false;
    bool SupprimerAssert = false;
    bool SupprimerZonesDebug = false;
};

struct TypeOptionsCommunProduitsFichiersInternet {
    // Initial grouping of a development space's scripts and style sheets.
    bool ActiverRegroupementJS = true;
    bool ActiverRegroupementCss = true;
    // Serve the production form: the web files are read from the program's resources.
    bool ActiverLectureRessource = true;
    bool InclureFichiersDebug = false;
    // Rebuild the development space at each page load.
    bool ActualisationProjetSurRechargement = false;
    bool GenererCodeProtege = false;
    bool CompilationTSDemarrage = false;
    bool AvecNumeroRepertoireUrlJS = false;
    bool DebugMappingTS = false;
    // The graphic demonstration page may be answered outside debug mode.
    bool ActiverDemoGraphique = false;
    TypeOptionsOffuscateurFichiersInternet Offuscateur;
};

extern TypeOptionsCommunProduitsFichiersInternet OptionsCommunProduitsFichiersInternet;

} // namespace qv
