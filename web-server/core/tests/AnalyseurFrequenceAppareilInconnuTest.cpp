#include "web-server/core/AnalyseurFrequenceAppareilInconnu.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

class AnalyseurAppareilInconnu : public ::testing::Test {
protected:
    TDateTime Maintenant = 46000.25;
    TRef<TAnalyseurFrequenceAppareilInconnu> Analyseur = Creer<TAnalyseurFrequenceAppareilInconnu>(
        [] { return std::string("https://doc.essai/DoubleAuthentification"); }, [this] { return Maintenant; });

    static TypeInfosSecurisationCompte Infos(TypeGenreSourceConnexion AGenre = GSC_Navigateur,
                                             const std::string& ANom = "Portable") {
        TypeInfosSecurisationCompte i = TypeInfosSecurisationCompte::Create(TypeMotDePasseOffusque::Create("id"));
        i.AffecterValeursSystemes(AGenre, TypeMotDePasseOffusque::Create("id"),
                                  TypeMotDePasseOffusque::Create("Firefox - Linux"));
        i.AffecterLibelleSaisi(TypeMotDePasseOffusque::Create(ANom));
        return i;
    }
    bool Analyser(const TypeInfosSecurisationCompte& AInfos, std::string& AMessage, const std::string& ACle = "UTI-7") {
        return Analyseur->Analyser(ACle, AInfos, AMessage);
    }
};

TEST_F(AnalyseurAppareilInconnu, AdviceOnTheTenthRegistrationThenNotBeforeThreeDays) {
    std::string message;
    for (int i = 1; i <= 9; ++i) {
        EXPECT_FALSE(Analyser(Infos(), message)) << i;
        EXPECT_TRUE(message.empty());
        Maintenant += 0.5;
    }
    ASSERT_TRUE(Analyser(Infos(), message));
    EXPECT_EQ(message,
              "<vantrelhtml!>[0]Au cours des derniers jours, vous vous êtes authentifiés 10 fois depuis des appareils "
              "\"non reconnus\" malgré vos demandes d'enregistement.<br /><br /><b>Ceci est probablement "
              "anormal.</b><br /><br />La cause la plus probable de ce dysfonctionnement est la politique de "
              "conservation des cookies de votre navigateur.<br /><br />Il est fortement conseillé de prendre "
              "connaissance du tutoriel suivant : <br /><a href=\"https://doc.essai/DoubleAuthentification\">Que faire "
              "si mon appareil me demande de s'enregistrer à chaque connexion ?</a>.");
    Maintenant += 1;
    EXPECT_FALSE(Analyser(Infos(), message));
    // Another account counts apart.
    EXPECT_FALSE(Analyser(Infos(), message, "UTI-8"));
    Maintenant += 2.5;
    EXPECT_TRUE(Analyser(Infos(), message));
}

TEST_F(AnalyseurAppareilInconnu, OldDatesDroppedAndOtherKindsIgnored) {
    std::string message;
    // Eleven registrations eleven days apart: never more than one date kept.
    for (int i = 0; i < 11; ++i) {
        EXPECT_FALSE(Analyser(Infos(), message));
        Maintenant += 11;
    }
    EXPECT_EQ(Analyseur->InfosCompte("UTI-7")->Appareils[0].Dates.size(), 1u);
    // A mobile application and a dialogue that registers nothing never count.
    TypeInfosSecurisationCompte sansEnregistrement = Infos();
    sansEnregistrement.FAvecEnregistrementSource = false;
    for (int i = 0; i < 12; ++i) {
        EXPECT_FALSE(Analyser(Infos(GSC_ApplicationMobile), message, "UTI-9"));
        EXPECT_FALSE(Analyser(sansEnregistrement, message, "UTI-9"));
    }
    EXPECT_EQ(Analyseur->InfosCompte("UTI-9"), nullptr);
    // Devices of one account add up; the first registration never advises.
    for (int i = 0; i < 5; ++i) {
        Analyser(Infos(GSC_Navigateur, "A"), message, "UTI-10");
        Analyser(Infos(GSC_Navigateur, "B"), message, "UTI-10");
    }
    EXPECT_EQ(Analyseur->InfosCompte("UTI-10")->Appareils.size(), 2u);
    EXPECT_NE(message.find("10 fois"), std::string::npos);
}

} // namespace
} // namespace qv
