#include "web-server/project/FichiersExternesPublies.h"

#include "CommunProduits/data/ZezXi.h"
#include "web-server/core/tests/JournalEssai.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

class TBaseXiFichiers : public TBaseXi {
public:
    using TBaseXi::TBaseXi;
    TXiFichierExterne* Fichiers = nullptr;

protected:
    void CreerTables() override {
        TRef<TXiFichierExterne> f = Creer<TXiFichierExterne>();
        Fichiers = f.Get();
        AjouterXi(Fichiers);
    }
};

class FichiersExternesPublies : public ::testing::Test {
protected:
    void SetUp() override {
        BaseXi = CreerBaseXi<TBaseXiFichiers>(1);
        Base = Creer<TZezBase>(1, BaseXi.get(), 0, nullptr, nullptr);
        Gestionnaire = std::make_unique<TGestionnaireFichiersPubliesPontrel>(false);
        Gestionnaire->SetJournal(TRef<ICustomJournal>(Journal.Get()));
        Gestionnaire->AffecterBase(Base.Get());
    }
    void TearDown() override {
        Gestionnaire.reset();
        if (Base)
            Base->Detruire();
        Base = nullptr;
        BaseXi.reset();
    }
    uint32_t Ajouter(const std::string& AChemin, int32_t AGenre = 1) {
        TypeFichierExterne f;
        f.Genre = static_cast<uint32_t>(AGenre);
        f.CheminRelatif_ = AChemin;
        f.Checksum = {1, 2, 3};
        return BaseXi->Fichiers->Creer(&f);
    }
    // What the stored table tells its subscribers around a change.
    void Notifier(TypeOperation AOperation, std::vector<uint32_t> ANumeros) {
        BaseXi->Publisher().NotifierXi(BaseXi->Fichiers, AOperation, ANumeros, {});
    }
    void Charger() {
        Base->AjouterEtat(CEtatChargee);
        Base->DeclencherEvenement(evt_ChargementBaseChange);
    }

    std::unique_ptr<TBaseXiFichiers> BaseXi;
    TRef<TZezBase> Base;
    TRef<essai::TJournalTraces<>> Journal = Creer<essai::TJournalTraces<>>();
    std::unique_ptr<TGestionnaireFichiersPubliesPontrel> Gestionnaire;
};

} // namespace

TEST_F(FichiersExternesPublies, CheminPublic) {
    struct Cas {
        const char* Chemin;
        const char* Url;
    };
    const Cas cas[] = {
        {"/FichiersExternes/Images/Photo.JPG", "images/photo.jpg"},
        // The folder name goes before the separators are turned.
        {"\\FichiersExternes\\Images\\Photo.JPG", "fichiersexternes/images/photo.jpg"},
        {"Docs/ÉTÉ.PDF", "docs/été.pdf"},
        {"//double", "/double"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(Gestionnaire->TransformerUrl(c.Chemin), c.Url) << c.Chemin;
}

TEST_F(FichiersExternesPublies, SynchronisationAuChargementPuisALaFermeture) {
    const uint32_t a = Ajouter("/FichiersExternes/Images/Photo.JPG", 1);
    const uint32_t b = Ajouter("/FichiersExternes/Docs/Note.pdf", 2);
    // Another kind of published file stays through the withdrawals.
    Gestionnaire->Ajouter(Creer<TInfosPublicationFichierServeurHttp>("\\statique\\logo.png", "", std::vector<uint8_t>{}));
    Charger();
    EXPECT_EQ(Gestionnaire->GetNbrFichiersExternes(), 3u);
    const auto infos = Gestionnaire->GetInfosPublicationFichierExterne(a);
    ASSERT_TRUE(infos);
    EXPECT_EQ(infos->NumeroFichierExterne(), a);
    EXPECT_TRUE(Gestionnaire->Chercher("images/photo.jpg"));
    EXPECT_EQ(infos->Checksum(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(Gestionnaire->GetInfosPublicationFichierExterne(b));
    EXPECT_EQ(Journal->Traces, (std::vector<std::string>{
                                   "TGestionnaireFichiersPubliesPontrel.DemarrerSynchronisation",
                                   "TGestionnaireFichiersPubliesPontrel.DemarrerSynchronisation> Genre : 1 / Nombre : 1",
                                   "AjouterFichierExterne> images/photo.jpg",
                                   "TGestionnaireFichiersPubliesPontrel.DemarrerSynchronisation> Genre : 2 / Nombre : 1",
                                   "AjouterFichierExterne> docs/note.pdf"}));

    // With the option off a new data read keeps the files.
    Base->DeclencherEvenement(evt_AvantLectureDonnees);
    EXPECT_EQ(Gestionnaire->GetNbrFichiersExternes(), 3u);
    Base->DeclencherEvenement(evt_ApresFermetureBase);
    EXPECT_EQ(Gestionnaire->GetNbrFichiersExternes(), 1u);
    EXPECT_TRUE(Gestionnaire->Chercher("statique/logo.png"));
    EXPECT_FALSE(Gestionnaire->GetInfosPublicationFichierExterne(a));
}

TEST_F(FichiersExternesPublies, OptionRetireAvantLectureDesDonnees) {
    Gestionnaire = std::make_unique<TGestionnaireFichiersPubliesPontrel>(true);
    Gestionnaire->AffecterBase(Base.Get());
    Ajouter("/FichiersExternes/a.txt");
    Charger();
    EXPECT_EQ(Gestionnaire->GetNbrFichiersExternes(), 1u);
    Base->DeclencherEvenement(evt_AvantLectureDonnees);
    EXPECT_EQ(Gestionnaire->GetNbrFichiersExternes(), 0u);
}

TEST_F(FichiersExternesPublies, DoublonsDeCheminPublicRefuses) {
    struct Cas {
        const char* Premier;
        const char* Second;
    };
    const Cas cas[] = {{"/Images/Photo.jpg", "/images/PHOTO.JPG"}, {"/FichiersExternes/x/y.txt", "/x/y.txt"}};
    for (const Cas& c : cas) {
        TearDown();
        SetUp();
        Ajouter(c.Premier);
        // Another kind: the table keeps one path per kind.
        const uint32_t second = Ajouter(c.Second, 2);
        try {
            Gestionnaire->AjouterFichierExterne(1);
            Gestionnaire->AjouterFichierExterne(second);
            FAIL() << c.Second;
        } catch (const EListError& e) {
            EXPECT_STREQ(e.what(), "Doublons non autorisés");
        }
        EXPECT_EQ(Gestionnaire->GetNbrFichiersExternes(), 1u);
    }
}

TEST_F(FichiersExternesPublies, ChangementsDeLaTable) {
    Charger();
    const uint32_t n = Ajouter("/FichiersExternes/Ancien.txt");
    Notifier(cNotifApresCreation, {n});
    EXPECT_TRUE(Gestionnaire->Chercher("ancien.txt"));

    // Before a modification the file goes under its old path, after it comes back under the new one.
    Notifier(cNotifAvantModification, {n});
    EXPECT_EQ(Gestionnaire->GetNbrFichiersExternes(), 0u);
    TypeFichierExterne f;
    ASSERT_TRUE(BaseXi->Fichiers->LireArticle(n, &f));
    f.CheminRelatif_ = "/FichiersExternes/Nouveau.txt";
    ASSERT_TRUE(BaseXi->Fichiers->ModifierArticle(n, &f));
    Notifier(cNotifApresModification, {n});
    EXPECT_FALSE(Gestionnaire->Chercher("ancien.txt"));
    EXPECT_TRUE(Gestionnaire->Chercher("nouveau.txt"));

    Notifier(cNotifAvantSuppression, {n});
    EXPECT_EQ(Gestionnaire->GetNbrFichiersExternes(), 0u);
    // Deleting what is no longer published removes nothing and is still written.
    Journal->Traces.clear();
    Notifier(cNotifAvantSuppression, {n});
    EXPECT_EQ(Journal->Traces, (std::vector<std::string>{"EnleverFichierExterne> nouveau.txt"}));
    // Other kinds are ignored; a number without article adds nothing.
    Notifier(cNotifApresSuppression, {n});
    Notifier(cNotifApresCreation, {999});
    EXPECT_EQ(Gestionnaire->GetNbrFichiersExternes(), 0u);
}

TEST_F(FichiersExternesPublies, BaseDetruiteNePrevientPlus) {
    Charger();
    Base->Detruire();
    const uint32_t n = Ajouter("/FichiersExternes/Apres.txt");
    Notifier(cNotifApresCreation, {n});
    EXPECT_EQ(Gestionnaire->GetNbrFichiersExternes(), 0u);
    Base = nullptr;
}

TEST_F(FichiersExternesPublies, GestionnaireDetruitAvantLaBase) {
    Gestionnaire.reset();
    const uint32_t n = Ajouter("/FichiersExternes/a.txt");
    // Neither the table nor the base calls a manager that is gone.
    Notifier(cNotifApresCreation, {n});
    Charger();
    SUCCEED();
}
