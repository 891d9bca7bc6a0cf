#include "web-server/project/FichiersExternesCache.h"

#include "web-server/project/FichiersExternesStockage.h"
#include "fuzz/GestionSansRsa.h"

#include "web-server/project/tests/FichiersExternesEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace essai_fichiers_externes;

namespace {

// Notes the entries it is given.
class TJournalEssai : public TImplemente<TObjetInterfacable, IAdminJournalEvenement> {
public:
    std::vector<std::string> Entrees;
    void AjouterEvenement(const std::vector<std::string>& ACategories, int32_t, const std::string& AMessage) override {
        Entrees.push_back(ACategories.at(0) + " " + AMessage);
    }
};

// A clock that moves one second at each reading, so that every change gets its own date.
TDateTime GHorloge = 45000;
TDateTime HorlogeEssai() { return GHorloge += 1.0 / 86400; }

int64_t GCompteur = 1000;
int64_t CompteurEssai() { return GCompteur; }

class TableFichiersATraiter : public ::testing::Test {
protected:
    TRef<TTableInfosFichierATraiter> T = Creer<TTableInfosFichierATraiter>(HorlogeEssai);
    TRef<TJournalEssai> Journal = Creer<TJournalEssai>();

    void SetUp() override { T->Journal = TRef<IAdminJournalEvenement>(Journal.Get()); }
    TypeInfosFichierATraiter Infos(uint32_t AFichier) {
        uint32_t n;
        TypeInfosFichierATraiter i;
        EXPECT_TRUE(T->Chercher(AFichier, n, i)) << AFichier;
        return i;
    }
    bool Present(uint32_t AFichier) {
        uint32_t n;
        TypeInfosFichierATraiter i;
        return T->Chercher(AFichier, n, i);
    }
    std::vector<uint32_t> Fichiers(const std::vector<uint32_t>& AArticles) {
        std::vector<uint32_t> r;
        for (uint32_t a : AArticles)
            r.push_back(T->GetNumeroFichierExterne(a));
        return r;
    }
};

TEST_F(TableFichiersATraiter, LimiteDErreursSelonLEtat) {
    struct Cas {
        TypeEtatFichierExterne Etat;
        uint32_t Limite;
    };
    for (const Cas c : {Cas{EFX_AAnalyser, 20}, Cas{EFX_ATransferer, 5}}) {
        SCOPED_TRACE(static_cast<int>(c.Etat));
        T->Ajouter(7, c.Etat);
        for (uint32_t i = 1; i <= c.Limite; ++i)
            T->SignalerErreur(7, false);
        ASSERT_TRUE(Present(7));
        EXPECT_EQ(Infos(7).FNombreErreur, c.Limite);
        Journal->Entrees.clear();
        T->SignalerErreur(7, false);
        EXPECT_FALSE(Present(7));
        ASSERT_EQ(Journal->Entrees.size(), 1u);
        EXPECT_EQ(Journal->Entrees[0].rfind("TRACE Suppression sur erreurs multiples : ", 0), 0u) << Journal->Entrees[0];
    }
}

TEST_F(TableFichiersATraiter, TracesNommentCheminEtEtat) {
    TDossierTemporaire d;
    std::unique_ptr<TBaseXiFichiers> base = CreerBaseXi<TBaseXiFichiers>(1);
    TXiFichierExterne& fichiers = *base->Fichiers;
    fichiers.SetGestionFichierPhysique(TRef<IGestionFichierPhysiqueFichierExterne>(
        Creer<TGestionFichierPhysiqueFichierExterneNativeWindows>(
            TRef<IGestionChiffrementAsymCertificatBasNiveau>(Creer<essai::TGestionSansRsa>().Get()),
            TRef<IInstanciateurConfigurationFichierExterne>(Creer<TInstanciateurEssai>(d.Nom()).Get()), false)
            .Get()));
    fichiers.InitialiserGestionFichierPhysique(d.Nom("base.zz"));
    TypeFichierExterne f;
    f.Genre = GDocs;
    f.CheminRelatif_ = "Sous\\a.pdf";
    const uint32_t numero = fichiers.Creer(f);
    T->TableFichiersExternes = &fichiers;
    const std::string chemin = fichiers.GetCheminFichierPhysique(numero, true);
    ASSERT_FALSE(chemin.empty());

    T->Ajouter(numero, EFX_ATransferer);
    T->ChangerPriorite(numero, 9);
    T->SignalerErreur(numero, false);
    T->SignalerErreur(numero, true);
    EXPECT_EQ(Journal->Entrees, (std::vector<std::string>{
                                    "TRACE Changement priorité : " + chemin + " - EFX_ATransferer - 9",
                                    "TRACE Mise en erreur : " + chemin + " - EFX_ATransferer - 1",
                                    "TRACE Suppression sur erreur fatale : " + chemin + " - EFX_ATransferer",
                                }));
}

TEST_F(TableFichiersATraiter, ChangerEtatRemetLesErreursAZeroSeulementSurChangement) {
    T->Ajouter(3, EFX_AAnalyser);
    T->SignalerErreur(3, false);
    T->SignalerErreur(3, false);
    T->ChangerPriorite(3, 4);
    T->ChangerEtat(3, EFX_AAnalyser);
    EXPECT_EQ(Infos(3).FNombreErreur, 2u);
    const TDateTime avant = Infos(3).FDate;
    T->ChangerEtat(3, EFX_ATransferer);
    EXPECT_EQ(Infos(3).FNombreErreur, 0u);
    EXPECT_EQ(Infos(3).FEtat, EFX_ATransferer);
    EXPECT_GT(Infos(3).FDate, avant);
    EXPECT_EQ(Infos(3).FPriorite, 4u);

    // AjouterOuMettreAJour keeps errors and priority of an existing entry.
    T->SignalerErreur(3, false);
    T->AjouterOuMettreAJour(3, EFX_AAnalyser);
    EXPECT_EQ(Infos(3).FNombreErreur, 1u);
    EXPECT_EQ(Infos(3).FPriorite, 4u);
    EXPECT_EQ(Infos(3).FEtat, EFX_AAnalyser);
    T->AjouterOuMettreAJour(8, EFX_ATransferer);
    EXPECT_EQ(Infos(8).FEtat, EFX_ATransferer);
}

TEST_F(TableFichiersATraiter, PremierATransfererSelonPrioriteEtAnciennete) {
    uint32_t n = 99;
    EXPECT_FALSE(T->PremierATransferer(n));
    T->Ajouter(1, EFX_AAnalyser);
    EXPECT_FALSE(T->PremierATransferer(n)) << "only files to analyse";

    T->Ajouter(10, EFX_ATransferer);
    T->Ajouter(11, EFX_ATransferer);
    T->ChangerPriorite(11, 5);
    ASSERT_TRUE(T->PremierATransferer(n));
    EXPECT_EQ(n, 11u) << "higher priority, though younger";

    T->ChangerPriorite(11, 0);
    ASSERT_TRUE(T->PremierATransferer(n));
    EXPECT_EQ(n, 10u) << "equal priorities: the older";
    // An error moves the file behind the others of its state and priority.
    T->SignalerErreur(10, false);
    ASSERT_TRUE(T->PremierATransferer(n));
    EXPECT_EQ(n, 11u);
}

TEST_F(TableFichiersATraiter, NumerosArticlesDansEtat) {
    EXPECT_TRUE(T->NumerosArticlesDansEtat(EFX_AAnalyser, 0).empty());
    for (uint32_t f : {21u, 22u, 23u})
        T->Ajouter(f, EFX_AAnalyser);
    T->Ajouter(30, EFX_ATransferer);
    T->ChangerPriorite(23, 1);
    EXPECT_EQ(Fichiers(T->NumerosArticlesDansEtat(EFX_AAnalyser, 0)), (std::vector<uint32_t>{23, 21, 22}));
    EXPECT_EQ(Fichiers(T->NumerosArticlesDansEtat(EFX_AAnalyser, 2)), (std::vector<uint32_t>{23, 21}));
    EXPECT_EQ(Fichiers(T->NumerosArticlesDansEtat(EFX_ATransferer, -1)), (std::vector<uint32_t>{30}));

    const std::vector<uint32_t> articles = T->NumerosArticlesDansEtat(EFX_AAnalyser, 1);
    T->SupprimerArticle(articles.front());
    T->Supprimer(21);
    T->Supprimer(12345);
    EXPECT_EQ(Fichiers(T->NumerosArticlesDansEtat(EFX_AAnalyser, 0)), (std::vector<uint32_t>{22}));
}

TEST_F(TableFichiersATraiter, AjouterUnFichierDejaPresentGardeSonEntree) {
    T->Ajouter(4, EFX_AAnalyser);
    T->SignalerErreur(4, false);
    T->Ajouter(4, EFX_ATransferer);
    EXPECT_EQ(T->NombreArticles(), 1u);
    EXPECT_EQ(Infos(4).FEtat, EFX_AAnalyser);
    EXPECT_EQ(Infos(4).FNombreErreur, 1u);
}

TEST_F(TableFichiersATraiter, SansJournalNiEntree) {
    T->Journal = nullptr;
    T->Ajouter(5, EFX_AAnalyser);
    T->SignalerErreur(5, true);
    EXPECT_FALSE(Present(5)) << "a fatal error deletes without journal too";
    // Operations on a file without entry do nothing.
    T->SignalerErreur(6, false);
    T->SignalerErreur(6, true);
    T->ChangerEtat(6, EFX_ATransferer);
    T->ChangerPriorite(6, 3);
    EXPECT_EQ(T->NombreArticles(), 0u);
    EXPECT_TRUE(Journal->Entrees.empty());
}

// ---- Downloader ----

struct TDemandeBout {
    uint32_t Fichier;
    int64_t Position;
    int64_t Taille;
};

class TServiceCacheEssai : public TImplemente<TObjetInterfacable, IServiceGestionCacheFichiersExternes> {
public:
    std::vector<TDemandeBout> Demandes;
    ICallbackTelechargementFichiersExternes* DernierCallback = nullptr;
    bool Echouer = false;
    void Telecharger(uint32_t ANumeroFichierExterne, int64_t APosition, int64_t ATailleATelecharger,
                     ICallbackTelechargementFichiersExternes* ACallback) override {
        if (Echouer)
            throw Exception("lien coupé");
        Demandes.push_back({ANumeroFichierExterne, APosition, ATailleATelecharger});
        DernierCallback = ACallback;
    }
};

class TInterlocuteurEssai : public TImplemente<TObjetInterfacable, IInterlocuteur> {
public:
    TListeProxiesServicesInvocables Liste;
    TListeProxiesServicesInvocables& GetListeProxies() override { return Liste; }
    TGestionnaireInvocateursMultiplesCS* GetGestionnaireInvocateursMultiples() override { return nullptr; }
};

class TCallbackEssai : public TImplemente<TObjetInterfacable, ICallbackTelechargementFichiersExternes> {
public:
    void SurReceptionTelechargement(std::vector<uint8_t>, TypeCompteRenduActionFichierExterne) override {}
};

class TelechargementFichierExterne : public ::testing::Test {
protected:
    std::unique_ptr<TBaseXiFichiers> Base = CreerBaseXi<TBaseXiFichiers>(1);
    TRef<TInterlocuteurEssai> Pair = Creer<TInterlocuteurEssai>();
    TRef<TServiceCacheEssai> Service = Creer<TServiceCacheEssai>();
    TRef<TJournalEssai> Journal = Creer<TJournalEssai>();
    TRef<TCallbackEssai> Callback = Creer<TCallbackEssai>();
    TGestionnaireTelechargementFichierExterne G{Base->Fichiers, Base.get(),
                                                TRef<IAdminJournalEvenement>(Journal.Get()), CompteurEssai};

    void SetUp() override {
        TSetupBaseXi::SetInterlocuteur(*Base, Pair.Get(), nullptr);
        Pair->Liste.Recenser(IServiceGestionCacheFichiersExternes::IID, Service->CommeInterface());
    }
    uint32_t Fichier(int64_t ATaille) {
        TypeFichierExterne f;
        f.Genre = GDocs;
        f.CheminRelatif_ = "f" + std::to_string(Base->Fichiers->NombreArticles()) + ".bin";
        f.Taille = ATaille;
        return Base->Fichiers->Creer(f);
    }
    void Commencer(uint32_t AFichier, bool AEntier = false) {
        G.Reset();
        G.CommencerTelechargement(AFichier, AEntier,
                                  TRef<ICallbackTelechargementFichiersExternes>(Callback.Get()));
    }
};

TEST_F(TelechargementFichierExterne, ParBoutsJusquAuTermine) {
    const uint32_t n = Fichier(150000);
    Commencer(n);
    EXPECT_EQ(G.Etat(), ET_EnAttente);
    EXPECT_EQ(G.NumeroFichierExterne(), n);
    EXPECT_EQ(Service->DernierCallback, static_cast<ICallbackTelechargementFichiersExternes*>(Callback.Get()));
    std::vector<uint8_t> attendu;
    for (size_t taille : {65536u, 65536u, 18928u}) {
        ASSERT_EQ(G.Etat(), ET_EnAttente);
        std::vector<uint8_t> bout(taille, static_cast<uint8_t>(attendu.size() / 65536 + 1));
        attendu.insert(attendu.end(), bout.begin(), bout.end());
        G.NotificationArriveeDonnees(bout);
        if (G.Etat() == ET_PretPourBoutSuivant)
            G.TelechargerBoutSuivant();
    }
    EXPECT_EQ(G.Etat(), ET_Termine);
    EXPECT_EQ(G.Contenu(), attendu);
    ASSERT_EQ(Service->Demandes.size(), 3u);
    const int64_t positions[] = {0, 65536, 131072};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Service->Demandes[i].Fichier, n);
        EXPECT_EQ(Service->Demandes[i].Position, positions[i]);
        EXPECT_EQ(Service->Demandes[i].Taille, 65536);
    }
}

TEST_F(TelechargementFichierExterne, TaillesLimites) {
    struct Cas {
        int64_t Taille;
        bool Entier;
        int64_t Demande;
    };
    for (const Cas c : {Cas{65536, false, 65536}, Cas{0, false, 65536}, Cas{150000, true, 150000}}) {
        SCOPED_TRACE(c.Taille);
        Service->Demandes.clear();
        Commencer(Fichier(c.Taille), c.Entier);
        ASSERT_EQ(Service->Demandes.size(), 1u);
        EXPECT_EQ(Service->Demandes[0].Position, 0);
        EXPECT_EQ(Service->Demandes[0].Taille, c.Demande);
        G.NotificationArriveeDonnees(std::vector<uint8_t>(static_cast<size_t>(c.Taille), 7));
        EXPECT_EQ(G.Etat(), ET_Termine);
    }
}

TEST_F(TelechargementFichierExterne, TropDOctetsEstUneErreur) {
    Commencer(Fichier(10));
    G.NotificationArriveeDonnees(std::vector<uint8_t>(6, 1));
    EXPECT_EQ(G.Etat(), ET_PretPourBoutSuivant);
    G.NotificationArriveeDonnees(std::vector<uint8_t>(6, 1));
    EXPECT_EQ(G.Etat(), ET_EnErreur);
    EXPECT_EQ(G.Contenu().size(), 6u) << "nothing kept beyond the file's size";
}

TEST_F(TelechargementFichierExterne, ArticleAbsentNeDemandeRien) {
    G.CommencerTelechargement(4242, false, TRef<ICallbackTelechargementFichiersExternes>(Callback.Get()));
    EXPECT_EQ(G.Etat(), ET_Aucun);
    EXPECT_EQ(G.NumeroFichierExterne(), 0u);
    EXPECT_TRUE(Service->Demandes.empty());
}

TEST_F(TelechargementFichierExterne, DelaiDeReponse) {
    EXPECT_FALSE(G.EnAttenteDepuisTropLongtemps()) << "no download";
    const uint32_t n = Fichier(100000);
    GCompteur = 1000;
    Commencer(n);
    GCompteur += CDelaiReponseTelechargement;
    EXPECT_FALSE(G.EnAttenteDepuisTropLongtemps()) << "exactly 60 s";
    GCompteur += 1;
    EXPECT_TRUE(G.EnAttenteDepuisTropLongtemps());
    G.NotificationArriveeDonnees(std::vector<uint8_t>(65536, 1));
    EXPECT_FALSE(G.EnAttenteDepuisTropLongtemps()) << "not waiting any more";
    G.Reset();
    EXPECT_EQ(G.Etat(), ET_Aucun);
    EXPECT_TRUE(G.Contenu().empty());
    EXPECT_FALSE(G.EnAttenteDepuisTropLongtemps());
}

TEST_F(TelechargementFichierExterne, ServiceInjoignableTraceEtExpireAussitot) {
    Service->Echouer = true;
    Commencer(Fichier(100));
    EXPECT_EQ(G.Etat(), ET_EnAttente);
    EXPECT_TRUE(G.EnAttenteDepuisTropLongtemps()) << "the deadline of a reset download is 0";
    EXPECT_EQ(Journal->Entrees, (std::vector<std::string>{"TRACE Exception sur Ordre lien coupé"}));

    // Without the service registered at all.
    Pair->Liste.Retirer(IServiceGestionCacheFichiersExternes::IID);
    Journal->Entrees.clear();
    Commencer(Fichier(100));
    ASSERT_EQ(Journal->Entrees.size(), 1u);
    EXPECT_NE(Journal->Entrees[0].find("Service non recensé"), std::string::npos) << Journal->Entrees[0];
}

TEST_F(TelechargementFichierExterne, LesInterfacesSontInvocables) {
    TRef<IInfoServiceInvocable> callback = CreerInfoServiceInvocableAuto<ICallbackTelechargementFichiersExternes>();
    TRef<IInfoServiceInvocable> service = CreerInfoServiceInvocableAuto<IServiceGestionCacheFichiersExternes>();
    EXPECT_EQ(callback->GetGuidService(), ICallbackTelechargementFichiersExternes::IID);
    ASSERT_NE(callback->GetMethodeParNom("SurReceptionTelechargement"), nullptr);
    EXPECT_EQ(service->GetGuidService(), IServiceGestionCacheFichiersExternes::IID);
    ASSERT_NE(service->GetMethodeParNom("Telecharger"), nullptr);
    // One-way calls: the data server answers through the callback, not through the call's reply.
    EXPECT_TRUE(callback->EstSansSortie(true));
    EXPECT_TRUE(service->EstSansSortie(true));
}

} // namespace

