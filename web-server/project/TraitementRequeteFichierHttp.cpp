#include "web-server/project/TraitementRequeteFichierHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Fichiers.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/TexteHttp.h"
#include "web-server/core/UtilitaireConnexionHttp.h"
#include "web-server/project/ConteneurProjetsHttp.h"
#include "web-server/project/OptionsFichiersInternet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>

namespace qv {

namespace {

constexpr double CDureeCacheLong = 365;
constexpr double CDureeCacheImages = 30;

// From the last "." of the text, case as written; empty without one.
std::string Extension(const std::string& ATexte) {
    const size_t p = ATexte.rfind('.');
    return p == std::string::npos ? std::string() : ATexte.substr(p);
}

bool DansListe(std::span<const char* const> AListe, const std::string& AExtension) {
    return std::any_of(AListe.begin(), AListe.end(), [&](const char* e) { return AExtension == e; });
}

void CacheDuree(TEchangeConnexionHttp& AEchange, TDateTime ADate, double AJours) {
    AEchange.SetCacheDuree(AJours);
    AEchange.SetExpiration(ADate + AJours);
}

} // namespace

TTraitementRequeteFichierHttp::TTraitementRequeteFichierHttp() {
    // The kernel's link to the running executable; the date is that of the file it names.
    FDateProgramme = std::floor(TFile::LastWriteTime("/proc/self/exe") * 86400.0 + 1e-6) / 86400.0;
}

void TTraitementRequeteFichierHttp::DecomposerUrl(const std::string& ACheminRelatif, std::string& AUrl,
                                                  uint32_t& ANumeroEspace, std::string& ACRC32) {
    std::string u = ACheminRelatif;
    std::replace(u.begin(), u.end(), '/', '\\');
    AUrl = u;
    ANumeroEspace = 0;
    ACRC32.assign(1, '0'); // not a literal assignment: GCC 12 warns falsely on it (-Wrestrict)
    std::string segment, reste;
    if (const size_t p1 = u.find('\\'); p1 != std::string::npos) {
        const std::string apres = u.substr(p1 + 1);
        if (const size_t p2 = apres.find('\\'); p2 != std::string::npos) {
            segment = apres.substr(0, p2);
            reste = apres.substr(p2 + 1);
        } else {
            segment = apres;
        }
    }
    if (!segment.starts_with("E_")) {
        if (AUrl.starts_with("\\"))
            AUrl.erase(0, 1);
        return;
    }
    if (const size_t l = segment.find("_L_"); l != std::string::npos)
        segment.resize(l);
    std::string crc;
    bool avecCrc = false;
    if (const size_t c = segment.find("_C_"); c != std::string::npos) {
        crc = segment.substr(c + 3);
        avecCrc = true;
        segment.resize(c);
    }
    segment.erase(0, 2);
    int64_t numero = -1;
    const auto [fin, ec] = std::from_chars(segment.data(), segment.data() + segment.size(), numero);
    if (ec != std::errc() || fin != segment.data() + segment.size() || segment.empty() || numero > UINT32_MAX)
        numero = -1;
    if (avecCrc)
        ACRC32 = crc;
    if (numero >= 0) {
        ANumeroEspace = static_cast<uint32_t>(numero);
        AUrl = reste;
    }
}

bool TTraitementRequeteFichierHttp::EstModifie(TEchangeConnexionHttp& AEchange, const std::string& AETag) {
    if (!OptionsCommunProduitsFichiersInternet.ActiverLectureRessource)
        return true;
    if (!AETag.empty()) {
        const std::string aucun(http::Rogner(AEchange.GetEnteteRequete(plateforme::HttpEnteteIfNoneMatch)));
        if (!aucun.empty() && http::TrouverSansCasse(aucun, AETag) == std::string::npos)
            return true;
    }
    const std::string depuis(http::Rogner(AEchange.GetEnteteRequete(plateforme::HttpEnteteIfModifiedSince)));
    if (depuis.empty())
        return true;
    try {
        return FDateProgramme > TUtilitaireConnexionHttp::RFC1123_StrToDate(depuis) + 0.5 / 86400.0;
    } catch (const Exception&) {
        return true;
    }
}

void TTraitementRequeteFichierHttp::AppliquerCache(TEchangeConnexionHttp& AEchange, const std::string& ANomFichier) {
    if (OptionsCommunProduitsFichiersInternet.ActiverLectureRessource &&
        DansListe(C_ExtensionsCacheLong, Extension(ANomFichier)))
        CacheDuree(AEchange, FDateProgramme, CDureeCacheLong);
    else
        AEchange.SetSansCache();
}

bool TTraitementRequeteFichierHttpPublie::VerifierRequete(TEchangeConnexionHttp& AEchange) {
    if (!TTraitementRequeteFichierHttp::VerifierRequete(AEchange))
        return false;
    std::string url, crc;
    uint32_t numero = 0;
    DecomposerUrl(AEchange.GetCheminRelatif(), url, numero, crc);
    if (!FConteneur || !FConteneur->ExisteFichierDUrl(numero, url, crc)) {
        AEchange.RepondreNonTrouve();
        return false;
    }
    return true;
}

void TTraitementRequeteFichierHttpPublie::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    AEchange.SetCharset("");
    const std::string chemin = AEchange.GetCheminRelatif();
    std::string url, tag;
    uint32_t numero = 0;
    DecomposerUrl(chemin, url, numero, tag);
    AEchange.GetSuiviConnexion().NomAppel = url;

    std::string crc;
    const bool existe = FConteneur && FConteneur->ExisteFichierDUrl(numero, url, crc);
    if (!EstModifie(AEchange, crc)) {
        AEchange.RepondreNonModifie();
        return;
    }
    if (existe)
        AEchange.SetStreamReponse(FConteneur->GetStreamDUrl(numero, url));
    if (!existe || !AEchange.GetStreamReponse()) {
        AEchange.RepondreNonTrouve();
        return;
    }
    std::string extensionChemin = Extension(chemin);
    if (!extensionChemin.empty())
        extensionChemin = extensionChemin.substr(1, 20);
    AppliquerTypeMime(AEchange, TypeMimePourExtension(extensionChemin));
    AEchange.SetEnteteReponse(plateforme::HttpEnteteLastModified, TUtilitaireConnexionHttp::RFC1123_Date(FDateProgramme));
    AEchange.SetExpiration(FDateProgramme + CDureeCacheLong);

    const std::string e = Extension(url);
    if (OptionsCommunProduitsFichiersInternet.ActiverLectureRessource) {
        if (DansListe(C_ExtensionsCacheLong, e)) {
            CacheDuree(AEchange, FDateProgramme, CDureeCacheLong);
        } else if (DansListe(C_ExtensionsImages, e)) {
            CacheDuree(AEchange, FDateProgramme, CDureeCacheImages);
            if (!crc.empty())
                AEchange.SetEnteteReponse(plateforme::HttpEnteteEtag, "\"" + crc + "\"");
        } else {
            CacheDuree(AEchange, FDateProgramme, CDureeCacheLong);
        }
    } else {
        AEchange.SetSansCache();
    }
    if (MinusculesAscii(e) == ".js")
        AEchange.SetCharset("UTF-8");
    AEchange.SetEnteteReponse(plateforme::HttpEnteteVary, "Accept-Encoding");
}

} // namespace qv
