#include "web-server/core/TraitementRequeteHttpFichier.h"

#include "CommunProduits/base/EncodageUrl.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/TypesMime.h"
#include "web-server/core/CacheImages.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/TexteHttp.h"
#include "web-server/core/UtilitaireConnexionHttp.h"

#include <cmath>

namespace qv {

namespace {

std::string NomSansDossier(const std::string& AChemin) {
    const size_t p = AChemin.find_last_of("/\\");
    return p == std::string::npos ? AChemin : AChemin.substr(p + 1);
}

// The extension without its dot, or empty.
std::string ExtensionSansPoint(const std::string& AChemin) {
    const std::string nom = NomSansDossier(AChemin);
    const size_t p = nom.rfind('.');
    return p == std::string::npos ? std::string() : nom.substr(p + 1);
}

TDateTime ALaSeconde(TDateTime ADate) {
    const double secondes = std::floor(ADate * 86400.0 + 1e-6);
    return secondes / 86400.0;
}

} // namespace

std::string TTraitementRequeteHttpFichier::DispositionPieceJointe(const std::string& ANomFichier) {
    std::string nom;
    for (unsigned char c : NomSansDossier(ANomFichier)) {
        if (c > 0x7E)
            nom += '?';
        else if (c < 0x20 || c == '"' || c == '\\')
            nom += '_';
        else
            nom += static_cast<char>(c);
    }
    return "attachment; filename=\"" + nom + "\"";
}

void TTraitementRequeteHttpFichier::RepondreFichier(TEchangeConnexionHttp& AEchange) {
    try {
        PreparerReponseFichier(AEchange);
    } catch (...) {
        ApresReponse(AEchange);
        throw;
    }
    ApresReponse(AEchange);
}

void TTraitementRequeteHttpFichier::PreparerReponseFichier(TEchangeConnexionHttp& AEchange) {
    AEchange.SetCharset("");
    if (AEchange.GetStatut() == 200 && !AEchange.GetStreamReponse() && AEchange.GetTexteReponse().empty()) {
        TDateTime date = 0;
        std::string nom;
        std::unique_ptr<TFlux> flux = OuvrirContenu(AEchange, date, nom);
        if (!flux) {
            // A subclass that started an asynchronous read answers when it ends.
            if (!AEchange.GetTraitementEnCours())
                AEchange.RepondreNonTrouve();
            return;
        }
        if (!EstModifieDepuis(AEchange, date)) {
            flux.reset();
            AEchange.RepondreNonModifie();
            return;
        }
        AEchange.SetStreamReponse(std::move(flux));
        AppliquerTypeMime(AEchange, TypeMimePourExtension(ExtensionSansPoint(nom).substr(0, 20)));
        AEchange.SetEnteteReponse(plateforme::HttpEnteteLastModified, TUtilitaireConnexionHttp::RFC1123_Date(date));
        const std::string& chemin = AEchange.GetCheminUrl();
        if (!chemin.empty() && chemin.back() == '/')
            AEchange.SetAutreEnteteReponse(erhContentDisposition, DispositionPieceJointe(nom));
        AppliquerCache(AEchange, nom);
    } else if (AEchange.GetStatut() == 451) {
        const plateforme::TImagePixels portrait = GetImageCache("PortraitVide");
        if (!portrait.EstVide()) {
            AEchange.SetStreamReponse(std::make_unique<TFluxMemoire>(plateforme::EncoderJpeg(portrait)));
            AppliquerTypeMime(AEchange, TypeMimePourExtension("jpg"));
        }
    }
}

std::unique_ptr<TFlux> TTraitementRequeteHttpFichier::OuvrirFichierDisque(TEchangeConnexionHttp&,
                                                                           const std::string& AChemin,
                                                                           TDateTime& ADate, std::string& ANomFichier) {
    auto flux = std::make_unique<TFluxFichier>(AChemin, TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture,
                                               TypePartageFichier::AucunRefus);
    ADate = TFile::LastWriteTime(AChemin);
    ANomFichier = AChemin;
    return flux;
}

std::string TTraitementRequeteHttpFichier::GetCheminFichier(TEchangeConnexionHttp& AEchange) {
    return DecoderTexteUrl(http::RemplacerTout(AEchange.GetCheminRelatif(), "\\", "/"));
}

bool TTraitementRequeteHttpFichier::EstModifieDepuis(TEchangeConnexionHttp& AEchange, TDateTime ADate) {
    const std::string entete(http::Rogner(AEchange.GetEnteteRequete(plateforme::HttpEnteteIfModifiedSince)));
    if (entete.empty())
        return true;
    try {
        return ALaSeconde(ADate) > TUtilitaireConnexionHttp::RFC1123_StrToDate(entete) + 0.5 / 86400.0;
    } catch (const Exception&) {
        return true;
    }
}

std::string TTraitementRequeteHttpFichier::TypeMimePourExtension(const std::string& AExtension) {
    return TTypesMIMECourants::StrMIMEPourLExtension(AExtension);
}

void TTraitementRequeteHttpFichier::AppliquerTypeMime(TEchangeConnexionHttp& AEchange, const std::string& ATypeMime) {
    AEchange.SetTypeMime(ATypeMime);
}

std::unique_ptr<TFlux> TTraitementRequeteHttpFichier::OuvrirContenu(TEchangeConnexionHttp&, TDateTime& ADate,
                                                                     std::string& ANomFichier) {
    ADate = 0;
    ANomFichier.clear();
    return nullptr;
}

void TTraitementRequeteHttpFichier::AppliquerCache(TEchangeConnexionHttp& AEchange, const std::string&) {
    AEchange.SetSansCache();
}

// ---- Published files ----

TInfosPublicationFichierServeurHttp::TInfosPublicationFichierServeurHttp(const std::string& AChemin,
                                                                         const std::string& AUrl,
                                                                         std::vector<uint8_t> AContenu)
    : FChemin(http::RemplacerTout(AChemin, "/", "\\")), FContenu(std::move(AContenu)) {
    const std::string ext = ExtensionSansPoint(FChemin);
    FExtension = ext.empty() ? std::string() : "." + http::MinusculesAscii(ext);
    FUrl = http::MinusculesAscii(http::RemplacerTout(AUrl.empty() ? FChemin : AUrl, "\\", "/"));
}

std::string TGestionnaireFichiersPubliesServeurHttp::TransformerUrl(const std::string& aUrl) const {
    return http::MinusculesAscii(http::RemplacerTout(aUrl, "\\", "/"));
}

void TGestionnaireFichiersPubliesServeurHttp::Ajouter(TRef<TInfosPublicationFichierServeurHttp> AInfos) {
    const std::string url = TransformerUrl(AInfos->Url());
    FFichiers[url] = std::move(AInfos);
}

bool TGestionnaireFichiersPubliesServeurHttp::Retirer(const std::string& AUrl) {
    return FFichiers.erase(TransformerUrl(AUrl)) != 0;
}

TRef<TInfosPublicationFichierServeurHttp> TGestionnaireFichiersPubliesServeurHttp::Chercher(const std::string& AUrl) const {
    auto it = FFichiers.find(TransformerUrl(AUrl));
    return it == FFichiers.end() ? TRef<TInfosPublicationFichierServeurHttp>() : it->second;
}

} // namespace qv
