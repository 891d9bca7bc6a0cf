#pragma once
// Static files of the web client: the versioned URLs ("/E_<espace>_C_<étiquette>_L_<langue>/chemin"),
// the conditional requests and the cache headers by kind of file. Every file the program carries is
// dated by the executable's last write, so Last-Modified and Expires derive from it.
#include "CommunProduits/base/Flux.h"
#include "web-server/core/TraitementRequeteHttpFichier.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qv {

class TConteneurProjetsHttp;

// Extensions compared exactly as written, dot included.
inline constexpr const char* C_ExtensionsCacheLong[] = {".js", ".css", ".woff", ".woff2", ".ttf", ".eot"};
inline constexpr const char* C_ExtensionsImages[] = {".png", ".jpg", ".jpeg", ".svg", ".gif"};

class TTraitementRequeteFichierHttp : public TTraitementRequeteHttpFichier {
public:
    // Reads the executable's date once.
    TTraitementRequeteFichierHttp();

    // The file URL ("\" separators), the space number (0 when absent) and the tag ("0" when absent)
    // of a relative request path.
    static void DecomposerUrl(const std::string& ACheminRelatif, std::string& AUrl, uint32_t& ANumeroEspace,
                              std::string& ACRC32);
    // False when the browser's copy is current: a matching If-None-Match (when AETag is known) and an
    // If-Modified-Since not older than the executable.
    bool EstModifie(TEchangeConnexionHttp& AEchange, const std::string& AETag);

    // Local date-time, to the second.
    TDateTime DateProgramme() const noexcept { return FDateProgramme; }

protected:
    void AppliquerCache(TEchangeConnexionHttp& AEchange, const std::string& ANomFichier) override;

    TDateTime FDateProgramme = 0;
};

// The default GET treatment of a publication: the client's files from its project container.
class TTraitementRequeteFichierHttpPublie : public TTraitementRequeteFichierHttp {
public:
    // The container is not owned and may be null (every file is then 404).
    explicit TTraitementRequeteFichierHttpPublie(TConteneurProjetsHttp* AConteneur) : FConteneur(AConteneur) {}

protected:
    bool VerifierRequete(TEchangeConnexionHttp& AEchange) override;
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    TConteneurProjetsHttp* FConteneur;
};

} // namespace qv
