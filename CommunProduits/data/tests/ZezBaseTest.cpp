#include "CommunProduits/data/tests/ZezEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace essai_zez;

namespace {

class TFichierEssai : public TImplemente<TObjetInterfacable, IFichierZezBase, IZezEnvoiPartiel> {
public:
    std::vector<std::string> Appels;
    std::vector<std::string> Declares;
    std::string Extension = ".zz";
    bool Attente = false;
    bool EchecPhysique = false;

    std::string GetExtension() override { return Extension; }
    std::string GetNomFichier() override { return {}; }
    TFichierReseau* GetFichierReseau() override { return nullptr; }
    void SetExtension(const std::string& AExtension) override { Extension = AExtension; }
    void AjouterZezDonnee(TCustomZezDonnee* AZezDonnee) override { Declares.push_back(AZezDonnee->Nom()); }
    bool CommandesEnAttente() override { return Attente; }
    void ViderTampons() override {
        Appels.push_back("ViderTampons");
        if (EchecPhysique)
            throw EExceptionEcritureFichierPhysique(nullptr);
    }
    void DebuterEnvoiPartiel() override {}
    void TerminerEnvoiPartiel() override {}
    bool GetEnvoiPartielActif() override { return FEnvoiPartiel; }
    void SetEnvoiPartielActif(bool AActif) override {
        FEnvoiPartiel = AActif;
        Appels.push_back(AActif ? "EnvoiPartiel 1" : "EnvoiPartiel 0");
    }

private:
    bool FEnvoiPartiel = false;
};

class TPersonnalisationEssai : public TImplemente<TObjetInterfacable, IPersonnalisationZezBase> {
public:
    TRef<TFichierEssai> Fichier = Creer<TFichierEssai>();
    std::vector<std::string> Appels;

    TRef<IContexteSerialisation> GetContexteSerialisation() override {
        return Creer<TContexteSerialisation>();
    }
    TRef<IFichierZezBase> CreerFichierZezBase(TZezBase*) override { return Fichier; }
    TRef<IInterface> GetObservateurSauvegarde() override { return {}; }
    TRef<IListeZezFormatterClass> GetListeFormateurs() override { return {}; }
    TRef<ISessionDeTravail> CreerSessionDeTravail(TGestionnaireInvocateursMultiples*, TZezBase*,
                                                  IControleBase*) override {
        return {};
    }
    TRef<IInterface> CreerVerificateur(TBaseXi*) override { return {}; }
    void SurDebutLecture(TZezBase*) override {}
    void SurBaseRecue(TZezBase*) override {}
    void LibererInterlocuteurs(TZezBase*) override { Appels.push_back("LibererInterlocuteurs"); }
    void ReactiverInterlocuteur(TZezBase*) override {}
    void SurFermeture(TZezBase*) override {}
    void BloquerCommandes(TZezBase*) override { Appels.push_back("BloquerCommandes"); }
};

class TInterlocuteurEssai : public TImplemente<TObjetInterfacable, IInterlocuteur> {
public:
    std::vector<std::string> Appels;
    TListeProxiesServicesInvocables Proxies;
    TListeProxiesServicesInvocables& GetListeProxies() override { return Proxies; }
    TGestionnaireInvocateursMultiplesCS* GetGestionnaireInvocateursMultiples() override { return nullptr; }
    void Activer(bool AActif) override { Appels.push_back(AActif ? "Activer 1" : "Activer 0"); }
    void AjouterAbonne(IAbonneInterlocuteur*) override { Appels.push_back("AjouterAbonne"); }
    void RetirerAbonne(IAbonneInterlocuteur*) override { Appels.push_back("RetirerAbonne"); }
};

// A stored base with the test customisation.
struct TEnsemblePersonnalise {
    std::unique_ptr<TBaseXiZez> BaseXi = CreerBaseXi<TBaseXiZez>(1);
    TRef<TPersonnalisationEssai> Personnalisation = Creer<TPersonnalisationEssai>();
    TRef<TZezBaseEssai> Base;

    explicit TEnsemblePersonnalise(uint8_t AOptions = 0) {
        BaseXi->GetChiffreurBase()->SetGestionSecret(Creer<TGestionSecretEssai>().Get());
        Base = Creer<TZezBaseEssai>(1, BaseXi.get(), AOptions, Personnalisation, nullptr);
        Base->SetVersion({2024, 1, 3, 0}, true);
    }
    ~TEnsemblePersonnalise() {
        Base->Detruire();
        Base = nullptr;
    }
};

struct TEcouteur {
    std::vector<TypeEvenementZezBase> Evenements;
    static void Noter(void* AObjet, TZezBase*, TypeEvenementZezBase AEvenement) {
        static_cast<TEcouteur*>(AObjet)->Evenements.push_back(AEvenement);
    }
    void Abonner(TZezBase& ABase) {
        ABase.GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Abonner({&Noter, this});
    }
};

} // namespace

// ---- States ----

TEST(ZezBaseEtats, LesTablesVoientUnEtatAvantLaBaseEtSonRetraitApres) {
    TEnsembleZez e;
    TZezXiGroupes& g = *e.Base->ZezGroupes;
    e.Base->AjouterEtat(CEtatChargee);
    e.Base->AjouterEtat(CEtatChargee);
    e.Base->EnleverEtat(CEtatChargee);
    e.Base->EnleverEtat(CEtatChargee);
    EXPECT_EQ(g.EtatsAjoutes, std::vector<int32_t>{CEtatChargee}) << "told once";
    EXPECT_EQ(g.EtatsVusALAjout, std::vector<uint32_t>{0u});
    EXPECT_EQ(g.EtatsRetires, std::vector<int32_t>{CEtatChargee});
    EXPECT_EQ(g.EtatsVusAuRetrait, std::vector<uint32_t>{0u});
    EXPECT_EQ(e.Base->ZezMembres->EtatsAjoutes, std::vector<int32_t>{CEtatChargee});
}

TEST(ZezBaseEtats, EtatsAuDelaDe31SansBit) {
    TEnsembleZez e;
    e.Base->AjouterEtat(CEtatChargee);
    e.Base->AjouterEtat(40);
    e.Base->AjouterEtat(40);
    EXPECT_EQ(e.Base->GetEtats(), 1u << CEtatChargee);
    EXPECT_EQ(e.Base->ZezGroupes->EtatsAjoutes, (std::vector<int32_t>{CEtatChargee, 40, 40}));
    e.Base->EnleverEtat(40);
    EXPECT_TRUE(e.Base->ZezGroupes->EtatsRetires.empty());
    EXPECT_TRUE(e.Base->EstChargee());
}

TEST(ZezBaseEtats, EnvoiPartielSuitLEtat5) {
    TEnsemblePersonnalise e;
    TFichierEssai& f = *e.Personnalisation->Fichier;
    e.Base->EnleverEtat(CEtatEnvoiPartiel);
    EXPECT_TRUE(f.Appels.empty());
    e.Base->AjouterEtat(CEtatEnvoiPartiel);
    e.Base->AjouterEtat(CEtatEnvoiPartiel);
    e.Base->EnleverEtat(CEtatEnvoiPartiel);
    EXPECT_EQ(f.Appels, (std::vector<std::string>{"EnvoiPartiel 1", "EnvoiPartiel 0"}));
}

TEST(ZezBaseEtats, ReponsesDerivees) {
    struct {
        std::vector<int32_t> Etats;
        bool Recue;
        bool Provisoire;
    } cas[] = {{{}, false, true},
               {{CEtatLectureFlux}, true, true},
               {{CEtatLectureFlux, CEtatFluxNonRecu}, false, true},
               {{CEtatLectureFlux, CEtatNonRecue}, false, true},
               {{CEtatLectureFlux, CEtatRelectureNonRecue}, false, true},
               {{CEtatLectureACorriger, CEtatFluxNonRecu}, true, true},
               {{CEtatModificationsDefinitives}, false, false}};
    for (const auto& c : cas) {
        TEnsembleZez e;
        for (int32_t etat : c.Etats)
            e.Base->AjouterEtat(etat);
        EXPECT_EQ(e.Base->EstBaseRecue(), c.Recue) << testing::PrintToString(c.Etats);
        EXPECT_EQ(e.Base->ModificationsProvisoires(), c.Provisoire) << testing::PrintToString(c.Etats);
    }
    TRef<TZezBaseEssai> sansNumero = Creer<TZezBaseEssai>(0, nullptr, 0, nullptr, nullptr);
    EXPECT_FALSE(sansNumero->ModificationsProvisoires());
}

// ---- Versions and registry ----

TEST(ZezBaseVersions, MemesDeuxPremiersNumerosSansRedeclaration) {
    TEcouteur ecouteur; // outlives the base, which tells it of its destruction
    TEnsemblePersonnalise e;
    e.Base->SetIdentifiantBase("{ID}");
    ecouteur.Abonner(*e.Base);
    const int32_t declarations = e.Base->Declarations;
    TZezXiGroupes* groupes = e.Base->ZezGroupes;

    e.Base->SetVersion({2024, 1, 5, 0}, true);
    EXPECT_EQ(e.Base->Declarations, declarations);
    EXPECT_EQ(e.Base->GetZezDonnee("GROUPES"), groupes);
    EXPECT_EQ(e.Base->GetIdentifiantBase(), "{ID}");
    EXPECT_EQ(e.Base->GetVersionFichier(), (TypeVersion{2024, 1, 5, 0}));
    EXPECT_EQ(e.Base->VersionEcriture(), (TypeVersion{2024, 1, 5, 0}));
    EXPECT_TRUE(ecouteur.Evenements.empty());

    e.Base->SetVersion({2025, 0, 0, 0}, false);
    EXPECT_EQ(e.Base->Declarations, declarations + 1);
    EXPECT_NE(e.Base->GetZezDonnee("GROUPES"), nullptr);
    EXPECT_EQ(e.Base->NombreZezDonnees(), 2);
    EXPECT_NE(e.Base->GetIdentifiantBase(), "{ID}");
    EXPECT_EQ(e.BaseXi->IdentifiantBase(), e.Base->GetIdentifiantBase());
    EXPECT_EQ(ecouteur.Evenements, std::vector<TypeEvenementZezBase>{evt_ChangementIdentifiantBase});
    ecouteur.Evenements.clear();
    EXPECT_EQ(e.Base->GetVersionFichier(), (TypeVersion{2024, 1, 5, 0})) << "not the file's version";
    // The file object registered every declared element, the re-declared ones again.
    EXPECT_EQ(e.Personnalisation->Fichier->Declares,
              (std::vector<std::string>{"GROUPES", "MEMBRES", "GROUPES", "MEMBRES"}));
}

TEST(ZezBaseVersions, IdentifiantGardeAvecLOption) {
    TEnsembleZez e({2024, 1, 0, 0}, false, COptionGarderIdentifiant);
    e.Base->SetIdentifiantBase("{ID}");
    e.Base->SetVersion({2025, 0, 0, 0}, true);
    EXPECT_EQ(e.Base->GetIdentifiantBase(), "{ID}");
    EXPECT_EQ(e.Base->Declarations, 2);
}

TEST(ZezBaseVersions, VersionZeroZeroVideLeRegistre) {
    TEnsembleZez e;
    e.Base->SetVersion({0, 0, 7}, false);
    EXPECT_EQ(e.Base->NombreZezDonnees(), 0);
    EXPECT_TRUE(e.Base->ZezXis().empty());
    EXPECT_EQ(e.Base->GetZezDonnee("GROUPES"), nullptr);
    EXPECT_TRUE(e.Base->GetVersionFichier().Numeros.empty());
    EXPECT_TRUE(e.Base->VersionEcriture().Numeros.empty());
    EXPECT_FALSE(e.BaseXi->Groupes->GetPersistance()) << "the tables were let go";
}

TEST(ZezBaseVersions, TablePlusRecenteQueLaBaseDonneQuandMemeDesIdents) {
    auto baseXi = CreerBaseXi<TBaseXiZez>(1);
    TRef<TZezBaseEssai> base = Creer<TZezBaseEssai>(1, baseXi.get(), 0, nullptr, nullptr);
    base->VersionMembres = {2025, 2};
    base->SetVersion({2025, 1, 0, 0}, true);
    EXPECT_EQ(base->ZezMembres, nullptr);
    EXPECT_NE(base->ZezGroupes, nullptr);
    EXPECT_EQ(base->NombreZezDonnees(), 1);
    TMembre a{0, "a", {}, 0}, b{0, "b", {}, 0};
    baseXi->Membres->Creer(&a);
    baseXi->Membres->Creer(&b);
    EXPECT_EQ(a.Ident, 1u);
    EXPECT_EQ(b.Ident, 2u);
    EXPECT_EQ(baseXi->Membres->GetPersistance()->GetNom(), "TXiMembres_tmp");
    base->Detruire();
}

TEST(ZezBaseVersions, ConvertisseursPourUnFichierDUneAutreVersion) {
    TEnsembleZez e;
    e.Base->LibererConvertisseurs();
    e.Base->SetVersion({2024, 1, 0, 0}, true);
    EXPECT_EQ(e.Base->Convertisseurs(), nullptr) << "the same version needs no conversion";
    e.Base->SetVersion({2024, 1, 2, 0}, false);
    EXPECT_EQ(e.Base->Convertisseurs(), nullptr) << "not the version of a file";
    e.Base->SetVersion({2024, 1, 3, 0}, true);
    ASSERT_NE(e.Base->Convertisseurs(), nullptr);
    EXPECT_EQ(e.Base->ZezGroupes->Convertisseurs(), e.Base->Convertisseurs());
    e.Base->SetVersion({2025, 0, 0, 0}, true);
    EXPECT_EQ(e.Base->ZezGroupes->Convertisseurs(), e.Base->Convertisseurs())
        << "declared tables get them too";
    e.Base->LibererConvertisseurs();
    e.Base->AjouterEtat(CEtatLectureFlux); // a received stream is never converted
    e.Base->SetVersion({2024, 1, 9, 0}, true);
    EXPECT_EQ(e.Base->Convertisseurs(), nullptr);
}

TEST(ZezBaseRegistre, NomsTraduitsEtFormateurDesTables) {
    class TTraducteur : public TImplemente<TObjetInterfacable, IZezTranslateurNomZezDonnee> {
    public:
        std::string TraduireNomZezDonnee(const std::string& ANom, const TypeVersion&) override {
            return ANom == "ANCIENS_GROUPES" ? "GROUPES" : ANom;
        }
    };
    TEnsembleZez e;
    EXPECT_EQ(e.Base->GetZezDonnee("ANCIENS_GROUPES"), nullptr);
    e.Base->SetTraducteurNoms(Creer<TTraducteur>().Get());
    EXPECT_EQ(e.Base->GetZezDonnee("ANCIENS_GROUPES"), e.Base->ZezGroupes);
    EXPECT_EQ(e.Base->GetZezDonnee("INCONNU"), nullptr);
}

// ---- Peers ----

TEST(ZezBaseInterlocuteurs, FiltreDesCommandesDeModification) {
    TEnsembleZez e;
    const TGuid cible = TGuid::Parse("{11111111-2222-3333-4444-555555555555}");
    const TGuid autre = TGuid::Parse("{99999999-2222-3333-4444-555555555555}");
    e.Base->AjouterCibleCommandes(cible);
    IAbonneInterlocuteur& filtre = *e.Base->FiltreCommandes();
    struct {
        TGuid Peer;
        uint32_t Drapeaux;
        bool Envoyer;
        bool Attendu;
    } cas[] = {{cible, CDrapeauCommandesModification, true, true},
               {autre, CDrapeauCommandesModification | 1, true, false},
               {autre, 1, true, true},
               {autre, CDrapeauCommandesModification, false, false}};
    for (const auto& c : cas) {
        bool envoyer = c.Envoyer;
        filtre.SurEnvoiNotification(nullptr, c.Peer, static_cast<int32_t>(c.Drapeaux), envoyer);
        EXPECT_EQ(envoyer, c.Attendu) << c.Drapeaux;
    }
    filtre.SurSuppressionIdentifiantImage(cible);
    bool envoyer = true;
    filtre.SurEnvoiNotification(nullptr, cible, static_cast<int32_t>(CDrapeauCommandesModification), envoyer);
    EXPECT_FALSE(envoyer);
}

TEST(ZezBaseInterlocuteurs, ChoixDeLInterlocuteurEtAbonnementDuFiltre) {
    TEnsembleZez e;
    TRef<TInterlocuteurEssai> principal = Creer<TInterlocuteurEssai>();
    TRef<TInterlocuteurEssai> secondaire = Creer<TInterlocuteurEssai>();
    TRef<TInterlocuteurEssai> autre = Creer<TInterlocuteurEssai>();
    e.Base->SetInterlocuteur(principal.Get());
    EXPECT_EQ(e.BaseXi->GetInterlocuteur(), principal.Get());
    e.Base->SetInterlocuteurSecondaire(secondaire.Get());
    EXPECT_EQ(e.BaseXi->GetInterlocuteur(), secondaire.Get());
    e.Base->DebuterSimulation();
    EXPECT_EQ(e.BaseXi->GetInterlocuteur(), principal.Get());
    e.Base->TerminerSimulation();
    e.Base->TerminerSimulation();
    EXPECT_EQ(e.Base->NombreSimulations(), 0);
    EXPECT_EQ(e.BaseXi->GetInterlocuteur(), secondaire.Get());
    e.Base->SetInterlocuteur(principal.Get());
    e.Base->SetInterlocuteur(autre.Get());
    EXPECT_EQ(principal->Appels, (std::vector<std::string>{"AjouterAbonne", "Activer 0", "RetirerAbonne"}));
    EXPECT_EQ(autre->Appels, std::vector<std::string>{"AjouterAbonne"});
}

// ---- Clone, update latch, destruction ----

TEST(ZezBaseClone, CopieArchiveSansIdentifiantAvecSesPropresTables) {
    TEnsemblePersonnalise e;
    e.Base->SetIdentifiantBase("{ID}");
    e.Base->SetIndicateurSecondaire(true);
    e.Base->AjouterEtat(CEtatCopieArchive);
    EXPECT_EQ(e.Base->GetIdentifiantBase(), "");
    TRef<TZezBase> clone = e.Base->CreerClone();
    auto* c = dynamic_cast<TZezBaseEssai*>(clone.Get());
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->GetOptions() & COptionBaseDetachee);
    EXPECT_EQ(c->Personnalisation(), nullptr);
    EXPECT_EQ(c->Source(), e.Base.Get());
    EXPECT_TRUE(c->EtatPresent(CEtatCopieArchive));
    c->EnleverEtat(CEtatCopieArchive);
    EXPECT_EQ(c->GetIdentifiantBase(), "") << "the clone got the identifier as it was shown";
    EXPECT_TRUE(c->GetIndicateurSecondaire());
    EXPECT_EQ(c->GetVersion(), e.Base->GetVersion());
    ASSERT_NE(c->ZezGroupes, nullptr);
    EXPECT_NE(c->ZezGroupes, e.Base->ZezGroupes);
    EXPECT_EQ(c->ZezGroupes->Xi(), e.BaseXi->Groupes);
    EXPECT_EQ(e.BaseXi->Groupes->GetPersistance().Get(),
              static_cast<IPersistanceXiComplete*>(e.Base->ZezGroupes))
        << "the clone does not take the tables over";
    // The clone writes the shared data under its own elements.
    e.Base->EnleverEtat(CEtatCopieArchive);
    TGroupe g{0, "g"};
    e.BaseXi->Groupes->Creer(&g);
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    c->ZezGroupes->SerialiserTout(f, TFSTout::Classe());
    EXPECT_EQ(flux.GetTaille(), 8 + 4 + 4 + 4 + 1);
    clone->Detruire();
    EXPECT_EQ(e.BaseXi->Groupes->GetPersistance().Get(),
              static_cast<IPersistanceXiComplete*>(e.Base->ZezGroupes));
}

TEST(ZezBaseMiseAJour, VerrouEtVidageDuFichier) {
    class TBaseFermable : public TZezBaseEssai {
    public:
        using TZezBaseEssai::TZezBaseEssai;
        int32_t Fermetures = 0;
        void FermerBase() override { ++Fermetures; }
    };
    auto baseXi = CreerBaseXi<TBaseXiZez>(1);
    TRef<TPersonnalisationEssai> p = Creer<TPersonnalisationEssai>();
    TRef<TBaseFermable> base = Creer<TBaseFermable>(1, baseXi.get(), 0, p, nullptr);
    EXPECT_TRUE(base->DebuterMiseAJour());
    EXPECT_FALSE(base->DebuterMiseAJour());
    base->TerminerMiseAJour();
    EXPECT_TRUE(p->Fichier->Appels.empty()) << "nothing to flush";
    EXPECT_TRUE(base->DebuterMiseAJour());
    p->Fichier->Attente = true;
    base->TerminerMiseAJour();
    EXPECT_EQ(p->Fichier->Appels, std::vector<std::string>{"ViderTampons"});
    p->Fichier->EchecPhysique = true;
    try {
        base->TerminerMiseAJour();
        ADD_FAILURE() << "pas d'exception";
    } catch (const EExceptionArretServeurNecessaire& e) {
        EXPECT_STREQ(e.what(), "Erreur écriture fichier : Flush");
    }
    EXPECT_EQ(base->Fermetures, 1);
    EXPECT_TRUE(base->DebuterMiseAJour()) << "the latch is released even when the flush fails";
    base->BloquerCommandes();
    EXPECT_EQ(p->Appels, std::vector<std::string>{"BloquerCommandes"});
    base->Detruire();
}

TEST(ZezBaseDestruction, EvenementEtTablesRelachees) {
    TEnsemblePersonnalise e;
    TEcouteur ecouteur;
    ecouteur.Abonner(*e.Base);
    TRef<TInterlocuteurEssai> principal = Creer<TInterlocuteurEssai>();
    e.Base->SetInterlocuteur(principal.Get());
    bool supprime = false;
    e.Base->ZezGroupes->OnDelete().Abonner(
        {[](void* o, TCustomZezDonnee*) { *static_cast<bool*>(o) = true; }, &supprime});
    e.Base->Detruire();
    EXPECT_TRUE(supprime) << "the elements are freed with the base";
    EXPECT_EQ(ecouteur.Evenements, std::vector<TypeEvenementZezBase>{evt_DestructionBase});
    EXPECT_FALSE(e.BaseXi->Groupes->GetPersistance());
    EXPECT_EQ(e.Personnalisation->Appels, std::vector<std::string>{"LibererInterlocuteurs"});
    EXPECT_EQ(principal->Appels, (std::vector<std::string>{"AjouterAbonne", "Activer 0", "RetirerAbonne"}));
    EXPECT_EQ(e.BaseXi->GetInterlocuteur(), principal.Get()) << "the in-memory base was let go first";
}

TEST(ZezBaseControle, ControleEtObservateur) {
    class TObservateur : public TImplemente<TObjetInterfacable, IObservateurControleBase> {
    public:
        int32_t Appels = 0;
        void SurControleActive(TZezBase*) override { ++Appels; }
    };
    TEnsembleZez e;
    TRef<TObservateur> o = Creer<TObservateur>();
    e.Base->SetObservateurControle(o.Get());
    e.Base->SetModificationsControlees(true);
    e.Base->SetModificationsControlees(true);
    e.Base->SetModificationsControlees(false);
    EXPECT_EQ(o->Appels, 1);
    TRef<TObservateur> envoyeur = Creer<TObservateur>();
    e.Base->AttacherEnvoyeursCommandes(envoyeur.Get(), nullptr);
    EXPECT_TRUE(e.Base->EstControlee());
    e.Base->AttacherEnvoyeursCommandes(nullptr, envoyeur.Get());
    EXPECT_FALSE(e.Base->EstControlee());
}
