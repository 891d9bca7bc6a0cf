#include "CommunProduits/data/ExceptionsZez.h"

#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/MetaInfo.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/data/DeclarationsData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qv;

namespace {

class ExceptionsZezPairs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClasses_CommunProduitsData();
    }
};

// The library option debug, put back after the test.
class OptionDebug {
public:
    explicit OptionDebug(bool AValeur) : FAvant(OptionsLibrairies.debug) {
        OptionsLibrairies.debug = AValeur;
    }
    ~OptionDebug() { OptionsLibrairies.debug = FAvant; }

private:
    bool FAvant;
};

class TTableEssai : public TImplemente<TObjetInterfacable, IPersistanceXi> {
public:
    explicit TTableEssai(std::string ANom) : FNom(std::move(ANom)) {}
    std::string GetNomStockage() override { return FNom; }

private:
    std::string FNom;
};

std::unique_ptr<Exception> AllerRetour(const Exception& AException) {
    return DeserialiserException(SerialiserException(AException));
}

template <class R> TRef<R> RefusAvecInfos(const std::string& AInfos, IPersistanceXi* ATable) {
    auto r = Creer<R>();
    r->SetInfosRefus(AInfos);
    r->SetZezXi(ATable);
    return r;
}

} // namespace

// Every class a peer may send comes back as itself, with the message and the tree of its result.
TEST_F(ExceptionsZezPairs, ExceptionsTransmisesReconstruitesParLeurNom) {
    using TFabrique = std::function<std::unique_ptr<EExceptionZez>(TRef<IResultat>)>;
    struct Cas {
        const char* Nom;
        TFabrique Fabrique;
        bool ArretCommunication;
    };
    auto f = []<class E>(E*) -> TFabrique {
        return [](TRef<IResultat> r) { return std::make_unique<E>(r); };
    };
    const Cas cas[] = {
        {"EExceptionArretServeurNecessaire", f((EExceptionArretServeurNecessaire*)nullptr), true},
        {"EExceptionArretClientNecessaire", f((EExceptionArretClientNecessaire*)nullptr), true},
        {"EExceptionZez", f((EExceptionZez*)nullptr), false},
        {"EExceptionAbandonUtilisateur", f((EExceptionAbandonUtilisateur*)nullptr), false},
        {"EExceptionLectureStream", f((EExceptionLectureStream*)nullptr), false},
        {"EExceptionLectureFichier", f((EExceptionLectureFichier*)nullptr), false},
        {"EExceptionFormatFichierInconnu", f((EExceptionFormatFichierInconnu*)nullptr), false},
        {"EExceptionFichierManquant", f((EExceptionFichierManquant*)nullptr), false},
        {"EExceptionAbandonEcriture", f((EExceptionAbandonEcriture*)nullptr), false},
        {"EExceptionEcritureFichier", f((EExceptionEcritureFichier*)nullptr), false},
        {"EExceptionEcritureFichierPhysique", f((EExceptionEcritureFichierPhysique*)nullptr), false},
        {"EExceptionEcritureDisqueNonPret", f((EExceptionEcritureDisqueNonPret*)nullptr), false},
        {"EExceptionVerrouillageFichier", f((EExceptionVerrouillageFichier*)nullptr), false},
        {"EExceptionControlePostLecture", f((EExceptionControlePostLecture*)nullptr), false},
        {"EExceptionControlePreEcriture", f((EExceptionControlePreEcriture*)nullptr), false},
        {"EExceptionAbandonPourRecuperationBackup",
         [](TRef<IResultat> r) {
             return std::make_unique<EExceptionAbandonPourRecuperationBackup>("b.zz", r);
         },
         false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom(c.Nom));
        TRef<IResultat> arbre;
        AjouterAErreur(Creer<TErreur>("étape 1"), arbre, "Erreur écriture fichier");
        AjouterAErreur(Creer<TErreur>("étape 2"), arbre, "autre titre");
        auto e = c.Fabrique(arbre);
        EXPECT_EQ(e->Message(), "Erreur écriture fichier");
        EXPECT_EQ(static_cast<bool>(Supports<IArretCommunicationNecessaire>(e->CommeInterface())),
                  c.ArretCommunication);

        auto relue = AllerRetour(*e);
        ASSERT_STREQ(relue->NomClasse(), c.Nom) << relue->Message();
        auto* z = dynamic_cast<EExceptionZez*>(relue.get());
        ASSERT_TRUE(z);
        EXPECT_EQ(z->Message(), "Erreur écriture fichier");
        TRef<IResultat> r = z->GetResultat();
        ASSERT_TRUE(r);
        ASSERT_EQ(r->NombreResultats(), 2);
        EXPECT_EQ(r->GetResultats()[1]->GetMessage(), "étape 2");
        EXPECT_EQ(static_cast<bool>(Supports<IArretCommunicationNecessaire>(z->CommeInterface())),
                  c.ArretCommunication);
    }
}

TEST_F(ExceptionsZezPairs, ResultatsTransmisDeclares) {
    for (const char* nom : {"TResultatBaseArticleInexistant", "TResultatBaseSuppressionImpossible",
                            "TResultatBaseCreationImpossible", "TResultatBaseModificationImpossible",
                            "TResultatBaseArticleParDefaut"})
        EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom(nom)) << nom;
}

TEST(ExceptionsZez, MessageEtTitreSelonLaCause) {
    struct Cas {
        TypeCauseAbandonLecture Cause;
        const char* MessageResultat; // null: no result
        std::string Message;
        std::string Titre;
    };
    const Cas cas[] = {
        {ResterSilencieux, "silence", "silence", ""},
        {ResterSilencieux, nullptr, "", ""},
        {CausePreRenseignee, "déjà dit", "déjà dit", ""},
        {CausePreRenseignee, nullptr, SLectureFichierDonneesImpossible, STitreLectureBaseImpossible},
        {ErreurInconnue, "détail", SLectureFichierDonneesImpossible, STitreLectureBaseImpossible},
        {PasDErreur, nullptr, SLectureFichierDonneesImpossible, STitreLectureBaseImpossible},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(static_cast<int>(c.Cause));
        TRef<IResultat> r;
        if (c.MessageResultat)
            r = Creer<TErreur>(c.MessageResultat);
        EExceptionAbandonLecture e(c.Cause, r);
        EXPECT_EQ(e.Message(), c.Message);
        EXPECT_EQ(e.Titre(), c.Titre);
        EXPECT_EQ(e.Cause(), c.Cause);
    }
    EXPECT_EQ(std::string(SLectureFichierDonneesImpossible), "Lecture de ce fichier de données impossible !");
    EXPECT_EQ(std::string(STitreLectureBaseImpossible), "Lecture de la base impossible");
}

// The peer shows the message that was sent, not the result's, with the cause and the title.
TEST_F(ExceptionsZezPairs, AbandonLectureTransmisAvecSonMessage) {
    EExceptionAbandonLecture e(CausePreRenseignee, Creer<TErreur>("interne"));
    e.AffecterMessageEtTitre("La base n'est pas correctement compactée.", "Ouverture impossible");
    auto relue = AllerRetour(e);
    auto* a = dynamic_cast<EExceptionAbandonLecture*>(relue.get());
    ASSERT_TRUE(a) << relue->Message();
    EXPECT_EQ(a->Message(), "La base n'est pas correctement compactée.");
    EXPECT_EQ(a->Titre(), "Ouverture impossible");
    EXPECT_EQ(a->Cause(), CausePreRenseignee);
    ASSERT_TRUE(a->GetResultat());
    EXPECT_EQ(a->GetResultat()->GetMessage(), "interne");
}

// The cause travels as an ordinal tested against the enumeration's bounds.
TEST_F(ExceptionsZezPairs, AbandonLectureCauseHorsBornesRefusee) {
    EExceptionAbandonLecture e(ErreurInconnue, nullptr);
    std::vector<uint8_t> octets = SerialiserException(e);
    const size_t titre = std::strlen(STitreLectureBaseImpossible);
    const size_t posCause = octets.size() - 4 - titre - 4;
    ASSERT_EQ(octets[posCause], ErreurInconnue);
    octets[posCause] = 14;
    auto relue = DeserialiserException(octets);
    EXPECT_FALSE(dynamic_cast<EExceptionAbandonLecture*>(relue.get()));
    EXPECT_EQ(relue->Message(),
              "Une exception s'est produite mais n'a pas pu être transmise (Erreur de lecture du flux).");
}

// Where the result travels, a stream naming a class that is no result is refused.
TEST_F(ExceptionsZezPairs, AbandonLectureAvecUnObjetQuiNEstPasUnResultat) {
    EExceptionAbandonLecture e(ErreurInconnue, nullptr);
    std::vector<uint8_t> octets = SerialiserException(e);
    const std::vector<uint8_t> nil = {3, 0, 0, 0, 'N', 'I', 'L'};
    auto p = std::search(octets.begin(), octets.end(), nil.begin(), nil.end());
    ASSERT_NE(p, octets.end());
    const std::string autre = "TOBJETSERIALISABLE";
    std::vector<uint8_t> nom = {static_cast<uint8_t>(autre.size()), 0, 0, 0};
    nom.insert(nom.end(), autre.begin(), autre.end());
    p = octets.erase(p, p + static_cast<std::ptrdiff_t>(nil.size()));
    octets.insert(p, nom.begin(), nom.end());
    auto relue = DeserialiserException(octets);
    EXPECT_FALSE(dynamic_cast<EExceptionAbandonLecture*>(relue.get()));
    EXPECT_NE(relue->Message().find("TOBJETSERIALISABLE"), std::string::npos) << relue->Message();
}

TEST_F(ExceptionsZezPairs, VersionUlterieureMessageTitreEtTransmission) {
    auto info = Creer<TInformationApplication>("P", pvKalendra, GAI_ServeurHttp, TypeVersion{2024, 1}, 1,
                                               FRANCE, meAucun);
    const TypeVersion lue{2025, 2, 0, 7};
    const std::string produit = info->GetNomProduit();
    const std::string versionLue = info->FormaterNomVersion(lue, 2, 0);
    ASSERT_FALSE(produit.empty());
    const std::string debut =
        "Pour pouvoir ouvrir cette base, vous devez installer la dernière version de " + versionLue;

    EExceptionAbandonLectureVersionUlterieure avecCommande(*info, lue, "https://site.example/maj", false,
                                                           true, nullptr);
    EXPECT_EQ(avecCommande.Cause(), VersionUlterieure);
    EXPECT_EQ(avecCommande.Titre(), "Mettez à jour " + produit + " !");
    EXPECT_EQ(avecCommande.Message(), debut + " (Assistance > Mise à jour...)");
    EXPECT_EQ(avecCommande.VersionLue(), versionLue);

    EExceptionAbandonLectureVersionUlterieure avecLien(*info, lue, "https://site.example/maj", true, false,
                                                       Creer<TErreur>("r"));
    EXPECT_EQ(avecLien.Titre(), "Mettez à jour votre version de consultation de " + produit + " !");
    EXPECT_EQ(avecLien.Message(),
              debut + " (<a href=\"https://site.example/maj\">https://site.example/maj</a>)");

    auto relue = AllerRetour(avecLien);
    auto* v = dynamic_cast<EExceptionAbandonLectureVersionUlterieure*>(relue.get());
    ASSERT_TRUE(v) << relue->Message();
    EXPECT_EQ(v->Message(), avecLien.Message());
    EXPECT_EQ(v->Titre(), avecLien.Titre());
    EXPECT_EQ(v->URLSiteWeb(), "https://site.example/maj");
    EXPECT_TRUE(v->EnConsult());
    EXPECT_FALSE(v->CommandeMAJ());
    EXPECT_EQ(v->NomProduit(), produit);
    EXPECT_EQ(v->VersionLue(), versionLue);
    EXPECT_EQ(v->Cause(), VersionUlterieure);
}

TEST(ExceptionsZez, MessagesDesResultats) {
    auto table = Creer<TTableEssai>("COURS");
    struct Cas {
        const char* Nom;
        TRef<IResultat> Resultat;
        bool Debug;
        std::string Message;
        bool Annulation;
    };
    const Cas cas[] = {
        {"création sans refus", RefusAvecInfos<TResultatBaseCreationImpossible>("", table.Get()), true,
         "Cet article existe déjà", false},
        {"création, debug éteint", RefusAvecInfos<TResultatBaseCreationImpossible>("Index Nom", table.Get()),
         false, "Cet article existe déjà", true},
        {"création, debug", RefusAvecInfos<TResultatBaseCreationImpossible>("Index Nom", table.Get()), true,
         "Cet article existe déjà: Index Nom (COURS)", true},
        {"création sans table", RefusAvecInfos<TResultatBaseCreationImpossible>("Index Nom", nullptr), true,
         "Cet article existe déjà: Index Nom (?\?\?)", true},
        {"modification sans refus", RefusAvecInfos<TResultatBaseModificationImpossible>("", table.Get()),
         true, "Modification impossible", false},
        {"modification, debug", RefusAvecInfos<TResultatBaseModificationImpossible>("Crochet", table.Get()),
         true, "Modification impossible: Crochet (COURS)", true},
        {"inexistant", Creer<TResultatBaseArticleInexistant>(), true, "Article Inexistant", false},
        {"suppression", Creer<TResultatBaseSuppressionImpossible>(), true, "Suppression impossible", false},
        {"par défaut", Creer<TResultatBaseArticleParDefaut>(), true,
         "Le traitement n'est pas autorisé sur un article par défaut", false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        OptionDebug debug(c.Debug);
        EXPECT_EQ(c.Resultat->GetMessage(), c.Message);
        EXPECT_TRUE(c.Resultat->EstErreur());
        EXPECT_EQ(c.Resultat->EstAnnulation(), c.Annulation);
    }
    EXPECT_TRUE(Supports<IBaseArticleInexistant>(Creer<TResultatBaseArticleInexistant>()));
    EXPECT_FALSE(Supports<IBaseArticleInexistant>(Creer<TResultatBaseSuppressionImpossible>()));
}

// A refusal inside a titled tree: the refusal text travels even though the message hid it, and the
// table stays behind.
TEST_F(ExceptionsZezPairs, RefusDansUnArbreTransmis) {
    OptionDebug debug(false);
    auto table = Creer<TTableEssai>("COURS");
    TRef<IResultat> arbre;
    AjouterAErreur(TRef<IResultat>(), arbre, "Erreur écriture");
    EXPECT_FALSE(arbre) << "no child, no parent";
    AjouterAErreur(RefusAvecInfos<TResultatBaseCreationImpossible>("Index Nom", table.Get()), arbre,
                   "Erreur écriture");
    ASSERT_TRUE(arbre);
    IResultat* titre = arbre.Get();
    AjouterAErreur(Creer<TResultatBaseArticleInexistant>(), arbre, "ignoré");
    EXPECT_EQ(arbre.Get(), titre) << "the title is made at the first child only";
    EXPECT_EQ(arbre->GetMessage(), "Erreur écriture");
    EXPECT_EQ(arbre->NombreResultats(), 2);

    auto relue = AllerRetour(EExceptionEcritureFichier(arbre));
    auto* e = dynamic_cast<EExceptionEcritureFichier*>(relue.get());
    ASSERT_TRUE(e) << relue->Message();
    EXPECT_EQ(e->Message(), "Erreur écriture");
    auto enfants = e->GetResultat()->GetResultats();
    ASSERT_EQ(enfants.size(), 2u);
    auto* refus = dynamic_cast<TResultatBaseCreationImpossible*>(enfants[0].Get());
    ASSERT_TRUE(refus);
    EXPECT_EQ(refus->GetInfosRefus(), "Index Nom");
    EXPECT_TRUE(refus->EstAnnulation());
    EXPECT_EQ(refus->GetZezXi(), nullptr);
    OptionDebug debugActif(true);
    EXPECT_EQ(refus->GetMessage(), "Cet article existe déjà: Index Nom (?\?\?)");
    EXPECT_TRUE(Supports<IBaseArticleInexistant>(enfants[1]));
}

TEST(ExceptionsZez, CommandeSousTransactionExceptionSimple) {
    EExceptionTraitementCommandeSousTransaction e("commande en attente");
    EXPECT_STREQ(e.NomClasse(), "EExceptionTraitementCommandeSousTransaction");
    EXPECT_EQ(e.Message(), "commande en attente");
    EXPECT_EQ(std::string(SErreurEcritureFichierFlush), "Erreur écriture fichier : Flush");
}
