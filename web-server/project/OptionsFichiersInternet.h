#pragma once
// The process-wide options of the web files, which the administrator may change while the server
// runs. Read and written on the main thread only.
namespace qv {

struct TypeOptionsCommunProduitsFichiersInternet {
    // Serve the production form: the web files are read from the program's resources.
    bool ActiverLectureRessource = true;
};

extern TypeOptionsCommunProduitsFichiersInternet OptionsCommunProduitsFichiersInternet;

} // namespace qv
