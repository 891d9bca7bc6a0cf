#include "Halvane/application/GestionnaireZezBaseAffichee.h"

#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/TraitementDiffere.h"
#include "CommunProduits/base/MessageSimple.h"
#include "CommunProduits/base/Verifiable.h"
#include "CommunProduits/data/ExceptionsZez.h"
#include "CommunProduits/data/ZezBase.h"
#include "CommunProduits/data/tests/ZezEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace qv;

namespace {

// Counts its closings.
class TZezBaseFermeture : public TZezBase {
public:
    using TZezBase::TZezBase;
    int32_t Fermetures = 0;
    void FermerBase() override {
        ++Fermetures;
        TZezBase::FermerBase();
    }
};

class TInstanciateurEssai : public TImplemente<TObjetInterfacable, IInstanciateurBase> {
public:
    void CreerBases(int32_t ARang, std::unique_ptr<TBaseXi>& ABaseXi, TRef<TZezBase>& AZezBase) override {
        auto baseXi = CreerBaseXi<essai_zez::TBaseXiZez>(static_cast<uint32_t>(ARang));
        AZezBase = TRef<TZezBase>(Creer<TZezBaseFermeture>(static_cast<uint32_t>(ARang), baseXi.get(), 0,
                                                           nullptr, nullptr).Get());
        ABaseXi = std::move(baseXi);
    }
    TZezBase* GetBasePubliee() override { return nullptr; }
    void SetBasePubliee(TZezBase*) override {}
};

class TDialogueEssai : public TImplemente<TObjetInterfacable, IDialogueConfirmationFermeture> {
public:
    bool Reponse = false;
    std::vector<bool> Questions;
    bool ConfirmerFermeture(TZezBase*, bool AQuitterApplication) override {
        Questions.push_back(AQuitterApplication);
        return Reponse;
    }
};

// A base whose own close refuses.
class TGestionnaireRefus : public TGestionnaireZezBaseAffichee {
public:
    using TGestionnaireZezBaseAffichee::TGestionnaireZezBaseAffichee;

protected:
    bool FermerZezBase(TZezBase&, bool) override { return false; }
};

class BaseAffichee : public ::testing::Test {
protected:
    TRef<TInstanciateurEssai> Instanciateur = Creer<TInstanciateurEssai>();
    TRef<TListeZezBases> Liste = Creer<TListeZezBases>(TRef<IGestionTraitementDiffere>());
    TRef<TCustomVerifiable> Verificateur = Creer<TCustomVerifiable>();

    void SetUp() override { Liste->SetInstanciateur(Instanciateur.Get()); }
    void TearDown() override { Liste->LibererBases(); }
    TZezBaseFermeture* OuvrirBase() {
        auto* base = static_cast<TZezBaseFermeture*>(Liste->CreerBase(0, nullptr));
        base->SetVerificateur(TRef<IInterface>(static_cast<IVerifiable*>(Verificateur.Get())));
        return base;
    }
    TRef<IListeZezBases> ListeI() { return TRef<IListeZezBases>(Liste.Get()); }
};

} // namespace

TEST_F(BaseAffichee, SansBaseOuverteLesDeuxFermeturesReussissentSansRienFaire) {
    // Another rank than the displayed one is not touched.
    Liste->CreerBase(1, nullptr);
    auto gestionnaire = Creer<TInstanciateurGestionZezBaseAfficheeServeurSecondaire>(ListeI())->Instancier({});
    EXPECT_TRUE(gestionnaire->FermerBaseAvecConfirmation(true));
    EXPECT_TRUE(gestionnaire->FermerBaseElementaire(true));
    EXPECT_TRUE(Liste->BaseExiste(1));
}

TEST_F(BaseAffichee, LeServeurFermeSansConfirmationEtLibereLEmplacement) {
    TZezBaseFermeture* base = OuvrirBase();
    TRef<TZezBase> garde(base);
    auto gestionnaire = Creer<TInstanciateurGestionZezBaseAfficheeServeurSecondaire>(ListeI())->Instancier({});
    ASSERT_TRUE(gestionnaire->GestionFermetureBase());
    bool nePasEcrire = true;
    EXPECT_TRUE(gestionnaire->GestionFermetureBase()->ConfirmerFermeture(base, true, nePasEcrire));
    EXPECT_FALSE(nePasEcrire);

    EXPECT_TRUE(gestionnaire->FermerBaseAvecConfirmation(true));
    EXPECT_EQ(base->Fermetures, 1);
    EXPECT_FALSE(Verificateur->GetValide());
    EXPECT_FALSE(Liste->BaseExiste(0));
}

TEST_F(BaseAffichee, LInstanciateurDeBaseNeConfigureAucuneGestionDeFermeture) {
    auto ihm = Creer<TCustomVerifiable>();
    auto instanciateur = Creer<TInstanciateurGestionZezBaseAffichee>(ListeI(), TRef<IInterface>(ihm.Get()));
    auto gestionnaire = instanciateur->Instancier({});
    EXPECT_EQ(gestionnaire->GestionFermetureBase(), nullptr);
    EXPECT_EQ(gestionnaire->IHMGestionFichier(), static_cast<IInterface*>(ihm.Get()));
    auto autre = Creer<TCustomVerifiable>();
    EXPECT_EQ(instanciateur->Instancier(TRef<IInterface>(autre.Get()))->IHMGestionFichier(),
              static_cast<IInterface*>(autre.Get()));
}

TEST_F(BaseAffichee, UneConfirmationRefuseeLaisseLaBaseOuverte) {
    TZezBaseFermeture* base = OuvrirBase();
    auto dialogue = Creer<TDialogueEssai>();
    TGestionnaireZezBaseAffichee gestionnaire(ListeI(), {});
    gestionnaire.SetGestionFermetureBase(
        Creer<TAuxGestionFermetureBaseClient>(TRef<IDialogueConfirmationFermeture>(dialogue.Get())));

    EXPECT_FALSE(gestionnaire.FermerBaseAvecConfirmation(false));
    EXPECT_EQ(base->Fermetures, 0);
    EXPECT_TRUE(Liste->BaseExiste(0));
    EXPECT_TRUE(Verificateur->GetValide());

    dialogue->Reponse = true;
    EXPECT_TRUE(gestionnaire.FermerBaseAvecConfirmation(true));
    EXPECT_EQ(dialogue->Questions, (std::vector<bool>{false, true}));
    EXPECT_FALSE(Liste->BaseExiste(0));
}

TEST_F(BaseAffichee, UneFermetureRefuseeRepondFauxMaisLibereLEmplacement) {
    TZezBaseFermeture* base = OuvrirBase();
    TRef<TZezBase> garde(base);
    TGestionnaireRefus gestionnaire(ListeI(), {});
    gestionnaire.SetGestionFermetureBase(Creer<TAuxGestionFermetureBaseClient>());
    EXPECT_FALSE(gestionnaire.FermerBaseElementaire(true));
    EXPECT_FALSE(Liste->BaseExiste(0));
    // Refused before the verification flag is touched.
    EXPECT_TRUE(Verificateur->GetValide());
}

TEST_F(BaseAffichee, LesUtilitairesPassentParLInstanciateurEnregistre) {
    EXPECT_FALSE(FermerBaseAfficheeAvecConfirmation(true));
    EXPECT_FALSE(FermerBaseAfficheeElementaire(true));

    TZezBaseFermeture* base = OuvrirBase();
    TRef<TZezBase> garde(base);
    TSingletonDictionnaireExtensions::AjouterExtension(
        IInstanciateurGestionZezBaseAffichee::IID,
        Creer<TInstanciateurGestionZezBaseAfficheeServeurSecondaire>(ListeI()).Get());
    EXPECT_TRUE(FermerBaseAfficheeAvecConfirmation(true));
    EXPECT_EQ(base->Fermetures, 1);
    EXPECT_FALSE(Liste->BaseExiste(0));
    EXPECT_TRUE(FermerBaseAfficheeElementaire(false));
    TSingletonDictionnaireExtensions::SupprimerExtension(IInstanciateurGestionZezBaseAffichee::IID);
}

namespace {

class TMessagesEssai final : public TImplemente<TObjetInterfacable, IGestionMessageSimple> {
public:
    std::vector<std::string> Messages;
    int32_t AfficherMessage(bool, const std::string& ATexte, const std::string&, uint8_t AGenre,
                            const TOptionsMessageSimple&) override {
        Messages.push_back(std::to_string(AGenre) + ":" + ATexte);
        return 1;
    }
    int32_t AfficherMessageAvecDelai(const std::string&, const std::string&, int32_t, uint8_t, uint16_t, bool,
                                     uint8_t, uint8_t) override {
        return 1;
    }
    int32_t GetMode() override { return 1; }
};

class TGestionVerrouillageEssai : public TCustomGestionnaireResultatVerrouillageFichier {
protected:
    void SurEchecVerrouillage(IFichierZezBase&, TypeModeOuvertureFichier, TypeModeOuvertureFichier) override {}
};

class TFichierNomme : public TImplemente<TObjetInterfacable, IFichierZezBase> {
public:
    explicit TFichierNomme(std::string ANom) : FNom(std::move(ANom)) {}
    std::string GetExtension() override { return ".zez"; }
    std::string GetNomFichier() override { return FNom; }
    TFichierReseau* GetFichierReseau() override { return nullptr; }

private:
    std::string FNom;
};

class VerrouillageFichier : public ::testing::Test {
protected:
    std::filesystem::path Dossier;
    void SetUp() override {
        Dossier = std::filesystem::temp_directory_path() /
                  ("verrou_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(Dossier);
    }
    void TearDown() override { std::filesystem::remove_all(Dossier); }
    std::string Fichier(const std::string& ANom, bool ALectureSeule) {
        const auto chemin = Dossier / ANom;
        std::ofstream(chemin) << "base";
        if (ALectureSeule)
            std::filesystem::permissions(chemin, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
        return chemin.string();
    }
    static std::string Message(TCustomGestionnaireResultatVerrouillageFichier& AGestion, const std::string& AFichier,
                               bool AAfficher) {
        try {
            AGestion.LeverErreurVerrouillage(AFichier, AAfficher);
        } catch (const EExceptionVerrouillageFichier& e) {
            return e.what();
        }
        return "aucune exception";
    }
};

} // namespace

TEST_F(VerrouillageFichier, LeMessageDitPourquoiLaBaseNePeutEtreEcrite) {
    const std::string lectureSeule = Fichier("lecture.zez", true);
    const std::string ecrivable = Fichier("ecriture.zez", false);
    const std::string lien = (Dossier / "lien.zez").string();
    std::filesystem::create_symlink(lectureSeule, lien);
    const std::string absent = (Dossier / "absent.zez").string();
    struct Cas {
        std::string Fichier, Attendu;
    };
    // Judged on the file's attribute, not on the process's rights: the same as root.
    for (const Cas& c : {Cas{lectureSeule, "La base " + lectureSeule + " est en lecture seule."},
                         Cas{lien, "La base " + lien + " est en lecture seule."},
                         Cas{ecrivable, "La base " + ecrivable +
                                            " est en cours d'utilisation ou vos droits sur le fichier sont insuffisants."},
                         Cas{absent, "Vous ne possédez pas les droits permettant d'écrire le fichier \"" + absent + "\""}}) {
        auto gestion = Creer<TGestionVerrouillageEssai>();
        EXPECT_EQ(Message(*gestion, c.Fichier, false), c.Attendu);
    }
}

TEST_F(VerrouillageFichier, LAffichagePasseParLeServiceDeMessagesSaufSilence) {
    auto messages = Creer<TMessagesEssai>();
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID,
        Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(messages.Get())).Get());
    const std::string absent = (Dossier / "absent.zez").string();
    const std::string attendu = "Vous ne possédez pas les droits permettant d'écrire le fichier \"" + absent + "\"";
    auto gestion = Creer<TGestionVerrouillageEssai>();
    EXPECT_EQ(Message(*gestion, absent, false), attendu);
    EXPECT_TRUE(messages->Messages.empty());
    EXPECT_EQ(Message(*gestion, absent, true), attendu);
    gestion->SetSilencieux(true);
    EXPECT_EQ(Message(*gestion, absent, true), attendu);
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    EXPECT_EQ(messages->Messages, (std::vector<std::string>{"3:" + attendu}));
}

TEST_F(VerrouillageFichier, LEchecDOuvertureDUneBaseAuxiliaireLeveSansAfficher) {
    auto gestion = Creer<TGestionnaireResultatVerrouillageFichierAuxiliaire>();
    const std::string fichier = Fichier("aux.zez", true);
    TRef<TFichierNomme> f = Creer<TFichierNomme>(fichier);
    IGestionResultatVerrouillageFichier& interface = *gestion;
    try {
        interface.SurEchecOuverture(*f, GOF_LectureEcriture, GOF_Aucun);
        FAIL() << "aucune exception";
    } catch (const EExceptionVerrouillageFichier& e) {
        EXPECT_EQ(std::string(e.what()), "La base " + fichier + " est en lecture seule.");
    }
}
