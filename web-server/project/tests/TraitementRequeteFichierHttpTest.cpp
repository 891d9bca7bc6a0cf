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
#include "web-server/project/DeclarationProjet.h"
#include "web-server/project/OptionsFichiersInternet.h"
#include "web-server/project/ProtectionCRC.h"

#include <gtest/gtest.h>

#include <map>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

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

// The packed test client as a publication's container: space 0 and space 7 hold every file; the
// declared "ressources" carry their version tag. Every stream handed out is counted.
class TConteneurEssai : public IConteneurFichiersHttp {
public:
    TConteneurEssai() : FPaquet(PaquetClientEssai()) {
        const TDeclarationEmbarquee d = TDeclarationEmbarquee::Lire(*FPaquet, "Essai", nullptr);
        for (const auto& f : d.Requires)
            FTags[f.Nom] = "";
        for (const auto& [nom, tag] : d.RessourcesExistantes)
            FTags[nom] = tag;
        // A declared file whose stream cannot be had.
        FTags["images\\perdue.png"] = "ABC";
    }
    bool ExisteFichierDUrl(uint32_t ANumeroEspace, const std::string& AUrl, std::string& ACRC32) override {
        const auto i = FTags.find(MinusculesAscii(AUrl));
        if ((ANumeroEspace != 0 && ANumeroEspace != 7) || i == FTags.end())
            return false;
        ACRC32 = i->second;
        return true;
    }
    std::unique_ptr<TFlux> GetStreamDUrl(uint32_t, const std::string& AUrl) override {
        const auto octets = LireRessourceWeb(*FPaquet, MinusculesAscii(AUrl));
        if (!octets)
            return nullptr;
        ++Flux;
        return std::make_unique<TFluxMemoire>(*octets);
    }
    int Flux = 0;

private:
    TRefPaquet FPaquet;
    std::map<std::string, std::string> FTags;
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
        Traitement = Creer<TTraitementRequeteFichierHttpPublie>(AvecConteneur ? &Conteneur : nullptr);
        auto aiguilleur = Creer<TAiguilleurHttp>();
        aiguilleur->SetTraitementParDefaut(GRH_Get, Traitement);
        aiguilleur->AjouterLien(GRH_Get, "/disque/outils.js",
                                Creer<TFichierDisque>(DossierClientEssai() + "/espace/js/outils.js"));
        aiguilleur->AjouterLien(GRH_Get, "/disque/photo.png",
                                Creer<TFichierDisque>(DossierClientEssai() + "/images/photo.png"));
        Serveur = CreerServeurBouclage(aiguilleur, Attente);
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
    static std::string Statut(const std::string& AReponse) { return AReponse.substr(0, 12); }
    static std::string Corps(const std::string& AReponse) {
        const size_t p = AReponse.find("\r\n\r\n");
        return p == std::string::npos ? std::string() : AReponse.substr(p + 4);
    }
    std::string Date(double AJours) const {
        return TUtilitaireConnexionHttp::RFC1123_Date(Traitement->DateProgramme() + AJours);
    }

    bool AvecConteneur = true;
    TConteneurEssai Conteneur;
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
        {"/E_7_C_1234_L_fr/espace/js/outils.js", "application/x-javascript; charset=UTF-8",
         "private, no-transform, max-age=31536000", 365, ""},
        {"/espace/css/style.css", "text/css", "private, no-transform, max-age=31536000", 365, ""},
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
    EXPECT_EQ(Corps(Curl(Url("/E_7/espace/js/outils.js"))), "QV.outils = { version: 1 };\n");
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
        const int avant = Conteneur.Flux;
        const std::string rep = Curl(c.entetes + " " + Url("/E_7/images/photo.png"));
        EXPECT_EQ(Statut(rep), c.statut) << c.entetes;
        if (std::string(c.statut) == "HTTP/1.1 304") {
            EXPECT_EQ(Corps(rep), "") << c.entetes;
            EXPECT_EQ(Conteneur.Flux, avant) << "a 304 reads no content: " << c.entetes;
        }
    }
    // A script has no entity tag: the date alone decides.
    EXPECT_EQ(Statut(Curl("-H 'If-Modified-Since: " + date + "' -H 'If-None-Match: \"x\"' " +
                          Url("/E_7/espace/js/outils.js"))),
              "HTTP/1.1 304");
}

TEST_F(FichiersStatiques, SansLectureDesRessources) {
    OptionsCommunProduitsFichiersInternet.ActiverLectureRessource = false;
    for (const char* chemin : {"/E_7/images/photo.png", "/E_7/espace/js/outils.js"}) {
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
    for (const char* chemin : {"/E_x/y.js", "/E_3/espace/js/outils.js", "/espace/js/inconnu.js",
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
    EXPECT_EQ(Statut(Curl(Url("/E_7/espace/js/outils.js"))), "HTTP/1.1 404");
}
