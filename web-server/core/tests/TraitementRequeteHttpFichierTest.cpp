#include "web-server/core/TraitementRequeteHttpFichier.h"

#include "CommunProduits/base/DictionnaireExtensions.h"
#include "web-server/core/CacheImages.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/tests/RequeteEssai.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

// Files of a folder of its own, answered under their relative path.
class TTraitementDossier : public TTraitementRequeteHttpFichier {
public:
    explicit TTraitementDossier(std::string ADossier) : Dossier(std::move(ADossier)) {}
    std::string Dossier;
    int Apres = 0;
    bool Interdit = false;

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override {
        AEchange.SetCodeStatut(Interdit ? 451 : 200);
        RepondreFichier(AEchange);
    }
    std::unique_ptr<TFlux> OuvrirContenu(TEchangeConnexionHttp& AEchange, TDateTime& ADate,
                                         std::string& ANomFichier) override {
        const std::string chemin = Dossier + GetCheminFichier(AEchange);
        if (!std::filesystem::is_regular_file(chemin))
            return nullptr;
        return OuvrirFichierDisque(AEchange, chemin, ADate, ANomFichier);
    }
    void ApresReponse(TEchangeConnexionHttp&) override { ++Apres; }
};

class TCachePortrait : public TImplemente<TObjetInterfacable, IGestionCacheImages> {
public:
    TQVPngImage* GetImage(const std::string& ANom) override {
        if (ANom != "PortraitVide")
            return &FVide;
        return &FPortrait;
    }
    std::string GetHtmlImage(const std::string&, const TRect&, const std::string&, const std::string&) override {
        return {};
    }
    void AjouterTraitement(const std::string&, TRef<ITraitementImage>) override {}
    std::string GetCleImage(const std::string& ANom) override { return ANom; }
    void ViderImagesDaltonien() override {}

private:
    static TImagePixels Gris() {
        TImagePixels i(8, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 8; ++x)
                i.SetPixel(x, y, 0xFFC0C0C0);
        return i;
    }
    TQVPngImage FPortrait{Gris()};
    TQVPngImage FVide;
};

class FichiersHttp : public ::testing::Test {
protected:
    void SetUp() override {
        char modele[] = "/tmp/fichiershttpXXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        Dossier = modele;
        Ecrire("/doc.pdf", "%PDF-1.4 contenu");
        Ecrire("/rapport été.txt", "texte");
        Ecrire("/x.abcdefghijklmnopqrstuvwxyz", "long");
        // 15 January 2024 10:20:30.250 UTC.
        DaterA("/doc.pdf", 1705314030, 250000000);
        Traitement = Creer<TTraitementDossier>(Dossier);
    }
    void TearDown() override { std::filesystem::remove_all(Dossier); }

    void Ecrire(const std::string& ANom, const std::string& AContenu) {
        std::ofstream(Dossier + ANom, std::ios::binary) << AContenu;
    }
    void DaterA(const std::string& ANom, time_t ASecondes, long ANanos) {
        timespec t[2] = {{ASecondes, ANanos}, {ASecondes, ANanos}};
        ASSERT_EQ(utimensat(AT_FDCWD, (Dossier + ANom).c_str(), t, 0), 0);
    }

    TPtrEchangeConnexion Demander(const std::string& AChemin, const std::string& ADepuis = "") {
        TRequeteEssai r;
        r.Chemin = AChemin;
        if (!ADepuis.empty())
            r.Entete(HttpEnteteIfModifiedSince, ADepuis);
        FRequetes.push_back(std::make_unique<TRequeteEssai>(r));
        auto e = FRequetes.back()->Creer();
        Traitement->Traiter(*e, nullptr);
        return e;
    }

    static std::string Corps(TEchangeConnexionHttp& e) {
        TFlux* f = e.GetStreamReponse();
        if (!f)
            return {};
        std::string s(static_cast<size_t>(f->GetTaille()), '\0');
        f->SetPosition(0);
        f->LireExactement(s.data(), s.size());
        return s;
    }

    std::string Dossier;
    TRef<TTraitementDossier> Traitement;
    std::vector<std::unique_ptr<TRequeteEssai>> FRequetes;
};

} // namespace

TEST_F(FichiersHttp, ContenuAvecDateTypeEtSansCache) {
    auto e = Demander("/doc.pdf");
    EXPECT_EQ(e->GetStatut(), 200);
    EXPECT_EQ(Corps(*e), "%PDF-1.4 contenu");
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteContentType), "application/pdf");
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteLastModified), "Mon, 15 Jan 2024 10:20:30 GMT");
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteCacheControl), "no-cache");
    EXPECT_EQ(e->GetEnteteReponse(HttpEntetePragma), "no-cache");
    EXPECT_EQ(e->GetAutreEnteteReponse(erhContentDisposition), "");
    EXPECT_EQ(Traitement->Apres, 1);
}

TEST_F(FichiersHttp, SiModifieDepuis) {
    struct Cas {
        const char* Depuis;
        uint16_t Statut;
    };
    const Cas cas[] = {
        {"Mon, 15 Jan 2024 10:20:30 GMT", 304}, // the Last-Modified sent, though the file has a fraction
        {"Mon, 15 Jan 2024 10:20:31 GMT", 304},
        {"Tue, 16 Jan 2024 00:00:00 GMT", 304},
        {"  Mon, 15 Jan 2024 10:20:30 GMT  ", 304},
        {"Mon, 15 Jan 2024 10:20:29 GMT", 200},
        {"Sun, 01 Jan 2023 00:00:00 GMT", 200},
        {"pas une date", 200},
        {"Mon, 31 Feb 2024 10:20:30 GMT", 200},
    };
    for (const Cas& c : cas) {
        auto e = Demander("/doc.pdf", c.Depuis);
        EXPECT_EQ(e->GetStatut(), c.Statut) << c.Depuis;
        if (c.Statut == 304) {
            EXPECT_EQ(e->GetStreamReponse(), nullptr) << c.Depuis;
            EXPECT_TRUE(e->CorpsReponse().empty()) << c.Depuis;
        } else {
            EXPECT_EQ(Corps(*e), "%PDF-1.4 contenu") << c.Depuis;
        }
    }
}

TEST_F(FichiersHttp, PieceJointeAuNomSur) {
    EXPECT_EQ(TTraitementRequeteHttpFichier::DispositionPieceJointe("/tmp/d/rapport été.txt"),
              "attachment; filename=\"rapport ??t??.txt\"");
    EXPECT_EQ(TTraitementRequeteHttpFichier::DispositionPieceJointe("a\"b\r\nSet-Cookie: x.txt"),
              "attachment; filename=\"a_b__Set-Cookie: x.txt\"");
    EXPECT_EQ(TTraitementRequeteHttpFichier::DispositionPieceJointe("C:\\docs\\notes.txt"),
              "attachment; filename=\"notes.txt\"");
}

TEST_F(FichiersHttp, DossierEnPieceJointe) {
    // A subclass that answers a folder URL with one file of it.
    class TIndex : public TTraitementDossier {
    public:
        using TTraitementDossier::TTraitementDossier;

    protected:
        std::unique_ptr<TFlux> OuvrirContenu(TEchangeConnexionHttp& AEchange, TDateTime& ADate,
                                             std::string& ANomFichier) override {
            return OuvrirFichierDisque(AEchange, Dossier + "/rapport été.txt", ADate, ANomFichier);
        }
    };
    Traitement = Creer<TIndex>(Dossier);
    auto e = Demander("/rapports/");
    EXPECT_EQ(e->GetStatut(), 200);
    EXPECT_EQ(e->GetAutreEnteteReponse(erhContentDisposition), "attachment; filename=\"rapport ??t??.txt\"");
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteContentType), "text/plain");
}

TEST_F(FichiersHttp, AbsentEtExtensionLongue) {
    auto e = Demander("/absent.pdf");
    EXPECT_EQ(e->GetStatut(), 404);
    EXPECT_EQ(Traitement->Apres, 1);
    // An extension of 26 letters is cut to 20 before the lookup: unknown either way, not an error.
    auto l = Demander("/x.abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(l->GetStatut(), 200);
    EXPECT_EQ(l->GetEnteteReponse(HttpEnteteContentType), "application/octet-stream");
}

TEST_F(FichiersHttp, PortraitInterdit) {
    Traitement->Interdit = true;
    auto sans = Demander("/photo.jpg");
    EXPECT_EQ(sans->GetStatut(), 451);
    EXPECT_EQ(sans->GetStreamReponse(), nullptr); // no image cache in this program
    auto cache = Creer<TCachePortrait>();
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID,
                                                       static_cast<IGestionCacheImages*>(cache.Get()));
    auto e = Demander("/photo.jpg");
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
    EXPECT_EQ(e->GetStatut(), 451);
    const std::string jpeg = Corps(*e);
    ASSERT_GE(jpeg.size(), 3u);
    EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");
    const TImagePixels lu = DecoderImage(std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
    EXPECT_EQ(lu.Largeur(), 8);
    EXPECT_EQ(lu.Hauteur(), 10);
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteContentType), "image/jpeg");
}

TEST(FichiersPublies, DescriptionsEtGestionnaire) {
    auto i = Creer<TInfosPublicationFichierServeurHttp>("Docs/Guide.PDF", "", std::vector<uint8_t>{});
    EXPECT_EQ(i->Chemin(), "Docs\\Guide.PDF");
    EXPECT_EQ(i->Extension(), ".pdf");
    EXPECT_EQ(i->Url(), "docs/guide.pdf");
    auto j = Creer<TInfosPublicationFichierServeurHttp>("c:\\x\\a.txt", "Publics\\A.TXT", std::vector<uint8_t>{1});
    EXPECT_EQ(j->Url(), "publics/a.txt");
    TGestionnaireFichiersPubliesServeurHttp g;
    g.Ajouter(i);
    g.Ajouter(j);
    EXPECT_EQ(g.Chercher("DOCS\\guide.pdf").Get(), i.Get());
    EXPECT_EQ(g.Chercher("publics/a.txt").Get(), j.Get());
    EXPECT_TRUE(g.Retirer("Docs/Guide.pdf"));
    EXPECT_FALSE(g.Retirer("Docs/Guide.pdf"));
    EXPECT_EQ(g.Chercher("docs/guide.pdf").Get(), nullptr);
    EXPECT_EQ(g.Count(), 1u);
}
