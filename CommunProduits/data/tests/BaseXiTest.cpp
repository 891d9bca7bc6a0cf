#include "CommunProduits/data/BaseXi.h"

#include "BaseXiEssai.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;
using namespace essai_base;

namespace essai_base {
enum TypeGenreEssai : uint8_t { geClasse, geEleve, geAutre };
QV_INFO_TYPE_ENUMERATION(TypeGenreEssai, "TypeGenreEssai", "geClasse", "geEleve", "geAutre");
} // namespace essai_base

namespace {

// A transactional object whose state is one integer.
class TCompteurTransactionnel : public TObjetTransactionnelEtat<TCompteurTransactionnel, int> {
public:
    int Valeur() const { return FEtat; }
    void Ecrire(int AValeur) {
        AvantModification();
        FEtat = AValeur;
    }
    void Vider() override { FEtat = 0; }
};

class TRequetesEssai : public TRequetesXi {
public:
    TCompteurTransactionnel* Compteur = nullptr;
    std::vector<TObjetTransactionnel*> ObjetsTransactionnels() override { return {Compteur}; }
};

class TParametresEssai : public TParametresBase {
public:
    const char* NomClasse() const noexcept override { return "TParametresEssai"; }
    void EcrireValeurs(IFormatter&) override {}
    void LireValeurs(IFormatter&) override {}
    void AppliquerModification(uint32_t, const TDictionnaireParametres&) override {}
};

// Every slot writes its name; two tables share the class TXiClasses.
class TBaseComplete : public TBaseXi {
public:
    explicit TBaseComplete(uint32_t ANumero) : TBaseXi(ANumero) {}
    ~TBaseComplete() override {
        if (Compteur)
            Compteur->LibererQuandInutilise();
    }

    std::vector<std::string> Etapes;
    TXiClasses* Classes = nullptr;
    TXiClasses* Classes2 = nullptr;
    TXiEleves* Eleves = nullptr;
    TXiClassesSpeciales* Speciales = nullptr;
    TRequetesEssai* Requetes = nullptr;
    TCompteurTransactionnel* Compteur = nullptr;
    TParametresEssai* Parametres = nullptr;
    std::vector<TClassXiCS> APurger;
    // Kind map as the tables saw it when they declared their references.
    TXiClientServeur_* GenreVuParEleves = nullptr;

    using TBaseXi::AjouterXi;

protected:
    void CreerParametres() override {
        Etapes.push_back("Parametres");
        TRef<TParametresEssai> p = Creer<TParametresEssai>();
        Parametres = p.Get();
        AjouterParametres(Parametres);
    }
    void CreerTables() override {
        Etapes.push_back("Tables");
        Classes = Ajouter<TXiClasses>();
        Eleves = Ajouter<TXiEleves>();
        Speciales = Ajouter<TXiClassesSpeciales>();
        Classes2 = Ajouter<TXiClasses>();
        Eleves->Cible = Classes;
    }
    void CreerAssociationsGenres() override {
        Etapes.push_back("Genres");
        Associer(geClasse, Classes);
        Associer(geEleve, Eleves);
    }
    void CreerRequetes() override {
        Etapes.push_back("Requetes");
        Compteur = CreerObjet<TCompteurTransactionnel>();
        TRef<TRequetesEssai> r = Creer<TRequetesEssai>();
        Requetes = r.Get();
        Requetes->Compteur = Compteur;
        AjouterRequetes(Requetes);
    }
    void CreerRequetesVisu() override { Etapes.push_back("RequetesVisu"); }
    std::vector<TClassXiCS> ClassesAPurger() override { return APurger; }

private:
    template <class T> T* Ajouter() {
        TRef<T> t = Creer<T>();
        AjouterXi(t.Get());
        return t.Get();
    }
};

class BaseXi : public ::testing::Test {
protected:
    std::unique_ptr<TBaseComplete> Base = CreerBaseXi<TBaseComplete>(42);
};

TEST_F(BaseXi, ConstructionRunsTheSlotsThenGivesKindMapAndReferences) {
    EXPECT_EQ(Base->Etapes,
              (std::vector<std::string>{"Parametres", "Tables", "Genres", "Requetes", "RequetesVisu"}));
    EXPECT_EQ(Base->NumeroBase(), 42u);
    ASSERT_EQ(Base->NombreXi(), 4);
    for (int32_t i = 0; i < Base->NombreXi(); ++i) {
        EXPECT_EQ(Base->GetXiParIndice(i)->GetAssocGenres(), &Base->AssocGenres());
        EXPECT_EQ(Base->GetXiParIndice(i)->GetExtensions(), Base->GetExtensions());
        EXPECT_EQ(Base->GetXiParIndice(i)->GetChiffreurBase(), Base->GetChiffreurBase());
    }
    EXPECT_EQ(Base->Eleves->DeclarationsReferences, 1);
    // The reference declared in DeclarerReferences works: an absent class is refused.
    EXPECT_THROW(CreerEleve(*Base->Eleves, "Zoé", 9), EOperationImpossibleCS);
    EXPECT_EQ(Base->Requetes->GetAssocGenres(), &Base->AssocGenres());
    EXPECT_EQ(Base->Requetes->GetExtensions(), Base->GetExtensions());
    EXPECT_EQ(Base->Parametres->GetPublisher(), &Base->Publisher());
    EXPECT_EQ(Base->Parametres->GetChiffreurBase(), Base->GetChiffreurBase());
    EXPECT_EQ(Base->AssocGenres().GetXi(geEleve), Base->Eleves);
    EXPECT_EQ(Base->AssocGenres().GetXi(geAutre), nullptr);
    EXPECT_THROW(Base->GetXiParIndice(4), EListError);
    EXPECT_THROW(Base->GetXiParIndice(-1), EListError);
    EXPECT_TRUE(Supports<IFournisseurChiffreurs>(Base->GetChiffreurBase()));
}

TEST_F(BaseXi, TwoTablesUnderOneClassGetXiFindsTheSecond) {
    EXPECT_EQ(Base->GetXi(&TXiClasses::InfoClasse()), Base->Classes2);
    EXPECT_EQ(Base->GetXi<TXiEleves>(), Base->Eleves);
    EXPECT_EQ(Base->GetXi(&TXiClientServeur_::InfoClasse()), nullptr);
    // Both are emptied.
    CreerClasse(*Base->Classes, "6A");
    CreerClasse(*Base->Classes2, "6B");
    Base->Compteur->Ecrire(3);
    Base->ViderBase();
    EXPECT_EQ(Base->Classes->NombreArticles(), 0u);
    EXPECT_EQ(Base->Classes2->NombreArticles(), 0u);
    EXPECT_EQ(Base->Compteur->Valeur(), 0);
}

TEST_F(BaseXi, GetXiDeClasseFindsTheFirstDerivedAndKeepsIt) {
    // Exact class first.
    EXPECT_EQ(Base->GetXiDeClasse(&TXiClasses::InfoClasse()), Base->Classes2);
    // The root class: the first table registered (of any derived class).
    EXPECT_EQ(Base->GetXiDeClasse(&TXiClientServeur_::InfoClasse()), Base->Classes);
    // A class without table: none, and nothing kept.
    struct TAutre {
        static const TInfoClasse& InfoClasse() {
            static const TInfoClasse i{"TAutre", &TXiClientServeur_::InfoClasse()};
            return i;
        }
    };
    EXPECT_EQ(Base->GetXiDeClasse(&TAutre::InfoClasse()), nullptr);
    // Kept: a table registered later does not change the answer.
    TRef<TXiClassesSpeciales> autre = Creer<TXiClassesSpeciales>();
    Base->AjouterXi(autre.Get());
    EXPECT_EQ(Base->GetXiDeClasse(&TXiClientServeur_::InfoClasse()), Base->Classes);
    // The exact registration replaces the one before.
    EXPECT_EQ(Base->GetXi<TXiClassesSpeciales>(), autre.Get());
}

// A manager that writes its calls, creates one mandatory article and may raise.
class TGestionnaireEssai : public TGestionnaireArticlesInitiaux {
public:
    TGestionnaireEssai(TXiClientServeur_* AXi, std::vector<std::string>* AJournal, bool ALever)
        : FXi(AXi), FJournal(AJournal), FLever(ALever) {}
    void PreparerArticlesInitiaux(bool ARecu) override {
        FJournal->push_back(Nom() + ".Preparer" + (ARecu ? "1" : "0"));
    }
    void CreerArticlesObligatoires(bool) override {
        FJournal->push_back(Nom() + ".Obligatoires");
        CreerClasse(*FXi, "obligatoire");
        if (FLever)
            throw EConvertError("échec");
    }
    void CreerArticlesParDefaut(int32_t AAvant) override {
        FJournal->push_back(Nom() + ".ParDefaut" + std::to_string(AAvant));
    }

private:
    std::string Nom() const { return FXi->NomClasse(); }
    TXiClientServeur_* FXi;
    std::vector<std::string>* FJournal;
    bool FLever;
};

TEST_F(BaseXi, InitialArticles) {
    struct TCas {
        bool Recu;
        bool LeverPremier;
        std::vector<std::string> Attendu;
    };
    // Every table in registration order: Classes and Classes2 both have the class TXiClasses, so
    // its manager (working on Classes2, the table registered under it) runs twice.
    const TCas cas[] = {
        {false,
         false,
         {"TXiClasses.Preparer0", "TXiClasses.Obligatoires", "TXiClasses.ParDefaut0",
          "TXiClassesSpeciales.Preparer0", "TXiClassesSpeciales.Obligatoires",
          "TXiClassesSpeciales.ParDefaut1", "TXiClasses.Preparer0", "TXiClasses.Obligatoires",
          "TXiClasses.ParDefaut1"}},
        // Received content: never the default articles.
        {true,
         false,
         {"TXiClasses.Preparer1", "TXiClasses.Obligatoires", "TXiClassesSpeciales.Preparer1",
          "TXiClassesSpeciales.Obligatoires", "TXiClasses.Preparer1", "TXiClasses.Obligatoires"}},
        // A manager that raises does not stop the next table's.
        {false,
         true,
         {"TXiClasses.Preparer0", "TXiClasses.Obligatoires", "TXiClasses.ParDefaut0",
          "TXiClassesSpeciales.Preparer0", "TXiClassesSpeciales.Obligatoires", "TXiClasses.Preparer0",
          "TXiClasses.Obligatoires", "TXiClasses.ParDefaut1"}},
    };
    for (const TCas& c : cas) {
        std::unique_ptr<TBaseComplete> base = CreerBaseXi<TBaseComplete>(1);
        std::vector<std::string> journal;
        CreerClasse(*base->Speciales, "existante");
        base->DeclarerGestionnaireArticlesInitiaux(
            &TXiClassesSpeciales::InfoClasse(),
            Creer<TGestionnaireEssai>(base->Speciales, &journal, c.LeverPremier).Get());
        // Registered under TXiClasses: runs on the table registered under exactly that class.
        base->DeclarerGestionnaireArticlesInitiaux(
            &TXiClasses::InfoClasse(), Creer<TGestionnaireEssai>(base->Classes2, &journal, false).Get());
        TGestionArticlesInitiauxEtCommandes* gestion = new TGestionArticlesInitiauxEtCommandes(base.get());
        base->EnregistrerObjet(gestion, true);
        ASSERT_EQ(base->GetGestionArticlesInitiauxEtCommandes(), gestion);
        base->CreerArticlesInitiaux(nullptr, c.Recu);
        EXPECT_EQ(journal, c.Attendu) << c.Recu << c.LeverPremier;
        // The article created before the raise stays; both tables grew.
        EXPECT_EQ(base->Speciales->NombreArticles(), 2u);
        EXPECT_FALSE(gestion->SansCreationInitiale(&TXiClassesSpeciales::InfoClasse()));
        EXPECT_FALSE(gestion->SansCreationInitiale(&TXiClasses::InfoClasse()));
        EXPECT_TRUE(gestion->SansCreationInitiale(&TXiEleves::InfoClasse()));
    }
}

TEST_F(BaseXi, InitialArticlesOfOneClassAndContext) {
    std::vector<std::string> journal;
    struct TContexte : TImplemente<TObjetInterfacable, IContexteArticlesInitiaux> {};
    TRef<TContexte> contexte = Creer<TContexte>();
    Base->SetContexteArticlesInitiaux(contexte.Get());
    TRef<TGestionnaireEssai> g = Creer<TGestionnaireEssai>(Base->Eleves, &journal, false);
    Base->DeclarerGestionnaireArticlesInitiaux(&TXiEleves::InfoClasse(), g.Get());
    EXPECT_EQ(g->GetContexte(), contexte.Get());
    Base->SetContexteArticlesInitiaux(nullptr);
    EXPECT_EQ(g->GetContexte(), nullptr);
    // No manager for the class: nothing.
    Base->CreerArticlesInitiaux(&TXiClasses::InfoClasse(), false);
    EXPECT_TRUE(journal.empty());
    // No table registered under exactly the class: nothing.
    Base->DeclarerGestionnaireArticlesInitiaux(&TXiClientServeur_::InfoClasse(), g.Get());
    Base->CreerArticlesInitiaux(&TXiClientServeur_::InfoClasse(), false);
    EXPECT_TRUE(journal.empty());
}

TEST_F(BaseXi, PurgeTakesTablesByExactClass) {
    const uint32_t c = CreerClasse(*Base->Classes, "6A");
    CreerEleve(*Base->Eleves, "Léa", c);
    CreerClasse(*Base->Classes2, "autre table");
    // No table registered under exactly the root class: skipped. TXiClasses names the second
    // table of that class, whose article nobody designates.
    Base->APurger = {&TXiClientServeur_::InfoClasse(), &TXiClasses::InfoClasse(), &TXiEleves::InfoClasse()};
    Base->PurgerArticlesNonReferences();
    EXPECT_EQ(Base->Classes2->NombreArticles(), 0u);
    EXPECT_EQ(Base->Eleves->NombreArticles(), 0u);
    EXPECT_EQ(Base->Classes->NombreArticles(), 1u);
}

TEST_F(BaseXi, PurgeOfTheDesignatedTable) {
    // A base whose purged class is the designated table.
    class TBasePurge : public TBaseEssai {
    public:
        using TBaseEssai::TBaseEssai;
        std::vector<TClassXiCS> ClassesAPurger() override { return {&TXiClasses::InfoClasse()}; }
    };
    std::unique_ptr<TBasePurge> base = CreerBaseXi<TBasePurge>(1);
    const uint32_t c1 = CreerClasse(*base->Classes, "6A");
    const uint32_t c2 = CreerClasse(*base->Classes, "6B");
    const uint32_t c3 = CreerClasse(*base->Classes, "6C");
    CreerEleve(*base->Eleves, "Léa", c2);
    base->PurgerArticlesNonReferences();
    EXPECT_FALSE(base->Classes->ArticleExiste(c1));
    EXPECT_TRUE(base->Classes->ArticleExiste(c2));
    EXPECT_FALSE(base->Classes->ArticleExiste(c3));
    EXPECT_EQ(NomClasse(*base->Classes, c2), "6B");
}

// A service and a peer whose proxy list holds it.
struct IServiceEssai : virtual IInterface {
    QV_INTERFACE("{AF2CC7B1-E19C-40B0-952B-95E748EB44C9}");
    virtual int Valeur() = 0;
};
class TServiceEssai : public TImplemente<TObjetInterfacable, IServiceEssai> {
public:
    int Valeur() override { return 7; }
};
struct IAutreService : virtual IInterface {
    QV_INTERFACE("{8C257237-5823-435E-85B3-E0E1E9EA6E40}");
};
class TInterlocuteurEssai : public TImplemente<TObjetInterfacable, IInterlocuteur> {
public:
    TListeProxiesServicesInvocables Liste;
    TListeProxiesServicesInvocables& GetListeProxies() override { return Liste; }
    TGestionnaireInvocateursMultiplesCS* GetGestionnaireInvocateursMultiples() override { return nullptr; }
};

TEST_F(BaseXi, ServicesThroughThePeer) {
    const TGuid guid = IServiceEssai::IID;
    EXPECT_FALSE(Base->ServiceRecense(guid));
    TRef<IServiceEssai> s;
    EXPECT_FALSE(Base->TryGetService(s));
    try {
        Base->GetService<IServiceEssai>();
        FAIL() << "service absent";
    } catch (const EProxyNonRecense_GraveNePasIgnorer& E) {
        EXPECT_EQ(E.Message(), "Service non recensé " + guid.ToString());
    }

    TRef<TInterlocuteurEssai> pair = Creer<TInterlocuteurEssai>();
    TSetupBaseXi::SetInterlocuteur(*Base, pair.Get(), nullptr);
    EXPECT_FALSE(Base->ServiceRecense(guid));
    TRef<TServiceEssai> service = Creer<TServiceEssai>();
    pair->Liste.Recenser(guid, service->CommeInterface());
    EXPECT_TRUE(Base->ServiceRecense(guid));
    EXPECT_EQ(Base->GetService<IServiceEssai>()->Valeur(), 7);
    // A proxy that does not implement the GUID it stands for: registered, but no service.
    pair->Liste.Recenser(IAutreService::IID, service->CommeInterface());
    EXPECT_TRUE(Base->ServiceRecense(IAutreService::IID));
    TRef<IAutreService> autre;
    EXPECT_FALSE(Base->TryGetService(autre));
    EXPECT_FALSE(autre);
    // A proxy carrying a distinct service object: the service answers.
    TRef<TServiceEssai> objet = Creer<TServiceEssai>();
    TRef<TInterlocuteurEssai> proxy = Creer<TInterlocuteurEssai>();
    pair->Liste.Recenser(guid, proxy->CommeInterface(), objet->CommeInterface());
    EXPECT_TRUE(Base->TryGetService(s));
    EXPECT_EQ(s.Get(), static_cast<IServiceEssai*>(objet.Get()));
    s = nullptr;
    TSetupBaseXi::SetInterlocuteur(*Base, nullptr, nullptr);
}

TEST_F(BaseXi, ObjectsByClassAndSetup) {
    struct TObjetEssai {
        int X = 3;
    };
    EXPECT_EQ(Base->GetObjet<TObjetEssai>(), nullptr);
    Base->EnregistrerObjet(new TObjetEssai(), true);
    EXPECT_EQ(Base->GetObjet<TObjetEssai>()->X, 3);
    Base->DesenregistrerObjet<TObjetEssai>(true);
    EXPECT_EQ(Base->GetObjet<TObjetEssai>(), nullptr);

    TSetupBaseXi::SetIdentifiantBase(*Base, "ID-1");
    EXPECT_EQ(Base->IdentifiantBase(), "ID-1");
    Base->SetBaseChargee(1);
    EXPECT_EQ(Base->GetBaseChargee(), 1);
    EXPECT_THROW(Base->DebuterTransaction(false), EBaseSansTransaction);
    EXPECT_FALSE(Base->DrapeauBaseTrans());
}

TEST_F(BaseXi, BaseSnapshotCommitsAndRollsBackEveryTableTogether) {
    const uint32_t c = CreerClasse(*Base->Classes, "6A");
    TypeTransactionBaseXi t;
    t.Debuter(*Base);
    EXPECT_EQ(t.NombreTables, 4);
    CreerEleve(*Base->Eleves, "Léa", c);
    CreerClasse(*Base->Classes2, "6B");
    Base->Compteur->Ecrire(5);
    t.Annuler();
    EXPECT_TRUE(t.EstVide());
    EXPECT_EQ(Base->Eleves->NombreArticles(), 0u);
    EXPECT_EQ(Base->Classes2->NombreArticles(), 0u);
    EXPECT_EQ(Base->Compteur->Valeur(), 0);
    for (int32_t i = 0; i < Base->NombreXi(); ++i)
        EXPECT_FALSE(Base->GetXiParIndice(i)->TransactionOuverte());

    // Nested: the inner level commits into the outer one, which rolls everything back.
    TypeTransactionBaseXi externe, interne;
    externe.Debuter(*Base);
    CreerClasse(*Base->Classes, "6C");
    interne.Debuter(*Base);
    CreerEleve(*Base->Eleves, "Noé", c);
    Base->Compteur->Ecrire(9);
    interne.Valider();
    EXPECT_EQ(Base->Eleves->NombreArticles(), 1u);
    externe.Annuler();
    EXPECT_EQ(Base->Classes->NombreArticles(), 1u);
    EXPECT_EQ(Base->Eleves->NombreArticles(), 0u);
    EXPECT_EQ(Base->Compteur->Valeur(), 0);

    externe.Debuter(*Base);
    CreerEleve(*Base->Eleves, "Noé", c);
    externe.Valider();
    EXPECT_EQ(Base->Eleves->NombreArticles(), 1u);
    for (int32_t i = 0; i < Base->NombreXi(); ++i)
        EXPECT_FALSE(Base->GetXiParIndice(i)->TransactionOuverte());

    // Forgetting ends nothing.
    externe.Debuter(*Base);
    externe.Oublier();
    EXPECT_TRUE(Base->Classes->TransactionOuverte());
    Base->Classes->AnnulerTransaction();
    for (int32_t i = 1; i < Base->NombreXi(); ++i)
        Base->GetXiParIndice(i)->AnnulerTransaction();
    Base->ObjetsTransactionnels().AnnulerTransaction();
}

TEST_F(BaseXi, KindMapArrays) {
    TAssocParGenreValeurEtTable assoc;
    EXPECT_EQ(assoc.Tables(InfoType<TypeGenreEssai>()), nullptr);
    assoc.Associer(geAutre, Base->Classes);
    const std::vector<TXiClientServeur_*>* tables = assoc.Tables(InfoType<TypeGenreEssai>());
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(*tables, (std::vector<TXiClientServeur_*>{nullptr, nullptr, Base->Classes}));
    assoc.Associer(geAutre, Base->Eleves);
    EXPECT_EQ(assoc.GetXi(geAutre), Base->Eleves);
    EXPECT_THROW(assoc.Associer(InfoType<TypeGenreEssai>(), 3, Base->Eleves), ERangeError);
    EXPECT_THROW(assoc.Associer(InfoType<int32_t>(), 0, Base->Eleves), ERangeError);
    EXPECT_EQ(assoc.GetXi(InfoType<TypeGenreEssai>(), 3), nullptr);
    EXPECT_EQ(assoc.GetXi(InfoType<TypeGenreEssai>(), -1), nullptr);
}

} // namespace
