#include "Halvane/application/GestionRapportErreur.h"

#include "CommunProduits/base/Exceptions.h"

#include "JournalAdminEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using essai::TJournalAdminEssai;

namespace {

class TServiceEssai final : public TImplemente<TObjetInterfacable, IServiceRapportErreur> {
public:
    std::vector<TInfosRapportErreur> Rapports;
    void Envoyer(const TInfosRapportErreur& AInfos) override { Rapports.push_back(AInfos); }
};

class TJournalExceptionEssai final : public TImplemente<TObjetInterfacable, IJournalException> {
public:
    std::vector<std::string> Lignes;
    void JournaliserException(const std::exception& E, std::string_view AContexte) override {
        Lignes.push_back(std::string(AContexte) + ":" + E.what());
    }
    void JournaliserMessage(std::string_view, std::string_view) override {}
};

class TPolitiqueEssai final : public TImplemente<TObjetInterfacable, IStockagePolitiqueRapportErreur> {
public:
    bool Active = true;
    bool GetActiveAuto() override { return Active; }
    void SetActiveAuto(bool AValeur) override { Active = AValeur; }
};

QV_DECLARER_EXCEPTION(EErreurA, Exception);

constexpr TDateTime cMinute = 1.0 / 1440.0;

class GestionRapportErreur : public ::testing::Test {
protected:
    TRef<TServiceEssai> Service = Creer<TServiceEssai>();
    TRef<TJournalAdminEssai> Admin = Creer<TJournalAdminEssai>();
    TRef<TJournalExceptionEssai> Exceptions = Creer<TJournalExceptionEssai>();
    TRef<TPolitiqueEssai> Politique = Creer<TPolitiqueEssai>();
    TDateTime Maintenant = EncoderDate(2026, 3, 14) + 9.5 / 24.0; // 09:30:00
    std::vector<std::string> Console;
    TRef<TGestionRapportErreurService> Gestion = Creer<TGestionRapportErreurService>(
        TRef<IServiceRapportErreur>(Service.Get()), TRef<IInformationApplication>(),
        TRef<IJournalException>(Exceptions.Get()), TRef<IAdminJournalEvenement>(Admin.Get()),
        TRef<IStockagePolitiqueRapportErreur>(Politique.Get()), [this] { return Maintenant; },
        [this](const std::string& L) { Console.push_back(L); });

    template <class E> void Lever(const std::string& AMessage) {
        Gestion->GererExceptionApplication(nullptr, std::make_exception_ptr(E(AMessage)));
    }
};

} // namespace

TEST_F(GestionRapportErreur, JournauxConsoleEtRapport) {
    Lever<EErreurA>("disque plein");
    EXPECT_EQ(Exceptions->Lignes, (std::vector<std::string>{"OnGestionExceptionApplication:disque plein"}));
    EXPECT_EQ(Admin->Entrees, (std::vector<std::string>{"TRACE,2,EErreurA - disque plein - "}));
    EXPECT_EQ(Console, (std::vector<std::string>{"EXCEPTION : EErreurA - disque plein - "}));
    ASSERT_EQ(Service->Rapports.size(), 1u);
    EXPECT_EQ(Service->Rapports[0].NomClasse, "EErreurA");
    EXPECT_EQ(Service->Rapports[0].CauseTechnique, "disque plein");
    EXPECT_EQ(Service->Rapports[0].Commentaire, "");
    EXPECT_EQ(Service->Rapports[0].DateMachine, "14/03/2026 à 09:30:00");

    // Automatic reports off: journals and console only.
    Politique->Active = false;
    Lever<ERangeError>("autre");
    EXPECT_EQ(Admin->Entrees.size(), 2u);
    EXPECT_EQ(Console.size(), 2u);
    EXPECT_EQ(Service->Rapports.size(), 1u);
}

TEST_F(GestionRapportErreur, RepetitionsDansLHeure) {
    for (int i = 0; i < 5; ++i, Maintenant += cMinute / 10)
        Lever<EErreurA>("x");
    EXPECT_EQ(Service->Rapports.size(), 1u);
    // An hour after the first report, the next repeat reports the pending ones.
    Maintenant += 1.0 / 24.0;
    Lever<EErreurA>("x");
    ASSERT_EQ(Service->Rapports.size(), 2u);
    EXPECT_EQ(Service->Rapports[1].Commentaire.rfind("Cette erreur est apparue 5 fois depuis le 14/03/2026 à 09:30:", 0),
              0u)
        << Service->Rapports[1].Commentaire;
}

TEST_F(GestionRapportErreur, MilleDeuxOccurrences) {
    const TDateTime debut = Maintenant;
    for (int i = 1; i <= 1002; ++i) {
        Maintenant = debut + i * (1.0 / 86400.0); // one a second
        Lever<EErreurA>("x");
        ASSERT_EQ(Service->Rapports.size(), i < 1002 ? 1u : 2u) << i;
    }
    EXPECT_EQ(Service->Rapports[1].Commentaire, "Cette erreur est apparue 1001 fois depuis le 14/03/2026 à 09:30:02");
}

TEST_F(GestionRapportErreur, UneAutreErreurRapporteLesRepetitionsEnAttente) {
    Lever<EErreurA>("a");
    Maintenant += cMinute;
    Lever<EErreurA>("a");
    Maintenant += cMinute;
    Lever<ERangeError>("b");
    ASSERT_EQ(Service->Rapports.size(), 3u);
    EXPECT_EQ(Service->Rapports[1].NomClasse, "EErreurA");
    EXPECT_EQ(Service->Rapports[1].Commentaire, ""); // one pending repeat: the extra text only
    EXPECT_EQ(Service->Rapports[2].NomClasse, "ERangeError");
    EXPECT_EQ(Service->Rapports[2].CauseTechnique, "b");
}

TEST(GestionRapportErreurCommentaire, PhraseDesRepetitions) {
    const TDateTime d = EncoderDate(2026, 1, 5) + (7 * 3600 + 8 * 60 + 9) / 86400.0;
    EXPECT_EQ(TGestionRapportErreur::Commentaire(1, d, "texte"), "texte");
    EXPECT_EQ(TGestionRapportErreur::Commentaire(3, d, ""), "Cette erreur est apparue 3 fois depuis le 05/01/2026 à 07:08:09");
    EXPECT_EQ(TGestionRapportErreur::Commentaire(3, d, "texte"),
              "texte (Cette erreur est apparue 3 fois depuis le 05/01/2026 à 07:08:09)");
}
