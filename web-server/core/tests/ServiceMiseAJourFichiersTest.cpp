#include "web-server/core/MiseAJourFichiers.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/security/tests/ServeursHttpEssai.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace qv;
using namespace std::chrono_literals;

namespace {

std::string Lire(const std::string& AChemin) {
    std::ifstream f(AChemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// An HTTPS server on 127.0.0.1 with the test PKI's certificate, answering each path with its own
// status, content type and body; "/lent" is held until Liberer (or the server's end).
class TServeurFichiersEssai final : public essai::TServeurEssai {
public:
    struct TReponse {
        std::string Statut;
        std::string TypeContenu;
        std::string Corps;
    };
    explicit TServeurFichiersEssai(std::map<std::string, TReponse> AReponses)
        : FReponses(std::move(AReponses)), FContexte(essai::ContexteServeurPki()) {
        Demarrer();
    }
    ~TServeurFichiersEssai() override {
        Arreter();
        SSL_CTX_free(FContexte);
    }
    void Liberer() {
        std::lock_guard v(FVerrou);
        FLibere = true;
        FCondition.notify_all();
    }
    std::vector<std::string> Chemins() {
        std::lock_guard v(FVerrou);
        return FChemins;
    }

private:
    void Servir(int AConnexion) override {
        essai::ServirTls(FContexte, AConnexion, FArret, [this](const std::string& AEntete, const std::string&) {
            const std::string chemin = essai::CheminRequete(AEntete);
            {
                std::unique_lock v(FVerrou);
                FChemins.push_back(chemin);
                if (chemin == "/lent")
                    FCondition.wait_for(v, 30s, [this] { return FLibere || FArret.load(); });
            }
            auto i = FReponses.find(chemin.substr(0, chemin.find('?')));
            const TReponse r = i != FReponses.end() ? i->second : TReponse{"404 Not Found", "", ""};
            std::string texte = "HTTP/1.1 " + r.Statut + "\r\n";
            if (!r.TypeContenu.empty())
                texte += "Content-Type: " + r.TypeContenu + "\r\n";
            return texte + "Content-Length: " + std::to_string(r.Corps.size()) + "\r\n\r\n" + r.Corps;
        });
    }

    std::map<std::string, TReponse> FReponses;
    SSL_CTX* FContexte;
    bool FLibere = false;
    std::vector<std::string> FChemins;
};

std::string CorpsBinaire() {
    std::string r;
    for (int i = 0; i < 70000; ++i)
        r.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
    return r;
}

// AES-256-CBC with PKCS#7 padding, straight from the library.
std::string ChiffrerAes256(const std::string& AClair, const std::vector<uint8_t>& ACle, const std::vector<uint8_t>& AIv) {
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    std::string r(AClair.size() + 32, '\0');
    int n1 = 0, n2 = 0;
    EVP_EncryptInit_ex(c, EVP_aes_256_cbc(), nullptr, ACle.data(), AIv.data());
    EVP_EncryptUpdate(c, reinterpret_cast<unsigned char*>(r.data()), &n1,
                      reinterpret_cast<const unsigned char*>(AClair.data()), static_cast<int>(AClair.size()));
    EVP_EncryptFinal_ex(c, reinterpret_cast<unsigned char*>(r.data()) + n1, &n2);
    EVP_CIPHER_CTX_free(c);
    r.resize(static_cast<size_t>(n1 + n2));
    return r;
}

TGuid Guid(uint8_t AOctet) {
    TGuid g{};
    g.D1 = AOctet;
    return g;
}

class ServiceMiseAJourFichiers : public ::testing::Test {
protected:
    const std::string Corps = CorpsBinaire();
    TServeurFichiersEssai Serveur{{
        {"/fonds.zip", {"200 OK", "application/zip", Corps}},
        {"/vide", {"204 No Content", "", ""}},
        {"/absent-utf8", {"404 Not Found", "text/plain; charset=utf-8", "fichier \xc3\xa9gar\xc3\xa9"}},
        {"/absent-ansi", {"404 Not Found", "text/plain", "fichier \xe9gar\xe9"}},
        {"/panne", {"500 Internal Server Error", "text/plain", ""}},
        {"/ailleurs", {"302 Found", "", ""}},
        {"/lent", {"200 OK", "text/plain", "tard"}},
    }};
    essai::TFichierAutoritesEssai Autorites;
    essai::TDossierEssai Racine;
    const std::string Dossier = Racine.Chemin.string();
    const std::vector<uint8_t> Cle = std::vector<uint8_t>(32, 0x5A);
    const std::vector<uint8_t> Iv = std::vector<uint8_t>(16, 0x17);
    TRef<TServiceVantrelMiseAJourFichiers> Service;
    std::vector<std::vector<TypeResultatTelechargement>> Livraisons;

    void SetUp() override {
        TypeParametresSessionTelechargement p;
        p.InfoCreation.UserAgent = "Vantrel essais";
        p.InfoCreation.InfoProxy.GenreConfig = CAccesSansProxy;
        p.FichierAutorites = Autorites.Chemin;
        Service = Creer<TServiceVantrelMiseAJourFichiers>(p, Cle, Iv);
        Service->AffecterSurResultats([this](std::vector<TypeResultatTelechargement>& R) { Livraisons.push_back(R); });
    }
    void TearDown() override { Service = nullptr; }
    std::string Url(const std::string& AChemin) { return "https://127.0.0.1:" + std::to_string(Serveur.Port()) + AChemin; }
    std::vector<TypeResultatTelechargement> Resultats() {
        std::vector<TypeResultatTelechargement> r;
        for (const auto& l : Livraisons)
            r.insert(r.end(), l.begin(), l.end());
        return r;
    }
    // Runs the idle passes until ANombre results came (bounded).
    std::vector<TypeResultatTelechargement> Attendre(size_t ANombre) {
        const auto limite = std::chrono::steady_clock::now() + 60s;
        while (Resultats().size() < ANombre && std::chrono::steady_clock::now() < limite) {
            Service->Traiter();
            std::this_thread::sleep_for(5ms);
        }
        return Resultats();
    }
};

TEST_F(ServiceMiseAJourFichiers, CorpsEcritEnClairOuChiffre) {
    Service->SetActif(true);
    Service->AjouterTelechargement(Guid(1), Url("/fonds.zip"), false, Dossier);
    Service->AjouterTelechargement(Guid(2), Url("/fonds.zip?v=2"), true, Dossier);
    Service->AjouterTelechargement(Guid(3), Url("/vide"), false, Dossier);
    const auto r = Attendre(3);
    ASSERT_EQ(r.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].Identifiant, Guid(static_cast<uint8_t>(i + 1))) << "in the order of the requests";
        EXPECT_FALSE(r[i].EstUneErreur) << r[i].Erreur;
        EXPECT_EQ(r[i].Erreur, "");
        EXPECT_EQ(std::filesystem::path(r[i].Chemin).parent_path(), std::filesystem::path(Dossier));
        EXPECT_EQ(std::filesystem::path(r[i].Chemin).filename().string().rfind(r[i].Identifiant.ToString(), 0), 0u)
            << r[i].Chemin;
    }
    // Compared without printing 70 kB of bytes on a failure.
    EXPECT_TRUE(Lire(r[0].Chemin) == Corps);
    const std::string chiffre = Lire(r[1].Chemin);
    EXPECT_EQ(chiffre.size(), Corps.size() / 16 * 16 + 16);
    EXPECT_TRUE(chiffre == ChiffrerAes256(Corps, Cle, Iv));
    EXPECT_TRUE(std::filesystem::exists(r[2].Chemin));
    EXPECT_EQ(Lire(r[2].Chemin), "");
    EXPECT_EQ(Serveur.Chemins(), (std::vector<std::string>{"/fonds.zip", "/fonds.zip?v=2", "/vide"}));
}

TEST_F(ServiceMiseAJourFichiers, EchecsDevenusResultats) {
    Service->SetActif(true);
    const std::string ailleurs = Url("/ailleurs");
    Service->AjouterTelechargement(Guid(1), Url("/absent-utf8"), false, Dossier);
    Service->AjouterTelechargement(Guid(2), Url("/absent-ansi"), false, Dossier);
    Service->AjouterTelechargement(Guid(3), Url("/panne"), false, Dossier);
    Service->AjouterTelechargement(Guid(4), ailleurs, false, Dossier);
    Service->AjouterTelechargement(Guid(5), "http://127.0.0.1:" + std::to_string(Serveur.Port()) + "/fonds.zip", false, Dossier);
    Service->AjouterTelechargement(Guid(6), "https://127.0.0.1:1/fonds.zip", false, Dossier);
    Service->AjouterTelechargement(Guid(7), "", false, Dossier);
    const auto r = Attendre(6);
    ASSERT_EQ(r.size(), 6u);
    for (const auto& e : r) {
        EXPECT_TRUE(e.EstUneErreur);
        EXPECT_EQ(e.Chemin, "");
        EXPECT_FALSE(e.Erreur.empty());
    }
    EXPECT_EQ(r[0].Erreur, "Not Found - fichier \xc3\xa9gar\xc3\xa9");
    EXPECT_EQ(r[1].Erreur, "Not Found - fichier \xc3\xa9gar\xc3\xa9") << "Windows-1252 without the charset";
    EXPECT_EQ(r[2].Erreur, "Internal Server Error");
    EXPECT_EQ(r[3].Erreur, "Found") << "a redirect without a place to go is not followed";
    EXPECT_EQ(r[4].Erreur, Formater(STelechargementHttpsSeulement, {"http://127.0.0.1:" + std::to_string(Serveur.Port()) + "/fonds.zip"}));
    EXPECT_EQ(r[5].Identifiant, Guid(6)) << "no result for the empty URL";
    EXPECT_TRUE(std::filesystem::is_empty(Dossier)) << "no file left by a failure";
    for (const std::string& c : Serveur.Chemins())
        EXPECT_NE(c, "/fonds.zip") << "nothing asked in clear";
}

TEST_F(ServiceMiseAJourFichiers, CertificatNonReconnuRefuse) {
    TypeParametresSessionTelechargement p;
    p.InfoCreation.InfoProxy.GenreConfig = CAccesSansProxy;
    TRef<IAttente> attente = Creer<TAttenteBloquante>();
    TSessionClientsHttp session(p.InfoCreation);
    // Without the test authority the server's certificate is not trusted.
    EXPECT_THROW(TThreadMiseAjourFichiers::Telecharger({Guid(1), Url("/fonds.zip"), false, Dossier}, session, attente,
                                                       nullptr),
                 Exception);
    EXPECT_TRUE(Serveur.Chemins().empty());
}

TEST_F(ServiceMiseAJourFichiers, CodeDeSucces) {
    struct Cas {
        const char* Statut;
        bool Succes;
    };
    for (const Cas c : {Cas{"200", true}, Cas{"204", true}, Cas{"299", true}, Cas{"2000", false}, Cas{"20", false},
                        Cas{"", false}, Cas{"302", false}, Cas{"404", false}, Cas{"x20", false}})
        EXPECT_EQ(TThreadMiseAjourFichiers::EstCodeSucces(c.Statut), c.Succes) << c.Statut;
}

TEST_F(ServiceMiseAJourFichiers, DemandesEnAttenteJusquALActivation) {
    Service->AjouterTelechargement(Guid(1), Url("/fonds.zip"), false, Dossier);
    EXPECT_FALSE(Service->GetActif());
    Service->Traiter();
    EXPECT_TRUE(Livraisons.empty()) << "nothing runs while inactive";
    Service->SetActif(true);
    Service->Traiter();
    ASSERT_EQ(Livraisons.size(), 1u) << "the handler is called even with no result";
    EXPECT_TRUE(Livraisons[0].empty());
    const auto r = Attendre(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].EstUneErreur) << r[0].Erreur;
}

TEST_F(ServiceMiseAJourFichiers, DesactivationLivreLeTermineEtAbandonneLeReste) {
    Service->SetActif(true);
    Service->AjouterTelechargement(Guid(1), Url("/lent"), false, Dossier);
    Service->AjouterTelechargement(Guid(2), Url("/fonds.zip"), false, Dossier);
    Service->AjouterTelechargement(Guid(3), Url("/vide"), false, Dossier);
    Service->Traiter();
    const auto limite = std::chrono::steady_clock::now() + 30s;
    while (Serveur.Chemins().empty() && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(Serveur.Chemins(), std::vector<std::string>{"/lent"});
    Service->AjouterTelechargement(Guid(4), Url("/vide"), false, Dossier);

    TThreadMiseAjourFichiers* thread = Service->Thread();
    std::thread arret([this] { Service->SetActif(false); });
    while (!thread->ArretDemande() && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(5ms);
    Serveur.Liberer();
    arret.join();

    EXPECT_FALSE(Service->GetActif());
    const auto r = Resultats();
    ASSERT_EQ(r.size(), 1u) << "the download in progress ends and is delivered";
    EXPECT_EQ(r[0].Identifiant, Guid(1));
    EXPECT_EQ(Lire(r[0].Chemin), "tard");
    EXPECT_EQ(Serveur.Chemins(), std::vector<std::string>{"/lent"}) << "queued requests dropped";

    // The pending request was dropped too: a new activation has nothing to do.
    Livraisons.clear();
    Service->SetActif(true);
    Service->Traiter();
    Service->SetActif(false);
    EXPECT_TRUE(Resultats().empty());
    EXPECT_EQ(Serveur.Chemins().size(), 1u);
}

TEST(TexteErreurReponse, CorpsEtJeuDeCaracteres) {
    const std::vector<uint8_t> e9{'a', 0xE9};
    EXPECT_EQ(TThreadMiseAjourFichiers::TexteErreurReponse("404", "Not Found", "text/html", {}), "Not Found");
    EXPECT_EQ(TThreadMiseAjourFichiers::TexteErreurReponse("404", "Not Found", "text/html", e9), "Not Found - a\xc3\xa9");
    EXPECT_EQ(TThreadMiseAjourFichiers::TexteErreurReponse("404", "", "text/html; Charset=UTF-8", e9),
              "404 - a\xef\xbf\xbd")
        << "a malformed UTF-8 body stays valid text; the code stands in for a missing status text";
}

} // namespace
