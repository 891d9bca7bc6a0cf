#include "web-server/project/Miniatures.h"

#include "CommunProduits/base/Attente.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <unistd.h>

using namespace qv;
using namespace qv::plateforme;
namespace fs = std::filesystem;
using G = TypeGenreMiniature;

namespace {

TImagePixels Image(int32_t ALargeur, int32_t AHauteur) {
    TImagePixels p(ALargeur, AHauteur);
    for (int32_t y = 0; y < AHauteur; ++y)
        for (int32_t x = 0; x < ALargeur; ++x)
            // Left half red, right half blue: shows which way a picture was turned.
            p.SetPixel(x, y, x < ALargeur / 2 ? 0xFFFF0000u : 0xFF0000FFu);
    return p;
}

// A JPEG carrying the EXIF orientation tag.
std::vector<uint8_t> JpegOriente(const TImagePixels& AImage, uint16_t AOrientation) {
    const std::vector<uint8_t> jpeg = EncoderJpeg(AImage, 95);
    std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                                 static_cast<uint8_t>(AOrientation), 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> r = {0xFF, 0xD8};
    const size_t longueur = 2 + 6 + tiff.size();
    r.insert(r.end(), {0xFF, 0xE1, static_cast<uint8_t>(longueur >> 8), static_cast<uint8_t>(longueur)});
    r.insert(r.end(), {'E', 'x', 'i', 'f', 0, 0});
    r.insert(r.end(), tiff.begin(), tiff.end());
    r.insert(r.end(), jpeg.begin() + 2, jpeg.end());
    return r;
}

int EcrireGif(GifFileType* AGif, const GifByteType* AOctets, int ATaille) {
    auto* sortie = static_cast<std::vector<uint8_t>*>(AGif->UserData);
    sortie->insert(sortie->end(), AOctets, AOctets + ATaille);
    return ATaille;
}

std::vector<uint8_t> Gif(int ALargeur, int AHauteur) {
    std::vector<uint8_t> sortie;
    int erreur = 0;
    GifFileType* g = EGifOpen(&sortie, EcrireGif, &erreur);
    GifColorType couleurs[2] = {{255, 0, 0}, {0, 0, 255}};
    ColorMapObject* palette = GifMakeMapObject(2, couleurs);
    EGifPutScreenDesc(g, ALargeur, AHauteur, 1, 0, palette);
    EGifPutImageDesc(g, 0, 0, ALargeur, AHauteur, false, nullptr);
    std::vector<GifPixelType> ligne(static_cast<size_t>(ALargeur));
    for (int x = 0; x < ALargeur; ++x)
        ligne[static_cast<size_t>(x)] = x < ALargeur / 2 ? 0 : 1;
    for (int y = 0; y < AHauteur; ++y)
        EGifPutLine(g, ligne.data(), ALargeur);
    EGifCloseFile(g, &erreur);
    GifFreeMapObject(palette);
    return sortie;
}

struct TTaille {
    int32_t Largeur, Hauteur;
    bool operator==(const TTaille&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TTaille& t) { return os << t.Largeur << "x" << t.Hauteur; }

TTaille TailleDe(const std::vector<uint8_t>& AOctets) {
    const TImagePixels p = DecoderImage(AOctets);
    return {p.Largeur(), p.Hauteur()};
}

} // namespace

TEST(FabriquerMiniature, SixKindsFromEachFormat) {
    const auto png = EncoderPng(Image(1200, 600));
    const std::vector<TTaille> attendu = {{100, 50}, {200, 100}, {300, 150}, {400, 200}, {500, 250}, {600, 300}};
    for (size_t g = 0; g < 6; ++g) {
        const auto r = FabriquerMiniature({7, static_cast<G>(g), png});
        ASSERT_TRUE(r.MessageException.empty()) << r.MessageException;
        EXPECT_EQ(r.Ident, 7u);
        EXPECT_EQ(ReconnaitreFormat(r.ContenuMiniature), TypeFormatFichierImage::Png);
        EXPECT_EQ(TailleDe(r.ContenuMiniature), attendu[g]);
    }

    struct Cas {
        const char* Nom;
        std::vector<uint8_t> Octets;
        G Genre;
        TTaille Taille;
        TypeFormatFichierImage Format;
    };
    const std::vector<Cas> cas = {
        {"png portrait", EncoderPng(Image(600, 1200)), G::GM_600, {300, 600}, TypeFormatFichierImage::Png},
        {"png agrandi", EncoderPng(Image(50, 50)), G::GM_100, {100, 100}, TypeFormatFichierImage::Png},
        {"jpeg orientation 6", JpegOriente(Image(1200, 600), 6), G::GM_600, {300, 600}, TypeFormatFichierImage::Jpeg},
        {"jpeg orientation 5", JpegOriente(Image(1200, 600), 5), G::GM_300, {300, 150}, TypeFormatFichierImage::Jpeg},
        {"jpeg orientation 3", JpegOriente(Image(1200, 600), 3), G::GM_200, {200, 100}, TypeFormatFichierImage::Jpeg},
        {"gif", Gif(400, 200), G::GM_200, {200, 100}, TypeFormatFichierImage::Png},
        {"bmp", EncoderBmp(Image(300, 600)), G::GM_400, {200, 400}, TypeFormatFichierImage::Bmp},
    };
    for (const Cas& c : cas) {
        const auto r = FabriquerMiniature({1, c.Genre, c.Octets});
        ASSERT_TRUE(r.MessageException.empty()) << c.Nom << " : " << r.MessageException;
        EXPECT_EQ(ReconnaitreFormat(r.ContenuMiniature), c.Format) << c.Nom;
        EXPECT_EQ(TailleDe(r.ContenuMiniature), c.Taille) << c.Nom;
    }

    // Orientation 6 turns a quarter clockwise: the red left half comes on top.
    const TImagePixels tournee = DecoderImage(FabriquerMiniature({1, G::GM_100, JpegOriente(Image(1200, 600), 6)}).ContenuMiniature);
    EXPECT_GT((tournee.Pixel(25, 10) >> 16) & 0xFF, 200u);
    EXPECT_LT((tournee.Pixel(25, 90) >> 16) & 0xFF, 60u);
    const TImagePixels inversee = DecoderImage(FabriquerMiniature({1, G::GM_100, JpegOriente(Image(1200, 600), 3)}).ContenuMiniature);
    EXPECT_LT((inversee.Pixel(10, 25) >> 16) & 0xFF, 60u);
    EXPECT_GT((inversee.Pixel(90, 25) >> 16) & 0xFF, 200u);
}

TEST(FabriquerMiniature, FittingImageKeepsItsBytesAndFaultsBecomeMessages) {
    const auto juste = EncoderPng(Image(100, 50));
    const auto r = FabriquerMiniature({3, G::GM_100, juste});
    EXPECT_TRUE(r.MessageException.empty());
    EXPECT_EQ(r.ContenuMiniature, juste);

    const auto jpeg = EncoderJpeg(Image(800, 400));
    TLimitesImage limites;
    limites.PixelsMax = 1000;
    const std::vector<std::pair<std::vector<uint8_t>, TLimitesImage>> fautes = {
        {std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2)), {}},
        {{'n', 'i', 'm', 'p', 'o', 'r', 't', 'e'}, {}},
        {jpeg, limites},
    };
    for (const auto& [octets, l] : fautes) {
        const auto f = FabriquerMiniature({4, G::GM_300, octets}, l);
        EXPECT_FALSE(f.MessageException.empty());
        EXPECT_TRUE(f.ContenuMiniature.empty());
    }
}

namespace {

class TFournisseurTest : public TImplemente<TObjetInterfacable, IFournisseurImageOriginale> {
public:
    std::map<uint32_t, std::vector<uint8_t>> Images;
    INotifFournisseurImageOriginale* Abonne = nullptr;

    bool GetCheckSum(uint32_t AIdent, std::vector<uint8_t>& ACheckSum) override {
        if (!Images.contains(AIdent))
            return false;
        ACheckSum = {static_cast<uint8_t>(AIdent)};
        return true;
    }
    std::string GetIdentifiantFournisseur() override { return "base"; }
    void GetImageOriginale(uint32_t AIdent, std::vector<uint8_t>& AContenu, TDateTime& ADate,
                           std::vector<uint8_t>& ACheckSum) override {
        if (!Images.contains(AIdent))
            throw Exception("Fichier externe " + std::to_string(AIdent) + " inexistant");
        AContenu = Images[AIdent];
        ADate = 45000.5 + AIdent;
        ACheckSum = {static_cast<uint8_t>(AIdent)};
    }
    void Abonner(INotifFournisseurImageOriginale* A) override { Abonne = A; }
    void Desabonner(INotifFournisseurImageOriginale* A) override {
        if (Abonne == A)
            Abonne = nullptr;
    }
};

class TTemporairesTest : public TImplemente<TObjetInterfacable, IFournisseurFichierTemporaireApplicatif> {
public:
    explicit TTemporairesTest(fs::path ADossier) : FDossier(std::move(ADossier)) {}
    std::string NouveauNomFichier(const std::string& AExtension) override {
        const std::string nom = (FDossier / ("m" + std::to_string(++FNumero) + AExtension)).string();
        std::ofstream{nom};
        return nom;
    }
    std::string FichierEnCache(const std::string&) override { return ""; }
    std::string NouveauDossier() override { return FDossier.string(); }
    void AjouterFichierEnCache(const std::string&, const std::string&, int32_t) override {}

private:
    fs::path FDossier;
    int FNumero = 0;
};

class GestionMiniaturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDossier = fs::temp_directory_path() / ("miniatures-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDossier);
        fs::create_directories(FDossier);
        FFournisseur = Creer<TFournisseurTest>();
        FFournisseur->Images[1] = EncoderPng(Image(400, 200));
        FFournisseur->Images[2] = {'p', 'a', 's', ' ', 'u', 'n', 'e', ' ', 'i', 'm', 'a', 'g', 'e'};
        FFournisseur->Images[3] = EncoderPng(Image(60, 60));
        FGestion = std::make_unique<TGestionMiniatures>(Creer<TTemporairesTest>(FDossier), nullptr, FFournisseur,
                                                        86400000);
    }
    void TearDown() override {
        FGestion.reset();
        fs::remove_all(FDossier);
    }

    // Runs the service as the main loop would until the condition holds; 60 s at most.
    template <class F> bool Attendre(F ACondition) {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < fin) {
            FGestion->Service().Traiter();
            if (ACondition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    TypeEtatFabricationMiniature Etat(uint32_t AIdent, G AGenre) {
        const TMiniatures* m = FGestion->Entree(AIdent);
        return m ? m->GetInfosMiniature(AGenre).Etat : TypeEtatFabricationMiniature::EFM_NonDemandee;
    }

    fs::path FDossier;
    TRef<TFournisseurTest> FFournisseur;
    std::unique_ptr<TGestionMiniatures> FGestion;
};

} // namespace

TEST_F(GestionMiniaturesTest, FirstReadAsksThenTheThumbnailComesFromDisk) {
    EXPECT_NE(FFournisseur->Abonne, nullptr);
    EXPECT_FALSE(FGestion->Service().GetActif());
    TDateTime date = 0;
    EXPECT_TRUE(FGestion->RecupererMiniature(1, G::GM_200, date).empty());
    EXPECT_EQ(date, 0);
    const TypeMiniature demandee = FGestion->Entree(1)->GetInfosMiniature(G::GM_200);
    EXPECT_EQ(demandee.TypePersistance, TypePersistanceMiniature::PM_Disque);
    EXPECT_EQ(demandee.DureeCache, 86400000);
    EXPECT_TRUE(FGestion->Service().GetActif());

    std::vector<uint8_t> octets;
    ASSERT_TRUE(Attendre([&] { return !(octets = FGestion->RecupererMiniature(1, G::GM_200, date)).empty(); }));
    EXPECT_EQ(TailleDe(octets), (TTaille{200, 100}));
    EXPECT_EQ(date, 45001.5);
    int32_t nRam = -1, nDisque = -1;
    int64_t tRam = -1, tDisque = -1;
    FGestion->TailleCaches(nRam, tRam, nDisque, tDisque);
    EXPECT_EQ(nRam, 0);
    EXPECT_EQ(nDisque, 1);
    EXPECT_EQ(tDisque, static_cast<int64_t>(octets.size()));
    const std::string fichier = FGestion->Entree(1)->GetInfosMiniature(G::GM_200).FichierCache;
    EXPECT_TRUE(fs::exists(fichier));

    // A request for memory brings it out of its file and keeps the longest duration.
    FGestion->GererMiniature(1, G::GM_200, 1000, TypePersistanceMiniature::PM_RAM, false);
    const TypeMiniature m = FGestion->Entree(1)->GetInfosMiniature(G::GM_200);
    EXPECT_EQ(m.TypePersistance, TypePersistanceMiniature::PM_RAM);
    EXPECT_EQ(m.Contenu, octets);
    EXPECT_EQ(m.DureeCache, 86400000);
    EXPECT_FALSE(fs::exists(fichier));

    // The manager's end deletes every file it made.
    FGestion->RecupererMiniature(3, G::GM_100, date);
    ASSERT_TRUE(Attendre([&] { return Etat(3, G::GM_100) == TypeEtatFabricationMiniature::EFM_Prete; }));
    FGestion.reset();
    EXPECT_TRUE(fs::is_empty(FDossier));
}

TEST_F(GestionMiniaturesTest, BadImageStaysInErrorUntilForced) {
    TDateTime date = 0;
    FGestion->GererMiniature(2, G::GM_100, 5000, TypePersistanceMiniature::PM_RAM, false);
    ASSERT_TRUE(Attendre([&] { return Etat(2, G::GM_100) == TypeEtatFabricationMiniature::EFM_Erreur; }));
    EXPECT_THROW(FGestion->RecupererMiniature(2, G::GM_100, date), ExceptionImageInvalide);
    FGestion->GererMiniature(2, G::GM_100, 5000, TypePersistanceMiniature::PM_RAM, false);
    EXPECT_EQ(Etat(2, G::GM_100), TypeEtatFabricationMiniature::EFM_Erreur);
    FGestion->GererMiniature(2, G::GM_100, 5000, TypePersistanceMiniature::PM_RAM, true);
    EXPECT_EQ(Etat(2, G::GM_100), TypeEtatFabricationMiniature::EFM_EnCours);

    // A missing image: the provider's error reaches the caller.
    EXPECT_THROW(FGestion->GererMiniature(99, G::GM_100, 5000, TypePersistanceMiniature::PM_RAM, false), Exception);
}

TEST_F(GestionMiniaturesTest, ExpiredThumbnailsArePurged) {
    FGestion->GererMiniature(3, G::GM_300, 1, TypePersistanceMiniature::PM_Disque, false);
    FGestion->GererMiniature(1, G::GM_100, 86400000, TypePersistanceMiniature::PM_RAM, false);
    ASSERT_TRUE(Attendre([&] {
        return Etat(3, G::GM_300) == TypeEtatFabricationMiniature::EFM_Prete &&
               Etat(1, G::GM_100) == TypeEtatFabricationMiniature::EFM_Prete;
    }));
    const std::string fichier = FGestion->Entree(3)->GetInfosMiniature(G::GM_300).FichierCache;
    const int64_t expiration = FGestion->Entree(3)->GetInfosMiniature(G::GM_300).ExpirationCache;
    ASSERT_TRUE(Attendre([&] { return LireCompteurMillisecondes() > expiration; }));
    FGestion->PurgeCache();
    EXPECT_EQ(Etat(3, G::GM_300), TypeEtatFabricationMiniature::EFM_NonDemandee);
    EXPECT_FALSE(fs::exists(fichier));
    EXPECT_EQ(Etat(1, G::GM_100), TypeEtatFabricationMiniature::EFM_Prete);
    EXPECT_NE(FGestion->Entree(3), nullptr);
}

TEST_F(GestionMiniaturesTest, ResultOfARemovedImageIsDropped) {
    FGestion->GererMiniature(1, G::GM_600, 5000, TypePersistanceMiniature::PM_RAM, false);
    FFournisseur->Abonne->SignalerSuppression(1);
    EXPECT_EQ(FGestion->Entree(1), nullptr);
    // Requests are served in order: once the later one is ready, the earlier result has come.
    FGestion->GererMiniature(3, G::GM_100, 5000, TypePersistanceMiniature::PM_RAM, false);
    ASSERT_TRUE(Attendre([&] { return Etat(3, G::GM_100) == TypeEtatFabricationMiniature::EFM_Prete; }));
    EXPECT_EQ(FGestion->Entree(1), nullptr);

    FFournisseur->Abonne->SignalerDeChargementFournisseur();
    EXPECT_FALSE(FGestion->Service().GetActif());
    FFournisseur->Abonne->SignalerChargementFournisseur();
    EXPECT_TRUE(FGestion->Service().GetActif());
}

TEST_F(GestionMiniaturesTest, FinishedThumbnailsOutliveAnUnloadedBase) {
    const std::string fichier = (FDossier / TGestionMiniatures::CNomFichierPersistance).string();
    FGestion = std::make_unique<TGestionMiniatures>(Creer<TTemporairesTest>(FDossier / "t"), nullptr, FFournisseur,
                                                    86400000, fichier);
    fs::create_directories(FDossier / "t");
    auto charger = [&] {
        FGestion->GererMiniature(1, G::GM_100, 50000, TypePersistanceMiniature::PM_Disque, false);
        FGestion->GererMiniature(3, G::GM_200, 60000, TypePersistanceMiniature::PM_RAM, false);
        ASSERT_TRUE(Attendre([&] {
            return Etat(1, G::GM_100) == TypeEtatFabricationMiniature::EFM_Prete &&
                   Etat(3, G::GM_200) == TypeEtatFabricationMiniature::EFM_Prete;
        }));
    };
    charger();
    const TypeMiniature disque = FGestion->Entree(1)->GetInfosMiniature(G::GM_100);
    const std::vector<uint8_t> surDisque = FGestion->RecupererMiniature(1, G::GM_100, *std::make_unique<TDateTime>());
    const std::vector<uint8_t> enMemoire = FGestion->Entree(3)->GetInfosMiniature(G::GM_200).Contenu;

    FFournisseur->Abonne->SignalerDeChargementFournisseur();
    EXPECT_TRUE(fs::exists(fichier));
    EXPECT_FALSE(fs::exists(disque.FichierCache));
    FFournisseur->Abonne->SignalerChargementFournisseur();
    EXPECT_FALSE(fs::exists(fichier));
    ASSERT_NE(FGestion->Entree(1), nullptr);
    const TypeMiniature relu = FGestion->Entree(1)->GetInfosMiniature(G::GM_100);
    EXPECT_EQ(relu.Etat, TypeEtatFabricationMiniature::EFM_Prete);
    EXPECT_EQ(relu.TypePersistance, TypePersistanceMiniature::PM_Disque);
    EXPECT_EQ(relu.DureeCache, 50000);
    // The remaining life comes back through the wall clock; a few seconds of slack for a loaded machine.
    EXPECT_NEAR(static_cast<double>(relu.ExpirationCache), static_cast<double>(disque.ExpirationCache), 5000.0);
    TDateTime date = 0;
    EXPECT_EQ(FGestion->RecupererMiniature(1, G::GM_100, date), surDisque);
    EXPECT_EQ(date, 45001.5);
    EXPECT_EQ(FGestion->Entree(3)->GetInfosMiniature(G::GM_200).Contenu, enMemoire);

    // An image changed meanwhile is dropped alone.
    FFournisseur->Abonne->SignalerDeChargementFournisseur();
    FFournisseur->Images.erase(3);
    FFournisseur->Abonne->SignalerChargementFournisseur();
    EXPECT_NE(FGestion->Entree(1), nullptr);
    EXPECT_EQ(FGestion->Entree(3), nullptr);

    // A damaged file leaves nothing behind, and is deleted.
    FFournisseur->Abonne->SignalerDeChargementFournisseur();
    fs::resize_file(fichier, fs::file_size(fichier) - 7);
    FFournisseur->Abonne->SignalerChargementFournisseur();
    EXPECT_EQ(FGestion->Entree(1), nullptr);
    EXPECT_FALSE(fs::exists(fichier));
    EXPECT_TRUE(fs::is_empty(FDossier / "t"));

    // Another base's file is ignored.
    FFournisseur->Images[3] = EncoderPng(Image(60, 60));
    charger();
    FFournisseur->Abonne->SignalerDeChargementFournisseur();
    std::vector<uint8_t> octets;
    {
        std::ifstream f(fichier, std::ios::binary);
        octets.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(octets.size(), 12u);
    octets[8] = 'B'; // the identity text "base" becomes "Base"
    std::ofstream(fichier, std::ios::binary).write(reinterpret_cast<const char*>(octets.data()), static_cast<std::streamsize>(octets.size()));
    FFournisseur->Abonne->SignalerChargementFournisseur();
    EXPECT_EQ(FGestion->Entree(1), nullptr);
    EXPECT_FALSE(fs::exists(fichier));
}
