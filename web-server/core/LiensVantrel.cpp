#include "web-server/core/LiensVantrel.h"

#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/EncodageUrl.h"

namespace qv {

TParametresLiensVantrel& ParametresLiensVantrel() {
    static TParametresLiensVantrel parametres;
    return parametres;
}

std::string CodePaysDistribution(TypePaysDistribution APays) {
    static constexpr const char* codes[] = {"FR", "IT", "BE", "CH", "NL", "DE", "GB", "MA", "CA", "US"};
    return APays < std::size(codes) ? codes[APays] : std::string();
}

std::string CodeProduitLien(TypeProduitVantrel AProduit) {
    switch (AProduit) {
    case pvOrvelle: return "orv";
    case pvBrunelle: return "bru";
    case pvCastane: return "cas";
    case pvKalendra: return "kal";
    case pvSorelle: return "sor";
    case pvTessarel: return "tes";
    case pvMirvane: // the two editions of one product share their pages
    case pvLorvane: return "mir";
    default: return "inconnu";
    }
}

namespace {

std::string CodeProduitTelechargement(TypeProduitVantrel AProduit) {
    static constexpr const char* codes[CNombreProduitsContacts] = {
        "AUCUN", "ORV", "BRU", "CAS", "KAL", "SOR", "TES", "MIR", "VEI",
        "LOR", "PEL", "RAV", "QUI", "DOR", "FEN", "GEL", "JOR", "NEL"};
    return AProduit < CNombreProduitsContacts ? codes[AProduit] : "INCONNU";
}

std::string CodeComposant(TypeComposantTelechargement AComposant) {
    static constexpr const char* codes[] = {"MONO", "CLIENT", "SERVEUR", "RELAIS", "WEB", "CONTROLEUR",
                                            "SW", "ADMSERVEUR", "ADMRELAIS", "ADMWEB", "ADMCONTROLEUR", "ADMSW"};
    return AComposant < std::size(codes) ? codes[AComposant] : "INCONNU";
}

// The platform's URL encoding with blanks written "+".
std::string EncoderTexteLien(const std::string& ATexte) {
    std::string r = EncoderUrlOptions(ATexte, URL_ESCAPE_SEGMENT_ONLY | URL_ESCAPE_PERCENT);
    for (size_t p = 0; (p = r.find("%20", p)) != std::string::npos;)
        r.replace(p, 3, "+");
    return r;
}

TRef<IInformationApplication> InformationApplicationCourante() {
    return TSingletonDictionnaireExtensions::Get<IInformationApplication>(true);
}

} // namespace

std::string TexteVersionLien(const TypeVersion& AVersion) {
    std::string r;
    for (uint32_t n : AVersion.Numeros) {
        if (!r.empty())
            r += '.';
        r += std::to_string(n);
    }
    return r;
}

std::string LienDocumentation(const std::string& ATexte1, const std::string& ATexte2, const std::string& AExtra,
                              const std::string& ALangue, TypePaysDistribution APays, TypeProduitVantrel AProduit,
                              const std::string& AAnneeEdition) {
    std::string r = ParametresLiensVantrel().UrlDocumentation + "?p=" + CodePaysDistribution(APays) +
                    "&lg=" + ALangue + "&l=" + CodeProduitLien(AProduit) + "&m=" + AAnneeEdition;
    if (!ATexte1.empty() && !ATexte2.empty())
        r += "&c=" + EncoderTexteLien(ATexte1) + "&cl=" + EncoderTexteLien(ATexte2);
    else if (!AExtra.empty())
        r += "&e=" + EncoderTexteLien(AExtra);
    return r;
}

std::string LienDocumentation(const std::string& ATexte1, const std::string& ATexte2, const std::string& AExtra,
                              const std::string& ALangue) {
    TRef<IInformationApplication> infos = InformationApplicationCourante();
    if (!infos)
        return std::string();
    return LienDocumentation(ATexte1, ATexte2, AExtra, ALangue, infos->GetPaysDistribution(), infos->GetProduit(),
                             infos->GetAnneeEdition());
}

std::string LienRedirection(TypeProduitVantrel AProduit, const std::string& APage, const TypeVersion& AVersion,
                            TypePaysDistribution APays, const std::string& ALangue, const std::string& AFlag) {
    std::string r = ParametresLiensVantrel().UrlRedirection + "?produit=" + CodeProduitLien(AProduit) +
                    "&page=" + APage + "&version=" + TexteVersionLien(AVersion) +
                    "&distrib=" + CodePaysDistribution(APays) + "&lg=" + ALangue;
    if (!AFlag.empty())
        r += "&flag=" + AFlag;
    return r;
}

std::string LienRedirectionApplication(IInformationApplication* AInfos, const std::string& APage,
                                       const std::string& ALangue, const std::string& AFlag) {
    return LienRedirection(AInfos->GetProduit(), APage, TypeVersion(AInfos->GetVersion(), 4, true),
                           AInfos->GetPaysDistribution(), ALangue, AFlag);
}

std::string LienRedirectionApplicationCourante(const std::string& APage, const std::string& ALangue,
                                               const std::string& AFlag) {
    TRef<IInformationApplication> infos = InformationApplicationCourante();
    return infos ? LienRedirectionApplication(infos.Get(), APage, ALangue, AFlag) : std::string();
}

std::string LienDocProduit(IInformationApplication* AInfos, const std::string& APage, const std::string& ALangue,
                           const std::string& AFlag) {
    return LienRedirectionApplication(AInfos, APage, ALangue, AFlag) + "&type=LienDocProduit";
}

std::string LienDocProduit(const std::string& APage, const std::string& ALangue, const std::string& AFlag) {
    TRef<IInformationApplication> infos = InformationApplicationCourante();
    return infos ? LienDocProduit(infos.Get(), APage, ALangue, AFlag) : std::string();
}

std::string LienRenforcerSecurite(IInformationApplication* AInfos, const std::string& ALangue,
                                  const std::string& AFlag) {
    return LienDocProduit(AInfos, "comment-renforcer-securite", ALangue, AFlag);
}

std::string LienTelechargement(TypeProduitVantrel AProduit, TypeComposantTelechargement AComposant,
                               const TypeVersion& AVersion, TypePaysDistribution APays, const std::string& AFlag) {
    return ParametresLiensVantrel().UrlRedirection + "?composant=" + CodeComposant(AComposant) +
           "&produit=" + CodeProduitTelechargement(AProduit) + "&distrib=" + CodePaysDistribution(APays) +
           "&version=" + TexteVersionLien(AVersion) + "&lg=fr&page=TelechargementCible&flag=" + AFlag;
}

TypeInfosVantrel InfosVantrel(TypePaysDistribution APays) {
    TypeInfosVantrel r;
    const std::string pays = CodePaysDistribution(APays);
    r.Nom = APays == FRANCE ? "Vantrel" : "Vantrel " + pays;
    r.SiteWEB = "https://www.vantrel.example/" + pays;
    r.SiteWEBML = r.SiteWEB + "/mentions-legales";
    for (int i = 0; i < CNombreProduitsContacts; ++i) {
        r.AdresseMailSAV[i] = "assistance." + CodeProduitTelechargement(static_cast<TypeProduitVantrel>(i)) + "@vantrel.example";
        r.AdresseMailCode[i] = "codes@vantrel.example";
    }
    switch (APays) {
    case FRANCE: case SUISSE: case ALLEMAGNE: case ANGLETERRE: case MAROC: case USA:
        r.UrlServiceWebRGPD = ParametresLiensVantrel().UrlServiceWebFrance;
        r.UrlAssistance = "https://assistance.vantrel.example/" + pays;
        break;
    case ITALIE:
        r.UrlServiceWebRGPD = ParametresLiensVantrel().UrlServiceWebItalie;
        r.UrlAssistance = "https://assistance.vantrel.example/IT";
        break;
    default: // distributors without the support web service nor an assistance site
        break;
    }
    return r;
}

TypeInfosVantrel InfosVantrel(IInformationApplication* AInfos) {
    return InfosVantrel(AInfos->GetPaysDistribution());
}

} // namespace qv
