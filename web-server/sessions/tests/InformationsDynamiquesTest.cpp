#include "web-server/sessions/InformationsDynamiques.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/security/ClientHttp.h"
#include "CommunProduits/security/Hachage.h"
#include "CommunProduits/security/tests/ServeursHttpEssai.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace qv;
using namespace std::chrono_literals;

namespace {

class TJournalExceptionEssai final : public TImplemente<TObjetInterfacable, IJournalException> {
public:
    void JournaliserException(const std::exception& E, std::string_view AContexte) override {
        Lignes.push_back(std::string(AContexte) + " " + E.what());
    }
    void JournaliserMessage(std::string_view AContexte, std::string_view AMessage) override {
        Lignes.push_back(std::string(AContexte) + " " + std::string(AMessage));
    }
    bool Contient(const std::string& ATexte) const {
        for (const auto& l : Lignes)
            if (l.find(ATexte) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> Lignes;
};

TDateTime GMaintenant = 46000.0;
TDateTime Maintenant() { return GMaintenant; }

std::vector<uint8_t> Octets(const std::string& ATexte) { return {ATexte.begin(), ATexte.end()}; }

const std::string CDocumentAB =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><infos idgeneration=\"g1\"><groupe>"
    "<informationdyn identifiant=\"A\" profil=\"Etudiant\">"
    "<langue langid=\"fr-FR\"><![CDATA[<b>Bonjour</b>]]></langue>"
    "<langue langid=\"en-GB\"><![CDATA[<b>Hello</b>]]></langue></informationdyn></groupe>"
    "<informationdyn identifiant=\"B\" profil=\"etudiant\"><langue langid=\"fr-FR\"><![CDATA[B]]></langue>"
    "</informationdyn>"
    "<informationdyn identifiant=\"C\" profil=\"professeur\"><langue langid=\"fr-FR\"><![CDATA[C]]></langue>"
    "</informationdyn></infos>";

std::vector<std::string> Identifiants(const std::vector<TypeInfoDynamique>& AInfos) {
    std::vector<std::string> r;
    for (const auto& i : AInfos)
        r.push_back(i.Identifiant);
    return r;
}

class InformationsDynamiques : public ::testing::Test {
protected:
    essai::TDossierEssai Dossier;
    TRef<TJournalExceptionEssai> Journal = qv::Creer<TJournalExceptionEssai>();

    std::unique_ptr<TInfosDynamiquesEspaces> Creer(TSessionClientsHttp* ASessions = nullptr,
                                                   TypeParametresInfosDynamiques AParametres = {}) {
        return std::make_unique<TInfosDynamiquesEspaces>(Dossier.Chemin.string(), Journal, ASessions,
                                                         std::move(AParametres), 7200, 600, Maintenant);
    }
    void TearDown() override { DefinirLanguesPrefereesThread({}); }
};

} // namespace

TEST_F(InformationsDynamiques, LuParUnUtilisateurNeLuiEstPlusDonneMaisLAutreLeVoitEncore) {
    auto infos = Creer();
    infos->TraiterNouvellesInfosDynamiques(Octets(CDocumentAB), true);
    EXPECT_EQ(infos->IdGeneration(), "g1");
    EXPECT_EQ(Identifiants(infos->GetInformations("etudiant", 1)), (std::vector<std::string>{"A", "B"}))
        << "profiles are kept in lower case";
    EXPECT_EQ(Identifiants(infos->GetInformations("professeur", 1)), std::vector<std::string>{"C"});
    EXPECT_TRUE(infos->GetInformations("parent", 1).empty());
    infos->MarquerLu("etudiant", 1, {"A"});
    EXPECT_EQ(Identifiants(infos->GetInformations("etudiant", 1)), std::vector<std::string>{"B"});
    EXPECT_EQ(Identifiants(infos->GetInformations("etudiant", 2)), (std::vector<std::string>{"A", "B"}));
    infos->MarquerLu("etudiant", 2, {"A", "B"});
    EXPECT_TRUE(infos->GetInformations("etudiant", 2).empty());

    // The read marks and the document survive a restart.
    infos.reset();
    auto suite = Creer();
    EXPECT_EQ(Identifiants(suite->GetInformations("etudiant", 1)), std::vector<std::string>{"B"});
    EXPECT_TRUE(suite->GetInformations("etudiant", 2).empty());
    EXPECT_EQ(suite->IdGeneration(), "g1");
    EXPECT_TRUE(Journal->Lignes.empty()) << Journal->Lignes.front();
}

TEST_F(InformationsDynamiques, NouveauDocumentSansUnMessageEffaceSesMarquesDeLecture) {
    auto infos = Creer();
    infos->TraiterNouvellesInfosDynamiques(Octets(CDocumentAB), false);
    infos->MarquerLu("etudiant", 1, {"A", "B"});
    infos->MarquerLu("professeur", 1, {"C"});
    const std::string sansA =
        "<r><informationdyn identifiant=\"B\" profil=\"etudiant\"><langue langid=\"fr-FR\"><![CDATA[B]]></langue>"
        "</informationdyn></r>";
    infos->TraiterNouvellesInfosDynamiques(Octets(sansA), false);
    EXPECT_EQ(infos->MemorisationLecture().size(), 1u) << "the space left without entries goes";
    ASSERT_EQ(infos->MemorisationLecture().at("etudiant").size(), 1u);
    EXPECT_EQ(infos->MemorisationLecture().at("etudiant")[0].Identifiant, "B");
    // A message A published again is shown again.
    infos->TraiterNouvellesInfosDynamiques(Octets(CDocumentAB), false);
    EXPECT_EQ(Identifiants(infos->GetInformations("etudiant", 1)), std::vector<std::string>{"A"});
    // Written at once: a new instance reads the same marks.
    auto suite = Creer();
    EXPECT_EQ(suite->MemorisationLecture(), infos->MemorisationLecture());
}

TEST_F(InformationsDynamiques, TraductionSelonLesLanguesDuThread) {
    auto infos = Creer();
    infos->TraiterNouvellesInfosDynamiques(Octets(CDocumentAB), false);
    struct Cas {
        std::vector<TypeIdLangue> Langues;
        std::string Attendu;
    };
    for (const Cas& c : {Cas{{0x0409, 0x040C}, "<b>Hello</b>"}, Cas{{0x040C, 0x0409}, "<b>Bonjour</b>"},
                         Cas{{0x0407}, "<b>Bonjour</b>"}}) {
        DefinirLanguesPrefereesThread(c.Langues);
        const auto r = infos->GetInformations("etudiant", 1);
        ASSERT_EQ(r.size(), 2u);
        ASSERT_EQ(r[0].Traductions.size(), 1u);
        EXPECT_EQ(r[0].Traductions[0].Html, c.Attendu) << c.Langues.front();
        EXPECT_EQ(r[1].Traductions[0].Html, "B");
    }
    EXPECT_EQ(LanguePrimaireDeNomLocale("fr-FR"), 0x0C);
    EXPECT_EQ(LanguePrimaireDeNomLocale("en-US"), 0x09);
    EXPECT_EQ(LanguePrimaireDeNomLocale("zz-ZZ"), 0);
}

TEST_F(InformationsDynamiques, DocumentInvalideEtFichierDeMarquesAbimeNeCassentRien) {
    auto infos = Creer();
    infos->TraiterNouvellesInfosDynamiques(Octets(CDocumentAB), true);
    infos->MarquerLu("etudiant", 1, {"A"});
    infos->TraiterNouvellesInfosDynamiques(Octets("pas du xml <"), true);
    EXPECT_TRUE(Journal->Contient("TInfosDynamiquesEspaces.TraiterNouvellesInfosDynamiques xml invalide"));
    EXPECT_EQ(Identifiants(infos->GetInformations("etudiant", 2)), (std::vector<std::string>{"A", "B"}));
    infos.reset();

    // A damaged read-marks file leaves no marks at all; the stored document is still read.
    {
        std::ofstream f(TInfosDynamiquesEspaces::GetNomFichierMemorisationLecture(Dossier.Chemin.string()),
                        std::ios::binary | std::ios::trunc);
        f << std::string("\x06\x00\x00\x00", 4) << "Espace" << std::string("\xff\xff\xff\x7f", 4);
    }
    Journal->Lignes.clear();
    auto suite = Creer();
    EXPECT_TRUE(Journal->Contient("TInfosDynamiquesEspaces.LireMemorisationLecture"));
    EXPECT_TRUE(suite->MemorisationLecture().empty());
    EXPECT_EQ(Identifiants(suite->GetInformations("etudiant", 1)), (std::vector<std::string>{"A", "B"}));
}

TEST(DocumentDemandeInfosDynamiques, RacineVersionIdGenerationPuisEnfantsDansLOrdre) {
    TypeParametresInfosDynamiques p{"", "client-1", "s", "FR", "Halvane", {3, 2, 17}};
    EXPECT_EQ(DocumentDemandeInfosDynamiques(p, "g7"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root version=\"1.0\" idgeneration=\"g7\"><idclient>client-1"
              "</idclient><distribution>FR</distribution><produit>Halvane</produit><TypeVersion><Numero>3</Numero>"
              "<Numero>2</Numero><Numero>17</Numero></TypeVersion></root>\n");
    EXPECT_EQ(DocumentDemandeInfosDynamiques(p, "").find("idgeneration"), std::string::npos);
}

namespace {

// The dynamic-messages service on 127.0.0.1: answers the next prepared status and body, keeping
// each request.
class TServiceInfosDynEssai final : public essai::TServeurEssai {
public:
    TServiceInfosDynEssai() : FContexte(essai::ContexteServeurPki()) { Demarrer(); }
    ~TServiceInfosDynEssai() override {
        Arreter();
        SSL_CTX_free(FContexte);
    }
    void Preparer(std::string AStatut, std::string ACorps) {
        std::lock_guard v(FVerrou);
        FStatut = std::move(AStatut);
        FCorps = std::move(ACorps);
    }
    std::vector<std::pair<std::string, std::string>> Requetes() {
        std::lock_guard v(FVerrou);
        return FRequetes;
    }

private:
    void Servir(int AConnexion) override {
        essai::ServirTls(FContexte, AConnexion, FArret, [this](const std::string& AEntete, const std::string& ACorps) {
            std::lock_guard v(FVerrou);
            FRequetes.emplace_back(AEntete, ACorps);
            return "HTTP/1.1 " + FStatut + "\r\nContent-Type: text/xml\r\nContent-Length: " +
                   std::to_string(FCorps.size()) + "\r\n\r\n" + FCorps;
        });
    }
    SSL_CTX* FContexte;
    std::string FStatut = "200 OK", FCorps;
    std::vector<std::pair<std::string, std::string>> FRequetes;
};

} // namespace

TEST_F(InformationsDynamiques, MiseAJourParLeServiceWebSurLeThreadSecondaire) {
    TServiceInfosDynEssai serveur;
    essai::TFichierAutoritesEssai autorites;
    TypeInfoCreationSessionClientsHttp info;
    info.InfoProxy.GenreConfig = CAccesSansProxy;
    TSessionClientsHttp sessions(info);
    sessions.DefinirFichierAutorites(autorites.Chemin);
    TypeParametresInfosDynamiques p{"https://127.0.0.1:" + std::to_string(serveur.Port()) + "/MessagesDynamiques.php",
                                    "client-1", "partage", "BE", "Halvane", {1, 0}};
    auto infos = Creer(&sessions, p);
    auto attendreFin = [&] {
        const auto limite = std::chrono::steady_clock::now() + 60s;
        while (infos->ServiceEnCours() && std::chrono::steady_clock::now() < limite) {
            TServicesApplication::Invoquer(dsiIdle);
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_EQ(infos->ServiceEnCours(), nullptr);
    };

    serveur.Preparer("200 OK", CDocumentAB);
    infos->TachePlanifiee()->Executer(); // the first run starts an update at once
    ASSERT_NE(infos->ServiceEnCours(), nullptr);
    attendreFin();
    EXPECT_EQ(Identifiants(infos->GetInformations("etudiant", 1)), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(std::filesystem::exists(TInfosDynamiquesEspaces::GetNomFichierInfosDyn(Dossier.Chemin.string())));
    auto r = serveur.Requetes();
    ASSERT_EQ(r.size(), 1u);
    const auto empreinte = HacherChaineSHA256("client-1partage");
    const std::string identite = "client-1:" + OctetsVersHexa(empreinte);
    EXPECT_EQ(r[0].first.rfind("POST /MessagesDynamiques.php HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(r[0].first.find("\r\nAuthorization: Basic " +
                              EncoderBase64(std::span(reinterpret_cast<const uint8_t*>(identite.data()),
                                                      identite.size()),
                                            false) +
                              "\r\n"),
              std::string::npos);
    EXPECT_NE(r[0].first.find("\r\nContent-Type: text/xml; charset=\"utf-8\"\r\n"), std::string::npos);
    EXPECT_EQ(r[0].second.find("idgeneration"), std::string::npos);
    EXPECT_NE(r[0].second.find("<distribution>BE</distribution>"), std::string::npos);

    // Within the interval nothing is asked; past it the generation held is sent. An empty answer
    // changes nothing, a failed one goes to the journal.
    infos->MettreAJour(false);
    EXPECT_EQ(infos->ServiceEnCours(), nullptr);
    GMaintenant += 7201.0 / 86400;
    serveur.Preparer("200 OK", "");
    infos->MettreAJour(false);
    attendreFin();
    r = serveur.Requetes();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NE(r[1].second.find("idgeneration=\"g1\""), std::string::npos);
    EXPECT_EQ(Identifiants(infos->GetInformations("etudiant", 1)), (std::vector<std::string>{"A", "B"}));
    serveur.Preparer("500 Internal Server Error", "");
    infos->MettreAJour(true);
    attendreFin();
    EXPECT_TRUE(Journal->Contient("TServiceMiseAJourInfosDyn.GererFinRequeteHttp Internal Server Error"));
    EXPECT_EQ(Identifiants(infos->GetInformations("etudiant", 1)), (std::vector<std::string>{"A", "B"}));

    // An answer that comes after its owner has gone touches nothing.
    serveur.Preparer("200 OK", CDocumentAB);
    infos->MettreAJour(true);
    TRef<IServiceMiseAjourInfosDyn> enCours(infos->ServiceEnCours());
    auto* service = dynamic_cast<TServiceMiseAJourInfosDyn*>(enCours.Get());
    ASSERT_NE(service, nullptr);
    infos.reset();
    const std::string fichier = TInfosDynamiquesEspaces::GetNomFichierInfosDyn(Dossier.Chemin.string());
    std::filesystem::remove(fichier);
    const auto limite = std::chrono::steady_clock::now() + 60s;
    while (service->RequeteEnCours() && std::chrono::steady_clock::now() < limite) {
        TServicesApplication::Invoquer(dsiIdle);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_FALSE(service->RequeteEnCours());
    EXPECT_EQ(serveur.Requetes().size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(fichier));
    TServicesApplication::Finaliser();
}

TEST_F(InformationsDynamiques, EnregistreDansLesExtensionsDeLaBaseJusquASaFin) {
    TDictionnaireExtensions extensions;
    EXPECT_EQ(TInfosDynamiquesEspaces::DeBase(&extensions), nullptr);
    EXPECT_EQ(TInfosDynamiquesEspaces::DeBase(nullptr), nullptr);
    auto infos = Creer();
    infos->EnregistrerDansBase(&extensions);
    EXPECT_EQ(TInfosDynamiquesEspaces::DeBase(&extensions), infos.get());
    infos.reset();
    EXPECT_EQ(TInfosDynamiquesEspaces::DeBase(&extensions), nullptr);
}
