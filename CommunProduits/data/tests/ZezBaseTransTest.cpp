#include "CommunProduits/data/ZezBaseTrans.h"

#include "CommunProduits/data/tests/FichierZezBaseEssai.h"
#include "CommunProduits/data/tests/ZezBaseTransEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace essai_zez;
using namespace essai_trans;

namespace {

// The alias of each command of a serialised array ("MA", "SB", "MP"), read back from its bytes.
std::vector<std::string> Alias(const std::vector<TypeCommandeSerialisee>& ACommandes) {
    std::vector<std::string> r;
    for (const TypeCommandeSerialisee& c : ACommandes) {
        // "CMD" block: Int32 3, "CMD", Int32 length, then the alias as a string.
        EXPECT_GE(c.Flux.size(), 17u);
        r.emplace_back(reinterpret_cast<const char*>(c.Flux.data()) + 15, c.Flux[11]);
        EXPECT_TRUE(c.Actions.Contient(ACS_EcritureDansFichier) && c.Actions.Contient(ACS_DiffusionClient));
    }
    return r;
}

// Every notification a table subscriber receives, as text.
struct TAbonneXi {
    std::vector<std::string> Journal;
    void Changement(const TypeOperationXi& AOp) {
        std::string t = std::to_string(static_cast<int>(AOp.Operation)) + ":";
        for (uint32_t n : AOp.Numeros)
            t += " " + std::to_string(n);
        for (const void* c : AOp.Contenus)
            t += " [" + static_cast<const TGroupe*>(c)->Nom + "]";
        Journal.push_back(t);
    }
};

class ZezBaseTrans : public ::testing::Test {
protected:
    TEnregistrementLocal Enregistrement;
    TEnsembleTrans E;
};

} // namespace

TEST_F(ZezBaseTrans, LaBaseEnMemoireOuvreSesTransactionsParLaBaseStockee) {
    EXPECT_EQ(E.BaseXi->GetBaseTrans(), static_cast<IBaseTrans*>(E.Base.Get()));
    TRef<ITransactionZezBase> t = E.BaseXi->DebuterTransaction(false);
    ASSERT_TRUE(dynamic_cast<TZezTransaction*>(t.Get()));
    EXPECT_TRUE(E.Base->TransactionEnCours());
    EXPECT_EQ(E.Base->GetTransactionCourante().Get(), t.Get());
    t->Commit();
    EXPECT_FALSE(E.Base->TransactionEnCours());
    // A detached copy leaves the in-memory base's access alone; letting the base go removes it.
    TRef<TZezBase> clone = E.Base->CreerClone();
    EXPECT_EQ(E.BaseXi->GetBaseTrans(), static_cast<IBaseTrans*>(E.Base.Get()));
    clone->Detruire();
    E.Base->SetBaseXi(nullptr);
    EXPECT_EQ(E.BaseXi->GetBaseTrans(), nullptr);
    E.Base->SetBaseXi(E.BaseXi.get());
}

TEST_F(ZezBaseTrans, PlusieursTablesValideesOuAnnuleesAvecLeursCommandes) {
    E.Controler();
    const uint32_t g = E.CreerGroupe("Bleus");
    E.Envoyeur->Locaux.clear();
    E.Envoyeur->Distants.clear();
    const auto avant = E.Contenu();
    for (bool valider : {false, true}) {
        SCOPED_TRACE(valider);
        TRef<ITransactionZezBase> t = E.BaseXi->DebuterTransaction(false);
        E.CreerMembre("Ana", "s1", g);
        E.RenommerGroupe(g, "Verts");
        E.BaseXi->Groupes->Supprimer(E.CreerGroupe("Rouges"));
        EXPECT_TRUE(E.Envoyeur->Locaux.empty()) << "nothing goes before the commit";
        if (!valider) {
            t->Rollback();
            EXPECT_EQ(E.Contenu(), avant);
            EXPECT_TRUE(E.Envoyeur->Locaux.empty());
            EXPECT_TRUE(E.Envoyeur->Distants.empty());
            continue;
        }
        t->Commit();
        ASSERT_EQ(E.Envoyeur->Locaux.size(), 1u);
        EXPECT_EQ(Alias(E.Envoyeur->Locaux[0]), (std::vector<std::string>{"MA", "MA", "MA", "SB"}));
        ASSERT_EQ(E.Envoyeur->Distants.size(), 1u);
        EXPECT_EQ(E.Envoyeur->Distants[0].size(), 4u);
        EXPECT_EQ(E.Envoyeur->Identifiants[0], TGuid::Parse(CListePrincipale));
        EXPECT_EQ(E.Contenu().size(), avant.size() + 1);
    }
}

TEST_F(ZezBaseTrans, CommandesDeLEnfantRemonteesAuParent) {
    E.Controler();
    // The child's commands reach the parent at the child's commit, after the parent's of that time.
    {
        TRef<ITransactionZezBase> parent = E.BaseXi->DebuterTransaction(false);
        E.CreerGroupe("P1");
        TRef<ITransactionZezBase> enfant = E.BaseXi->DebuterTransaction(false);
        const uint32_t g = E.CreerGroupe("E1");
        E.BaseXi->Groupes->Supprimer(g);
        enfant->Commit();
        E.CreerGroupe("P2");
        EXPECT_TRUE(E.Envoyeur->Locaux.empty());
        parent->Commit();
    }
    ASSERT_EQ(E.Envoyeur->Locaux.size(), 1u);
    EXPECT_EQ(Alias(E.Envoyeur->Locaux[0]), (std::vector<std::string>{"MA", "MA", "SB", "MA"}));
    // A child that commits inside a parent that rolls back: nothing goes anywhere.
    E.Envoyeur->Locaux.clear();
    const auto avant = E.Contenu();
    TRef<ITransactionZezBase> parent = E.BaseXi->DebuterTransaction(false);
    TRef<ITransactionZezBase> enfant = E.BaseXi->DebuterTransaction(false);
    E.CreerGroupe("Perdu");
    enfant->Commit();
    EXPECT_EQ(dynamic_cast<TZezTransaction&>(*parent).Commandes().size(), 1u);
    parent->Rollback();
    EXPECT_TRUE(E.Envoyeur->Locaux.empty());
    EXPECT_EQ(E.Contenu(), avant);
}

TEST_F(ZezBaseTrans, QuandUneModificationDevientUneCommande) {
    TRef<TInterlocuteurEssai> distant = Creer<TInterlocuteurEssai>(CListeSecondaire);
    struct Cas {
        const char* Nom;
        std::function<void(TEnsembleTrans&)> Preparer;
        size_t Envois;
    } cas[] = {
        {"controlee", [](TEnsembleTrans&) {}, 1},
        {"programme sans enregistrement", [](TEnsembleTrans&) { SetEnregistrementCommandesLocales(false); },
         0},
        {"modifications non controlees", [](TEnsembleTrans& e) { e.Base->SetModificationsControlees(false); },
         0},
        {"sans envoyeur", [](TEnsembleTrans& e) { e.Base->AttacherEnvoyeursCommandes(nullptr, nullptr); }, 0},
        {"non chargee", [](TEnsembleTrans& e) { e.Base->EnleverEtat(CEtatChargee); }, 0},
        {"en lecture", [](TEnsembleTrans& e) { e.Base->AjouterEtat(CEtatLectureDonnees); }, 0},
        {"en ecriture", [](TEnsembleTrans& e) { e.Base->AjouterEtat(CEtatEcriture); }, 0},
        {"modifications provisoires",
         [](TEnsembleTrans& e) { e.Base->EnleverEtat(CEtatModificationsDefinitives); }, 0},
        {"client d'une base distante",
         [&distant](TEnsembleTrans& e) {
             distant->Distante = true;
             e.Base->SetInterlocuteur(distant.Get());
         },
         0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TEnregistrementLocal enregistrement;
        TEnsembleTrans e;
        e.Controler();
        c.Preparer(e);
        e.CreerGroupe("G");
        EXPECT_EQ(e.Envoyeur->Locaux.size(), c.Envois);
    }
}

TEST_F(ZezBaseTrans, ValidationSansCommandeNAppellePasLesEnvoyeurs) {
    E.Controler();
    TRef<ITransactionZezBase> t = E.BaseXi->DebuterTransaction(false);
    t->Commit();
    E.Base->TransmettreCommandes({}, true);
    EXPECT_TRUE(E.Envoyeur->Locaux.empty());
    EXPECT_TRUE(E.Envoyeur->Distants.empty());
    // Outside control, only a forced array reaches the local sender.
    E.Base->SetModificationsControlees(false);
    TypeCommandeSerialisee c{{1, 2, 3}, {ACS_EcritureDansFichier}};
    E.Base->TransmettreCommandes({&c, 1}, false);
    EXPECT_TRUE(E.Envoyeur->Locaux.empty());
    E.Base->TransmettreCommandes({&c, 1}, true);
    EXPECT_EQ(E.Envoyeur->Locaux.size(), 1u);
    EXPECT_TRUE(E.Envoyeur->Distants.empty());
}

TEST_F(ZezBaseTrans, SimulationProvisoireSurLInterlocuteurPrincipal) {
    TRef<TInterlocuteurEssai> secondaire = Creer<TInterlocuteurEssai>(CListeSecondaire);
    E.Base->SetInterlocuteurSecondaire(secondaire.Get());
    EXPECT_EQ(E.BaseXi->GetInterlocuteur(), static_cast<IInterlocuteur*>(secondaire.Get()));
    EXPECT_FALSE(E.Base->ModificationsProvisoires());
    TRef<ITransactionZezBase> simulation = E.BaseXi->DebuterTransaction(true);
    EXPECT_TRUE(simulation->EstSimulation());
    EXPECT_TRUE(E.Base->ModificationsProvisoires());
    EXPECT_TRUE(E.BaseXi->DrapeauBaseTrans());
    EXPECT_EQ(E.BaseXi->GetInterlocuteur(), static_cast<IInterlocuteur*>(E.Principal.Get()));
    // A transaction inside the simulation stays in it.
    TRef<ITransactionZezBase> dedans = E.BaseXi->DebuterTransaction(false);
    EXPECT_EQ(E.Base->NombreSimulations(), 2);
    dedans->Commit();
    simulation->Rollback();
    EXPECT_EQ(E.Base->NombreSimulations(), 0);
    EXPECT_FALSE(E.Base->ModificationsProvisoires());
    EXPECT_EQ(E.BaseXi->GetInterlocuteur(), static_cast<IInterlocuteur*>(secondaire.Get()));
}

TEST_F(ZezBaseTrans, TransactionRefuseeSurUneBaseDistante) {
    E.Principal->Distante = true;
    try {
        E.BaseXi->DebuterTransaction(false);
        FAIL() << "refused";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), SImpossibleTransactionBaseDistante);
    }
    EXPECT_FALSE(E.Base->TransactionEnCours());
    // A simulation is allowed there, and a write transaction on a base without peer.
    E.BaseXi->DebuterTransaction(true)->Rollback();
    E.Base->SetInterlocuteur(nullptr);
    E.BaseXi->DebuterTransaction(false)->Commit();
}

TEST_F(ZezBaseTrans, CommandeRecueSousTransactionRefuseeEtRejeuDemandeALExterieure) {
    TEnsembleTrans source;
    const uint32_t g = source.CreerGroupe("Reçu");
    TRef<TCommandeModificationArticleElementaire> ma =
        Creer<TCommandeModificationArticleElementaire>(*source.Base->ZezGroupes, CGenreCreation, g);
    TRef<ITransactionZezBase> externe = E.BaseXi->DebuterTransaction(false);
    TRef<ITransactionZezBase> interne = E.BaseXi->DebuterTransaction(false);
    try {
        E.Base->ZezGroupes->ExecuterCommande(ma.Get());
        FAIL() << "refused";
    } catch (const EExceptionTraitementCommandeSousTransaction& e) {
        EXPECT_STREQ(e.what(), SModificationBaseSousTransaction);
    }
    EXPECT_TRUE(E.BaseXi->Groupes->GetNumerosArticles().empty());
    EXPECT_TRUE(dynamic_cast<TZezTransaction&>(*externe).RejeuDemande());
    EXPECT_FALSE(dynamic_cast<TZezTransaction&>(*interne).RejeuDemande());
    interne->Commit();
    externe->Commit();
    EXPECT_FALSE(dynamic_cast<TZezTransaction&>(*externe).RejeuDemande()) << "cleared at the end";
    // Without a transaction the command changes the table.
    EXPECT_FALSE(E.Base->ZezGroupes->ExecuterCommande(ma.Get()));
    EXPECT_EQ(E.NumeroGroupe("Reçu"), 1u);
    // A command that is no article command.
    TRef<TCommandeNotification> no = Creer<TCommandeNotification>();
    EXPECT_THROW(E.Base->ZezGroupes->ExecuterCommande(no.Get()), EInvalidCast);
}

TEST_F(ZezBaseTrans, AnnoncesDesCreationsModificationsSuppressions) {
    TAbonneXi abonne;
    E.BaseXi->Publisher().AbonnerXi(CallbackNotificationXi<&TAbonneXi::Changement>(&abonne),
                                    E.BaseXi->Groupes);
    const uint32_t a = E.CreerGroupe("A");
    const uint32_t b = E.CreerGroupe("B");
    const uint32_t c = E.CreerGroupe("C");
    E.RenommerGroupe(b, "B2");
    const uint32_t ordre[] = {c, a, b};
    E.BaseXi->Groupes->Supprimer(ordre);
    EXPECT_EQ(abonne.Journal,
              (std::vector<std::string>{"1: 0 [A]", "2: 1", "1: 0 [B]", "2: 2", "1: 0 [C]", "2: 3",
                                        "3: 2 [B2]", "4: 2", "5: 3 1 2", "6: 3 1 2"}));
    // A received "MA" is announced while it executes.
    TEnsembleTrans source;
    TRef<TCommandeModificationArticleElementaire> ma = Creer<TCommandeModificationArticleElementaire>(
        *source.Base->ZezGroupes, CGenreCreation, source.CreerGroupe("Reçu"));
    abonne.Journal.clear();
    EXPECT_FALSE(E.Base->ZezGroupes->ExecuterCommande(ma.Get()));
    EXPECT_EQ(abonne.Journal, (std::vector<std::string>{"1: 0 [Reçu]", "2: 1"}));
    // Nothing is announced while the changes are provisional.
    abonne.Journal.clear();
    E.Base->EnleverEtat(CEtatModificationsDefinitives);
    E.CreerGroupe("Muet");
    EXPECT_TRUE(abonne.Journal.empty());
    E.BaseXi->Publisher().DesabonnerXi(CallbackNotificationXi<&TAbonneXi::Changement>(&abonne),
                                       E.BaseXi->Groupes);
}

TEST_F(ZezBaseTrans, FinDeMiseAJourAnnuleLesTransactionsOuvertes) {
    E.CreerGroupe("Reste");
    const auto avant = E.Contenu();
    ASSERT_TRUE(E.Base->DebuterMiseAJour());
    TRef<ITransactionZezBase> externe = E.BaseXi->DebuterTransaction(false);
    E.CreerGroupe("Annulé 1");
    TRef<ITransactionZezBase> interne = E.BaseXi->DebuterTransaction(false);
    E.CreerGroupe("Annulé 2");
    E.Base->TerminerMiseAJour();
    EXPECT_FALSE(E.Base->TransactionEnCours());
    EXPECT_EQ(E.Contenu(), avant);
    EXPECT_TRUE(E.Base->DebuterMiseAJour()) << "the latch is released";
    E.Base->TerminerMiseAJour();
}

TEST_F(ZezBaseTrans, ModificationDeParametreEnCommandeMP) {
    E.Controler();
    E.Base->Grille->SetNombre(7);
    ASSERT_EQ(E.Envoyeur->Locaux.size(), 1u);
    EXPECT_EQ(Alias(E.Envoyeur->Locaux[0]), std::vector<std::string>{"MP"});
    // Forced while not controlled: the local sender only.
    E.Envoyeur->Locaux.clear();
    E.Envoyeur->Distants.clear();
    E.Base->SetModificationsControlees(false);
    TRef<ICustomParametre> v(CreerParametreInteger(3, "ANombre").Get());
    E.Base->SignalerModificationParametre("GRILLE", 1, {&v, 1}, true);
    EXPECT_EQ(E.Envoyeur->Locaux.size(), 1u);
    EXPECT_TRUE(E.Envoyeur->Distants.empty());
    E.Base->SignalerModificationParametre("GRILLE", 1, {&v, 1}, false);
    EXPECT_EQ(E.Envoyeur->Locaux.size(), 1u);
    // A name given twice fails.
    E.Base->SetModificationsControlees(true);
    TRef<ICustomParametre> deux[] = {v, v};
    EXPECT_THROW(E.Base->SignalerModificationParametre("GRILLE", 1, deux, false), EListError);
    // A base that does not record opens its work session instead.
    E.Base->EnleverEtat(CEtatChargee);
    const int avant = E.Personnalisation->Session->Ouvertures;
    E.Base->SignalerModificationParametre("GRILLE", 1, {&v, 1}, true);
    EXPECT_EQ(E.Personnalisation->Session->Ouvertures, avant + 1);
    EXPECT_EQ(E.Envoyeur->Locaux.size(), 1u);
}

TEST_F(ZezBaseTrans, LeServeurNEnregistreRien) {
    SetEnregistrementCommandesLocales(false);
    E.Controler();
    E.CreerGroupe("G");
    E.Base->Grille->SetNombre(4);
    const int avant = E.Personnalisation->Session->Ouvertures;
    TRef<ICustomParametre> v(CreerParametreInteger(3, "ANombre").Get());
    E.Base->SignalerModificationParametre("GRILLE", 1, {&v, 1}, true);
    EXPECT_TRUE(E.Envoyeur->Locaux.empty());
    EXPECT_EQ(E.Personnalisation->Session->Ouvertures, avant);
}

TEST_F(ZezBaseTrans, LaCouchePartDUnEnregistrementVide) {
    // The working record held "Long nom" last; a conversion that leaves the name finds it empty.
    E.CreerGroupe("Long nom");
    E.Controler();
    TEnsembleTrans copie;
    const uint32_t g = E.CreerGroupe("<sans nom>");
    TRef<TCommandeModificationArticleElementaire> ma =
        Creer<TCommandeModificationArticleElementaire>(*E.Base->ZezGroupes, CGenreCreation, g);
    EXPECT_EQ(static_cast<TZezGroupe*>(ma->Enregistrement())->Nom, "");
}

TEST(ZezXiTrans, DansUneBaseNonTransactionnelleErreurDeConversion) {
    TEnsembleZez e;
    TParametresZezXi p;
    p.ZezBase = e.Base.Get();
    p.Nom = "ORPHELINE";
    TRef<TZezXiGroupesTrans> t = CreerZezDonnee<TZezXiGroupesTrans>(p);
    EXPECT_THROW(t->BaseTrans(), EInvalidCast);
}

// A product's transactional base that checks and notes its writes.
class TZezBaseTransControlee : public TZezBaseTransEssai {
public:
    using TZezBaseTransEssai::TZezBaseTransEssai;
    std::vector<std::string> Journal;
    TRef<IResultat> ResultatControle;
    void PreparerEcriture(bool AVersFormateur) override {
        Journal.push_back(AVersFormateur ? "PreparerEcriture formateur" : "PreparerEcriture fichier");
    }
    TRef<IResultat> ControlerBase(int32_t AMoment) override {
        Journal.push_back("ControlerBase " + std::to_string(AMoment));
        return ResultatControle;
    }
};

TEST(ZezBaseTransFichier, EnregistrerFichierPasseParLesControlesDeLaBase) {
    using TEnsembleControle = essai_fichier_zez::TEnsembleFichierDe<TZezBaseTransControlee>;
    essai_fichier_zez::TDossierEssai dossier;
    TEnsembleControle e;
    e.Fichier().SetNomFichier(dossier.Nom("base.zz"), true);
    e.Base->SetNomFichier(e.Fichier().GetNomFichier());
    ASSERT_FALSE(e.Fichier().Creer(GOF_LectureEcriture));
    std::vector<TRef<IResultat>> observes;
    e.Base->SetObservateurResultats(essai_fichier_zez::ObservateurResultats([&](const TRef<IResultat>& R) {
                                        observes.push_back(R);
                                    }).Get());
    e.Base->ControleursPreEcriture().push_back([&](TZezBase&) { e.Base->Journal.push_back("controleur"); });
    e.Base->ResultatControle = Creer<TErreur>("à revoir");

    e.Base->EnregistrerFichier();
    EXPECT_EQ(e.Base->Journal,
              (std::vector<std::string>{"controleur", "PreparerEcriture fichier", "ControlerBase 12"}));
    ASSERT_EQ(observes.size(), 1u) << "the observer hears the write";
    ASSERT_TRUE(observes[0]);
    EXPECT_TRUE(essai_fichier_zez::Contient(essai_fichier_zez::Messages(observes[0]), "à revoir"));

    // A controller that refuses stops the write: the file keeps its content.
    const auto avant = essai_fichier_zez::LireOctets(dossier.Nom("base.zz"));
    e.CreerGroupe("Refusé");
    e.Base->ControleursPreEcriture().push_back([](TZezBase&) {
        throw EExceptionControlePreEcriture(TRef<IResultat>(Creer<TErreur>("base verrouillée").Get()));
    });
    EXPECT_THROW(e.Base->EnregistrerFichier(), EExceptionEcritureFichier);
    EXPECT_EQ(essai_fichier_zez::LireOctets(dossier.Nom("base.zz")), avant);
}

TEST(ZezBaseTransFichier, EnregistrerFichierEcritLaBaseDansSonFichier) {
    using TEnsembleFichierTrans = essai_fichier_zez::TEnsembleFichierDe<TZezBaseTransEssai>;
    essai_fichier_zez::TDossierEssai dossier;
    const std::string nom = dossier.Nom("base.zz");
    TEnsembleFichierTrans source;
    source.Fichier().SetNomFichier(nom, true);
    source.Base->SetNomFichier(source.Fichier().GetNomFichier());
    ASSERT_FALSE(source.Fichier().Creer(GOF_LectureEcriture));
    source.CreerGroupe("Écrit");
    source.Base->EnregistrerFichier();

    TEnsembleFichierTrans cible;
    cible.Fichier().SetNomFichier(nom, true);
    ASSERT_FALSE(cible.Fichier().Ouvrir(GOF_LectureSeule, false));
    EXPECT_FALSE(cible.Fichier().Lire(1, {}, nullptr));
    EXPECT_EQ(cible.Contenu(), source.Contenu());
    EXPECT_EQ(cible.Contenu().size(), 1u);
}
