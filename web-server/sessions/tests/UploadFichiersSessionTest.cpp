// Uploads by slices: the cache of a session on its own (order of slices, checks, bounds, expiry),
// the image converter, the Content-Range reader, and the route over real loopback HTTP with curl.
#include "web-server/sessions/UploadFichiersSession.h"

#include "web-server/sessions/tests/BouclageSessionsEssai.h"

#include "platform/crypto/Crypto.h"
#include "platform/http/ServiceHttp.h"
#include "platform/http/tests/OutilsTestHttp.h"
#include "platform/images/Images.h"
#include "web-server/core/tests/CurlEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

std::vector<uint8_t> Octets(size_t ATaille, uint8_t ADebut = 0) {
    std::vector<uint8_t> v(ATaille);
    std::iota(v.begin(), v.end(), ADebut);
    return v;
}

std::vector<uint8_t> Md5(const std::vector<uint8_t>& AOctets) {
    std::array<uint8_t, 64> e{};
    size_t n = 0;
    EXPECT_TRUE(EmpreinteMd5(AOctets.data(), AOctets.size(), e, n).Reussi());
    return {e.begin(), e.begin() + static_cast<std::ptrdiff_t>(n)};
}

TypeInfosUploadFile Tranche(const std::string& AId, const std::vector<uint8_t>& AFichier, int64_t ADebut,
                            int64_t AFin) {
    TypeInfosUploadFile i;
    i.IdFichier = AId;
    i.NomFichier = "f.bin";
    i.StartFlux = ADebut;
    i.EndFlux = AFin;
    i.LengthFlux = static_cast<int64_t>(AFichier.size());
    i.Contenu.assign(AFichier.begin() + ADebut, AFichier.begin() + AFin + 1);
    return i;
}

// A session and its cache, without HTTP.
class CacheUpload : public SessionSeuleEssai<TSessionBouclageEssai, 7> {
protected:
    void SetUp() override {
        SessionSeuleEssai::SetUp();
        Quota = std::make_shared<TQuotaUploadsSessions>();
        Cache = &TCacheSessionUploadFichier::DeSession(*Session, Quota);
    }

    std::shared_ptr<TQuotaUploadsSessions> Quota;
    TCacheSessionUploadFichier* Cache = nullptr;
};

} // namespace

TEST(PlageContenu, LectureDeLEntete) {
    struct Cas {
        const char* Texte;
        bool Lu;
        int64_t Debut, Fin, Total;
    };
    for (const Cas& c : std::initializer_list<Cas>{
             {"bytes 0-99/300", true, 0, 99, 300},
             {"  bytes   100-199/300", true, 100, 199, 300},
             {"xbytes 1-2/3", true, 1, 2, 3}, // anchored at the end only
             {"bytes 0-99/300 ", false, 0, 0, 0},
             {"bytes0-99/300", false, 0, 0, 0},
             {"Bytes 0-99/300", false, 0, 0, 0},
             {"bytes 0-99/*", false, 0, 0, 0},
             {"bytes -99/300", false, 0, 0, 0},
             {"", false, 0, 0, 0},
         }) {
        SCOPED_TRACE(c.Texte);
        int64_t d = -1, f = -1, t = -1;
        EXPECT_EQ(LirePlageContenu(c.Texte, d, f, t), c.Lu);
        if (c.Lu) {
            EXPECT_EQ(d, c.Debut);
            EXPECT_EQ(f, c.Fin);
            EXPECT_EQ(t, c.Total);
        }
    }
    int64_t d = 0, f = 0, t = 0;
    EXPECT_THROW(LirePlageContenu("bytes 0-1/99999999999999999999", d, f, t), std::out_of_range);
}

TEST(PlageContenu, NomDeFichierSansChemin) {
    EXPECT_EQ(NomFichierSansChemin("C:\\Users\\moi\\photo.jpg"), "photo.jpg");
    EXPECT_EQ(NomFichierSansChemin("../../etc/passwd"), "passwd");
    EXPECT_EQ(NomFichierSansChemin("devoir.pdf"), "devoir.pdf");
    EXPECT_EQ(NomFichierSansChemin("dossier/"), "");
}

TEST(ConvertisseurImage, GrandeImageRameneeA1500) {
    TImagePixels grande(3000, 1000);
    for (int32_t y = 0; y < 1000; ++y)
        for (int32_t x = 0; x < 3000; ++x)
            grande.SetPixel(x, y, x < 1500 ? 0xFFFF0000u : 0xFF0000FFu);
    auto c = Creer<TConvertisseurImage>();
    const std::vector<uint8_t> png = EncoderPng(grande);
    const TImagePixels reduite = DecoderImage(c->Convertir(png));
    EXPECT_EQ(reduite.Largeur(), 1500);
    EXPECT_EQ(reduite.Hauteur(), 500);
    EXPECT_EQ(reduite.Pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(reduite.Pixel(1490, 490), 0xFF0000FFu);
    EXPECT_EQ(ReconnaitreFormat(c->Convertir(EncoderJpeg(grande))), TypeFormatFichierImage::Jpeg);

    // Upright and small: unchanged, byte for byte; not a picture: raises.
    const std::vector<uint8_t> petite = EncoderPng(TImagePixels(1000, 1500));
    EXPECT_EQ(c->Convertir(petite), petite);
    EXPECT_THROW(c->Convertir(Octets(100)), EImage);
}

TEST_F(CacheUpload, TranchesAssembleesPuisRemises) {
    const std::vector<uint8_t> fichier = Octets(300);
    for (auto [d, f, attendu] :
         {std::tuple{0, 99, TEU_EnCours}, {100, 199, TEU_EnCours}, {200, 299, TEU_Reussi}}) {
        TypeInfosUploadFile t = Tranche("pj1", fichier, d, f);
        t.MD5 = Md5(fichier);
        EXPECT_EQ(Cache->AjouterPieceJointe(t), attendu) << d;
    }
    EXPECT_FALSE(Cache->UploadEnCours());
    EXPECT_EQ(Quota->Utilise, 300);
    bool annule = true;
    // Kept by the cache unless detached.
    EXPECT_EQ(Cache->GetPieceJointe(1000, false, annule), nullptr);
    EXPECT_FALSE(annule);
    TRef<TDictionnaireFlux> pjs = Cache->GetPieceJointe(1000, true, annule);
    ASSERT_TRUE(pjs);
    ASSERT_TRUE(pjs->GetValeur("pj1"));
    EXPECT_EQ(*pjs->GetValeur("pj1"), fichier);
    EXPECT_EQ(Cache->NombreFichiers(), 0u);
    EXPECT_EQ(Quota->Utilise, 0);
}

TEST_F(CacheUpload, RefusJournalises) {
    const std::vector<uint8_t> fichier = Octets(300);
    struct Cas {
        const char* Nom;
        std::function<void(TypeInfosUploadFile&)> Changer;
        const char* Ligne;
    };
    for (const Cas& c : std::initializer_list<Cas>{
             {"EndFlux", [](TypeInfosUploadFile& i) { i.EndFlux = 300; }, "erreur EndFlux"},
             {"MD5", [](TypeInfosUploadFile& i) { i.MD5 = std::vector<uint8_t>(16, 0); }, "MD5 incorrect"},
             {"vide",
              [](TypeInfosUploadFile& i) {
                  i.Contenu.clear();
                  i.LengthFlux = 0;
                  i.EndFlux = 0;
              },
              "Fichier vide"},
             {"suite sans debut",
              [](TypeInfosUploadFile& i) {
                  i.StartFlux = 100;
                  i.EndFlux = 199;
              },
              "upload démarré non trouvé"},
         }) {
        SCOPED_TRACE(c.Nom);
        Erreurs->Lignes.clear();
        TypeInfosUploadFile t = Tranche("pj", fichier, 0, 299);
        c.Changer(t);
        EXPECT_EQ(Cache->AjouterPieceJointe(t), TEU_Erreur);
        EXPECT_TRUE(Erreurs->Contient(c.Ligne)) << ::testing::PrintToString(Erreurs->Lignes);
        EXPECT_TRUE(Erreurs->Contient(R"("session":7)"));
        EXPECT_EQ(Cache->NombreFichiers(), 0u);
    }
    TypeInfosUploadFile sansId = Tranche("", fichier, 0, 299);
    EXPECT_EQ(Cache->AjouterPieceJointe(sansId), TEU_Erreur);
    EXPECT_EQ(Quota->Utilise, 0);
}

TEST_F(CacheUpload, TrancheHorsOrdrePerdLUpload) {
    const std::vector<uint8_t> fichier = Octets(300);
    TypeInfosUploadFile a = Tranche("pj", fichier, 0, 99), b = Tranche("pj", fichier, 100, 199);
    TypeInfosUploadFile b2 = b;
    EXPECT_EQ(Cache->AjouterPieceJointe(a), TEU_EnCours);
    EXPECT_EQ(Cache->AjouterPieceJointe(b), TEU_EnCours);
    EXPECT_EQ(Cache->AjouterPieceJointe(b2), TEU_Erreur);
    EXPECT_TRUE(Erreurs->Contient("StartFlux incorrect"));
    EXPECT_FALSE(Cache->UploadEnCours());
    TypeInfosUploadFile c = Tranche("pj", fichier, 200, 299);
    EXPECT_EQ(Cache->AjouterPieceJointe(c), TEU_Erreur);
    EXPECT_EQ(Quota->Utilise, 0);
}

TEST_F(CacheUpload, PlafondsParSessionEtGlobal) {
    Quota->MaxParSession = 500;
    Quota->MaxGlobal = 500;
    const std::vector<uint8_t> f300 = Octets(300);
    TypeInfosUploadFile a = Tranche("a", f300, 0, 299);
    EXPECT_EQ(Cache->AjouterPieceJointe(a), TEU_Reussi);
    // A second whole file would pass the session's bound.
    TypeInfosUploadFile b = Tranche("b", f300, 0, 299);
    EXPECT_EQ(Cache->AjouterPieceJointe(b), TEU_Erreur);
    EXPECT_TRUE(Erreurs->Contient("taille maximale de la session"));
    // Slices are counted as they come: the second one passes the bound and ends the upload.
    TypeInfosUploadFile s1 = Tranche("c", f300, 0, 149), s2 = Tranche("c", f300, 150, 299);
    EXPECT_EQ(Cache->AjouterPieceJointe(s1), TEU_EnCours);
    EXPECT_EQ(Cache->AjouterPieceJointe(s2), TEU_Erreur);
    EXPECT_FALSE(Cache->UploadEnCours());
    EXPECT_EQ(Quota->Utilise, 300);

    // Another session takes what the server has left, not more.
    auto* autre = CreerObjet<TSessionBouclageEssai>(8u, uint8_t{1}, emeh_Normal, uint16_t{0}, Journaux,
                                                    &Extensions, Parametres);
    TCacheSessionUploadFichier& cache2 = TCacheSessionUploadFichier::DeSession(*autre, Quota);
    TypeInfosUploadFile d = Tranche("d", f300, 0, 299);
    Erreurs->Lignes.clear();
    EXPECT_EQ(cache2.AjouterPieceJointe(d), TEU_Erreur);
    EXPECT_TRUE(Erreurs->Contient("taille maximale du serveur"));
    const std::vector<uint8_t> f200 = Octets(200);
    TypeInfosUploadFile e = Tranche("e", f200, 0, 199);
    EXPECT_EQ(cache2.AjouterPieceJointe(e), TEU_Reussi);
    EXPECT_EQ(Quota->Utilise, 500);
    // A session that ends gives its share back.
    autre->Liberer();
    EXPECT_EQ(Quota->Utilise, 300);
    EXPECT_TRUE(Erreurs->Contient("Une PJ existe sur la destruction de session"));
}

TEST_F(CacheUpload, ExpirationAuNettoyage) {
    const std::vector<uint8_t> fichier = Octets(300);
    TypeInfosUploadFile fini = Tranche("fini", fichier, 0, 299);
    ASSERT_EQ(Cache->AjouterPieceJointe(fini), TEU_Reussi);
    TypeInfosUploadFile debut = Tranche("encours", fichier, 0, 99);
    ASSERT_EQ(Cache->AjouterPieceJointe(debut), TEU_EnCours);
    Horloge.Avancer(120000);
    Session->NettoyerSession();
    EXPECT_TRUE(Cache->UploadEnCours());
    Horloge.Avancer(1);
    Session->NettoyerSession();
    EXPECT_FALSE(Cache->UploadEnCours());
    EXPECT_TRUE(Erreurs->Contient("Upload non terminée"));
    EXPECT_EQ(Cache->NombreFichiers(), 1u);
    Horloge.Avancer(180000);
    Session->NettoyerSession();
    EXPECT_EQ(Cache->NombreFichiers(), 0u);
    EXPECT_TRUE(Erreurs->Contient(R"("IDs":"fini")"));
    EXPECT_EQ(Quota->Utilise, 0);
}

TEST_F(CacheUpload, RequeteSansPieceJointeEtAnnulation) {
    const std::vector<uint8_t> fichier = Octets(300);
    TypeInfosUploadFile a = Tranche("a", fichier, 0, 299), b = Tranche("b", Octets(50), 0, 49);
    ASSERT_EQ(Cache->AjouterPieceJointe(a), TEU_Reussi);
    ASSERT_EQ(Cache->AjouterPieceJointe(b), TEU_Reussi);
    bool annule = false;
    // Over the request's limit: that file goes, the other is handed over.
    TRef<TDictionnaireFlux> pjs = Cache->GetPieceJointe(100, true, annule);
    ASSERT_TRUE(pjs);
    EXPECT_EQ(pjs->Cles(), std::vector<std::string>{"b"});
    TypeInfosUploadFile c = Tranche("c", fichier, 0, 299);
    ASSERT_EQ(Cache->AjouterPieceJointe(c), TEU_Reussi);
    EXPECT_EQ(Cache->GetPieceJointe(0, true, annule), nullptr);
    EXPECT_EQ(Cache->NombreFichiers(), 0u);

    Cache->Annuler();
    EXPECT_TRUE(Saisie->Contient("pas de pj en cours"));
    EXPECT_EQ(Cache->GetPieceJointe(100, true, annule), nullptr);
    EXPECT_TRUE(annule);
    Cache->GetPieceJointe(100, true, annule);
    EXPECT_FALSE(annule);
    EXPECT_EQ(Quota->Utilise, 0);
}

TEST_F(ServeurSessionsBouclage, TroisTranches206206Puis200) {
    const std::vector<uint8_t> fichier = Octets(300, 7);
    auto tranche = [&](int d) {
        return std::vector<uint8_t>(fichier.begin() + d, fichier.begin() + d + 100);
    };
    std::string r = Envoyer(tranche(0), "bytes 0-99/300");
    EXPECT_EQ(Statut(r), "HTTP/1.1 206") << r;
    EXPECT_EQ(EnteteReponse(r, "Content-Type").rfind("application/json", 0), 0u) << r;
    EXPECT_EQ(Corps(r), R"({"etat":3})");
    r = Envoyer(tranche(100), "bytes 100-199/300");
    EXPECT_EQ(Statut(r), "HTTP/1.1 206") << r;
    r = Envoyer(tranche(200), "bytes 200-299/300");
    EXPECT_EQ(Statut(r), "HTTP/1.1 200") << r;
    EXPECT_EQ(Etat(r), TEU_Reussi) << r;
    // The finished upload moves the order number on, enciphered.
    auto o = LireObjetJsonEchange(Corps(r), 8);
    ASSERT_TRUE(o);
    // Enciphered with the session's own key (the page has it once authenticated).
    EXPECT_EQ(Session->Securite()->DechiffrerAES(TexteMembre(*o, "numeroOrdre")), "4") << r;

    bool annule = false;
    TRef<TDictionnaireFlux> pjs = Cache().GetPieceJointe(1000, true, annule);
    ASSERT_TRUE(pjs && pjs->GetValeur("pj1"));
    EXPECT_EQ(*pjs->GetValeur("pj1"), fichier);
}

TEST_F(ServeurSessionsBouclage, TrancheRepeteeRepond416EtPerdLUpload) {
    const std::vector<uint8_t> fichier = Octets(300);
    auto tranche = [&](int d) {
        return std::vector<uint8_t>(fichier.begin() + d, fichier.begin() + d + 100);
    };
    EXPECT_EQ(Statut(Envoyer(tranche(0), "bytes 0-99/300")), "HTTP/1.1 206");
    EXPECT_EQ(Statut(Envoyer(tranche(100), "bytes 100-199/300")), "HTTP/1.1 206");
    const std::string r = Envoyer(tranche(100), "bytes 100-199/300");
    EXPECT_EQ(Statut(r), "HTTP/1.1 416") << r;
    EXPECT_EQ(Etat(r), TEU_Erreur) << r;
    EXPECT_TRUE(Erreurs->Contient("StartFlux incorrect"));
    EXPECT_EQ(Statut(Envoyer(tranche(200), "bytes 200-299/300")), "HTTP/1.1 416");
    EXPECT_FALSE(Cache().UploadEnCours());
    EXPECT_EQ(Cache().NombreFichiers(), 0u);
}

TEST_F(ServeurSessionsBouclage, FichierEntierSelonLaPlage) {
    struct Cas {
        const char* Plage;
        const char* Statut;
        int64_t Etat;
    };
    const std::vector<uint8_t> fichier = Octets(300);
    for (const Cas& c : std::initializer_list<Cas>{{"", "HTTP/1.1 200", TEU_Reussi},
                                                   {"bytes 0-299/300", "HTTP/1.1 200", TEU_Reussi},
                                                   {"bytes 0-99/0", "HTTP/1.1 200", TEU_Reussi},
                                                   {"bytes 0-300/300", "HTTP/1.1 416", TEU_Erreur}}) {
        SCOPED_TRACE(c.Plage);
        const std::string r = Envoyer(fichier, c.Plage);
        EXPECT_EQ(Statut(r), c.Statut) << r;
        EXPECT_EQ(Etat(r), c.Etat) << r;
        if (c.Etat == TEU_Reussi)
            Client.Ordre += 2;
    }
    EXPECT_TRUE(Erreurs->Contient("erreur EndFlux"));
}

TEST_F(ServeurSessionsBouclage, NomAvecCheminEtSessionInconnue) {
    // The client's path never reaches the stored name (journalled with the file).
    TRef<TJournalEssai> saisie = Creer<TJournalEssai>("Saisie");
    Journaux->Ajouter(saisie);
    const std::string r = Envoyer(Octets(10), "", "..\\..\\secret\\devoir.pdf");
    EXPECT_EQ(Statut(r), "HTTP/1.1 200") << r;
    EXPECT_TRUE(saisie->Contient(R"("nomFichier":"devoir.pdf")")) << ::testing::PrintToString(saisie->Lignes);
    EXPECT_FALSE(saisie->Contient("secret"));

    // A session that does not exist answers the expired-page error with 416.
    Client.Session = 999999;
    const std::string perdu = Envoyer(Octets(10), "");
    EXPECT_EQ(Statut(perdu), "HTTP/1.1 416") << perdu;
    EXPECT_NE(Corps(perdu).find(R"({"Erreur":{"G":)"), std::string::npos) << perdu;
}
