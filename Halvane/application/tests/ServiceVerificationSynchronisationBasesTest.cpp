// The answers to the data server's checks of a base: fingerprint and identifiers sent back unless
// this client holds the exclusive mode, the copy of the base saved where asked or in the temporary
// folder, nothing once the base is being destroyed.
#include "Halvane/application/ServiceVerificationSynchronisationBases.h"

#include "CommunProduits/communication/Interlocuteurs.h"
#include "CommunProduits/communication/InvocateursMultiples.h"
#include "CommunProduits/data/EmpreinteBase.h"
#include "web-server/project/tests/ServeurPublicationEssai.h"
#include "web-server/sessions/tests/ModeExclusifEssai.h"

#include "ServeurEspacesEssai.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace qv;
using namespace qv::essai;

namespace {

class TServiceReponsesEssai : public TImplemente<TObjetInterfacable, IServiceVerificationsSynchronisationBaseAsync> {
public:
    void LancerSauvegardesPourVerification(const std::string&) override {}
    void DemanderEmpreintesBases() override {}
    void EnvoyerEmpreinteBase(bool ABaseServeur, const std::string& ADate, const std::vector<uint8_t>& AEmpreinte,
                              const std::string& AInformations) override {
        Empreintes.push_back({ABaseServeur, ADate, AEmpreinte, AInformations});
    }
    void DemanderDetailsIdentsBase() override {}
    void EnvoyerDetailsIdentsBase(bool ABaseServeur, const std::string& ADate, const std::string& ADetails) override {
        Details.push_back({ABaseServeur, ADate, {}, ADetails});
    }
    struct TReponse {
        bool BaseServeur;
        std::string Date;
        std::vector<uint8_t> Empreinte;
        std::string Texte;
    };
    std::vector<TReponse> Empreintes, Details;
};

class VerificationSynchronisation : public ::testing::Test {
protected:
    void SetUp() override {
        Liste->SetInstanciateur(Instanciateur.Get());
        Base = Liste->CreerBase(0, nullptr);
        Base->SetNomFichier(Dossier.Chemin + "ecole.zez");
        TSetupBaseXi::SetInterlocuteur(*Base->GetBaseXi(), Interlocuteur.Get(),
                                       Interlocuteur->GetGestionnaireInvocateursMultiples());
    }
    std::unique_ptr<TAbonneVerificationsSynchronisationBase> Creer_(const TGuid& AClient = {}) {
        return std::make_unique<TAbonneVerificationsSynchronisationBase>(
            *Base, AClient, TRef<IConsultationEtatModeExclusif>(ModeExclusif.Get()),
            [this](TZezBase& B, const std::string& F) {
                Copies.push_back(F + (B.EtatPresent(10) ? " (état 10)" : ""));
                if (EchecCopie)
                    throw Exception("disque plein");
            },
            [this](TBaseXi&) { return TRef<IServiceVerificationsSynchronisationBaseAsync>(Service.Get()); });
    }
    // The notification as the data server's peer delivers it.
    TRef<INotifieurVerificationsSynchronisationBase> Notifieur() {
        auto i = GetInvocateurInterface<INotifieurVerificationsSynchronisationBase>(
            *Interlocuteur->GetGestionnaireInvocateursMultiples());
        return Diffuseur<INotifieurVerificationsSynchronisationBase>(*i);
    }

    TDossierTemporaire Dossier;
    TRef<TInstanciateurEssai> Instanciateur = Creer<TInstanciateurEssai>();
    TRef<TListeZezBases> Liste = Creer<TListeZezBases>(TRef<IGestionTraitementDiffere>());
    TRef<TInterlocuteur> Interlocuteur = Creer<TInterlocuteur>(0x1u);
    TRef<TEtatModeExclusifEssai> ModeExclusif = Creer<TEtatModeExclusifEssai>();
    TRef<TServiceReponsesEssai> Service = Creer<TServiceReponsesEssai>();
    TZezBase* Base = nullptr;
    std::vector<std::string> Copies;
    bool EchecCopie = false;
};

} // namespace

TEST_F(VerificationSynchronisation, EmpreinteEtIdentifiantsRenvoyes) {
    auto abonne = Creer_();
    auto notifieur = Notifieur();
    ASSERT_TRUE(notifieur);
    notifieur->SurDemandeEmpreinteBase("2026-12-17 10:00");
    notifieur->SurDemandeDetailIdentsBase("2026-12-17 10:01");
    ASSERT_EQ(Service->Empreintes.size(), 1u);
    // The server's own base.
    EXPECT_TRUE(Service->Empreintes[0].BaseServeur);
    EXPECT_EQ(Service->Empreintes[0].Date, "2026-12-17 10:00");
    EXPECT_EQ(Service->Empreintes[0].Empreinte, CalculerEmpreinteBaseXiMinimale(*Base->GetBaseXi()));
    EXPECT_EQ(Service->Empreintes[0].Empreinte.size(), 32u);
    EXPECT_EQ(Service->Empreintes[0].Texte, "");
    ASSERT_EQ(Service->Details.size(), 1u);
    EXPECT_EQ(Service->Details[0].Texte, CalculerEmpreinteBaseXiDetaillee(*Base->GetBaseXi()));

    // A client's base, then this client in exclusive mode or holding its lock: no answer.
    abonne.reset();
    abonne = Creer_(TGuid::Parse("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"));
    notifieur->SurDemandeEmpreinteBase("d");
    EXPECT_FALSE(Service->Empreintes.back().BaseServeur);
    ModeExclusif->Client = true;
    notifieur->SurDemandeEmpreinteBase("d");
    notifieur->SurDemandeDetailIdentsBase("d");
    ModeExclusif->Client = false;
    ModeExclusif->VerrouClient = true;
    notifieur->SurDemandeEmpreinteBase("d");
    EXPECT_EQ(Service->Empreintes.size(), 2u);
    EXPECT_EQ(Service->Details.size(), 1u);
    // Unsubscribed with its destruction.
    ModeExclusif->VerrouClient = false;
    abonne.reset();
    notifieur->SurDemandeEmpreinteBase("d");
    EXPECT_EQ(Service->Empreintes.size(), 2u);
    Interlocuteur->SetActif(false);
}

TEST_F(VerificationSynchronisation, CopieDeLaBase) {
    const std::string client = NomClientVerification({});
    ASSERT_FALSE(client.empty());
    auto abonne = Creer_();
    const std::string dossier = Dossier.Chemin + "verifications/jour";
    abonne->SurDemandeSauvegardeBaseClient(dossier, "S1");
    EXPECT_EQ(Copies, std::vector<std::string>{dossier + "/ecole_" + client + "_S1.arch (état 10)"});
    EXPECT_FALSE(Base->EtatPresent(10));
    // The writability test leaves nothing behind.
    EXPECT_TRUE(std::filesystem::is_empty(dossier));

    // A folder that cannot be made: the temporary folder.
    std::ofstream(Dossier.Chemin + "fichier") << "x";
    const std::string temp = Dossier.Chemin + "temp";
    std::filesystem::create_directories(temp);
    const char* ancien = std::getenv("TEMP");
    const std::string sauve = ancien ? ancien : "";
    setenv("TEMP", temp.c_str(), 1);
    abonne->SurDemandeSauvegardeBaseClient(Dossier.Chemin + "fichier/dessous", "S2");
    if (ancien)
        setenv("TEMP", sauve.c_str(), 1);
    else
        unsetenv("TEMP");
    EXPECT_EQ(Copies.back(), temp + "/ecole_" + client + "_S2.arch (état 10)");

    // A failed copy leaves the state cleared and goes on.
    EchecCopie = true;
    EXPECT_THROW(abonne->SurDemandeSauvegardeBaseClient(dossier, "S3"), Exception);
    EXPECT_FALSE(Base->EtatPresent(10));

    // A client's name holds its identifier.
    const TGuid id = TGuid::Parse("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    EXPECT_EQ(NomClientVerification(id), client + "_" + id.ToString());

    // Once the stored base is being destroyed, nothing more is saved.
    EchecCopie = false;
    Base->DeclencherEvenement(evt_DestructionBase);
    EXPECT_EQ(abonne->Base(), nullptr);
    const size_t copies = Copies.size();
    abonne->SurDemandeSauvegardeBaseClient(dossier, "S4");
    EXPECT_EQ(Copies.size(), copies);
    Interlocuteur->SetActif(false);
}
