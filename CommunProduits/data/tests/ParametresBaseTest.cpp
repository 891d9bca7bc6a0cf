#include "CommunProduits/data/ParametresBase.h"

#include "BaseXiEssai.h"
#include "CommunProduits/base/ExceptionLectureFichier.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/data/TransactionsBase.h"
#include "CommunProduits/security/Chiffrement.h"
#include "CommunProduits/security/Chiffreur.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace qv;
using namespace essai_base;

namespace {

// A time-grid block. Setters of its writing interface: 0 SetNombreJours, 1 SetLibelle,
// 2 SetJourOuvre. Each form it is written or read in goes into Appels.
class TParametresGrille : public TParametresBase {
public:
    const char* NomClasse() const noexcept override { return "TParametresGrille"; }

    std::vector<std::string> Appels;

    int32_t NombreJours() const { return FNombreJours; }
    const std::string& Libelle() const { return FLibelle; }
    uint8_t JoursOuvres() const { return FJoursOuvres; }

    void SetNombreJours(int32_t ANombreJours) {
        if (ANombreJours == FNombreJours)
            return;
        SauvegarderPourRollback();
        FNombreJours = ANombreJours;
        if (!AutoriserModification())
            SignalerModification(0, {CreerParametreInteger(ANombreJours, "ANombreJours")});
        if (GetPublisher())
            GetPublisher()->NotifierParametreBase(*this, cNotifApresModification, "NOMBREJOURS",
                                                  &FNombreJours);
    }
    void SetLibelle(const std::string& ALibelle) {
        if (ALibelle == FLibelle)
            return;
        SauvegarderPourRollback();
        FLibelle = ALibelle;
        if (!AutoriserModification())
            SignalerModification(1, {CreerParametreString(ALibelle, "ALibelle")});
    }
    void SetJourOuvre(int32_t AJour, bool AOuvre) {
        const uint8_t bit = static_cast<uint8_t>(1u << AJour);
        const uint8_t jours = AOuvre ? FJoursOuvres | bit : FJoursOuvres & ~bit;
        if (jours == FJoursOuvres)
            return;
        SauvegarderPourRollback();
        FJoursOuvres = jours;
        if (!AutoriserModification())
            SignalerModification(
                2, {CreerParametreInteger(AJour, "AJour"), CreerParametreBooleen(AOuvre, "AOuvre")});
    }

    void EcrireValeurs(IFormatter& F) override {
        Appels.push_back("Ecrire");
        F.EcrireInteger(FNombreJours);
        F.EcrireString(FLibelle);
        F.EcrireByte(FJoursOuvres);
    }
    void LireValeurs(IFormatter& F) override {
        Appels.push_back("Lire");
        FNombreJours = F.LireInteger();
        FLibelle = F.LireString();
        FJoursOuvres = F.LireByte();
    }
    void LireValeursPersistance(IFormatter& F) override {
        Appels.push_back("LirePersistance");
        TParametresBase::LireValeursPersistance(F);
    }
    void EcrireValeursRollback(IFormatter& F) override {
        Appels.push_back("EcrireRollback");
        TParametresBase::EcrireValeursRollback(F);
    }
    void LireValeursRollback(IFormatter& F) override {
        Appels.push_back("LireRollback");
        TParametresBase::LireValeursRollback(F);
    }
    void AppliquerModification(uint32_t ANumero, const TDictionnaireParametres& AValeurs) override {
        switch (ANumero) {
        case 0:
            SetNombreJours(AValeurs.GetInteger("ANombreJours"));
            break;
        case 1:
            SetLibelle(AValeurs.GetString("ALibelle"));
            break;
        case 2:
            SetJourOuvre(AValeurs.GetInteger("AJour"), AValeurs.GetBooleen("AOuvre"));
            break;
        default:
            break;
        }
    }

private:
    int32_t FNombreJours = 5;
    std::string FLibelle = "Semaine";
    uint8_t FJoursOuvres = 0x1F;
};

// The stored form of a block: answers AutoriserModification with Autorise and keeps what it was told
// as "number:Name=value,...", followed by "!" when forced.
class TEnregistreurEssai : public TImplemente<TObjetInterfacable, IPersistanceParametresBase> {
public:
    bool Autorise = true;
    int Demandes = 0;
    std::vector<std::string> Signalements;

    void SignalerModification(uint32_t ANumero, std::span<const TRef<ICustomParametre>> AValeurs,
                              bool AForcer) override {
        std::string s = std::to_string(ANumero) + ":";
        for (const TRef<ICustomParametre>& p : AValeurs) {
            s += (s.back() == ':' ? "" : ",") + p->GetNom() + "=";
            if (TRef<IParametreInteger> i = Supports<IParametreInteger>(p))
                s += std::to_string(i->GetValeur());
            else if (TRef<IParametreBooleen> b = Supports<IParametreBooleen>(p))
                s += b->GetValeur() ? "vrai" : "faux";
            else if (TRef<IParametreString> t = Supports<IParametreString>(p))
                s += t->GetValeur();
        }
        Signalements.push_back(s + (AForcer ? "!" : ""));
    }
    bool AutoriserModification() override {
        ++Demandes;
        return Autorise;
    }
    uint32_t GetNumeroBase() override { return 1; }
    std::string GetNomFichierBase() override { return {}; }
    bool EstBaseChargee() override { return true; }
};

class TBaseParametres : public TBaseEssai {
public:
    using TBaseEssai::TBaseEssai;
    TParametresGrille* Grille = nullptr;

protected:
    void CreerParametres() override {
        TRef<TParametresGrille> g = Creer<TParametresGrille>();
        Grille = g.Get();
        AjouterParametres(Grille);
    }
};

// The block linked as the stored base links it: transaction access and stored form.
class ParametresBase : public ::testing::Test {
protected:
    std::unique_ptr<TBaseParametres> Base = CreerBaseXi<TBaseParametres>(1);
    TParametresGrille& Grille = *Base->Grille;
    TRef<TBaseTransEssai> Trans = Creer<TBaseTransEssai>();
    TRef<TEnregistreurEssai> Enregistreur = Creer<TEnregistreurEssai>();

    void SetUp() override {
        Trans->Fabrique = [this](bool ASimulation) -> TRef<ITransactionZezBase> {
            return CreerTransactionBase<TTransactionZezEssai>(Trans.Get(), Base.get(), ASimulation);
        };
        TSetupBaseXi::SetBaseTrans(*Base, Trans.Get());
        Grille.SetBaseTrans(Trans.Get());
        Grille.SetPersistanceParametresBase(Enregistreur.Get());
    }
    void TearDown() override {
        Trans->Courante = nullptr;
        Grille.SetBaseTrans(nullptr);
        Grille.SetPersistanceParametresBase(nullptr);
        TSetupBaseXi::SetBaseTrans(*Base, nullptr);
        Trans->Fabrique = nullptr;
    }

    // "days|label|open days in hexadecimal"
    std::string Etat() const {
        char jours[3];
        std::snprintf(jours, sizeof jours, "%02X", Grille.JoursOuvres());
        return std::to_string(Grille.NombreJours()) + "|" + Grille.Libelle() + "|" + jours;
    }
    int Sauvegardes() const {
        int n = 0;
        for (const std::string& a : Grille.Appels)
            n += a == "EcrireRollback";
        return n;
    }
    static TInfosRollbackParametresBase* Sauvegarde(ITransactionBase* ATransaction) {
        return dynamic_cast<TInfosRollbackParametresBase*>(
            ATransaction->GetInfosTransactionSupplementaire("InfoRollback_TParametresGrille"));
    }
};

TEST_F(ParametresBase, UnchangedValueSavesAndReportsNothing) {
    Enregistreur->Autorise = false;
    TRef<ITransactionZezBase> t = Base->DebuterTransaction(false);
    Grille.SetNombreJours(5);
    Grille.SetLibelle("Semaine");
    Grille.SetJourOuvre(0, true);
    EXPECT_EQ(Sauvegarde(t.Get()), nullptr);
    EXPECT_EQ(Sauvegardes(), 0);
    EXPECT_EQ(Enregistreur->Demandes, 0);
    EXPECT_TRUE(Enregistreur->Signalements.empty());
    t->Commit();
}

// Each step: "D" opens a transaction (S: a simulation), "C" / "R" commits / rolls back the innermost,
// "J<n>" sets the days, "L<text>" the label, "=<state>" checks the block, "#<n>" the saves written.
TEST_F(ParametresBase, TransactionsRestoreTheBlockAsEachLevelFirstSawIt) {
    struct TCas {
        const char* Nom;
        std::vector<std::string> Etapes;
    };
    const std::vector<TCas> cas = {
        {"two changes in one transaction: one save, rollback to before the first",
         {"D", "J6", "LCycle", "#1", "=6|Cycle|1F", "R", "=5|Semaine|1F"}},
        {"first change in the inner level saves both; each rollback restores the start",
         {"D", "D", "J6", "#2", "R", "=5|Semaine|1F", "J7", "#2", "R", "=5|Semaine|1F"}},
        {"changed in the outer level then in the inner: saved twice",
         {"D", "J6", "D", "LCycle", "#2", "R", "=6|Semaine|1F", "R", "=5|Semaine|1F"}},
        {"inner commit keeps the outer save",
         {"D", "D", "J6", "C", "J7", "#2", "=7|Semaine|1F", "R", "=5|Semaine|1F"}},
        {"commit keeps the values", {"D", "J6", "D", "LCycle", "C", "C", "=6|Cycle|1F"}},
        {"a simulation rolled back leaves the block as before",
         {"S", "J6", "D", "J8", "C", "R", "=5|Semaine|1F"}},
        {"after a rollback a new transaction saves again",
         {"D", "J6", "R", "D", "J7", "#2", "R", "=5|Semaine|1F"}},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        std::vector<TRef<ITransactionZezBase>> pile;
        for (const std::string& e : c.Etapes) {
            SCOPED_TRACE(e);
            const std::string reste = e.substr(1);
            switch (e[0]) {
            case 'D':
            case 'S':
                pile.push_back(Base->DebuterTransaction(e[0] == 'S'));
                break;
            case 'C':
                pile.back()->Commit();
                pile.pop_back();
                break;
            case 'R':
                pile.back()->Rollback();
                pile.pop_back();
                break;
            case 'J':
                Grille.SetNombreJours(std::stoi(reste));
                break;
            case 'L':
                Grille.SetLibelle(reste);
                break;
            case '=':
                EXPECT_EQ(Etat(), reste);
                break;
            case '#':
                EXPECT_EQ(Sauvegardes(), std::stoi(reste));
                break;
            }
        }
        ASSERT_TRUE(pile.empty());
        EXPECT_EQ(Trans->Courante, nullptr);
        // Back to the start for the next case, outside any transaction.
        Grille.SetNombreJours(5);
        Grille.SetLibelle("Semaine");
        Grille.Appels.clear();
    }
}

TEST_F(ParametresBase, TablesAndBlockCommittedAndRolledBackTogether) {
    const uint32_t classe = CreerClasse(*Base->Classes, "6A");
    auto changer = [&] {
        CreerClasse(*Base->Classes, "6B");
        CreerEleve(*Base->Eleves, "Léa", classe);
        Grille.SetNombreJours(6);
        Grille.SetJourOuvre(5, true);
    };

    TRef<ITransactionZezBase> t = Base->DebuterTransaction(false);
    changer();
    t->Rollback();
    EXPECT_EQ(Base->Classes->NombreArticles(), 1u);
    EXPECT_EQ(Base->Eleves->NombreArticles(), 0u);
    EXPECT_EQ(Etat(), "5|Semaine|1F");

    // Inner levels committed, then the whole undone by the outer one.
    TRef<ITransactionZezBase> exterieure = Base->DebuterTransaction(false);
    TRef<ITransactionZezBase> interieure = Base->DebuterTransaction(false);
    changer();
    interieure->Commit();
    EXPECT_EQ(Etat(), "6|Semaine|3F");
    exterieure->Rollback();
    EXPECT_EQ(Base->Classes->NombreArticles(), 1u);
    EXPECT_EQ(Base->Eleves->NombreArticles(), 0u);
    EXPECT_EQ(Etat(), "5|Semaine|1F");

    t = Base->DebuterTransaction(false);
    changer();
    t->Commit();
    EXPECT_EQ(Base->Classes->NombreArticles(), 2u);
    EXPECT_EQ(Base->Eleves->NombreArticles(), 1u);
    EXPECT_EQ(Etat(), "6|Semaine|3F");
    EXPECT_EQ(Trans->Courante, nullptr);
}

TEST_F(ParametresBase, WithoutTransactionAccessNothingIsSaved) {
    // No transaction open: nothing to save into.
    Grille.SetNombreJours(6);
    EXPECT_EQ(Sauvegardes(), 0);

    // A detached base: the tables are undone, the block cannot be.
    Grille.SetBaseTrans(nullptr);
    TRef<ITransactionZezBase> t = Base->DebuterTransaction(false);
    CreerClasse(*Base->Classes, "6A");
    Grille.SetNombreJours(7);
    EXPECT_EQ(Sauvegarde(t.Get()), nullptr);
    t->Rollback();
    EXPECT_EQ(Base->Classes->NombreArticles(), 0u);
    EXPECT_EQ(Grille.NombreJours(), 7);
}

TEST_F(ParametresBase, ChangesReportedWhenTheStoredFormDoesNotAllowThem) {
    struct TCas {
        const char* Nom;
        void (*Changer)(TParametresGrille&);
        const char* Attendu;
    };
    const TCas cas[] = {
        {"one integer", [](TParametresGrille& G) { G.SetNombreJours(6); }, "0:ANombreJours=6"},
        {"one string", [](TParametresGrille& G) { G.SetLibelle("Été"); }, "1:ALibelle=Été"},
        {"two arguments, by name", [](TParametresGrille& G) { G.SetJourOuvre(0, false); },
         "2:AJour=0,AOuvre=faux"},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        Enregistreur->Signalements.clear();
        Enregistreur->Demandes = 0;
        Enregistreur->Autorise = true;
        c.Changer(Grille);
        EXPECT_EQ(Enregistreur->Demandes, 1);
        EXPECT_TRUE(Enregistreur->Signalements.empty());

        Grille.SetNombreJours(5);
        Grille.SetLibelle("Semaine");
        Grille.SetJourOuvre(0, true);
        Enregistreur->Autorise = false;
        c.Changer(Grille);
        EXPECT_EQ(Enregistreur->Signalements, std::vector<std::string>{c.Attendu});
        Enregistreur->Autorise = true;
        Grille.SetNombreJours(5);
        Grille.SetLibelle("Semaine");
        Grille.SetJourOuvre(0, true);
    }

    // Without stored form: allowed, never reported.
    Grille.SetPersistanceParametresBase(nullptr);
    EXPECT_TRUE(Grille.AutoriserModification());
    Enregistreur->Signalements.clear();
    Grille.SignalerModification(0, {CreerParametreInteger(1, "ANombreJours")}, true);
    EXPECT_TRUE(Enregistreur->Signalements.empty());
}

TEST_F(ParametresBase, AppliquerModificationReplaysTheNumberedSetter) {
    Enregistreur->Autorise = false;
    TRef<ITransactionZezBase> t = Base->DebuterTransaction(false);

    TDictionnaireParametres valeurs;
    // Order of the dictionary does not matter: the values are found by name.
    valeurs.Ajouter("AOuvre", CreerParametreBooleen(true, "AOuvre"));
    valeurs.Ajouter("AJour", CreerParametreInteger(6, "AJour"));
    Grille.AppliquerModification(2, valeurs);
    EXPECT_EQ(Etat(), "5|Semaine|5F");
    EXPECT_NE(Sauvegarde(t.Get()), nullptr);
    EXPECT_EQ(Enregistreur->Signalements, std::vector<std::string>{"2:AJour=6,AOuvre=vrai"});

    // A number the block does not have.
    Grille.AppliquerModification(3, valeurs);
    Grille.AppliquerModification(0xFFFFFFFFu, valeurs);
    EXPECT_EQ(Etat(), "5|Semaine|5F");
    EXPECT_EQ(Enregistreur->Signalements.size(), 1u);

    // A missing argument fails before anything changes.
    EXPECT_THROW(Grille.AppliquerModification(0, valeurs), EExceptionLectureFichier);
    EXPECT_EQ(Etat(), "5|Semaine|5F");

    t->Rollback();
    EXPECT_EQ(Etat(), "5|Semaine|1F");
}

// The rollback save: the block's values in the binary format, text in UTF-8.
TEST_F(ParametresBase, SerialisedFormOfASave) {
    Grille.SetLibelle("Été");
    TRef<ITransactionZezBase> t = Base->DebuterTransaction(false);
    Grille.SetNombreJours(6);
    TInfosRollbackParametresBase* s = Sauvegarde(t.Get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FNom, "InfoRollback_TParametresGrille");
    EXPECT_EQ(s->Parametres(), &Grille);
    TFlux& flux = s->Formateur().GetFlux();
    std::vector<uint8_t> octets(static_cast<size_t>(flux.GetTaille()));
    flux.SetPosition(0);
    ASSERT_EQ(flux.Lire(octets.data(), octets.size()), octets.size());
    const std::vector<uint8_t> attendu = {0x05, 0x00, 0x00, 0x00,       // days
                                          0x05, 0x00, 0x00, 0x00,       // label: byte count
                                          0xC3, 0x89, 0x74, 0xC3, 0xA9, // "Été"
                                          0x1F};                        // open days
    EXPECT_EQ(octets, attendu);
    t->Rollback();
    EXPECT_EQ(Etat(), "5|Été|1F");
}

TEST_F(ParametresBase, EachFormGoesThroughItsOperation) {
    struct TCas {
        const char* Nom;
        TypeClasseFormatSerialisation Format;
        std::vector<std::string> Ecriture;
        std::vector<std::string> Lecture;
    };
    const std::vector<TCas> cas = {
        {"elements", TFSElements::Classe(), {"Ecrire"}, {"Lire"}},
        {"persistence", TFSPersistanceParametresBase::Classe(), {"Ecrire"}, {"LirePersistance", "Lire"}},
        {"rollback",
         TFSRollbackTransaction::Classe(),
         {"EcrireRollback", "Ecrire"},
         {"LireRollback", "Lire"}},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TBinaryFormatter f;
        Grille.SetNombreJours(4);
        Grille.Appels.clear();
        c.Format->Serialiser(Grille.CommeInterface(), f);
        EXPECT_EQ(Grille.Appels, c.Ecriture);
        Grille.SetNombreJours(9);
        Grille.Appels.clear();
        f.GetFlux().SetPosition(0);
        c.Format->Deserialiser(Grille.CommeInterface(), f);
        EXPECT_EQ(Grille.Appels, c.Lecture);
        EXPECT_EQ(Grille.NombreJours(), 4);
    }
    EXPECT_TRUE(Supports<IFSElements>(Grille.CommeInterface()));
    EXPECT_TRUE(Supports<IFSRollbackTransaction>(Grille.CommeInterface()));
    EXPECT_TRUE(Supports<IFSPersistanceParametresBase>(Grille.CommeInterface()));
}

struct TAbonneParametres {
    std::vector<std::string> Recus;
    void Evenement(TPublisher&, std::span<const std::string> ASuite, void* AArg) {
        std::string s;
        for (const std::string& e : ASuite)
            s += "/" + e;
        Recus.push_back(s + "=" + std::to_string(*static_cast<int32_t*>(AArg)));
    }
};

TEST_F(ParametresBase, SubscribersHearTheBlocksChanges) {
    TAbonneParametres bloc, jours;
    TPublisherBaseXi& pub = Base->Publisher();
    ASSERT_EQ(Grille.GetPublisher(), &pub);
    const TypeCallbackNotification cbBloc = CallbackMethode<&TAbonneParametres::Evenement>(&bloc);
    const TypeCallbackNotification cbJours = CallbackMethode<&TAbonneParametres::Evenement>(&jours);
    ASSERT_TRUE(pub.GestionAbonnementParametreBase(true, cbBloc, Grille, "", cNotifGenerique));
    ASSERT_TRUE(
        pub.GestionAbonnementParametreBase(true, cbJours, Grille, "NOMBREJOURS", cNotifApresModification));

    Grille.SetNombreJours(6);
    Grille.SetNombreJours(6); // unchanged: no event
    EXPECT_EQ(jours.Recus, std::vector<std::string>{"=6"});
    EXPECT_EQ(bloc.Recus, std::vector<std::string>{"/ApresModification/NOMBREJOURS=6"});

    // Provisional changes (a simulation) are announced to nobody.
    Trans->Provisoire = true;
    Grille.SetNombreJours(7);
    Trans->Provisoire = false;
    EXPECT_EQ(jours.Recus.size(), 1u);

    ASSERT_TRUE(
        pub.GestionAbonnementParametreBase(false, cbJours, Grille, "NOMBREJOURS", cNotifApresModification));
    Grille.SetNombreJours(8);
    EXPECT_EQ(jours.Recus.size(), 1u);
    EXPECT_EQ(bloc.Recus.size(), 2u);
    pub.GestionAbonnementParametreBase(false, cbBloc, Grille, "", cNotifGenerique);
}

// ---- Encrypted values ----

std::vector<uint8_t> Suite(uint8_t ADebut, size_t ANombre) {
    std::vector<uint8_t> v(ANombre);
    for (size_t i = 0; i < ANombre; ++i)
        v[i] = static_cast<uint8_t>(ADebut + i);
    return v;
}

std::vector<uint8_t> Octets(const TypeChaineChiffree& AValeur) {
    return {AValeur.FValeurChiffree.begin(), AValeur.FValeurChiffree.end()};
}

// A base cipher with its own reading and writing AES ciphers; the reading ones are used once the
// key changed.
class TChiffreurBaseEssai : public TImplemente<TObjetInterfacable, IFournisseurChiffreurs, IChiffreurBase> {
public:
    bool Changee = false;
    TRef<IChiffreur> Lecture[2] = {CreerChiffreurAES(Suite(1, 16), Suite(2, 16)),
                                   CreerChiffreurAES(Suite(3, 32), Suite(4, 16))};
    TRef<IChiffreur> Ecriture[2] = {CreerChiffreurAES(Suite(5, 16), Suite(6, 16)),
                                    CreerChiffreurAES(Suite(7, 32), Suite(8, 16))};

    TRef<IChiffreur> GetChiffreurNormal(bool ALecture) override { return GetChiffreur(ALecture ? 0 : 1, 0); }
    TRef<IChiffreur> GetChiffreurSensible(bool ALecture) override {
        return GetChiffreur(ALecture ? 0 : 1, 1);
    }
    void SetGestionSecret(IGestionSecretChiffrementSymetrique*) override {}
    TRef<IGestionSecretChiffrementSymetrique> GetGestionSecret() override { return {}; }
    bool CleChangee() override { return Changee; }
    TRef<IChiffreur> GetChiffreur(uint8_t ADirection, int32_t ANumero) override {
        // While the key is the same the base reads with its writing ciphers.
        return ADirection == 0 && Changee ? Lecture[ANumero] : Ecriture[ANumero];
    }
    void OublierChiffreursLecture() override {}
    std::vector<uint8_t> Dechiffrer(std::span<const uint8_t> ADonnees, uint8_t ADirection,
                                    int32_t ANumero) override {
        return GetChiffreur(ADirection, ANumero)->Dechiffrer(ADonnees);
    }
    std::vector<uint8_t> Chiffrer(std::span<const uint8_t> ADonnees, int32_t ANumero) override {
        return Ecriture[ANumero]->Chiffrer(ADonnees);
    }
};

class TOptionVerificationDechiffrement {
public:
    explicit TOptionVerificationDechiffrement(bool AValeur)
        : FAncienne(OptionsLibrairies.netbase.VerifierDechiffrementALaLecture) {
        OptionsLibrairies.netbase.VerifierDechiffrementALaLecture = AValeur;
    }
    ~TOptionVerificationDechiffrement() {
        OptionsLibrairies.netbase.VerifierDechiffrementALaLecture = FAncienne;
    }

private:
    bool FAncienne;
};

TEST_F(ParametresBase, EncryptedValuesThroughTheBaseCipher) {
    TRef<TChiffreurBaseEssai> chiffreur = Creer<TChiffreurBaseEssai>();
    Grille.SetChiffreurBase(chiffreur.Get());
    EXPECT_EQ(Grille.GetChiffreur(false), chiffreur->Ecriture[0]);
    EXPECT_EQ(Grille.GetChiffreur(true), chiffreur->Ecriture[1]);

    const TypeChaineChiffree secret = Grille.EnChaineChiffree("Mot de passe");
    EXPECT_EQ(DechiffrerTexte(secret.FValeurChiffree.Vue(), chiffreur->Ecriture[0].Get()), "Mot de passe");
    EXPECT_EQ(Grille.EnChaineEnClair(secret), "Mot de passe");

    // Read as stored: the bytes as they are while the key is the same.
    const std::vector<uint8_t> lu = ChiffrerTexte("Archive", chiffreur->Lecture[0].Get());
    EXPECT_EQ(Octets(Grille.LireChaineChiffree(lu)), lu);
    // The key changed: encrypted again with the writing cipher.
    chiffreur->Changee = true;
    const TypeChaineChiffree relu = Grille.LireChaineChiffree(lu);
    EXPECT_NE(Octets(relu), lu);
    EXPECT_EQ(DechiffrerTexte(relu.FValeurChiffree.Vue(), chiffreur->Ecriture[0].Get()), "Archive");
    chiffreur->Changee = false;

    // Damaged bytes show at reading only under the diagnostic option.
    const std::vector<uint8_t> abime = Suite(0x40, 32);
    {
        TOptionVerificationDechiffrement option(false);
        EXPECT_EQ(Octets(Grille.LireChaineChiffree(abime)), abime);
    }
    {
        TOptionVerificationDechiffrement option(true);
        EXPECT_THROW(Grille.LireChaineChiffree(abime), EExceptionChiffrement);
        EXPECT_EQ(Grille.EnChaineEnClair(Grille.LireChaineChiffree(Octets(secret))), "Mot de passe");
    }

    // Without cipher.
    Grille.SetChiffreurBase(nullptr);
    EXPECT_FALSE(Grille.GetChiffreur(false));
    EXPECT_FALSE(Grille.GetFournisseurChiffreurs());
    EXPECT_THROW(Grille.EnChaineChiffree("x"), Exception);
    EXPECT_TRUE(Grille.EnChaineChiffree("").EstVide());
    EXPECT_EQ(Octets(Grille.LireChaineChiffree(lu)), lu);
}

} // namespace
