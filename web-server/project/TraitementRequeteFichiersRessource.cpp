#include "web-server/project/TraitementRequeteFichiersRessource.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/Exceptions.h"
#include "platform/crypto/Crypto.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/TexteHttp.h"
#include "web-server/core/UtilitaireConnexionHttp.h"
#include "web-server/project/ConteneurProjetsHttp.h"
#include "web-server/project/FichiersVirtuelsProjetHttp.h"
#include "web-server/project/OptionsFichiersInternet.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace qv {

namespace {

constexpr double CDureeCache = 30;

std::unique_ptr<TFlux> FluxOctets(std::span<const uint8_t> AOctets) {
    auto r = std::make_unique<TFluxMemoire>();
    r->Ecrire(AOctets.data(), AOctets.size());
    r->SetPosition(0);
    return r;
}

std::vector<uint8_t> LireTout(TFlux& AFlux) {
    std::vector<uint8_t> r(static_cast<size_t>(AFlux.GetTaille()));
    AFlux.SetPosition(0);
    r.resize(AFlux.Lire(r.data(), r.size()));
    return r;
}

} // namespace

std::string EtiquetteMd5(std::span<const uint8_t> AOctets) {
    std::array<uint8_t, 64> empreinte{};
    size_t taille = 0;
    if (!plateforme::EmpreinteMd5(AOctets.data(), AOctets.size(), empreinte, taille).Reussi())
        throw std::runtime_error("MD5");
    return OctetsVersHexa(std::span(empreinte.data(), taille), true);
}

TFiltreRequeteFichiersDll::TFiltreRequeteFichiersDll(TypeGenreRequeteHttp AGenreRequete)
    : TFiltreTraitementRequeteHttp(AGenreRequete), FPattern(MinusculesAscii("/FichiersRessource/")) {}

bool TFiltreRequeteFichiersDll::EstConcernePar(TEchangeConnexionHttp&, const std::string& AUrl) {
    return MinusculesAscii(AUrl).starts_with(FPattern);
}

TFiltreRequeteFichiersRessources::TFiltreRequeteFichiersRessources(TypeGenreRequeteHttp AGenreRequete)
    : TFiltreTraitementRequeteHttp(AGenreRequete), FPattern("/ressources/") {}

bool TFiltreRequeteFichiersRessources::EstConcernePar(TEchangeConnexionHttp&, const std::string& AUrl) {
    return MinusculesAscii(AUrl).starts_with(FPattern);
}

std::string TTraitementRequeteFichiersDll::CleCache(const std::string& AChemin, uint16_t ALangue) {
    return "img-#" + AChemin + "-#" + std::to_string(ALangue);
}

void TTraitementRequeteFichiersDll::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    if (!FConteneur) {
        AEchange.RepondreNonTrouve();
        return;
    }
    AEchange.SetCharset("");
    try {
        std::string p = TUtilitaireConnexionHttp::AbsolutisePath(GetCheminFichier(AEchange));
        std::replace(p.begin(), p.end(), '/', '\\');
        if (p.starts_with("\\"))
            p.erase(0, 1);
        const std::string cle = CleCache(p, AEchange.GetLangue());
        auto i = FCacheImages.find(cle);
        if (i == FCacheImages.end()) {
            const std::unique_ptr<TFlux> s = FConteneur->GetStreamDUrl(p);
            if (!s) {
                AEchange.RepondreNonTrouve();
                return;
            }
            i = FCacheImages.emplace(cle, LireTout(*s)).first;
        }
        const std::vector<uint8_t>& octets = i->second;
        const std::string tag = EtiquetteMd5(octets);
        if (!EstModifie(AEchange, tag)) {
            AEchange.RepondreNonModifie();
            return;
        }
        AEchange.SetStreamReponse(FluxOctets(octets));
        const size_t point = p.rfind('.');
        AppliquerTypeMime(AEchange, MinusculesAscii(TypeMimePourExtension(
                                        point == std::string::npos ? std::string() : p.substr(point))));
        AEchange.SetEnteteReponse(plateforme::HttpEnteteEtag, "\"" + tag + "\"");
        AEchange.SetEnteteReponse(plateforme::HttpEnteteLastModified,
                                  TUtilitaireConnexionHttp::RFC1123_Date(FDateProgramme));
        if (OptionsCommunProduitsFichiersInternet.ActiverLectureRessource)
            AEchange.SetCacheDuree(CDureeCache);
        else
            AEchange.SetSansCache();
        AEchange.SetExpiration(FDateProgramme + CDureeCache);
        AEchange.SetEnteteReponse(plateforme::HttpEnteteVary, "Accept-Encoding");
    } catch (const std::exception&) {
        AEchange.SetStreamReponse(nullptr);
        AEchange.RepondreNonTrouve();
    }
}

void TTraitementRequeteFichiersRessources::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    TRef<IGestionMiseAJourFondsEcranPontrel> service;
    try {
        service = TSingletonDictionnaireExtensions::Get<IGestionMiseAJourFondsEcranPontrel>(true);
    } catch (const std::exception&) {
    }
    if (!service) {
        AEchange.RepondreNonTrouve();
        return;
    }
    AEchange.SetCharset("");
    try {
        std::string p = MinusculesAscii(TUtilitaireConnexionHttp::AbsolutisePath(GetCheminFichier(AEchange)));
        p = http::RemplacerTout(p, "/ressources/", "");
        const size_t point = p.rfind('.');
        const std::string e = point == std::string::npos ? std::string() : p.substr(point);
        p.resize(p.size() - e.size());
        // "/" is no separator here: sub-folders stay in the name.
        const size_t separateur = p.find_last_of("\\:");
        const std::string nom = separateur == std::string::npos ? p : p.substr(separateur + 1);

        std::vector<uint8_t> octets;
        std::string typeMedia;
        if (!service->LireMedia(nom, octets, typeMedia)) {
            AEchange.RepondreNonTrouve();
            return;
        }
        const std::string tag = EtiquetteMd5(octets);
        if (!EstModifie(AEchange, tag)) {
            AEchange.RepondreNonModifie();
            return;
        }
        AEchange.SetStreamReponse(FluxOctets(octets));
        const bool script = e == ".js";
        if (script) {
            AppliquerTypeMime(AEchange, "text/javascript");
        } else {
            AppliquerTypeMime(AEchange, MinusculesAscii(typeMedia));
            AEchange.SetEnteteReponse(plateforme::HttpEnteteEtag, "\"" + tag + "\"");
        }
        AEchange.SetEnteteReponse(plateforme::HttpEnteteLastModified,
                                  TUtilitaireConnexionHttp::RFC1123_Date(FDateProgramme));
        // A script of the package may change with it: never cached.
        if (OptionsCommunProduitsFichiersInternet.ActiverLectureRessource && !script) {
            AEchange.SetCacheDuree(CDureeCache);
            AEchange.SetExpiration(FDateProgramme + CDureeCache);
        } else {
            AEchange.SetSansCache();
        }
        AEchange.SetEnteteReponse(plateforme::HttpEnteteVary, "Accept-Encoding");
    } catch (const std::exception&) {
        AEchange.SetStreamReponse(nullptr);
        AEchange.RepondreNonTrouve();
    }
}

} // namespace qv
