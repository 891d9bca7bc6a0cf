// The client's static files over loopback with curl: versioned URLs, MIME types, cache headers,
// entity tags and 304, from a container over the packed test client.
#include "web-server/project/TraitementRequeteFichierHttp.h"

#include "ClientEssai.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/InformationApplication.h"
#include "platform/http/ServiceHttp.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/GestionnaireErreurHttp.h"
#include "web-server/core/ServeurHttp.h"
#include "web-server/core/UtilitaireConnexionHttp.h"
#include "web-server/core/tests/CurlEssai.h"
#include "web-server/project/ConteneurProjetsHttp.h"
#include "web-server/project/DeclarationProjet.h"
#include "web-server/project/OptionsFichiersInternet.h"
#include "web-server/project/ProtectionCRC.h"
#include "web-server/project/TraitementRequeteFichiersRessource.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

std::string FichierEssai(const std::string& ARelatif) {
    std::ifstream f(DossierClientEssai() + "/" + ARelatif, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(DecomposerUrl, Formes) {
    struct Cas {
        const char* chemin;
        const char* url;
        uint32_t espace;
        const char* tag;
    };
    const Cas cas[] = {
        {"/E_2/lib/x.js", "lib\\x.js", 2, "0"},
        {"/E_2_C_5F3A_L_fr/x.js", "x.js", 2, "5F3A"},
        {"/E_2_L_fr_C_5F3A/x.js", "x.js", 2, "0"},
        {"/x.js", "x.js", 0, "0"},
        {"/e_2/x.js", "e_2\\x.js", 0, "0"},
        {"/E_x/y.js", "\\E_x\\y.js", 0, "0"},
        {"/E_0_C_AB/images/photo.png", "images\\photo.png", 0, "AB"},
        {"/E_-1/y.js", "\\E_-1\\y.js", 0, "0"},
        {"/E_12", "", 12, "0"},
    };
    for (const Cas& c : cas) {
        std::string url, tag;
        uint32_t espace = 99;
        TTraitementRequeteFichierHttp::DecomposerUrl(c.chemin, url, espace, tag);
        EXPECT_EQ(url, c.url) << c.chemin;
        EXPECT_EQ(espace, c.espace) << c.chemin;
        EXPECT_EQ(tag, c.tag) << c.chemin;
    }
}

// The packed test client's production project, grouping on, counting the streams of its own files.
class TProjetCompte : public TProjetHttpProd {
public:
    explicit TProjetCompte(int& AFlux)
        : TProjetHttpProd("Essai", true, TFichiersVirtuelsProjetHttp{}, PaquetClientEssaiAvecImages()), FFlux(AFlux) {}
    std::unique_ptr<TFlux> GetRessourceDUrl(const std::string& AUrl) override {
        std::unique_ptr<TFlux> s = TProjetHttpProd::GetRessourceDUrl(AUrl);
        if (s)
            ++FFlux;
        return s;
    }

private:
    int& FFlux;
};

// The exchange's language from the cookie "qvlang" (decimal), 1036 without one.
class TLangueParCookie : public TImplemente<TObjetInterfacable, IChangementLangueHttp> {
public:
    bool AppliquerLangueRequete(TEchangeConnexionHttp& AEchange, std::vector<TypeIdLangue>&) override {
        std::string valeur;
        AEchange.SetLangue(AEchange.GetCookie(CNomCookieLangue, valeur) ? static_cast<uint16_t>(std::stoi(valeur)) : 1036);
        return false;
    }
    void RestaurerLangue(const std::vector<TypeIdLangue>&) override {}
};

// A treatment of this family answering one file of the disk through the common file answer.
class TFichierDisque : public TTraitementRequeteFichierHttp {
public:
    explicit TFichierDisque(std::string AChemin) : FChemin(std::move(AChemin)) {}

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override { RepondreFichier(AEchange); }
    std::unique_ptr<TFlux> OuvrirContenu(TEchangeConnexionHttp& AEchange, TDateTime& ADate,
                                         std::string& ANomFichier) override {
        return OuvrirFichierDisque(AEchange, FChemin, ADate, ANomFichier);
    }

private:
    std::string FChemin;
};

class FichiersStatiques : public ::testing::Test {
protected:
    void SetUp() override {
        OptionsCommunProduitsFichiersInternet = {};
        Attente = Creer<TAttenteServices>();
        Conteneur.AjouterProjet("Essai", std::make_unique<TProjetCompte>(Flux), true);
        ASSERT_EQ(Conteneur.MessageErreursChargement(false), "");
        Traitement = Creer<TTraitementRequeteFichierHttpPublie>(AvecConteneur ? &Conteneur : nullptr);
        auto aiguilleur = Creer<TAiguilleurHttp>();
        aiguilleur->SetTraitementParDefaut(GRH_Get, Traitement);
        aiguilleur->AjouterLien(GRH_Get, "/disque/outils.js",
                                Creer<TFichierDisque>(DossierClientEssai() + "/espace/js/outils.js"));
        aiguilleur->AjouterLien(GRH_Get, "/disque/photo.png",
                                Creer<TFichierDisque>(DossierClientEssai() + "/images/photo.png"));
        TParametresServiceHttp p;
        p.AdresseEcoute = "127.0.0.1";
        DefinirParametresHttp(&p);
        Serveur = Creer<TServeurConnexionHttp>("http://+:0/app/", aiguilleur,
                                               std::make_shared<TGestionnaireCompresseursHttp>(),
                                               std::make_shared<TGestionnaireJournauxHttp>(), nullptr, nullptr,
                                               TServeurConnexionHttp::VerbesParDefaut(), Attente);
        aiguilleur->AjouterFiltre(std::make_unique<TFiltreRequeteFichiersDll>(GRH_Get),
                                  Creer<TTraitementRequeteFichiersDll>(AvecConteneur ? &Conteneur : nullptr));
        aiguilleur->AjouterFiltre(std::make_unique<TFiltreRequeteFichiersRessources>(GRH_Get),
                                  Creer<TTraitementRequeteFichiersRessources>());
        Serveur->SetChangementLangue(Creer<TLangueParCookie>());
        Serveur->SetRacine("/app");
        Serveur->Activer(true);
        ASSERT_TRUE(Serveur->GetActif());
    }
    void TearDown() override {
        Serveur->Detruire();
        Serveur = nullptr;
        DefinirParametresHttp(nullptr);
        OptionsCommunProduitsFichiersInternet = {};
    }
    // Runs curl while this thread plays the main loop; the headers, then the body.
    std::string Curl(const std::string& AArguments) { return CurlPendantBoucle(*Attente, AArguments); }
    std::string Url(const std::string& AChemin) const {
        return "'http://127.0.0.1:" + std::to_string(Serveur->GetPortEcoute()) + "/app" + AChemin + "'";
    }
    std::string Date(double AJours) const {
        return TUtilitaireConnexionHttp::RFC1123_Date(Traitement->DateProgramme() + AJours);
    }

    bool AvecConteneur = true;
    int Flux = 0;
    TConteneurProjetsHttp Conteneur;
    TRef<TAttenteServices> Attente;
    TRef<TTraitementRequeteFichierHttpPublie> Traitement;
    TRef<TServeurConnexionHttp> Serveur;
};

} // namespace

TEST_F(FichiersStatiques, TypesEtEntetesDeCacheParGenre) {
    const std::string tagPhoto = TProtectionCRCFichierRessource::CalculerCRC32Protege(
        Crc32FichierWeb(*LireRessourceWeb(*PaquetClientEssai(), "images\\photo.png")));
    struct Cas {
        const char* chemin;
        const char* contentType;
        const char* cacheControl;
        double joursExpires;
        std::string etag;
    };
    const Cas cas[] = {
        {"/E_7_C_1234_L_fr/essai_principal.js", "application/x-javascript; charset=UTF-8",
         "private, no-transform, max-age=31536000", 365, ""},
        {"/E_7/espace/css/essai.css", "text/css", "private, no-transform, max-age=31536000", 365, ""},
        {"/E_7/images/photo.png", "image/png", "private, no-transform, max-age=2592000", 30, "\"" + tagPhoto + "\""},
        // The image list is case-sensitive; the script charset is not.
        {"/E_7/IMAGES/PHOTO.PNG", "image/png", "private, no-transform, max-age=31536000", 365, ""},
        {"/E_7/LIB/EXTERNE.JS", "application/x-javascript; charset=UTF-8", "private, no-transform, max-age=31536000", 365,
         ""},
    };
    for (const Cas& c : cas) {
        const std::string r = Curl(Url(c.chemin));
        EXPECT_EQ(Statut(r), "HTTP/1.1 200") << c.chemin;
        EXPECT_EQ(EnteteReponse(r, "Content-Type"), c.contentType) << c.chemin;
        EXPECT_EQ(EnteteReponse(r, "Cache-Control"), c.cacheControl) << c.chemin;
        EXPECT_EQ(EnteteReponse(r, "Pragma"), "") << c.chemin;
        EXPECT_EQ(EnteteReponse(r, "Last-Modified"), Date(0)) << c.chemin;
        EXPECT_EQ(EnteteReponse(r, "Expires"), Date(c.joursExpires)) << c.chemin;
        EXPECT_EQ(EnteteReponse(r, "ETag"), c.etag) << c.chemin;
        EXPECT_EQ(EnteteReponse(r, "Vary"), "Accept-Encoding") << c.chemin;
    }
    // The grouped script: its members' texts, each closed, after the UTF-8 byte-order mark.
    EXPECT_EQ(Corps(Curl(Url("/E_7/essai_principal.js"))),
              "\xEF\xBB\xBFQV.outils = { version: 1 };\n;\r\n\"use strict\";\nvar principal = require(\"outils\");\n;\r\n");
}

TEST_F(FichiersStatiques, Revalidation) {
    const std::string r = Curl(Url("/E_7/images/photo.png"));
    const std::string date = EnteteReponse(r, "Last-Modified");
    const std::string etag = EnteteReponse(r, "ETag");
    ASSERT_FALSE(date.empty());
    ASSERT_FALSE(etag.empty());
    struct Cas {
        std::string entetes;
        const char* statut;
    };
    const Cas cas[] = {
        {"-H 'If-Modified-Since: " + date + "'", "HTTP/1.1 304"},
        {"-H 'If-Modified-Since: " + date + "' -H 'If-None-Match: " + etag + "'", "HTTP/1.1 304"},
        {"-H 'If-Modified-Since: " + date + "' -H 'If-None-Match: \"autre\"'", "HTTP/1.1 200"},
        // A matching entity tag alone is not enough.
        {"-H 'If-None-Match: " + etag + "'", "HTTP/1.1 200"},
        {"-H 'If-Modified-Since: " + Date(-1) + "'", "HTTP/1.1 200"},
        {"-H 'If-Modified-Since: pas une date'", "HTTP/1.1 200"},
    };
    for (const Cas& c : cas) {
        const int avant = Flux;
        const std::string rep = Curl(c.entetes + " " + Url("/E_7/images/photo.png"));
        EXPECT_EQ(Statut(rep), c.statut) << c.entetes;
        if (std::string(c.statut) == "HTTP/1.1 304") {
            EXPECT_EQ(Corps(rep), "") << c.entetes;
            EXPECT_EQ(Flux, avant) << "a 304 reads no content: " << c.entetes;
        }
    }
    // A script has no entity tag: the date alone decides.
    EXPECT_EQ(Statut(Curl("-H 'If-Modified-Since: " + date + "' -H 'If-None-Match: \"x\"' " +
                          Url("/E_7/essai_principal.js"))),
              "HTTP/1.1 304");
}

TEST_F(FichiersStatiques, SansLectureDesRessources) {
    OptionsCommunProduitsFichiersInternet.ActiverLectureRessource = false;
    for (const char* chemin : {"/E_7/images/photo.png", "/E_7/essai_principal.js"}) {
        const std::string r = Curl(Url(chemin));
        EXPECT_EQ(Statut(r), "HTTP/1.1 200") << chemin;
        EXPECT_EQ(EnteteReponse(r, "Cache-Control"), "no-cache") << chemin;
        EXPECT_EQ(EnteteReponse(r, "Pragma"), "no-cache") << chemin;
        EXPECT_EQ(EnteteReponse(r, "Expires"), Date(365)) << chemin;
        EXPECT_EQ(EnteteReponse(r, "ETag"), "") << chemin;
        // Always sent: files read from disk may have changed.
        EXPECT_EQ(Statut(Curl("-H 'If-Modified-Since: " + EnteteReponse(r, "Last-Modified") + "' " + Url(chemin))),
                  "HTTP/1.1 200")
            << chemin;
    }
}

TEST_F(FichiersStatiques, CacheDesTraitementsDerives) {
    // Long cache for scripts, styles and fonts only, dated from the executable; the rest not cached.
    std::string r = Curl(Url("/disque/outils.js"));
    EXPECT_EQ(Statut(r), "HTTP/1.1 200");
    EXPECT_EQ(EnteteReponse(r, "Cache-Control"), "private, no-transform, max-age=31536000");
    EXPECT_EQ(EnteteReponse(r, "Expires"), Date(365));
    r = Curl(Url("/disque/photo.png"));
    EXPECT_EQ(Statut(r), "HTTP/1.1 200");
    EXPECT_EQ(EnteteReponse(r, "Cache-Control"), "no-cache");
    EXPECT_EQ(EnteteReponse(r, "Pragma"), "no-cache");

    OptionsCommunProduitsFichiersInternet.ActiverLectureRessource = false;
    r = Curl(Url("/disque/outils.js"));
    EXPECT_EQ(EnteteReponse(r, "Cache-Control"), "no-cache");
    EXPECT_EQ(EnteteReponse(r, "Pragma"), "no-cache");
}

TEST_F(FichiersStatiques, FichiersAbsents) {
    for (const char* chemin : {"/E_x/y.js", "/E_3/essai_principal.js", "/E_7/espace/js/outils.js", "/espace/js/inconnu.js",
                               "/E_7/images/perdue.png", "/e_7/images/photo.png"}) {
        EXPECT_EQ(Statut(Curl(Url(chemin))), "HTTP/1.1 404") << chemin;
    }
}

class FichiersSansConteneur : public FichiersStatiques {
protected:
    void SetUp() override {
        AvecConteneur = false;
        FichiersStatiques::SetUp();
    }
};

TEST_F(FichiersSansConteneur, ToutEst404) {
    EXPECT_EQ(Statut(Curl(Url("/E_7/essai_principal.js"))), "HTTP/1.1 404");
    EXPECT_EQ(Statut(Curl(Url("/FichiersRessource/icone-essai.png"))), "HTTP/1.1 404");
}

TEST_F(FichiersStatiques, ImagesDuProgrammeGardeesParCheminEtLangue) {
    const std::string photo = FichierEssai("images/photo.png");
    const std::string md5 = "\"" + EtiquetteMd5(std::span(reinterpret_cast<const uint8_t*>(photo.data()), photo.size())) + "\"";
    ASSERT_EQ(md5.size(), 34u);
    // The prefix is recognised in any case; the file's name is that of the program's resource.
    std::string r = Curl(Url("/FICHIERSRESSOURCE/Icone-Essai.png"));
    EXPECT_EQ(Statut(r), "HTTP/1.1 200");
    EXPECT_EQ(EnteteReponse(r, "Content-Type"), "image/png");
    EXPECT_EQ(EnteteReponse(r, "ETag"), md5);
    EXPECT_EQ(EnteteReponse(r, "Cache-Control"), "private, no-transform, max-age=2592000");
    EXPECT_EQ(EnteteReponse(r, "Last-Modified"), Date(0));
    EXPECT_EQ(EnteteReponse(r, "Expires"), Date(30));
    EXPECT_EQ(EnteteReponse(r, "Vary"), "Accept-Encoding");
    EXPECT_EQ(Corps(r), photo);
    EXPECT_EQ(Flux, 1);

    // Answered from the treatment's cache, kept by path as written and by language.
    EXPECT_EQ(Statut(Curl(Url("/FICHIERSRESSOURCE/Icone-Essai.png"))), "HTTP/1.1 200");
    EXPECT_EQ(Flux, 1);
    EXPECT_EQ(Corps(Curl("-b 'qvlang=1033' " + Url("/FICHIERSRESSOURCE/Icone-Essai.png"))), photo);
    EXPECT_EQ(Flux, 2);
    EXPECT_EQ(Corps(Curl(Url("/FichiersRessource/icone-essai.png"))), photo);
    EXPECT_EQ(Flux, 3);

    EXPECT_EQ(Statut(Curl("-H 'If-None-Match: " + md5 + "' -H 'If-Modified-Since: " + Date(0) + "' " +
                          Url("/FichiersRessource/Icone-Essai.png"))),
              "HTTP/1.1 304");
    EXPECT_EQ(Statut(Curl("-H 'If-None-Match: " + md5 + "' " + Url("/FichiersRessource/Icone-Essai.png"))),
              "HTTP/1.1 200");
    for (const char* chemin : {"/FichiersRessource/absente.png", "/FichiersRessource/photo.png"})
        EXPECT_EQ(Statut(Curl(Url(chemin))), "HTTP/1.1 404") << chemin;

    OptionsCommunProduitsFichiersInternet.ActiverLectureRessource = false;
    r = Curl(Url("/FichiersRessource/Icone-Essai.png"));
    EXPECT_EQ(EnteteReponse(r, "Cache-Control"), "no-cache");
    EXPECT_EQ(EnteteReponse(r, "Expires"), Date(30));
}

TEST_F(FichiersStatiques, RessourcesDuPaquetDesFondsDEcran) {
    EXPECT_EQ(Statut(Curl(Url("/ressources/fond1.jpg"))), "HTTP/1.1 404") << "no background service";

    auto service = Creer<TFondsEcranEssai>();
    TEnregistrementFondsEcran enregistrement(service);
    service->Entrees["fond1"] = {"JPEG!", "IMAGE/JPEG"};
    service->Entrees["themes/bleu"] = {"PNG!", "image/png"};
    service->Entrees["code"] = {"x();", "application/javascript"};

    std::string r = Curl(Url("/ressources/Fond1.JPG"));
    EXPECT_EQ(Statut(r), "HTTP/1.1 200");
    EXPECT_EQ(Corps(r), "JPEG!");
    EXPECT_EQ(EnteteReponse(r, "Content-Type"), "image/jpeg");
    const std::string md5 = "\"" + EtiquetteMd5(std::span(reinterpret_cast<const uint8_t*>("JPEG!"), 5)) + "\"";
    EXPECT_EQ(EnteteReponse(r, "ETag"), md5);
    EXPECT_EQ(EnteteReponse(r, "Cache-Control"), "private, no-transform, max-age=2592000");
    EXPECT_EQ(EnteteReponse(r, "Expires"), Date(30));
    EXPECT_EQ(EnteteReponse(r, "Last-Modified"), Date(0));
    EXPECT_EQ(Statut(Curl("-H 'If-None-Match: " + md5 + "' -H 'If-Modified-Since: " + Date(0) + "' " +
                          Url("/ressources/fond1.jpg"))),
              "HTTP/1.1 304");

    EXPECT_EQ(Corps(Curl(Url("/RESSOURCES/themes/bleu.png"))), "PNG!");
    // A script is never kept by the browser.
    r = Curl(Url("/ressources/code.js"));
    EXPECT_EQ(Statut(r), "HTTP/1.1 200");
    EXPECT_EQ(EnteteReponse(r, "Content-Type"), "text/javascript");
    EXPECT_EQ(EnteteReponse(r, "ETag"), "");
    EXPECT_EQ(EnteteReponse(r, "Cache-Control"), "no-cache");
    EXPECT_EQ(EnteteReponse(r, "Expires"), "");
    EXPECT_EQ(Statut(Curl(Url("/ressources/absente.png"))), "HTTP/1.1 404");
    EXPECT_EQ(service->Demandes,
              (std::vector<std::string>{"fond1", "fond1", "themes/bleu", "code", "absente"}));
}
