#include "web-server/core/LiensVantrel.h"

#include "CommunProduits/base/DictionnaireExtensions.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TRef<IInformationApplication> Infos(TypeProduitVantrel AProduit, TypePaysDistribution APays) {
    return Creer<TInformationApplication>("Produit", AProduit, GAI_ServeurHttp, TypeVersion{2025, 0, 1}, 1, APays,
                                          meAucun);
}

TEST(LiensVantrel, Redirection) {
    const std::string base = ParametresLiensVantrel().UrlRedirection;
    TRef<IInformationApplication> infos = Infos(pvKalendra, ITALIE);
    // Four numbers from the description, the numbers given otherwise.
    EXPECT_EQ(LienRedirectionApplication(infos.Get(), "accueil", "fr", ""),
              base + "?produit=kal&page=accueil&version=2025.0.1.0&distrib=IT&lg=fr");
    EXPECT_EQ(LienRedirection(pvKalendra, "accueil", TypeVersion{2025, 0, 1}, ITALIE, "fr", "x1"),
              base + "?produit=kal&page=accueil&version=2025.0.1&distrib=IT&lg=fr&flag=x1");
    EXPECT_EQ(LienRedirection(pvNelvane, "p", TypeVersion{1}, USA, "en", ""),
              base + "?produit=inconnu&page=p&version=1&distrib=US&lg=en");
    EXPECT_EQ(LienRenforcerSecurite(infos.Get(), "fr", ""),
              base + "?produit=kal&page=comment-renforcer-securite&version=2025.0.1.0&distrib=IT&lg=fr"
                     "&type=LienDocProduit");
    EXPECT_EQ(LienTelechargement(pvKalendra, ctServeur, TypeVersion{2025, 1}, FRANCE, "f"),
              base + "?composant=SERVEUR&produit=KAL&distrib=FR&version=2025.1&lg=fr&page=TelechargementCible&flag=f");
}

TEST(LiensVantrel, ApplicationCouranteEnregistreeOuNon) {
    EXPECT_EQ(LienRedirectionApplicationCourante("accueil", "fr", ""), "");
    EXPECT_EQ(LienDocProduit("accueil", "fr", ""), "");
    EXPECT_EQ(LienDocumentation("a", "b", "", "fr"), "");
    TRef<IInformationApplication> infos = Infos(pvKalendra, FRANCE);
    TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, infos.Get());
    EXPECT_EQ(LienRedirectionApplicationCourante("accueil", "fr", ""),
              LienRedirectionApplication(infos.Get(), "accueil", "fr", ""));
    EXPECT_EQ(LienDocProduit("accueil", "fr", ""), LienDocProduit(infos.Get(), "accueil", "fr", ""));
    EXPECT_EQ(LienDocumentation("", "", "", "fr"), ParametresLiensVantrel().UrlDocumentation +
                                                       "?p=FR&lg=fr&l=kal&m=" + infos->GetAnneeEdition());
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
}

TEST(LiensVantrel, Documentation) {
    const std::string base = ParametresLiensVantrel().UrlDocumentation + "?p=CH&lg=de&l=inconnu&m=2025";
    struct Cas {
        const char* Texte1;
        const char* Texte2;
        const char* Extra;
        std::string Attendu;
    };
    for (const Cas& c : {Cas{"mot clé", "a&b=c", "x", base + "&c=mot+cl%C3%A9&cl=a%26b%3Dc"},
                         Cas{"", "", "", base},
                         Cas{"seul", "", "", base},
                         Cas{"seul", "", "valeur 1", base + "&e=valeur+1"}})
        EXPECT_EQ(LienDocumentation(c.Texte1, c.Texte2, c.Extra, "de", SUISSE, pvAucun, "2025"), c.Attendu)
            << c.Texte1 << "|" << c.Texte2 << "|" << c.Extra;
}

TEST(LiensVantrel, ServiceWebDuContactSelonLePays) {
    const auto& p = ParametresLiensVantrel();
    for (TypePaysDistribution pays : {FRANCE, SUISSE, ALLEMAGNE, ANGLETERRE, MAROC, USA})
        EXPECT_EQ(InfosVantrel(pays).UrlServiceWebRGPD, p.UrlServiceWebFrance) << int(pays);
    EXPECT_EQ(InfosVantrel(ITALIE).UrlServiceWebRGPD, p.UrlServiceWebItalie);
    for (TypePaysDistribution pays : {BELGIQUE, PAYSBAS, CANADA})
        EXPECT_EQ(InfosVantrel(pays).UrlServiceWebRGPD, "") << int(pays);
    EXPECT_EQ(InfosVantrel(Infos(pvKalendra, ITALIE).Get()).UrlServiceWebRGPD, p.UrlServiceWebItalie);
}

} // namespace
} // namespace qv
