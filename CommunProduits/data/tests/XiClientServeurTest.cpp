#include "CommunProduits/data/XiClientServeur.h"

#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/data/Referencements.h"
#include "CommunProduits/data/tests/GardeOptionsEssai.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace qv;
using essai_options::TGardeOptions;

namespace essai_cs {

struct TDivision {
    uint32_t Ident = 0;
    std::string Nom;
};
QV_CHAMPS(TDivision, QV_CHAMP(Ident), QV_CHAMP(Nom));

// Classe: a class by number; Tuteur: another pupil by Ident (or none).
struct TEleve {
    uint32_t Ident = 0;
    std::string Nom;
    uint32_t Classe = 0;
    uint32_t Tuteur = 0;
};
QV_CHAMPS(TEleve, QV_CHAMP(Ident), QV_CHAMP(Nom), QV_CHAMP(Classe), QV_CHAMP(Tuteur));

struct TSansIdent {
    std::string Nom;
};
QV_CHAMPS(TSansIdent, QV_CHAMP(Nom));

// A field "Ident" that is not a Cardinal.
struct TIdentSigne {
    int32_t Ident = 0;
    std::string Nom;
};
QV_CHAMPS(TIdentSigne, QV_CHAMP(Ident), QV_CHAMP(Nom));

} // namespace essai_cs

using essai_cs::TDivision;
using essai_cs::TEleve;

namespace {

class TXiClasses : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiClasses, TXiClientServeur_)
public:
    TXiClasses() : TXiClientServeur_(DescripteurArticle<TDivision>()) {}
};

class TXiEleves : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiEleves, TXiClientServeur_)
public:
    explicit TXiEleves(TXiClasses* AClasses)
        : TXiClientServeur_(DescripteurArticle<TEleve>()), FClasses(AClasses) {}
    void DeclarerReferences() override {
        DeclarerReference("Classe", FClasses, false);
        DeclarerReferenceParIdent("Tuteur", this, true);
    }

private:
    TXiClasses* FClasses;
};

template <class T> class TXiSimple : public TXiClientServeur_ {
public:
    TXiSimple() : TXiClientServeur_(DescripteurArticle<T>()) {}
};

class THookRefus : public THookXi {
public:
    using THookXi::THookXi;
    bool AccepteAjout(uint32_t, const void*) override { return !Refuse; }
    bool AccepteSuppression(std::span<const uint32_t>) override { return !Refuse; }
    std::unique_ptr<TEtatHook> DebutTransaction() override { return nullptr; }
    void AnnulationTransaction(TEtatHook*) override {}
    void ValidationTransaction(TEtatHook*) override {}
    bool Refuse = false;
};

// Two classes, and pupils in them.
struct TBaseEssai {
    TRef<TXiClasses> Classes = Creer<TXiClasses>();
    TRef<TXiEleves> Eleves = Creer<TXiEleves>(Classes.Get());
    uint32_t ClasseA = 0, ClasseB = 0;

    TBaseEssai() {
        Eleves->DeclarerReferences();
        ClasseA = NouvelleClasse("6A");
        ClasseB = NouvelleClasse("6B");
    }
    uint32_t NouvelleClasse(const std::string& ANom) {
        TDivision c{0, ANom};
        return Classes->Creer(&c);
    }
    uint32_t NouvelEleve(const std::string& ANom, uint32_t AClasse, uint32_t ATuteur = 0) {
        TEleve e{0, ANom, AClasse, ATuteur};
        return Eleves->Creer(&e);
    }
    TEleve Eleve(uint32_t ANumero) const {
        TEleve e;
        EXPECT_TRUE(Eleves->LireArticle(ANumero, &e));
        return e;
    }
};

template <class E, class F> void AttendreRefus(F AAction, const std::string& AMessage) {
    try {
        AAction();
        ADD_FAILURE() << "no exception, expected " << AMessage;
    } catch (const E& e) {
        EXPECT_EQ(e.Message(), AMessage);
    }
}

} // namespace

// ---- Idents ----

template <class T> void VerifierTableSansIdent() {
    TRef<TXiSimple<T>> xi = Creer<TXiSimple<T>>();
    EXPECT_FALSE(xi->GereIdents());
    EXPECT_EQ(xi->OffsetIdent(), -1);
    T r{};
    r.Nom = "a";
    const uint32_t n1 = xi->Creer(&r);
    const uint32_t n2 = xi->Creer(&r);
    EXPECT_EQ(n1, 1u);
    EXPECT_EQ(n2, 2u);
    EXPECT_EQ(xi->GetIdent(n1), 0u);
    EXPECT_EQ(xi->ChercherNumeroParIdent(0), 0u);
    EXPECT_EQ(xi->DernierIdent(), 0u);
    if constexpr (requires { r.Ident; }) {
        EXPECT_EQ(r.Ident, 0); // nothing written
        r.Ident = 77;          // not an Ident: may change freely
    }
    r.Nom = "b";
    EXPECT_NO_THROW(xi->Modifier(n1, &r));
    EXPECT_TRUE(xi->ModifierArticle(n2, &r));
    EXPECT_EQ(xi->DebugNumeroEnIdent(1), "Entrée DebugNumeroEnIdent numero=1\r\nFIndexParIdent_ = NIL");
}

TEST(XiClientServeur, SansChampIdentCardinalLaTableNeGerePasDIdents) {
    VerifierTableSansIdent<essai_cs::TSansIdent>();
    VerifierTableSansIdent<essai_cs::TIdentSigne>();
}

TEST(XiClientServeur, CreationsEnMemoireDonnentIdentsSuccessifsEtUnRefusNeConsommeRien) {
    TRef<TXiClasses> xi = Creer<TXiClasses>();
    ASSERT_TRUE(xi->GereIdents());
    for (uint32_t i = 1; i <= 3; ++i) {
        TDivision c{999, "c" + std::to_string(i)};
        EXPECT_EQ(xi->Creer(&c), i);
        EXPECT_EQ(c.Ident, i); // the record receives its Ident, whatever it held
        EXPECT_EQ(xi->GetIdent(i), i);
    }
    auto* hook = new THookRefus(xi.Get());
    xi->AjouterHook(hook);
    hook->Refuse = true;
    TDivision refusee{55, "refusée"};
    AttendreRefus<EExceptionCreationImpossible>([&] { xi->Creer(&refusee); }, SCreationArticleImpossible);
    EXPECT_EQ(xi->DernierIdent(), 3u);
    EXPECT_EQ(refusee.Ident, 55u);
    EXPECT_EQ(xi->NombreArticles(), 3u);
    hook->Refuse = false;
    TDivision c{0, "c4"};
    EXPECT_EQ(xi->Creer(&c), 4u);
    EXPECT_EQ(c.Ident, 4u);
}

TEST(XiClientServeur, SuppressionRefuseeParUnHookLeveEtNeSupprimeRien) {
    TRef<TXiClasses> xi = Creer<TXiClasses>();
    TDivision a{0, "a"};
    const uint32_t n = xi->Creer(&a);
    auto* hook = new THookRefus(xi.Get());
    xi->AjouterHook(hook);
    hook->Refuse = true;
    const uint32_t numeros[] = {n};
    AttendreRefus<EExceptionSuppressionImpossible>([&] { xi->Supprimer(numeros); },
                                                   SSuppressionArticleRefusee);
    EXPECT_EQ(xi->NombreArticles(), 1u);
    // An absent number still deletes nothing and raises nothing.
    const uint32_t absents[] = {n + 5};
    hook->Refuse = false;
    EXPECT_NO_THROW(xi->Supprimer(absents));
    xi->Supprimer(numeros);
    EXPECT_EQ(xi->NombreArticles(), 0u);
}

TEST(XiClientServeur, MessageDeCreationImpossibleAvecOptionDebug) {
    TGardeOptions garde;
    OptionsLibrairies.debug = true;
    TRef<TXiClasses> xi = Creer<TXiClasses>();
    auto* hook = new THookRefus(xi.Get());
    hook->Refuse = true;
    xi->AjouterHook(hook);
    TDivision c;
    AttendreRefus<EOperationImpossibleCS>([&] { xi->Creer(&c); },
                                          std::string(SCreationArticleImpossible) + "\n\rTXiClasses");
}

TEST(XiClientServeur, RechercheParIdentEtIndexUnique) {
    TRef<TXiClasses> xi = Creer<TXiClasses>();
    // Idents set by hand, out of order, as a stored table reading a base does.
    for (uint32_t ident : {30u, 10u, 20u}) {
        TDivision c{ident, "c"};
        ASSERT_NE(xi->AjouterArticle(&c), 0u);
    }
    TDivision doublon{20, "doublon"};
    EXPECT_EQ(xi->AjouterArticle(&doublon), 0u);

    EXPECT_EQ(xi->ChercherNumeroParIdent(10), 2u);
    EXPECT_EQ(xi->ChercherNumeroParIdent(11), 0u);
    uint32_t n = 99;
    EXPECT_FALSE(xi->ChercherNumeroParIdent(11, n));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(xi->NumeroDIdentExistant(0), 0u);
    EXPECT_EQ(xi->NumeroDIdentExistant(30), 1u);
    EXPECT_THROW(xi->NumeroDIdentExistant(31), EExceptionArticleInexistant);
    EXPECT_EQ(xi->IdentDeNumeroExistant(0), 0u);
    EXPECT_EQ(xi->IdentDeNumeroExistant(3), 20u);
    EXPECT_THROW(xi->IdentDeNumeroExistant(4), EExceptionArticleInexistant);
    const std::vector<uint32_t> numeros{3, 9, 1};
    EXPECT_EQ(xi->GetIdents(numeros), (std::vector<uint32_t>{20, 0, 30}));
    EXPECT_EQ(xi->NumerosDansOrdreIdent(), (std::vector<uint32_t>{2, 3, 1}));
    // The mix-in the bulk results use.
    TIdentsXi& vue = *xi;
    EXPECT_EQ(vue.NumeroParIdent(20), 3u);
    EXPECT_EQ(vue.IdentParNumero(1), 30u);
    EXPECT_EQ(xi->IdentLibreDepuis(30), 29u);
    EXPECT_EQ(xi->IdentLibreDepuis(21), 21u);
}

TEST(XiClientServeur, IdentsLocaux) {
    EXPECT_TRUE(TXiClientServeur_::EstIdentLocal(4294767296u));
    EXPECT_FALSE(TXiClientServeur_::EstIdentLocal(4294767295u));
    EXPECT_TRUE(TXiClientServeur_::EstIdentNonLocal(4294767295u));
    EXPECT_FALSE(TXiClientServeur_::EstIdentNonLocal(4294967295u));

    TRef<TXiClasses> xi = Creer<TXiClasses>();
    EXPECT_EQ(xi->IdentLocalLibre(), 4294967295u);
    for (int i = 0; i < 2; ++i) {
        TDivision c{xi->IdentLocalLibre(), "locale"};
        ASSERT_NE(xi->AjouterArticle(&c), 0u);
    }
    EXPECT_EQ(xi->IdentLocalLibre(), 4294967293u);
    // Local Idents never come from the counter.
    EXPECT_EQ(xi->DernierIdent(), 0u);
    TDivision c{0, "stockable"};
    xi->Creer(&c);
    EXPECT_EQ(c.Ident, 1u);
}

TEST(XiClientServeur, CompteurAuBoutDesIdentsNonLocauxRefuseLaCreation) {
    TRef<TXiClasses> xi = Creer<TXiClasses>();
    xi->SetDernierIdent(CPremierIdentLocal - 2);
    TDivision derniere{0, "dernière"};
    EXPECT_EQ(xi->Creer(&derniere), 1u);
    EXPECT_EQ(derniere.Ident, CPremierIdentLocal - 1);
    TDivision de_trop{0, "de trop"};
    try {
        xi->Creer(&de_trop);
        ADD_FAILURE();
    } catch (const EOperationImpossibleCS& e) {
        EXPECT_STREQ(e.NomClasse(), "EExceptionIdentsEpuises");
        EXPECT_NE(e.Message().find("TXiClasses"), std::string::npos);
    }
    EXPECT_EQ(de_trop.Ident, 0u);
    EXPECT_EQ(xi->NombreArticles(), 1u);
    EXPECT_EQ(xi->DernierIdent(), CPremierIdentLocal - 1);
    EXPECT_THROW(xi->ProchainIdent(), EExceptionIdentsEpuises);
}

// ---- Modifications ----

TEST(XiClientServeur, IdentDifferentRefuseParModifierEtParModifierArticle) {
    TBaseEssai b;
    const uint32_t n = b.NouvelEleve("Martin", b.ClasseA);
    TEleve e = b.Eleve(n);
    e.Ident += 1;
    AttendreRefus<EExceptionModificationIdent>([&] { b.Eleves->Modifier(n, &e); },
                                               "Tentative de modification d'un champ protégé (ident)");
    EXPECT_FALSE(b.Eleves->ModifierArticle(n, &e));
    EXPECT_EQ(b.Eleve(n).Ident, 1u);
    // Told not to compare it, the stored table may.
    EXPECT_TRUE(b.Eleves->ModifierArticleVerifie(n, &e, omvIdentNonCompare));
    EXPECT_EQ(b.Eleves->ChercherNumeroParIdent(2), n);
}

TEST(XiClientServeur, ChangerUneReferenceDemandeModifier) {
    TBaseEssai b;
    const uint32_t n = b.NouvelEleve("Martin", b.ClasseA);
    TEleve e = b.Eleve(n);
    e.Classe = b.ClasseB;
    EXPECT_FALSE(b.Eleves->ModifierArticle(n, &e));
    EXPECT_EQ(b.Eleve(n).Classe, b.ClasseA);
    e.Nom = "Martin B.";
    b.Eleves->Modifier(n, &e);
    EXPECT_EQ(b.Eleve(n).Classe, b.ClasseB);
    EXPECT_EQ(b.Eleve(n).Nom, "Martin B.");
    // A change of another field only goes through ModifierArticle.
    e.Nom = "M.";
    EXPECT_TRUE(b.Eleves->ModifierArticle(n, &e));
}

TEST(XiClientServeur, ReferencesInvalidesRefuseesSansRienChanger) {
    TBaseEssai b;
    const uint32_t n = b.NouvelEleve("Martin", b.ClasseA);
    const uint32_t dernier = b.Eleves->DernierIdent();
    struct TCas {
        const char* Nom;
        uint32_t Classe;
        uint32_t Tuteur;
    };
    const TCas cas[] = {
        {"classe absente", 9, 0},
        {"classe nulle interdite", 0, 0},
        {"tuteur: un numéro qui n'est l'ident de personne", b.ClasseA, 7},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TEleve nouveau{0, "X", c.Classe, c.Tuteur};
        AttendreRefus<EExceptionReferencementInvalide>([&] { b.Eleves->Creer(&nouveau); },
                                                       SErreurReferencement);
        EXPECT_EQ(b.Eleves->NombreArticles(), 1u);
        EXPECT_EQ(b.Eleves->DernierIdent(), dernier);
        TEleve modifie = b.Eleve(n);
        modifie.Classe = c.Classe;
        modifie.Tuteur = c.Tuteur;
        modifie.Nom = "changé";
        AttendreRefus<EOperationImpossibleCS>([&] { b.Eleves->Modifier(n, &modifie); }, SErreurReferencement);
        EXPECT_EQ(b.Eleve(n).Nom, "Martin");
    }
    TEleve absent{0, "X", b.ClasseA, 0};
    EXPECT_THROW(b.Eleves->Modifier(42, &absent), EExceptionArticleInexistant);
}

TEST(XiClientServeur, MessageDeReferencementInvalideAvecOptionDebug) {
    TGardeOptions garde;
    OptionsLibrairies.debug = true;
    TBaseEssai b;
    TEleve e{0, "X", 9, 5};
    try {
        b.Eleves->Creer(&e);
        ADD_FAILURE();
    } catch (const EExceptionReferencementInvalide& ex) {
        EXPECT_EQ(ex.Message(), "Erreur de référencement : TXiEleves : Classe -> TXiClasses, "
                                "TXiEleves : (par_ident, null_ok) Tuteur -> TXiEleves");
        EXPECT_EQ(ex.Referencements().size(), 2u);
    }
}

// ---- Deletions ----

TEST(XiClientServeur, SuppressionsEtAutoReferences) {
    TGardeOptions garde;
    OptionsLibrairies.debug = false;
    TBaseEssai b;
    const uint32_t a = b.NouvelEleve("A", b.ClasseA);
    const uint32_t c = b.NouvelEleve("C", b.ClasseA);
    const uint32_t d = b.NouvelEleve("D", b.ClasseA);
    // A designates itself; C and D designate each other.
    TEleve ea = b.Eleve(a);
    ea.Tuteur = ea.Ident;
    b.Eleves->Modifier(a, &ea);
    TEleve ec = b.Eleve(c);
    ec.Tuteur = b.Eleve(d).Ident;
    b.Eleves->Modifier(c, &ec);
    TEleve ed = b.Eleve(d);
    ed.Tuteur = ec.Ident;
    b.Eleves->Modifier(d, &ed);

    EXPECT_FALSE(b.Eleves->EstReference(a));
    EXPECT_TRUE(b.Eleves->EstReference(c));
    b.Eleves->Supprimer(a);
    EXPECT_FALSE(b.Eleves->ArticleExiste(a));

    try {
        b.Eleves->Supprimer(c);
        ADD_FAILURE();
    } catch (const EExceptionReferencementArticleSurSuppression& e) {
        EXPECT_EQ(e.Message(), SSuppressionArticleReference);
        EXPECT_TRUE(e.Referencements().empty());
        EXPECT_EQ(e.Table(), b.Eleves.Get());
        EXPECT_EQ(e.NumeroArticle(), c);
    }
    EXPECT_TRUE(b.Eleves->ArticleExiste(c));
    const std::vector<uint32_t> deux{c, d};
    b.Eleves->Supprimer(deux);
    EXPECT_EQ(b.Eleves->NombreArticles(), 0u);
}

TEST(XiClientServeur, ArticleDesigneParUneAutreTableOuHorsListeNonSupprime) {
    TGardeOptions garde;
    OptionsLibrairies.debug = true;
    TBaseEssai b;
    const uint32_t tuteur = b.NouvelEleve("Tuteur", b.ClasseA);
    const uint32_t e1 = b.NouvelEleve("E1", b.ClasseA, b.Eleve(tuteur).Ident);
    const uint32_t libre = b.NouvelEleve("Libre", b.ClasseB);
    b.Eleves->Supprimer(libre);

    // Class A holds pupils: even deleted with class B, it stays, and so does B.
    const std::vector<uint32_t> classes{b.ClasseB, b.ClasseA};
    try {
        b.Classes->Supprimer(classes);
        ADD_FAILURE();
    } catch (const EExceptionReferencementArticleSurSuppression& e) {
        EXPECT_EQ(e.Message(),
                  std::string(SSuppressionArticleReference) + " : TXiEleves : Classe -> TXiClasses[1, 2]");
        ASSERT_EQ(e.Referencements().size(), 1u);
        EXPECT_EQ(e.NumeroArticle(), b.ClasseA);
    }
    EXPECT_EQ(b.Classes->NombreArticles(), 2u);
    // The tutor is designated by a pupil outside the list.
    const std::vector<uint32_t> seul{tuteur};
    EXPECT_THROW(b.Eleves->Supprimer(seul), EOperationImpossibleCS);
    const std::vector<uint32_t> tuteurEtAutre{tuteur, libre};
    EXPECT_THROW(b.Eleves->Supprimer(tuteurEtAutre), EExceptionReferencementArticleSurSuppression);
    EXPECT_EQ(b.Eleves->NombreArticles(), 2u);
    EXPECT_EQ(b.Eleves->NombreReferencants(tuteur), 1);
    EXPECT_EQ(b.Eleves->ListeNumerosReferencants(tuteur, b.Eleves.Get()), (std::vector<uint32_t>{e1}));
    EXPECT_EQ(b.Classes->ListeNumerosReferencants(b.ClasseA, b.Eleves.Get()), (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(b.Classes->EstReferencePar(b.ClasseA, b.Eleves.Get()));
    EXPECT_FALSE(b.Classes->EstReferencePar(b.ClasseB, b.Eleves.Get()));
    // An empty list, the number 0 and an absent number in memory delete nothing and raise nothing.
    EXPECT_NO_THROW(b.Eleves->Supprimer(std::span<const uint32_t>{}));
    EXPECT_NO_THROW(b.Eleves->Supprimer(0));
    const std::vector<uint32_t> avecAbsent{e1, 77};
    EXPECT_NO_THROW(b.Eleves->Supprimer(avecAbsent));
    EXPECT_TRUE(b.Eleves->ArticleExiste(e1));
}

// ---- Transactions ----

TEST(XiClientServeur, AnnulationRestaureIdentsEtCompteur) {
    TBaseEssai b;
    const uint32_t garde = b.NouvelEleve("Gardé", b.ClasseA);
    const uint32_t supprime = b.NouvelEleve("Supprimé", b.ClasseA);
    const uint32_t identSupprime = b.Eleve(supprime).Ident;
    ASSERT_EQ(b.Eleves->DernierIdent(), 2u);

    TypeTransactionXi externe = b.Eleves->DebuterTransaction();
    // The counter moves first in this level: the snapshot must be taken before it does.
    EXPECT_EQ(b.Eleves->ProchainIdent(), 3u);
    const uint32_t cree = b.NouvelEleve("Créé", b.ClasseB);
    EXPECT_EQ(b.Eleve(cree).Ident, 4u);
    TypeTransactionXi interne = b.Eleves->DebuterTransaction();
    b.NouvelEleve("Créé dedans", b.ClasseB);
    TEleve m = b.Eleve(garde);
    m.Classe = b.ClasseB;
    b.Eleves->Modifier(garde, &m);
    b.Eleves->Supprimer(supprime);
    EXPECT_EQ(b.Eleves->DernierIdent(), 5u);
    interne.Valider();
    EXPECT_EQ(b.Eleves->ChercherNumeroParIdent(identSupprime), 0u);
    externe.Annuler();

    EXPECT_EQ(b.Eleves->DernierIdent(), 2u);
    EXPECT_EQ(b.Eleves->NombreArticles(), 2u);
    EXPECT_EQ(b.Eleves->ChercherNumeroParIdent(4), 0u);
    EXPECT_EQ(b.Eleves->ChercherNumeroParIdent(identSupprime), supprime);
    EXPECT_EQ(b.Eleve(garde).Classe, b.ClasseA);
    EXPECT_TRUE(b.Classes->EstReference(b.ClasseA));
    EXPECT_FALSE(b.Classes->EstReference(b.ClasseB));
    // Idents are given again from where the counter was.
    EXPECT_EQ(b.Eleve(b.NouvelEleve("Après", b.ClasseA)).Ident, 3u);
}

TEST(XiClientServeur, AnnulationDUnNiveauInterneSeulement) {
    TBaseEssai b;
    TypeTransactionXi externe = b.Eleves->DebuterTransaction();
    b.NouvelEleve("E1", b.ClasseA);
    TypeTransactionXi interne = b.Eleves->DebuterTransaction();
    b.NouvelEleve("E2", b.ClasseA);
    b.Eleves->SetDernierIdent(100);
    interne.Annuler();
    EXPECT_EQ(b.Eleves->DernierIdent(), 1u);
    externe.Valider();
    EXPECT_EQ(b.Eleves->DernierIdent(), 1u);
    EXPECT_EQ(b.Eleve(b.NouvelEleve("E3", b.ClasseA)).Ident, 2u);
}

// ---- Stored table ----

namespace {

// Stands for a stored table: stores nothing, writes down each call and applies the change through
// the table's in-memory operations, as a stored table does.
class TPersistanceEssai : public TImplemente<TObjetInterfacable, IPersistanceXiComplete> {
public:
    explicit TPersistanceEssai(TXiClientServeur_* AXi) : FXi(AXi) {}

    uint32_t Creer(const void* ARecord) override {
        Journal.push_back("Creer");
        if (Echec)
            throw EInOutError("disque plein");
        void* r = FXi->AllouerArticle();
        FXi->CopierContenu(ARecord, r);
        FXi->AffecterIdent(r, FXi->ProchainIdent() + 1000);
        const uint32_t n = FXi->AjouterArticle(r);
        FXi->LibererArticle(r);
        return n;
    }
    void Modifier(uint32_t ANumero, const void* ARecord) override {
        Journal.push_back("Modifier " + std::to_string(ANumero));
        if (!FXi->ModifierArticleVerifie(ANumero, ARecord, omvReferencesModifieesVerifiees))
            throw EExceptionModificationImpossible();
    }
    void Supprimer(std::span<const uint32_t> ANumeros) override {
        Journal.push_back("Supprimer " + std::to_string(ANumeros.size()));
        FXi->SupprimerArticles(ANumeros);
    }
    std::string GetNom() override { return "Eleves"; }

    std::vector<std::string> Journal;
    bool Echec = false;

protected:
    ~TPersistanceEssai() override = default;

private:
    TXiClientServeur_* FXi;
};

} // namespace

TEST(XiClientServeur, LesChangementsPassentParLaTableStockeeApresLesVerifications) {
    TBaseEssai b;
    TRef<TPersistanceEssai> p = Creer<TPersistanceEssai>(b.Eleves.Get());
    b.Eleves->SetPersistance(p);
    TRef<IXiClientServeur> vue = Supports<IXiClientServeur>(b.Eleves);
    ASSERT_TRUE(vue);
    ASSERT_TRUE(vue->GetPersistanceXi());
    EXPECT_EQ(vue->GetPersistanceXi()->GetNomStockage(), "Eleves");

    TEleve e{0, "Martin", b.ClasseA, 0};
    const uint32_t n = b.Eleves->Creer(&e);
    EXPECT_EQ(e.Ident, 1001u); // the stored table gives the Ident
    EXPECT_EQ(b.Eleves->ChercherNumeroParIdent(1001), n);

    // Refusals never reach the stored table.
    TEleve invalide{0, "X", 9, 0};
    EXPECT_THROW(b.Eleves->Creer(&invalide), EExceptionReferencementInvalide);
    TEleve autreIdent = e;
    autreIdent.Ident = 5;
    EXPECT_THROW(b.Eleves->Modifier(n, &autreIdent), EExceptionModificationIdent);
    EXPECT_THROW(b.Classes->Supprimer(b.ClasseA), EExceptionReferencementArticleSurSuppression);

    e.Classe = b.ClasseB;
    b.Eleves->Modifier(n, &e);
    EXPECT_EQ(b.Eleve(n).Classe, b.ClasseB);
    b.Eleves->Supprimer(n);
    EXPECT_FALSE(b.Eleves->ArticleExiste(n));
    EXPECT_EQ(p->Journal, (std::vector<std::string>{"Creer", "Modifier 1", "Supprimer 1"}));

    // Its exceptions pass through unchanged.
    p->Echec = true;
    TEleve f{0, "F", b.ClasseA, 0};
    AttendreRefus<EInOutError>([&] { b.Eleves->Creer(&f); }, "disque plein");

    b.Eleves->SetPersistance(nullptr);
    EXPECT_FALSE(vue->GetPersistanceXi());
    EXPECT_NE(b.NouvelEleve("En mémoire", b.ClasseA), 0u);
}

// ---- Search keys ----

TEST(XiClientServeur, VerifierValeursChampsZeroTolereSelonOption) {
    TGardeOptions garde;
    TBaseEssai b;
    const std::vector<TInfoChamp*> champs = b.Eleves->GetInfosChamps().GetListeChamps();
    const int32_t dernier = static_cast<int32_t>(champs.size()) - 1;
    TEleve cle{0, "", 0, 0};
    OptionsLibrairies.xi.autoriseZeroDansMasqueRecherche = true;
    EXPECT_TRUE(b.Eleves->VerifierValeursChamps(&cle, champs, dernier, 0));
    OptionsLibrairies.xi.autoriseZeroDansMasqueRecherche = false;
    EXPECT_FALSE(b.Eleves->VerifierValeursChamps(&cle, champs, dernier, 0));
    // Only the first fields count: Classe is the third.
    EXPECT_TRUE(b.Eleves->VerifierValeursChamps(&cle, champs, 1, 0));
    EXPECT_TRUE(b.Eleves->VerifierValeursChamps(&cle, champs, 10, 2));
    cle.Classe = 9;
    OptionsLibrairies.xi.autoriseZeroDansMasqueRecherche = true;
    EXPECT_FALSE(b.Eleves->VerifierValeursChamps(&cle, champs, dernier, 0));
}

// ---- Lifetime, class, ciphers, traces ----

TEST(XiClientServeur, UneTableDetruiteAvantLesAutresNeLaisseRienDePendant) {
    {
        TBaseEssai b;
        const uint32_t e = b.NouvelEleve("E", b.ClasseA);
        b.Classes = nullptr; // the designated table goes first
        TEleve m = b.Eleve(e);
        m.Classe = 2;
        EXPECT_NO_THROW(b.Eleves->Modifier(e, &m));
        EXPECT_NO_THROW(b.Eleves->Supprimer(e));
    }
    {
        TBaseEssai b;
        b.NouvelEleve("E", b.ClasseA);
        b.Eleves = nullptr; // the referencing table goes first
        EXPECT_FALSE(b.Classes->EstReference(b.ClasseA));
        EXPECT_NO_THROW(b.Classes->Supprimer(b.ClasseA));
    }
}

TEST(XiClientServeur, ClasseDeTable) {
    TBaseEssai b;
    EXPECT_EQ(b.Eleves->ClasseXi(), &TXiEleves::InfoClasse());
    EXPECT_TRUE(HeriteDe(b.Eleves->ClasseXi(), &TXiClientServeur_::InfoClasse()));
    EXPECT_FALSE(HeriteDe(b.Eleves->ClasseXi(), &TXiClasses::InfoClasse()));
    EXPECT_STREQ(b.Eleves->NomClasse(), "TXiEleves");
    EXPECT_EQ(b.Classes->TablesReferencantes(), (std::vector<TXiClientServeur_*>{b.Eleves.Get()}));
    EXPECT_EQ(b.Eleves->TablesReferencantes(), (std::vector<TXiClientServeur_*>{b.Eleves.Get()}));
}

TEST(XiClientServeur, ChainesChiffreesAvecLeChiffreurDeLaBase) {
    TRef<TXiClasses> xi = Creer<TXiClasses>();
    AttendreRefus<Exception>([&] { xi->EnChaineChiffree("secret"); }, SChiffreurNonAssigne);
    TRef<TChiffreurBase> chiffreur =
        Creer<TChiffreurBase>(TGestionSecretChiffrementSymetrique::CreerParDefaut(nullptr).Get());
    xi->SetChiffreurBase(chiffreur);
    const TypeChaineChiffree c = xi->EnChaineChiffree("Dupont");
    EXPECT_FALSE(c.EstVide());
    EXPECT_EQ(xi->EnChaineEnClair(c), "Dupont");
    EXPECT_EQ(xi->GetChiffreur(SD_Normale).Get(), chiffreur->GetChiffreur(1, 0).Get());
    // This key manager has no cipher for sensitive data.
    EXPECT_FALSE(xi->GetChiffreur(SD_Sensible));
}

TEST(XiClientServeur, TraceDUnNumeroEnIdent) {
    TRef<TXiClasses> xi = Creer<TXiClasses>();
    TDivision c{0, "6A"};
    xi->Creer(&c);
    TDivision sansIdent{0, "x"};
    xi->AjouterArticle(&sansIdent);
    const std::string present = xi->DebugNumeroEnIdent(1);
    EXPECT_EQ(present.rfind("Entrée DebugNumeroEnIdent numero=1\r\n", 0), 0u);
    EXPECT_NE(present.find("  Index par idents :\r\n  rang 1, numdurang = 2, numviaarticle = 2, ident = 0"),
              std::string::npos);
    EXPECT_NE(present.find("rang 2, numdurang = 1, numviaarticle = 1, ident = 1"), std::string::npos);
    const std::string nul = xi->DebugNumeroEnIdent(2);
    EXPECT_NE(nul.find("TBufferXi.GetNumeroAOffset_ = 0 (TXiClasses)\r\n  Contenu.Ident = $00 $00 $00 $00"),
              std::string::npos);
    const std::string absent = xi->DebugNumeroEnIdent(9);
    EXPECT_NE(absent.find("LPtrContenu = NIL"), std::string::npos);
    EXPECT_NE(absent.find("Numero 1 = Ident=1"), std::string::npos);
}

// The Ident index tells articles apart by their Ident alone: look-ups, refusals and order must
// follow every change, Idents added in order (a reading) or not, inside levels that roll back.
TEST(XiClientServeur, RechercheParIdentSuitAjoutsSuppressionsEtAnnulations) {
    TRef<TXiClasses> xi = Creer<TXiClasses>();
    std::map<uint32_t, uint32_t> modele; // Ident -> number
    std::mt19937 gen(42u);
    const auto ajouter = [&](uint32_t AIdent) {
        TDivision c{AIdent, "c"};
        const uint32_t n = xi->AjouterArticle(&c);
        if (modele.contains(AIdent)) {
            ASSERT_EQ(n, 0u) << AIdent;
            ASSERT_NE(xi->HookEnErreur(), nullptr);
            EXPECT_EQ(xi->HookEnErreur()->ToString(), "TIndexComparaison_ [Ident]");
        } else {
            ASSERT_NE(n, 0u) << AIdent;
            modele[AIdent] = n;
        }
    };
    const auto verifier = [&] {
        for (uint32_t ident = 0; ident < 5200; ++ident) {
            const auto it = modele.find(ident);
            ASSERT_EQ(xi->ChercherNumeroParIdent(ident), it == modele.end() ? 0u : it->second) << ident;
        }
        std::vector<uint32_t> ordre;
        for (const auto& [ident, numero] : modele)
            ordre.push_back(numero);
        ASSERT_EQ(xi->NumerosDansOrdreIdent(), ordre);
    };
    for (uint32_t ident = 1; ident <= 3000; ident += 2)
        ajouter(ident);
    ajouter(2999); // the last one again
    ajouter(1);
    verifier();
    for (int32_t i = 0; i < 1500; ++i)
        ajouter(1 + gen() % 5000);
    verifier();
    for (int32_t i = 0; i < 400; ++i) {
        auto it = std::next(modele.begin(), static_cast<long>(gen() % modele.size()));
        ASSERT_TRUE(xi->SupprimerArticle(it->second));
        modele.erase(it);
    }
    verifier();
    const std::map<uint32_t, uint32_t> avant = modele;
    TypeTransactionXi t = xi->DebuterTransaction();
    for (uint32_t ident = 5001; ident < 5100; ++ident)
        ajouter(ident);
    for (int32_t i = 0; i < 100; ++i) {
        auto it = std::next(modele.begin(), static_cast<long>(gen() % modele.size()));
        ASSERT_TRUE(xi->SupprimerArticle(it->second));
        modele.erase(it);
    }
    verifier();
    t.Annuler();
    modele = avant;
    verifier();
}

// A table whose Ident index is not unique: equal Idents live side by side and a look-up gives the
// first in index order (the lowest number), even before the index placed them.
TEST(XiClientServeur, RechercheParIdentDansUnIndexNonUnique) {
    class TXiNonUnique : public TXiClientServeur_ {
    public:
        TXiNonUnique() : TXiClientServeur_(DescripteurArticle<TDivision>(), modeNonUnique) {}
    };
    TRef<TXiNonUnique> xi = Creer<TXiNonUnique>();
    for (uint32_t ident : {7u, 3u, 7u, 5u, 3u}) {
        TDivision c{ident, "c"};
        ASSERT_NE(xi->AjouterArticle(&c), 0u);
    }
    EXPECT_EQ(xi->ChercherNumeroParIdent(7), 1u);
    EXPECT_EQ(xi->ChercherNumeroParIdent(3), 2u);
    EXPECT_EQ(xi->ChercherNumeroParIdent(4), 0u);
    TDivision c{4, "c"};
    const uint32_t n = xi->AjouterArticle(&c);
    EXPECT_EQ(xi->ChercherNumeroParIdent(4), n);
    ASSERT_TRUE(xi->SupprimerArticle(1));
    EXPECT_EQ(xi->ChercherNumeroParIdent(7), 3u);
}

// A search by prefix alone needs an index whose prefix is its whole key.
TEST(XiClientServeur, RechercheParPrefixeRefuseeSurUneCleQueLePrefixeNeDitPas) {
    TRef<TXiClasses> xi = Creer<TXiClasses>();
    ASSERT_TRUE(xi->IndexParIdent()->CleParPrefixeExact());
    auto* parNom = TIndexComparaison_::Create(xi.Get(), xi->CreerComparateurChamps({"Nom"}), ModeIndexDeclare(false));
    EXPECT_FALSE(parNom->CleParPrefixeExact());
    EXPECT_THROW(parNom->ChercherNumeroParPrefixe({1, 0}), ENotSupportedException);
}
