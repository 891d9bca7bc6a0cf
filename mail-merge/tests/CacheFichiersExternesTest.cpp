#include "mail-merge/CacheFichiersExternes.h"

#include "CommunProduits/security/Hachage.h"
#include "fuzz/GestionSansRsa.h"
#include "web-server/project/FichiersExternesStockage.h"
#include "web-server/project/tests/FichiersExternesEssai.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qv;
using namespace essai_fichiers_externes;

namespace {

class TJournalEssai : public TImplemente<TObjetInterfacable, IAdminJournalEvenement> {
public:
    std::vector<std::string> Entrees;
    void AjouterEvenement(const std::vector<std::string>& ACategories, int32_t ANiveau,
                          const std::string& AMessage) override {
        Entrees.push_back(ACategories.at(0) + " " + std::to_string(ANiveau) + " " + AMessage);
    }
    bool Contient(const std::string& ADebut) const {
        return std::any_of(Entrees.begin(), Entrees.end(),
                           [&](const std::string& e) { return e.rfind(ADebut, 0) == 0; });
    }
};

struct TDemande {
    uint32_t Fichier;
    int64_t Position;
    int64_t Taille;
    TRef<ICallbackTelechargementFichiersExternes> Callback;
};

// The data server's cache service: notes the requests; the test answers them.
class TServiceCacheEssai : public TImplemente<TObjetInterfacable, IServiceGestionCacheFichiersExternes> {
public:
    std::vector<TDemande> Demandes;
    void Telecharger(uint32_t ANumeroFichierExterne, int64_t APosition, int64_t ATailleATelecharger,
                     ICallbackTelechargementFichiersExternes* ACallback) override {
        Demandes.push_back({ANumeroFichierExterne, APosition, ATailleATelecharger,
                            TRef<ICallbackTelechargementFichiersExternes>(ACallback)});
    }
};

class TInterlocuteurEssai : public TImplemente<TObjetInterfacable, IInterlocuteur> {
public:
    TListeProxiesServicesInvocables Liste;
    TListeProxiesServicesInvocables& GetListeProxies() override { return Liste; }
    TGestionnaireInvocateursMultiplesCS* GetGestionnaireInvocateursMultiples() override { return nullptr; }
};

int64_t GCompteur = 1000;
int64_t CompteurEssai() { return GCompteur; }
TDateTime GHorloge = 45000;
TDateTime HorlogeEssai() { return GHorloge += 1.0 / 86400; }

std::vector<uint8_t> Octets(size_t ATaille, uint8_t AGraine = 1) {
    std::vector<uint8_t> r(ATaille);
    for (size_t i = 0; i < ATaille; ++i)
        r[i] = static_cast<uint8_t>(i * 7 + AGraine);
    return r;
}

class CacheFichiersExternes : public ::testing::Test {
protected:
    TDossierTemporaire D;
    std::unique_ptr<TBaseXiFichiers> BaseXi = CreerBaseXi<TBaseXiFichiers>(1);
    TRef<TZezBase> Base;
    TRef<TInterlocuteurEssai> Pair = Creer<TInterlocuteurEssai>();
    TRef<TServiceCacheEssai> Service = Creer<TServiceCacheEssai>();
    TRef<TJournalEssai> Journal = Creer<TJournalEssai>();
    TGestionnaireCacheFichiersExternes* Cache = nullptr;
    bool Connecte = true;

    void SetUp() override {
        GCompteur = 1000;
        Pair->Liste.Recenser(IServiceGestionCacheFichiersExternes::IID, Service->CommeInterface());
        BaseXi->Fichiers->SetGestionFichierPhysique(TRef<IGestionFichierPhysiqueFichierExterne>(
            Creer<TGestionFichierPhysiqueFichierExterneNativeWindows>(
                TRef<IGestionChiffrementAsymCertificatBasNiveau>(Creer<essai::TGestionSansRsa>().Get()),
                TRef<IInstanciateurConfigurationFichierExterne>(Creer<TInstanciateurEssai>(D.Nom()).Get()), false)
                .Get()));
        BaseXi->Fichiers->InitialiserGestionFichierPhysique(D.Nom("base.zz"));
        Base = Creer<TZezBase>(1, BaseXi.get(), 0, nullptr, nullptr);
        TSetupBaseXi::SetInterlocuteur(*BaseXi, Pair.Get(), nullptr);
        Cache = new TGestionnaireCacheFichiersExternes(Base.Get(), BaseXi.get(), CompteurEssai, HorlogeEssai);
        Cache->SetJournal(TRef<IAdminJournalEvenement>(Journal.Get()));
        Cache->ServeurDonneesDisponible = [this] { return Connecte; };
    }
    void TearDown() override {
        Base->Detruire();
        Base = nullptr;
        BaseXi.reset(); // frees the cache
        // The cache's timer made the process's task registry: gone before the static objects.
        TSingletonTachesPlanifiees::Finaliser();
    }
    // A record of kind 1 (kept locally); with AEcrire its file is already on disk, in step.
    uint32_t Fichier(const std::vector<uint8_t>& AContenu, bool AEcrire, uint32_t AGenre = GDocs) {
        TypeFichierExterne f;
        f.Genre = AGenre;
        f.CheminRelatif_ = "Sous\\f" + std::to_string(BaseXi->Fichiers->NombreArticles() + 1) + ".bin";
        f.Taille = static_cast<int64_t>(AContenu.size());
        f.Checksum = HacherMD5(AContenu);
        const uint32_t n = BaseXi->Fichiers->Creer(f);
        if (AEcrire)
            BaseXi->Fichiers->EcrireContenuFichier(n, f, AContenu);
        return n;
    }
    void Charger() {
        Base->AjouterEtat(CEtatChargee);
        Base->DeclencherEvenement(evt_ChargementBaseChange);
    }
    size_t DansEtat(TypeEtatFichierExterne AEtat) {
        return Cache->TableInfosFichierCache().NumerosArticlesDansEtat(AEtat, 0).size();
    }
    bool AFaire(uint32_t AFichier) {
        uint32_t article;
        TypeInfosFichierATraiter infos;
        return Cache->TableInfosFichierCache().Chercher(AFichier, article, infos);
    }
    void Repondre(size_t ADemande, const std::vector<uint8_t>& AContenu,
                  TypeCompteRenduActionFichierExterne ACode = CRFEX_OK) {
        const TDemande& d = Service->Demandes.at(ADemande);
        const size_t debut = std::min(AContenu.size(), static_cast<size_t>(d.Position));
        const size_t fin = std::min(AContenu.size(), static_cast<size_t>(d.Position + d.Taille));
        d.Callback->SurReceptionTelechargement(
            ACode == CRFEX_OK ? std::vector<uint8_t>(AContenu.begin() + debut, AContenu.begin() + fin)
                              : std::vector<uint8_t>{},
            ACode);
    }
    std::string Disque(uint32_t AFichier) { return Lire(D.Nom("principale/DOCS/Sous/f" + std::to_string(AFichier) + ".bin")); }
};

TEST_F(CacheFichiersExternes, AnalyseTelechargeEtStocke) {
    const std::vector<uint8_t> ok = Octets(100), manquant = Octets(300, 2), perime = Octets(200, 3);
    const uint32_t a = Fichier(ok, true);
    const uint32_t b = Fichier(manquant, false);
    const uint32_t c = Fichier(perime, false);
    Ecrire(D.Nom("principale/DOCS/Sous/f3.bin"), "ancien contenu");
    // Kind 4 is not kept locally.
    Fichier(Octets(10), false, GCopie);
    EXPECT_EQ(Cache->GestionnaireTelechargement(), nullptr);
    Charger();
    EXPECT_TRUE(Cache->Actif());
    EXPECT_TRUE(Cache->MinuterieActive());
    EXPECT_TRUE(Journal->Contient("TRACE 0 Démarrage : 3 fichiers externes à analyser"));

    Cache->ExecuterTacheDeFond();
    EXPECT_FALSE(AFaire(a)) << "in step";
    EXPECT_EQ(DansEtat(EFX_ATransferer), 2u);
    EXPECT_EQ(Disque(c), "") << "a stale copy goes at once";
    EXPECT_TRUE(Journal->Contient("TRACE 0 Fichier ok : DOCS\\Sous\\f1.bin"));
    EXPECT_TRUE(Journal->Contient("TRACE 0 Fichier à transférer : DOCS\\Sous\\f3.bin"));
    EXPECT_TRUE(Service->Demandes.empty());

    Cache->ExecuterTacheDeFond();
    ASSERT_EQ(Service->Demandes.size(), 1u);
    const uint32_t premier = Service->Demandes[0].Fichier;
    EXPECT_EQ(Service->Demandes[0].Position, 0);
    EXPECT_EQ(Service->Demandes[0].Taille, 65536);
    Repondre(0, premier == b ? manquant : perime);
    EXPECT_EQ(Cache->GestionnaireTelechargement()->Etat(), ET_Termine);
    Cache->ExecuterTacheDeFond();
    EXPECT_FALSE(AFaire(premier));
    EXPECT_TRUE(Journal->Contient("TRACE 0 Réception ok - "));

    Cache->ExecuterTacheDeFond();
    ASSERT_EQ(Service->Demandes.size(), 2u);
    Repondre(1, premier == b ? perime : manquant);
    Cache->ExecuterTacheDeFond();
    EXPECT_EQ(Cache->TableInfosFichierCache().NombreArticles(), 0u);
    EXPECT_EQ(Disque(b), std::string(manquant.begin(), manquant.end()));
    EXPECT_EQ(Disque(c), std::string(perime.begin(), perime.end()));
    EXPECT_TRUE(BaseXi->Fichiers->FichierPhysiqueSynchronise(b));
}

TEST_F(CacheFichiersExternes, DixAnalysesParTour) {
    for (int i = 0; i < 25; ++i)
        Fichier(Octets(5, static_cast<uint8_t>(i)), false);
    Charger();
    for (size_t reste : {15u, 5u, 0u}) {
        Cache->ExecuterTacheDeFond();
        EXPECT_EQ(DansEtat(EFX_AAnalyser), reste);
    }
    EXPECT_EQ(DansEtat(EFX_ATransferer), 25u);
}

TEST_F(CacheFichiersExternes, RienSansServeurDeDonnees) {
    Fichier(Octets(5), false);
    Charger();
    Connecte = false;
    Cache->ExecuterTacheDeFond();
    EXPECT_EQ(DansEtat(EFX_AAnalyser), 1u);
    EXPECT_TRUE(Service->Demandes.empty());
}

TEST_F(CacheFichiersExternes, FichierEnDeuxBouts) {
    const std::vector<uint8_t> contenu = Octets(65537);
    const uint32_t n = Fichier(contenu, false);
    Charger();
    Cache->ExecuterTacheDeFond();
    Cache->ExecuterTacheDeFond();
    ASSERT_EQ(Service->Demandes.size(), 1u);
    Repondre(0, contenu);
    EXPECT_EQ(Cache->GestionnaireTelechargement()->Etat(), ET_PretPourBoutSuivant);
    Cache->ExecuterTacheDeFond();
    ASSERT_EQ(Service->Demandes.size(), 2u);
    EXPECT_EQ(Service->Demandes[1].Position, 65536);
    EXPECT_EQ(Service->Demandes[1].Taille, 65536);
    Repondre(1, contenu);
    Cache->ExecuterTacheDeFond();
    EXPECT_EQ(Disque(n), std::string(contenu.begin(), contenu.end()));
    EXPECT_TRUE(Journal->Contient("TRACE 0 Arrivée flux - DOCS\\Sous\\f1.bin - 65537"));
}

TEST_F(CacheFichiersExternes, ReponsesAnciennesEtErreurs) {
    const std::vector<uint8_t> x = Octets(10), y = Octets(20, 5);
    const uint32_t a = Fichier(x, false);
    Fichier(y, false);
    Charger();
    Cache->ExecuterTacheDeFond();
    Cache->ExecuterTacheDeFond();
    ASSERT_EQ(Service->Demandes.size(), 1u);
    const uint32_t premier = Service->Demandes[0].Fichier;
    // No answer within 60 s: an ordinary error, the next file starts.
    GCompteur += 60001;
    Cache->ExecuterTacheDeFond();
    EXPECT_EQ(Cache->GestionnaireTelechargement()->Etat(), ET_Aucun);
    EXPECT_TRUE(Journal->Contient("TRACE 2 En attente depuis trop longtemps - "));
    EXPECT_TRUE(AFaire(premier));
    Cache->ExecuterTacheDeFond();
    ASSERT_EQ(Service->Demandes.size(), 2u);
    const uint32_t second = Service->Demandes[1].Fichier;
    EXPECT_NE(second, premier) << "the failed file went behind";
    // The late answer of the first download changes nothing.
    Repondre(0, premier == a ? x : y);
    EXPECT_EQ(Cache->GestionnaireTelechargement()->Etat(), ET_EnAttente);
    EXPECT_EQ(Cache->GestionnaireTelechargement()->NumeroFichierExterne(), second);
    // A file the data server does not have is dropped at once.
    Repondre(1, {}, CRFEX_FichierInexistant);
    EXPECT_FALSE(AFaire(second));
    EXPECT_TRUE(Journal->Contient("TRACE 2 Arrivée flux en erreur : DOCS\\Sous\\f" + std::to_string(second) +
                                  ".bin - CRFEX_FichierInexistant"));
    // Other failures count: the sixth drops the entry.
    for (int i = 1; i <= 6; ++i) {
        Cache->ExecuterTacheDeFond();
        ASSERT_EQ(Service->Demandes.back().Fichier, premier);
        Repondre(Service->Demandes.size() - 1, {}, CRFEX_FichierVerrouille);
        EXPECT_EQ(AFaire(premier), i < 5) << i; // one error already from the time-out
        if (!AFaire(premier))
            break;
    }
}

TEST_F(CacheFichiersExternes, PrioriteDevantLesAutres) {
    std::vector<uint32_t> fichiers;
    for (int i = 0; i < 51; ++i)
        fichiers.push_back(Fichier(Octets(3, static_cast<uint8_t>(i)), false));
    Charger();
    for (int i = 0; i < 6; ++i)
        Cache->ExecuterTacheDeFond();
    ASSERT_EQ(DansEtat(EFX_AAnalyser), 0u);
    const uint32_t courant = Cache->GestionnaireTelechargement()->NumeroFichierExterne();
    ASSERT_NE(courant, 0u);
    const uint32_t dernier = fichiers.back();
    ASSERT_NE(dernier, courant);
    Cache->RendrePrioritaireTelechargementFichierExterne(dernier, 2);
    Repondre(Service->Demandes.size() - 1, Octets(3, static_cast<uint8_t>(courant - 1)));
    Cache->ExecuterTacheDeFond(); // stores
    Cache->ExecuterTacheDeFond(); // starts the next
    EXPECT_EQ(Service->Demandes.back().Fichier, dernier);
    Cache->RendrePrioritaireTelechargementFichierExterne(99999, 2); // no entry: nothing
}

TEST_F(CacheFichiersExternes, ChangementsDeLaTable) {
    const std::vector<uint8_t> contenu = Octets(40);
    const uint32_t n = Fichier(contenu, true);
    Charger();
    Cache->ExecuterTacheDeFond();
    ASSERT_EQ(Cache->TableInfosFichierCache().NombreArticles(), 0u);
    auto notifier = [&](TypeOperation AOperation, uint32_t ANumero, const TypeFichierExterne* ANouveau) {
        std::vector<const void*> contenus;
        if (ANouveau)
            contenus.push_back(ANouveau);
        std::vector<uint32_t> numeros{ANumero};
        BaseXi->Publisher().NotifierXi(BaseXi->Fichiers, AOperation, numeros, contenus);
    };
    TypeFichierExterne f;
    ASSERT_TRUE(BaseXi->Fichiers->LireArticle(n, f));

    // A new path alone: the file is renamed, nothing is downloaded.
    TypeFichierExterne renomme = f;
    renomme.CheminRelatif_ = "Sous\\renomme.bin";
    notifier(cNotifAvantModification, n, &renomme);
    EXPECT_EQ(Lire(D.Nom("principale/DOCS/Sous/renomme.bin")), std::string(contenu.begin(), contenu.end()));
    EXPECT_FALSE(AFaire(n));
    BaseXi->Fichiers->ModifierArticle(n, &renomme);
    // No size or no digest is no new content.
    TypeFichierExterne sansTaille = renomme;
    sansTaille.Taille = 0;
    sansTaille.Checksum = {9};
    notifier(cNotifAvantModification, n, &sansTaille);
    EXPECT_FALSE(AFaire(n));
    // New contents: downloaded again, the old copy goes.
    TypeFichierExterne neuf = renomme;
    neuf.Taille = 41;
    neuf.Checksum = HacherMD5(Octets(41));
    notifier(cNotifAvantModification, n, &neuf);
    EXPECT_TRUE(AFaire(n));
    EXPECT_FALSE(std::filesystem::exists(D.Nom("principale/DOCS/Sous/renomme.bin")));
    EXPECT_TRUE(Journal->Contient("TRACE 0 Mise en téléchargement sur broadcast : DOCS\\Sous\\renomme.bin"));
    // Deleted: the entry goes.
    notifier(cNotifAvantSuppression, n, nullptr);
    EXPECT_FALSE(AFaire(n));
    // Created: to transfer without analysis.
    const uint32_t m = Fichier(Octets(8), false);
    notifier(cNotifApresCreation, m, nullptr);
    EXPECT_EQ(DansEtat(EFX_ATransferer), 1u);
    // Kinds not kept locally are not followed.
    const uint32_t copie = Fichier(Octets(8), false, GCopie);
    notifier(cNotifApresCreation, copie, nullptr);
    EXPECT_FALSE(AFaire(copie));
}

TEST_F(CacheFichiersExternes, MinuterieEtFermeture) {
    Fichier(Octets(5), false);
    Charger();
    IServiceTachesPlanifiees* service = TSingletonTachesPlanifiees::Instance()->Service(dsiIdle);
    ASSERT_NE(service, nullptr);
    service->Traiter();
    EXPECT_EQ(DansEtat(EFX_AAnalyser), 1u) << "not one second yet";
    GCompteur += 1000;
    service->Traiter();
    EXPECT_EQ(DansEtat(EFX_AAnalyser), 0u);
    Base->DeclencherEvenement(evt_AvantFermetureBase);
    EXPECT_FALSE(Cache->MinuterieActive());
}

TEST_F(CacheFichiersExternes, RappelApresLaFinDuGestionnaire) {
    Fichier(Octets(5), false);
    Charger();
    Cache->ExecuterTacheDeFond();
    Cache->ExecuterTacheDeFond();
    ASSERT_EQ(Service->Demandes.size(), 1u);
    TRef<ICallbackTelechargementFichiersExternes> rappel = Service->Demandes[0].Callback;
    Service->Demandes.clear();
    BaseXi->DesenregistrerObjet<TGestionnaireCacheFichiersExternes>(true);
    Cache = nullptr;
    rappel->SurReceptionTelechargement(Octets(5), CRFEX_OK); // reaches no one
}

// A base whose store has no kind kept locally: the cache stays idle.
TEST(CacheFichiersExternesInactif, SansGenreSynchronise) {
    std::unique_ptr<TBaseXiFichiers> baseXi = CreerBaseXi<TBaseXiFichiers>(1);
    TRef<TZezBase> base = Creer<TZezBase>(1, baseXi.get(), 0, nullptr, nullptr);
    auto* cache = new TGestionnaireCacheFichiersExternes(base.Get(), baseXi.get());
    EXPECT_EQ(baseXi->GetObjet<TGestionnaireCacheFichiersExternes>(), cache);
    base->AjouterEtat(CEtatChargee);
    base->DeclencherEvenement(evt_ChargementBaseChange);
    EXPECT_FALSE(cache->Actif());
    EXPECT_FALSE(cache->MinuterieActive());
    cache->ExecuterTacheDeFond();
    EXPECT_EQ(cache->TableInfosFichierCache().NombreArticles(), 0u);
    base->Detruire();
}

} // namespace
