#include "web-server/sessions/RessourcesEx.h"

#include "CommunProduits/base/Exceptions.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(RessourcesEx, ReferencesEtEnsembles) {
    EXPECT_TRUE(TypeRessourceEx::Create(ProfesseurEx, 0).EstInvalide());
    EXPECT_TRUE(TypeRessourceEx::Create(InvalideEx, 5).EstInvalide());
    EXPECT_FALSE(TypeRessourceEx::Create(ProfesseurEx, 5).EstInvalide());
    // Kind first, then number.
    EXPECT_LT(TypeRessourceEx::Create(ProfesseurEx, 9), TypeRessourceEx::Create(GroupeEx, 1));
    EXPECT_LT(TypeRessourceEx::Create(SalleEx, 1), TypeRessourceEx::Create(SalleEx, 2));

    TypeEnsembleRessourceEx e;
    EXPECT_TRUE(e.Ajouter({SalleEx, 4}));
    EXPECT_TRUE(e.Ajouter({ClasseEx, 3}));
    EXPECT_FALSE(e.Ajouter({SalleEx, 4}));
    EXPECT_EQ(e.Count(), 2);
    EXPECT_EQ(e[0], TypeRessourceEx::Create(ClasseEx, 3));
    EXPECT_EQ(e[-1], TypeRessourceEx::Create(SalleEx, 4));
    EXPECT_THROW(e[2], ERangeError);

    const auto u = TypeEnsembleRessourceEx::CreerDepuisValeurs({{ClasseEx, 3}}) +
                   TypeEnsembleRessourceEx::CreerDepuisValeurs({{ClasseEx, 3}, {SalleEx, 1}});
    ASSERT_EQ(u.Count(), 2);
    EXPECT_EQ(u[0], TypeRessourceEx::Create(ClasseEx, 3));
    EXPECT_EQ(u[1], TypeRessourceEx::Create(SalleEx, 1));

    EXPECT_EQ(TMethodesGenresRessources::GenresRessourcesExEnCardinal(GenresRessourcesEx({ProfesseurEx, SalleEx})), 17u);
    EXPECT_EQ(TMethodesGenresRessources::CardinalEnGenresRessourcesEx(0xABCD0011u), GenresRessourcesEx({ProfesseurEx, SalleEx}));
}

TEST(RessourcesEx, RessourcesAvecSemaines) {
    TypeDomaine s1, s2;
    s1.AjouterCycle(1);
    s2.AjouterCycle(2);
    const TypeRessourceEx r[] = {{SalleEx, 2}, {ClasseEx, 7}};
    auto v = RessourcesExDomaine(r, s1);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].RessourceEx, r[1]);
    EXPECT_EQ(v[1].Domaine, s1);

    TypeEnsembleRessourceExDomaine e;
    TypeRessourceExDomaine a, b;
    a.Init({SalleEx, 2}, s1);
    b.Init({SalleEx, 2}, s2);
    EXPECT_TRUE(e.Ajouter(b));
    EXPECT_TRUE(e.Ajouter(a));
    EXPECT_FALSE(e.Ajouter(a));
    EXPECT_EQ(e.Count(), 2);
    // Same resource: ordered by the weeks.
    EXPECT_EQ(TypeRessourceExDomaine::Comparer(e[0], e[1]), -TypeRessourceExDomaine::Comparer(e[1], e[0]));
    EXPECT_NE(TypeRessourceExDomaine::Comparer(a, b), 0);
}

TEST(RessourcesEx, LigneDInstallationHebergee) {
    TypeParamInstallationHebergee p;
    p.ConfigInstallationServiceNT = {GAIH_Installation, "{G}", "Serveur; \"test\"", "compte\\svc", "mot;de\\passe"};
    p.ConfigAdministrationDistance = {true, 8443, "/admin"};
    p.ConfigDivers.SurchargeProgramData = "/srv/donnees";
    const std::string ligne = p.VersTexte();
    EXPECT_EQ(ligne, "CIHB3;GAIH_Installation;{G};Serveur\\; \"test\";compte\\\\svc;mot\\;de\\\\passe;-1;;8443;/admin;"
                     "/srv/donnees;");
    EXPECT_EQ(TypeParamInstallationHebergee::DepuisTexte(ligne), p);

    // Booleans: any number (0 is false) or the words.
    for (const char* b : {"0;", "false;", "FALSE;"})
        EXPECT_FALSE(TypeParamInstallationHebergee::DepuisTexte(std::string("CIHB3;GAIH_Aucune;;;;;") + b + "x;1;;;")
                         .ConfigAdministrationDistance.EstSecurise);
    EXPECT_TRUE(TypeParamInstallationHebergee::DepuisTexte("CIHB3;GAIH_Aucune;;;;;7;;1;;;")
                    .ConfigAdministrationDistance.EstSecurise);

    struct Cas {
        const char* Ligne;
        const char* Message;
    };
    const Cas refus[] = {
        {"CIHB3;GAIH_Aucune;;;;;0;;1;;;douze;", "Paramètre incorrect"},
        {"CIHB2;GAIH_Aucune;;;;;0;;1;;;", "Paramètre incorrect"},
        {"CIHB3;GAIH_Aucune;;;;;0;;1;;", "Paramètre incorrect"},
        {"CIHB3;GAIH_Aucune;;;;;0;;1;;;x", "Chaîne de caractères tronquée"},
        {"CIHB3;GAIH_Aucune;;;;;0;;1;;;\\", "Chaîne de caractères tronquée"},
        {"CIHB3;GAIH_Aucune;;;;;oui;;1;;;", "'oui' n'est pas une valeur booléenne"},
        {"CIHB3;GAIH_Aucune;;;;;0;;port;;;", "'port' n'est pas une valeur entière correcte"},
        {"CIHB3;GAIH_Aucune;;;;;0;;70000;;;", "'70000' n'est pas une valeur entière correcte"},
    };
    for (const Cas& c : refus) {
        try {
            TypeParamInstallationHebergee::DepuisTexte(c.Ligne);
            ADD_FAILURE() << c.Ligne;
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.Message) << c.Ligne;
        }
    }
}
