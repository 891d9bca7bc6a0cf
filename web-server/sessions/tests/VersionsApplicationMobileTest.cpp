#include "web-server/sessions/VersionsApplicationMobile.h"

#include "CommunProduits/security/tests/ServeursHttpEssai.h"
#include "web-server/core/tests/JournalEssai.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace qv;

namespace {

// The file updater as the manager sees it: the registration, the refresh requests and the
// subscribers, with the local copy the test writes.
class TMiseAJourFichiersEssai final : public TImplemente<TObjetInterfacable, IGestionnaireMiseAjourFichiers> {
public:
    void AjouterFichier(const TGuid& AIdentifiant, const std::string& ANomFichier, const std::string& ADossier,
                        const std::string& AOrigine, const std::vector<std::string>& AUrls, bool AChiffrer,
                        bool ATracerEchec) override {
        Identifiant = AIdentifiant;
        NomFichier = ANomFichier;
        Dossier = ADossier;
        Origine = AOrigine;
        Urls = AUrls;
        Drapeaux = AChiffrer || ATracerEchec;
    }
    bool SupprimerFichier(const TGuid&) override { return false; }
    void AjouterUrlTelechargement(const TGuid&, const std::string&) override {}
    void ModifierPoolUrlTelechargement(const TGuid&, const std::vector<std::string>&) override {}
    std::string GetCheminAUtiliser(const TGuid& AIdentifiant) override {
        ++Lectures;
        return AIdentifiant == Identifiant ? Chemin : std::string();
    }
    std::vector<uint8_t> GetContenuDechiffre(const TGuid&) override { return {}; }
    void MettreAJour(const TGuid& AIdentifiant) override {
        if (AIdentifiant == Identifiant)
            ++Rafraichissements;
    }
    void Abonner(TRef<INotifMiseAJourFichier> AAbonne) override { Abonnes.push_back(AAbonne); }
    void Desabonner(TRef<INotifMiseAJourFichier> AAbonne) override {
        std::erase_if(Abonnes, [&](const auto& a) { return a.Get() == AAbonne.Get(); });
    }

    TGuid Identifiant{};
    std::string NomFichier, Dossier, Origine, Chemin;
    std::vector<std::string> Urls;
    bool Drapeaux = true;
    int Lectures = 0;
    int Rafraichissements = 0;
    std::vector<TRef<INotifMiseAJourFichier>> Abonnes;
};

class VersionsApplicationMobile : public ::testing::Test {
protected:
    essai::TDossierEssai Dossier;
    TRef<TMiseAJourFichiersEssai> MiseAJour = qv::Creer<TMiseAJourFichiersEssai>();
    TRef<essai::TJournalTraces<>> Journal = qv::Creer<essai::TJournalTraces<>>();

    void Ecrire(const std::string& ATexte) {
        MiseAJour->Chemin = (Dossier.Chemin / CNomFichierVersionApplicationMobile).string();
        std::ofstream(MiseAJour->Chemin, std::ios::binary | std::ios::trunc) << ATexte;
    }
    TRef<TGestionnaireVersionApplicationMobile> Creer(TypeProduitVantrel AProduit = pvKalendra) {
        return qv::Creer<TGestionnaireVersionApplicationMobile>(
            TRef<ICustomJournal>(Journal.Get()), Dossier.Chemin.string(),
            TRef<IGestionnaireMiseAjourFichiers>(MiseAJour.Get()), AProduit,
            std::vector<std::string>{"https://a.test", "https://b.test"});
    }
};

const char* CFichierComplet = R"({"applicationMobile":{
    "kalendra":{"android":{"version":"3.1.4"},"ios":{"version":"3.2"}},
    "castane":{"android":{"version":"7.0"},"ios":{"version":"7.1"}}}})";

} // namespace

TEST_F(VersionsApplicationMobile, EnregistrementAupresDuGestionnaireEtLectureDuProduit) {
    Ecrire(CFichierComplet);
    auto g = Creer();
    EXPECT_EQ(MiseAJour->Identifiant.ToString(), "{CD86AB9C-F209-41EE-BDFD-F3480247BC58}");
    EXPECT_EQ(MiseAJour->NomFichier, "VersionApplicationMobile.json");
    EXPECT_EQ(MiseAJour->Dossier, Dossier.Chemin.string());
    EXPECT_EQ(MiseAJour->Origine, "");
    EXPECT_FALSE(MiseAJour->Drapeaux);
    EXPECT_EQ(MiseAJour->Urls, (std::vector<std::string>{
                                   "https://a.test/Scolvia/FRANCE/Version/VersionApplicationMobile.json",
                                   "https://b.test/Scolvia/FRANCE/Version/VersionApplicationMobile.json"}));
    ASSERT_EQ(MiseAJour->Abonnes.size(), 1u);
    const auto v = g->GetVersionsApplicationMobile();
    EXPECT_EQ(v.Android, (TypeVersion{3, 1, 4}));
    EXPECT_EQ(v.IOS, (TypeVersion{3, 2}));
    EXPECT_EQ(MiseAJour->Rafraichissements, 0) << "both known: no refresh";
    g = nullptr;
    EXPECT_TRUE(MiseAJour->Abonnes.empty()) << "unsubscribed when freed";
}

TEST_F(VersionsApplicationMobile, DeuxProduitsPartagentLaMemeEntree) {
    Ecrire(CFichierComplet);
    for (TypeProduitVantrel p : {pvCastane, pvRavelle}) {
        const auto v = Creer(p)->GetVersionsApplicationMobile();
        EXPECT_EQ(v.Android, (TypeVersion{7, 0})) << int(p);
        EXPECT_EQ(v.IOS, (TypeVersion{7, 1})) << int(p);
    }
}

TEST_F(VersionsApplicationMobile, VersionIOSAbsenteDemandeUnRafraichissementAChaqueFois) {
    Ecrire(R"({"applicationMobile":{"kalendra":{"android":{"version":"2.0"}}}})");
    auto g = Creer();
    for (int i = 1; i <= 2; ++i) {
        const auto v = g->GetVersionsApplicationMobile();
        EXPECT_EQ(v.Android, (TypeVersion{2, 0}));
        EXPECT_TRUE(v.IOS.Numeros.empty());
        EXPECT_EQ(MiseAJour->Rafraichissements, i);
    }
}

TEST_F(VersionsApplicationMobile, PasEncoreTelechargeOuCopieAbimee) {
    auto g = Creer();
    EXPECT_TRUE(g->GetVersionsApplicationMobile().Android.Numeros.empty());
    EXPECT_EQ(MiseAJour->Rafraichissements, 1);
    Ecrire("{pas du json");
    EXPECT_THROW(g->LireFichier(), Exception);
    auto h = Creer(); // journalled, not raised
    ASSERT_EQ(Journal->LignesJSON.size(), 1u);
    EXPECT_NE(Journal->LignesJSON[0].find("TGestionnaireVersionApplicationMobile.LireFichier"), std::string::npos);
}

TEST_F(VersionsApplicationMobile, NotificationsDuGestionnaireDeMiseAJour) {
    Ecrire(CFichierComplet);
    auto g = Creer();
    INotifMiseAJourFichier& abonne = *MiseAJour->Abonnes.at(0);
    Ecrire(R"({"applicationMobile":{"kalendra":{"android":{"version":"4.0"}}}})");

    // Another file: nothing read, nothing written.
    const int lectures = MiseAJour->Lectures;
    abonne.SurReponse(TGuid::Parse("{00000000-0000-0000-0000-000000000001}"), true);
    abonne.SurErreur(TGuid::Parse("{00000000-0000-0000-0000-000000000001}"), "panne");
    EXPECT_EQ(MiseAJour->Lectures, lectures);
    EXPECT_TRUE(Journal->LignesJSON.empty());

    // Unchanged while both are known: not read again.
    abonne.SurReponse(CIdFichierVersionApplicationMobile, false);
    EXPECT_EQ(MiseAJour->Lectures, lectures);
    EXPECT_EQ(g->GetVersionsApplicationMobile().Android, (TypeVersion{3, 1, 4}));
    ASSERT_EQ(Journal->LignesJSON.size(), 1u);
    EXPECT_EQ(Journal->LignesJSON[0],
              "{\"message\":\"TGestionnaireVersionApplicationMobile (False): le flux JSON a été récupéré\"}");

    // Changed: read again; the platform missing from the new file keeps its version.
    abonne.SurReponse(CIdFichierVersionApplicationMobile, true);
    auto v = g->GetVersionsApplicationMobile();
    EXPECT_EQ(v.Android, (TypeVersion{4, 0}));
    EXPECT_EQ(v.IOS, (TypeVersion{3, 2}));

    abonne.SurErreur(CIdFichierVersionApplicationMobile, "délai dépassé");
    EXPECT_EQ(Journal->LignesJSON.back(),
              "{\"message\":\"TGestionnaireVersionApplicationMobile, Une erreur s'est produite pendant la mise à jour "
              "du fichier de version des applications mobile : délai dépassé\"}");
    EXPECT_EQ(g->GetVersionsApplicationMobile().Android, (TypeVersion{4, 0}));
}
