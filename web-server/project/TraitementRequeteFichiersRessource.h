#pragma once
// Files reached through URL prefixes of their own: under "/FichiersRessource/" the pictures the
// program carries for its pages (those the client's style sheets name), answered from the project
// container and kept per path and language; under "/ressources/" the media of the downloaded
// background package, read again at each request. Both carry the MD5 digest of their content as
// entity tag.
#include "web-server/core/TraitementRequeteHttp.h"
#include "web-server/project/TraitementRequeteFichierHttp.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace qv {

class TConteneurProjetsHttp;

// The MD5 digest of the content, 32 upper-case hexadecimal digits.
std::string EtiquetteMd5(std::span<const uint8_t> AOctets);

// URLs starting, once lower-cased, with "/fichiersressource/".
class TFiltreRequeteFichiersDll : public TFiltreTraitementRequeteHttp {
public:
    explicit TFiltreRequeteFichiersDll(TypeGenreRequeteHttp AGenreRequete);
    bool EstConcernePar(TEchangeConnexionHttp& AEchange, const std::string& AUrl) override;

private:
    std::string FPattern;
};

// URLs starting, once lower-cased, with "/ressources/".
class TFiltreRequeteFichiersRessources : public TFiltreTraitementRequeteHttp {
public:
    explicit TFiltreRequeteFichiersRessources(TypeGenreRequeteHttp AGenreRequete);
    bool EstConcernePar(TEchangeConnexionHttp& AEchange, const std::string& AUrl) override;

private:
    std::string FPattern;
};

class TTraitementRequeteFichiersDll : public TTraitementRequeteFichierHttp {
public:
    // The container is not owned and may be null (every file is then 404).
    explicit TTraitementRequeteFichiersDll(TConteneurProjetsHttp* AConteneur) : FConteneur(AConteneur) {}

    // "img-#<chemin>-#<langue>": one entry per path and language of the exchange.
    static std::string CleCache(const std::string& AChemin, uint16_t ALangue);

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    TConteneurProjetsHttp* FConteneur;
    // Never emptied while the treatment lives: the program's pictures are few and fixed.
    std::map<std::string, std::vector<uint8_t>> FCacheImages;
};

class TTraitementRequeteFichiersRessources : public TTraitementRequeteFichierHttp {
protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;
};

} // namespace qv
