#pragma once
// The application's provider of short-lived files: one folder per running process under the
// application's working folder, and a small cache of named files with an expiry time.
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <string>

namespace qv {

struct IFournisseurFichierTemporaireApplicatif : virtual IInterface {
    QV_INTERFACE("{6F5AD178-1007-4963-ADCE-607F94EAE09D}");
    // A new name in the process folder ending with AExtension (dot included), whose empty file
    // is created for the caller alone before the name is handed out.
    virtual std::string NouveauNomFichier(const std::string& AExtension) = 0;
    // The cached file of that identifier, or "" when it is missing or has expired.
    virtual std::string FichierEnCache(const std::string& AIdentifiant) = 0;
    // A new folder in the process folder, created.
    virtual std::string NouveauDossier() = 0;
    // ADureeSecondes 0: never expires.
    virtual void AjouterFichierEnCache(const std::string& AIdentifiant, const std::string& ANomFichier,
                                       int32_t ADureeSecondes) = 0;
};

} // namespace qv
