#include "CommunProduits/data/VerificationBase.h"

#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "ZezEssai.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace qv;
using namespace essai_zez;

namespace {

int64_t GHorloge = 0;
int64_t Horloge() {
    return GHorloge;
}

struct TGardeTests {
    TTestEntreeUtilisateur Entree = TestEntreeUtilisateurEnAttente;
    TTestToucheControle Controle = TestToucheControleEnfoncee;
    ~TGardeTests() {
        TestEntreeUtilisateurEnAttente = Entree;
        TestToucheControleEnfoncee = Controle;
    }
};

struct TRapport {
    std::string Titre, Cle, Message;
    bool Valeur = false, Service = false;
};

class TRapporteurEssai : public TImplemente<TObjetInterfacable, IRapporteurErreursBase> {
public:
    void SignalerErreur(const std::string& ATitre, const TRef<IResultat>& AResultat, const std::string& ACle,
                        bool AValeur, bool AService) override {
        Rapports.push_back({ATitre, ACle, AResultat ? AResultat->GetMessage() : "", AValeur, AService});
    }
    void RetirerErreur(const std::string& ACle) override { Retraits.push_back(ACle); }
    std::vector<TRapport> Rapports;
    std::vector<std::string> Retraits;
};

// A group named "mauvais" is a business error; the repair renames it.
class TVerifNom : public TVerificationArticle {
public:
    std::vector<uint32_t>* Testes = nullptr;
    TRef<IResultat> Tester(uint32_t N, TOptionsVerificationArticle&) override {
        if (Testes)
            Testes->push_back(N);
        TMembre m;
        XiObj()->LireArticle(N, &m);
        return m.Nom == "mauvais" ? GenerationErreurStandard("nom refusé", N) : TRef<IResultat>();
    }
    TRef<IResultat> Corriger(uint32_t N, TOptionsVerificationArticle&) override {
        TMembre m;
        XiObj()->LireArticle(N, &m);
        m.Nom = "bon";
        return ModificationArticle(N, &m);
    }
};

// The base has at most AMax groups; the repair deletes the last one.
class TGlobalNombreGroupes : public TVerificateurGlobal {
public:
    TGlobalNombreGroupes(TBaseXi* ABase, TXiGroupes* AGroupes, uint32_t AMax)
        : TVerificateurGlobal(ABase), FGroupes(AGroupes), FMax(AMax) {}
    int32_t Tests = 0;
    TRef<IResultat> Tester(TOptionsVerificationArticle&) override {
        ++Tests;
        return FGroupes->NombreArticles() > FMax ? Creer<TErreur>("trop de groupes") : TRef<IResultat>();
    }
    TRef<IResultat> Corriger(TOptionsVerificationArticle&) override {
        FGroupes->Supprimer(FGroupes->GetNumerosArticles().back());
        return Creer<TErreur>("groupe supprimé");
    }

private:
    TXiGroupes* FGroupes;
    uint32_t FMax;
};

class TVerifMembres : public TVerificateurTable {
public:
    using TVerificateurTable::TVerificateurTable;
    std::vector<uint32_t> Testes;
    void Initialiser() override {
        TVerificateurTable::Initialiser();
        DeclarerCorrecteurReference(Creer<TCorrecteurModification>("Groupe", 0));
        auto v = std::make_unique<TVerifNom>();
        v->Testes = &Testes;
        AjouterVerificationArticle(std::move(v));
    }
};

class TVerificateurEssai : public TVerificateurBase {
public:
    TVerificateurEssai(TBaseXiZez* ABase, bool AFinLecture, TRef<IRapporteurErreursBase> ARapporteur,
                       uint32_t AMaxGroupes = 100)
        : TVerificateurBase(ABase, AFinLecture, std::move(ARapporteur), &Horloge), FBase(ABase),
          FMaxGroupes(AMaxGroupes) {}
    TVerifMembres* Membres = nullptr;
    TGlobalNombreGroupes* Global = nullptr;

protected:
    void CreerVerificateursTables() override {
        auto m = std::make_unique<TVerifMembres>(FBase, FBase->Membres);
        m->Initialiser();
        Membres = m.get();
        AjouterVerificateurTable(std::move(m));
        // The groups' verifier declares nothing.
        AjouterVerificateurTable(CreerVerificateurTable<TVerificateurTable>(FBase, FBase->Groupes, true));
    }
    void CreerVerificateursGlobaux() override {
        auto g = std::make_unique<TGlobalNombreGroupes>(FBase, FBase->Groupes, FMaxGroupes);
        Global = g.get();
        AjouterVerificateurGlobal(std::move(g));
    }

private:
    TBaseXiZez* FBase;
    uint32_t FMaxGroupes;
};

struct TFixture {
    std::unique_ptr<TBaseXiZez> Base = CreerBaseXi<TBaseXiZez>(1);
    TRef<TRapporteurEssai> Rapporteur = Creer<TRapporteurEssai>();
    uint32_t CreerGroupe(const std::string& ANom) {
        TGroupe g{0, ANom};
        return Base->Groupes->Creer(&g);
    }
    uint32_t CreerMembre(const std::string& ANom, uint32_t AGroupe) {
        TMembre m{0, ANom, {}, AGroupe};
        return Base->Membres->Creer(&m);
    }
    void CasserGroupe(uint32_t AMembre) {
        static_cast<TMembre*>(TCustomXi::GetPtrContenuArticle(Base->Membres, AMembre))->Groupe = 999;
    }
    // What a stored table announces after a change.
    void AnnoncerCreation(uint32_t ANumero) {
        uint32_t n[] = {ANumero};
        Base->Publisher().NotifierXi(Base->Groupes, cNotifApresCreation, n, {});
    }
    TMembre Membre(uint32_t N) {
        TMembre m;
        Base->Membres->LireArticle(N, &m);
        return m;
    }
    TRef<TVerificateurEssai> Verificateur(bool AFinLecture = false, uint32_t AMaxGroupes = 100) {
        return CreerVerificateurBase<TVerificateurEssai>(
            Base.get(), AFinLecture, TRef<IRapporteurErreursBase>(Rapporteur.Get()), AMaxGroupes);
    }
};

TRef<IResultat> Verifier(TVerificateurBase& V, TypeOptionsVerification AOptions) {
    TRef<IOptionsVerification> o = TImplOptionsVerification::CreerOptions(AOptions);
    return V.Verifier(o.Get());
}

std::vector<std::string> Messages(const TRef<IResultat>& R) {
    std::vector<std::string> m;
    if (R)
        for (auto& e : R->GetResultats())
            m.push_back(e->GetMessage());
    return m;
}

} // namespace

TEST(VerificationBase, CreeInactifEtActivationSuitLeService) {
    TFixture f;
    auto v = f.Verificateur();
    EXPECT_FALSE(v->GetValide());
    ASSERT_NE(v->Service(), nullptr);
    EXPECT_FALSE(v->Service()->GetActif());
    f.CreerMembre("mauvais", 0);
    EXPECT_FALSE(Verifier(*v, 0)) << "inactive without option 4";
    EXPECT_TRUE(Verifier(*v, ovForce));
    v->SetValide(true);
    EXPECT_TRUE(v->Service()->GetActif());
    EXPECT_TRUE(Verifier(*v, 0));
    EXPECT_FALSE(v->Identifiant().empty());
    EXPECT_NE(v->Identifiant(), f.Verificateur()->Identifiant());
}

TEST(VerificationBase, DeclarationsDesVerificateursDeTables) {
    TFixture f;
    auto v = f.Verificateur();
    EXPECT_EQ(&v->VerificateurDeTable(f.Base->Membres), v->Membres);
    EXPECT_THROW(
        v->AjouterVerificateurTable(std::make_unique<TVerificateurTable>(f.Base.get(), f.Base->Membres)),
        EListError);
    class TAutreXi : public TXiClientServeur_ {
        QV_CLASSE_XI(TAutreXi, TXiClientServeur_)
    public:
        TAutreXi() : TXiClientServeur_(DescripteurArticle<TGroupe>()) {}
    };
    TRef<TAutreXi> autre = Creer<TAutreXi>();
    EXPECT_THROW(v->VerificateurDeTable(autre.Get()), EListError);
}

TEST(VerificationBase, ReferencementsPuisMetiersEtRapport) {
    TFixture f;
    uint32_t g = f.CreerGroupe("G");
    uint32_t casse = f.CreerMembre("mauvais", g);
    uint32_t mauvais = f.CreerMembre("mauvais", g);
    f.CasserGroupe(casse);
    auto v = f.Verificateur();
    v->SetValide(true);

    TRef<IResultat> r = Verifier(*v, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), "DETECTION PROBLEMES !!");
    EXPECT_EQ(Messages(r), (std::vector<std::string>{"DETECTION DE PROBLEMES DE REFERENCEMENTS",
                                                     "DETECTION PROBLEMES VERIFICATIONS METIERS"}));
    // Without repair, the referencing-faulty member is left out of the business checks.
    EXPECT_EQ(v->Membres->Testes, std::vector<uint32_t>{mauvais});
    const std::string metier = r->GetResultats()[1]->GetResultats().at(0)->GetMessage();
    EXPECT_NE(metier.find("TVerifMembres - Article n°" + std::to_string(casse) + " non vérifié"),
              std::string::npos);
    ASSERT_EQ(f.Rapporteur->Rapports.size(), 1u);
    const TRapport& rp = f.Rapporteur->Rapports[0];
    EXPECT_EQ(rp.Titre, "Erreur Base de données");
    EXPECT_EQ(rp.Cle, v->Identifiant());
    EXPECT_TRUE(rp.Valeur);
    EXPECT_FALSE(rp.Service);

    // With repair no article is skipped, and everything is mended.
    v->Membres->Testes.clear();
    EXPECT_TRUE(Verifier(*v, ovCorrection));
    // Each tested, corrected, tested again.
    EXPECT_EQ(v->Membres->Testes, (std::vector<uint32_t>{casse, casse, mauvais, mauvais}));
    EXPECT_EQ(f.Membre(casse).Groupe, 0u);
    EXPECT_EQ(f.Membre(casse).Nom, "bon");
    EXPECT_EQ(f.Membre(mauvais).Nom, "bon");
    EXPECT_FALSE(Verifier(*v, 0)) << "the base is sound";
}

TEST(VerificationBase, ArretALaPremiereErreur) {
    // A referencing error: no business pass, nothing reported.
    {
        TFixture f;
        f.CreerGroupe("a");
        f.CreerGroupe("b");
        uint32_t m = f.CreerMembre("mauvais", 0);
        f.CasserGroupe(m);
        auto v = f.Verificateur(false, 1);
        v->SetValide(true);
        TRef<IResultat> r = Verifier(*v, ovArretPremiereErreur);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->GetMessage(), "DETECTION DE PROBLEMES DE REFERENCEMENTS");
        EXPECT_EQ(v->Global->Tests, 0);
        EXPECT_TRUE(v->Membres->Testes.empty());
        EXPECT_TRUE(f.Rapporteur->Rapports.empty());
    }
    // An error of a global check: the table business checks still run.
    {
        TFixture f;
        f.CreerGroupe("a");
        f.CreerGroupe("b");
        uint32_t m = f.CreerMembre("sain", 0);
        auto v = f.Verificateur(false, 1);
        v->SetValide(true);
        TRef<IResultat> r = Verifier(*v, ovArretPremiereErreur);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->GetMessage(), "DETECTION PROBLEMES VERIFICATIONS METIERS");
        EXPECT_EQ(Messages(r), std::vector<std::string>{"trop de groupes"});
        EXPECT_EQ(v->Membres->Testes, std::vector<uint32_t>{m});
        EXPECT_EQ(f.Rapporteur->Rapports.size(), 1u);
    }
}

TEST(VerificationBase, ChecksGlobauxSelonLesOptions) {
    struct Cas {
        TypeOptionsVerification Options;
        int32_t TestsGlobaux;
        uint32_t GroupesRestants;
        std::vector<std::string> Messages;
    } cas[] = {
        {0, 0, 3, {}},
        {ovForce, 1, 3, {"trop de groupes"}},
        {ovCorrection, 3, 1, {"trop de groupes\r\ngroupe supprimé\r\ntrop de groupes\r\ngroupe supprimé"}},
    };
    for (const auto& c : cas) {
        TFixture f;
        for (const char* n : {"a", "b", "c"})
            f.CreerGroupe(n);
        uint32_t m = f.CreerMembre("sain", 0);
        auto v = f.Verificateur(false, 1);
        v->SetValide(true);
        TRef<IResultat> r = Verifier(*v, c.Options);
        EXPECT_EQ(v->Global->Tests, c.TestsGlobaux) << int(c.Options);
        EXPECT_EQ(f.Base->Groupes->NombreArticles(), c.GroupesRestants);
        EXPECT_EQ(Messages(r), c.Messages);
        EXPECT_EQ(v->Membres->Testes, std::vector<uint32_t>{m}) << "the table checks always run";
    }
}

// A global repair that never mends must not hold the run: the loop stops after a bounded number of
// corrections and the error is still reported.
TEST(VerificationBase, CorrectionGlobaleSansEffetBornee) {
    class TGlobalIrreparable : public TVerificateurGlobal {
    public:
        using TVerificateurGlobal::TVerificateurGlobal;
        int32_t Tests = 0, Corrections = 0;
        TRef<IResultat> Tester(TOptionsVerificationArticle&) override {
            ++Tests;
            return Creer<TErreur>("erreur tenace");
        }
        TRef<IResultat> Corriger(TOptionsVerificationArticle& AOptions) override {
            // Gives up by itself far beyond the bound, so that an unbounded loop fails instead of hanging.
            if (++Corrections >= 50)
                AOptions.ContinuerCorrection = false;
            return {};
        }
    };
    TFixture f;
    f.CreerGroupe("a");
    auto v = f.Verificateur();
    v->SetValide(true);
    auto* irreparable = new TGlobalIrreparable(f.Base.get());
    v->AjouterVerificateurGlobal(std::unique_ptr<TVerificateurGlobal>(irreparable));

    TRef<IResultat> r = Verifier(*v, ovCorrection);
    EXPECT_EQ(irreparable->Corrections, 3);
    EXPECT_EQ(irreparable->Tests, 3);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), "DETECTION PROBLEMES VERIFICATIONS METIERS");
    const std::vector<std::string> messages = Messages(r);
    ASSERT_EQ(messages.size(), 1u);
    // Every test found the error, the last one included: the report says it remains.
    EXPECT_EQ(messages[0], "erreur tenace\r\nerreur tenace\r\nerreur tenace");
    ASSERT_EQ(f.Rapporteur->Rapports.size(), 1u);
    EXPECT_EQ(f.Rapporteur->Rapports[0].Message, "DETECTION PROBLEMES VERIFICATIONS METIERS");
    // The bound holds per run: a second run corrects again, no more.
    Verifier(*v, ovCorrection);
    EXPECT_EQ(irreparable->Corrections, 6);
}

TEST(VerificationBase, ServiceLimiteEtSeulementApresUnChangement) {
    TFixture f;
    f.CreerMembre("mauvais", 0);
    auto v = f.Verificateur();
    GHorloge = 100000;
    v->Service()->Traiter();
    EXPECT_TRUE(v->Membres->Testes.empty()) << "inactive";
    v->SetValide(true);
    EXPECT_TRUE(v->BaseModifiee());

    GHorloge = 200000;
    EXPECT_TRUE(v->Service()->Traiter());
    EXPECT_EQ(v->Membres->Testes.size(), 1u);
    EXPECT_FALSE(v->BaseModifiee());
    ASSERT_EQ(f.Rapporteur->Rapports.size(), 1u);
    EXPECT_TRUE(f.Rapporteur->Rapports[0].Service);

    // A change within 2000 ms: the next run waits.
    f.AnnoncerCreation(f.CreerGroupe("nouveau"));
    EXPECT_TRUE(v->BaseModifiee());
    GHorloge = 201999;
    v->Service()->Traiter();
    EXPECT_EQ(v->Membres->Testes.size(), 1u);
    GHorloge = 202000;
    v->Service()->Traiter();
    EXPECT_EQ(v->Membres->Testes.size(), 2u);
    // No change since the last complete run: nothing, even long after.
    GHorloge = 300000;
    v->Service()->Traiter();
    EXPECT_EQ(v->Membres->Testes.size(), 2u);
    // An event of the base's publisher counts as a change too.
    const std::vector<std::string> chemin{"PARAMBASE", "Bloc"};
    f.Base->Publisher().Notifier(chemin);
    GHorloge = 310000;
    v->Service()->Traiter();
    EXPECT_EQ(v->Membres->Testes.size(), 3u);

    // An interrupted run is not reported and keeps the base marked changed.
    TGardeTests garde;
    TestEntreeUtilisateurEnAttente = +[]() { return true; };
    f.AnnoncerCreation(f.CreerGroupe("encore"));
    GHorloge = 400000;
    v->Service()->Traiter();
    EXPECT_TRUE(v->BaseModifiee());
    EXPECT_EQ(f.Rapporteur->Rapports.size(), 3u);
    EXPECT_EQ(v->Membres->Testes.size(), 3u) << "gave way after the first table, before the members";

    // Inactive again: changes are no longer followed.
    v->SetValide(false);
    EXPECT_FALSE(v->Service()->GetActif());
}

TEST(VerificationBase, FinDeLecture) {
    TGardeTests garde;
    struct Cas {
        bool Controle;
        std::string NomApres;
    } cas[] = {{false, "mauvais"}, {true, "bon"}};
    for (const auto& c : cas) {
        TFixture f;
        uint32_t m = f.CreerMembre("mauvais", 0);
        EXPECT_FALSE(f.Verificateur(false)->VerifierFinLecture());
        EXPECT_FALSE(VerifierFinLectureDe(f.Rapporteur.Get()));
        auto v = f.Verificateur(true);
        TestToucheControleEnfoncee = c.Controle ? +[]() { return true; } : +[]() { return false; };
        // Reached as the stored base keeps it; inactive, but forced anyway.
        TRef<IResultat> r = VerifierFinLectureDe(static_cast<IVerifiable*>(v.Get()));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->GetMessage(),
                  "---------------------------------------\r\nERREURS VERIFICATIONS FIN LECTURE");
        EXPECT_EQ(Messages(r), std::vector<std::string>{"DETECTION PROBLEMES VERIFICATIONS METIERS"});
        EXPECT_EQ(f.Membre(m).Nom, c.NomApres);
    }
}

TEST(VerificationBase, DestructionRetireLeRapport) {
    TFixture f;
    std::string cle;
    {
        auto v = f.Verificateur();
        v->SetValide(true);
        cle = v->Identifiant();
    }
    EXPECT_EQ(f.Rapporteur->Retraits, std::vector<std::string>{cle});
    // The subscriptions went with it: a change reaches no freed verifier.
    f.AnnoncerCreation(f.CreerGroupe("après"));
    EXPECT_FALSE(f.Base->Publisher().AUnAbonnement(nullptr));
}

TEST(VerificationBase, CoutsDesVerificateursRemisAZeroApresLeClassement) {
    class TLent : public TVerificationArticle {
    public:
        TRef<IResultat> Tester(uint32_t, TOptionsVerificationArticle&) override {
            const int64_t fin = LireCompteurMillisecondes() + 3;
            while (LireCompteurMillisecondes() < fin)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return {};
        }
    };
    TypeOptionsLibrairies sauvegarde = OptionsLibrairies;
    OptionsLibrairies.database.coutVerificateurs = true;
    TFixture f;
    f.CreerMembre("sain", 0);
    auto v = f.Verificateur();
    auto* lent = new TLent();
    v->Membres->AjouterVerificationArticle(std::unique_ptr<TVerificationArticle>(lent));
    // The table verifier alone keeps the cost.
    TRef<IOptionsVerification> o = TImplOptionsVerification::CreerOptions(ovForce);
    v->Membres->VerifierSpecifiques(o.Get(), {}, {});
    EXPECT_GE(lent->TickCount(), 3);
    // The base verifier lists it among the costliest, then resets it.
    Verifier(*v, ovForce);
    OptionsLibrairies = sauvegarde;
    EXPECT_EQ(lent->TickCount(), 0);
}
