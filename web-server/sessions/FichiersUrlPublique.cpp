#include "web-server/sessions/FichiersUrlPublique.h"

#include "web-server/sessions/JSONUtilitaire.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Images.h"
#include "CommunProduits/base/ValeursSimples.h"
#include "CommunProduits/security/Chiffreur.h"

namespace qv {

namespace {

// One key for the life of the process: URLs stay valid while the server runs and no key is
// written anywhere.
IChiffreur& ChiffreurParametre() {
    static const TRef<IChiffreur> chiffreur = CreerChiffreurAESAleatoire();
    return *chiffreur;
}

} // namespace

uint32_t TUrlPublique::CrcFichier(std::span<const uint8_t> AOctets) noexcept {
    return TMethodesMathematique::Crc32(AOctets, 0xFFFFFFFFu);
}

bool TUrlPublique::EstCheminFichierUrlPublique(std::string_view AChemin) noexcept {
    constexpr std::string_view prefixe = "/fichierurlpublique";
    return AChemin.size() >= prefixe.size() && EgalSansCasseAscii(AChemin.substr(0, prefixe.size()), prefixe);
}

std::string TUrlPublique::ChiffrerParametre(const TypeParametreUrlPublique& AParametre) {
    auto o = std::make_unique<TObjetJson>();
    TJSONUtilitaire::SetCardinal(o.get(), "i", AParametre.Ident);
    TJSONUtilitaire::SetCardinal(o.get(), "t", AParametre.Type);
    TJSONUtilitaire::SetString(o.get(), "b", AParametre.Base);
    TJSONUtilitaire::SetCardinal(o.get(), "c", AParametre.Crc);
    const std::string texte = TJSONUtilitaire::ToStr(o.get());
    return OctetsVersHexa(ChiffreurParametre().Chiffrer(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(texte.data()), texte.size())));
}

std::string TUrlPublique::ConstruireUrlPublique(std::string_view AIdentBase, uint32_t AIdent,
                                                TypeFichierUrlPublique AType, std::span<const uint8_t> AOctets,
                                                std::string_view ANomFichier) {
    if (AIdent == 0 || AOctets.empty())
        return {};
    try {
        const TypeParametreUrlPublique p{AIdent, AType, std::string(AIdentBase), CrcFichier(AOctets)};
        return std::string(CRouteFichierUrlPublique) + '/' + std::string(ANomFichier) + "?param=" + ChiffrerParametre(p);
    } catch (const std::exception&) {
        return {};
    }
}

bool TUrlPublique::LireParametre(std::string_view AParametre, TypeParametreUrlPublique& AResultat) {
    AResultat = {};
    if (AParametre.empty())
        return false;
    try {
        std::vector<uint8_t> chiffre, clair;
        if (!TryHexaVersOctets(AParametre, chiffre) || !ChiffreurParametre().TryDechiffrer(chiffre, clair))
            return false;
        std::unique_ptr<TObjetJson> o = TJSONUtilitaire::Parse(std::string_view(
            reinterpret_cast<const char*>(clair.data()), clair.size()));
        uint32_t type = 0;
        TypeParametreUrlPublique p;
        if (!o || !TJSONUtilitaire::GetCardinal(o.get(), "i", p.Ident) ||
            !TJSONUtilitaire::GetCardinal(o.get(), "t", type) || type > fup_ImageFondEcran ||
            !TJSONUtilitaire::GetStringNative(o.get(), "b", p.Base) || !TJSONUtilitaire::GetCardinal(o.get(), "c", p.Crc))
            return false;
        p.Type = static_cast<TypeFichierUrlPublique>(type);
        AResultat = std::move(p);
        return true;
    } catch (const std::exception&) {
        AResultat = {};
        return false;
    }
}

// ---- Logo thumbnails

const TypeCacheMiniatureLogo* TCacheMiniaturesLogo::Entree(uint32_t AIdent) const {
    const auto it = FCache.find(AIdent);
    return it == FCache.end() ? nullptr : &it->second;
}

std::vector<uint8_t> TCacheMiniaturesLogo::Miniature(uint32_t AIdent, std::span<const uint8_t> ALogo, uint32_t ACrc) {
    if (ALogo.empty() || TUrlPublique::CrcFichier(ALogo) != ACrc) {
        FCache.erase(AIdent);
        return {};
    }
    if (auto it = FCache.find(AIdent); it != FCache.end()) {
        if (it->second.CRC != ACrc)
            FCache.erase(it);
        else
            return it->second.Contenu.empty() ? std::vector<uint8_t>(ALogo.begin(), ALogo.end()) : it->second.Contenu;
    }
    TypeCacheMiniatureLogo entree{{}, ACrc};
    try {
        TImageWic image;
        image.ChargerDepuisOctets(ALogo);
        try {
            CorrigerOrientationExif(&image);
        } catch (const std::exception&) {
        }
        if (image.Largeur() > CCoteMiniatureLogo || image.Hauteur() > CCoteMiniatureLogo) {
            RedimensionnerDansBoite(&image, CCoteMiniatureLogo, CCoteMiniatureLogo, CInterpolationSurface);
            image.SetFormat(TypeFormatImage::fiPng);
            entree.Contenu = image.Octets();
        }
    } catch (const std::exception&) {
        return {};
    }
    std::vector<uint8_t> reponse = entree.Contenu.empty() ? std::vector<uint8_t>(ALogo.begin(), ALogo.end()) : entree.Contenu;
    FCache[AIdent] = std::move(entree);
    return reponse;
}

// ---- Answer of a public file

TypeReponseFichierUrlPublique TServiceFichiersUrlPublique::Repondre(ISourceFichiersUrlPublique& ASource,
                                                                     std::string_view AParametre) {
    TypeReponseFichierUrlPublique r;
    try {
        if (!ASource.BaseChargee()) {
            r.Statut = 503;
            return r;
        }
        TypeParametreUrlPublique p;
        if (!TUrlPublique::LireParametre(AParametre, p) || p.Base != ASource.IdentBase())
            return r;
        if (p.Type == fup_ImageFondEcran) {
            std::vector<uint8_t> contenu = ASource.ContenuImageFondEcran(p.Ident);
            if (!contenu.empty() && TUrlPublique::CrcFichier(contenu) == p.Crc)
                r.Contenu = std::move(contenu);
        } else {
            const std::vector<uint8_t> logo = ASource.ContenuLogo(p.Ident);
            r.Contenu = FCache.Miniature(p.Ident, logo, p.Crc);
        }
    } catch (const std::exception&) {
        r.Contenu.clear();
    }
    r.Statut = r.Contenu.empty() ? 404 : 200;
    return r;
}

} // namespace qv
