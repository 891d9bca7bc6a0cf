#include "CommunProduits/base/Durees.h"

#include "CommunProduits/base/FormateurBinaire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qv;

namespace {

constexpr double CNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double CInfini = std::numeric_limits<double>::infinity();

TypeDuree Minutes(double AMinutes) {
    return AMinutes / 1440;
}

TypeDomaine Semaines(int32_t ADebut, int32_t AFin) {
    TypeDomaine d;
    d.AjouterIntervalle(ADebut, AFin);
    return d;
}

// The message of a refusal, empty on success; checks that a refusal leaves NaN.
std::string Refus(const TCustomFormateurDuree& AFormateur, std::string_view ATexte, TypeDuree& ADuree) {
    ADuree = 12345;
    TRef<IErreur> erreur = AFormateur.TryChaineEnDuree(ATexte, ADuree);
    if (!erreur)
        return {};
    EXPECT_TRUE(ADuree.EstNaN()) << ATexte;
    EXPECT_TRUE(erreur->EstErreur());
    EXPECT_NE(dynamic_cast<TErreurChaineEnDuree*>(erreur.Get()), nullptr);
    return erreur->GetMessage();
}

std::string Message(std::string_view ATexte, std::string_view ADetail = {}) {
    std::string r = "Impossible de convertir en durée la chaîne \"" + std::string(ATexte) + "\".";
    if (!ADetail.empty())
        r.append(" ").append(ADetail);
    return r;
}

} // namespace

TEST(Durees, NombreDUnites) {
    struct Cas {
        TypeDuree duree;
        int32_t unites;
        int64_t nombre;
    } cas[] = {
        {29.5 / 86400, 1440, 0},  {30.0 / 86400, 1440, 1},   {90.0 / 86400, 1440, 2},
        {-30.0 / 86400, 1440, 0}, {-31.0 / 86400, 1440, -1}, {1.0 / 24, 24, 1},
        {1, 86400000, 86400000},  {Minutes(25), 1440, 25},   {2.5 / 24, 24, 3},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(c.duree.EnNombreDUnites(c.unites), c.nombre) << c.duree.Valeur << " " << c.unites;
    EXPECT_THROW(TypeDuree(CNaN).EnNombreDUnites(1440), ERangeError);
    EXPECT_THROW(TypeDuree(1e300).EnNombreDUnites(1440), ERangeError);
    TypeDuree d;
    d.DepuisNombreDUnites(1440, 90);
    EXPECT_DOUBLE_EQ(d, 90.0 / 1440);
    EXPECT_DOUBLE_EQ(d.EnUnites(24), 1.5);
    EXPECT_EQ(TypeDuree(0.5).EnSingle(), 0.5f);
}

TEST(Durees, SigneEtValeursSpeciales) {
    struct Cas {
        double valeur;
        bool positive, negative, nan, infinie;
    } cas[] = {
        {0, false, false, false, false},      {1e-13, false, false, false, false},
        {-1e-13, false, false, false, false}, {2e-12, true, false, false, false},
        {-2e-12, false, true, false, false},  {CNaN, false, false, true, false},
        {CInfini, true, false, false, true},  {-CInfini, false, true, false, true},
    };
    for (const Cas& c : cas) {
        const TypeDuree d = c.valeur;
        EXPECT_EQ(d.EstPositive(), c.positive) << c.valeur;
        EXPECT_EQ(d.EstNegative(), c.negative) << c.valeur;
        EXPECT_EQ(d.EstNaN(), c.nan) << c.valeur;
        EXPECT_EQ(d.EstInfinie(), c.infinie) << c.valeur;
    }
}

TEST(Durees, Comparaisons) {
    struct Cas {
        double a, b;
        int32_t exacte, tolerante;
    } cas[] = {
        {1, 1, 0, 0},      {1, 1 + 1e-13, -1, 0},    {1, 1 + 1e-9, -1, -1},
        {0, 5e-13, -1, 0}, {1e6, 1e6 + 1e-7, -1, 0}, // the tolerance grows with the values
        {2, 1, 1, 1},      {-CInfini, 0, -1, -1},    {CInfini, CInfini, 0, 0},
    };
    for (const Cas& c : cas) {
        int32_t r = 99;
        EXPECT_EQ(TypeDuree::ComparerValeurs(c.a, c.b, r), c.exacte != 0) << c.a << " " << c.b;
        EXPECT_EQ(r, c.exacte) << c.a << " " << c.b;
        EXPECT_EQ(TypeDuree::ComparerAvecTolerance(c.a, c.b, r), c.tolerante != 0) << c.a << " " << c.b;
        EXPECT_EQ(r, c.tolerante) << c.a << " " << c.b;
    }
    // NaN has its place in the order of values.
    int32_t r;
    EXPECT_TRUE(TypeDuree::ComparerValeurs(CNaN, 1, r));
    EXPECT_EQ(r, 1);
    EXPECT_FALSE(TypeDuree::ComparerValeurs(CNaN, CNaN, r));
}

TEST(Durees, Centiemes) {
    struct Cas {
        double minutes, centiemes;
    } cas[] = {{0, 0},   {1, 2},   {2, 3},    {5, 8},    {10, 17},   {20, 33},
               {25, 42}, {30, 50}, {60, 100}, {65, 108}, {-25, -42}, {600, 1000}};
    for (const Cas& c : cas) {
        const TypeDuree h = Minutes(c.minutes).EnDureeCentiemes();
        EXPECT_NEAR(h.EnUnites(24) * 100, c.centiemes, 1e-6) << c.minutes;
    }
    // Every whole minute shows as its nearest hundredth and reads back to itself.
    for (int m = -600; m <= 600; ++m) {
        const TypeDuree h = Minutes(m).EnDureeCentiemes();
        EXPECT_LE(std::fabs(std::round(h.EnUnites(24) * 100) - m * 100.0 / 60), 0.5 + 1e-9) << m;
        TypeDuree d;
        d.DepuisDureeCentiemes(h);
        EXPECT_EQ(d.EnNombreDUnites(1440), m);
    }
    for (double v : {400000.0, -400000.0, CInfini}) {
        EXPECT_EQ(TypeDuree(v).EnDureeCentiemes().Valeur, v);
        TypeDuree d;
        d.DepuisDureeCentiemes(v);
        EXPECT_EQ(d.Valeur, v);
    }
    EXPECT_TRUE(TypeDuree(CNaN).EnDureeCentiemes().EstNaN());
}

TEST(Durees, TableauParCycle) {
    TypeFixedArrayOfDureeParCycle t;
    t.Remplir(1.0 / 24, Semaines(2, 4));
    EXPECT_DOUBLE_EQ(t.Cumuler(Semaines(1, 62)), 3.0 / 24);
    EXPECT_EQ(t.Cumuler(TypeDomaine()), 0);
    EXPECT_EQ(t.GetValeur(1), 0);

    TypeFixedArrayOfDureeParCycle autre;
    autre.Remplir(0.5, Semaines(1, 62));
    autre.SetValeur(62, -1);
    t.Ajouter(autre, Semaines(4, 5));
    EXPECT_DOUBLE_EQ(t.GetValeur(4), 1.0 / 24 + 0.5);
    EXPECT_DOUBLE_EQ(t.GetValeur(5), 0.5);
    EXPECT_EQ(t.GetValeur(6), 0);
    EXPECT_EQ(t.DomaineValeursPositives(Semaines(1, 62)), Semaines(2, 5));
    EXPECT_EQ(t.DomaineValeursPositives(Semaines(5, 62)), Semaines(5, 5));
    EXPECT_EQ(autre.DomaineValeursPositives(Semaines(60, 62)), Semaines(60, 61));

    const TypeTableauDurees tableau = autre.ToTypeTableauDurees();
    ASSERT_EQ(tableau.size(), 63u);
    EXPECT_EQ(tableau[0], 0);
    EXPECT_EQ(tableau[1], 0.5);
    EXPECT_EQ(tableau[62], -1);

    TypeFixedArrayOfDureeParCycle copie;
    copie.Copier(autre);
    EXPECT_EQ(copie.GetValeur(62), -1);
    copie.Vider();
    EXPECT_EQ(copie.Cumuler(Semaines(1, 62)), 0);
    EXPECT_THROW(t.GetValeur(0), ERangeError);
    EXPECT_THROW(t.SetValeur(63, 1), ERangeError);
}

TEST(Durees, HeuresEtMinutesEnTexte) {
    const TFormateurDureeEnHeuresEtMinutes h("h", "", "");
    const TFormateurDureeEnHeuresEtMinutes hmn("h", "mn", "");
    const TFormateurDureeEnHeuresEtMinutes point("h", "", ".");
    const TFormateurDureeEnHeuresEtMinutes espace("h", "", " ");
    struct Cas {
        const TCustomFormateurDuree* formateur;
        TypeDuree duree;
        const char* texte;
    } cas[] = {
        {&h, 0, "0h00"},
        {&h, Minutes(90), "1h30"},
        {&h, Minutes(-90), "- 1h30"},
        {&h, Minutes(5), "0h05"},
        {&h, Minutes(89.6), "1h30"},
        {&hmn, Minutes(90), "1h30mn"},
        {&point, Minutes(1234 * 60), "1.234h00"},
        {&point, Minutes(999 * 60 + 59), "999h59"},
        {&espace, Minutes(1234567 * 60.0), "1 234 567h00"},
        {&h, CNaN, ""},
        {&h, CInfini, ""},
        {&h, 1e300, ""},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(c.formateur->DureeEnChaine(c.duree), c.texte) << c.duree.Valeur * 1440;
}

TEST(Durees, HeuresEtMinutesLues) {
    const TFormateurDureeEnHeuresEtMinutes f("h", "mn", "");
    struct Cas {
        const char* texte;
        int64_t minutes;
    } acceptes[] = {
        {"1h30", 90},   {"1 h 30 mn", 90}, {"(1h30)", 90},      {"-1h30", -90}, {"45", 45}, {"  2H", 120},
        {"1H30MN", 90}, {"+1h", 60},       {"( - 1h05 )", -65}, {"0", 0},       {"1h", 60}, {"59mn", 59},
    };
    for (const Cas& c : acceptes) {
        TypeDuree d;
        EXPECT_EQ(Refus(f, c.texte, d), "") << c.texte;
        EXPECT_EQ(d.EnNombreDUnites(1440), c.minutes) << c.texte;
    }

    struct CasRefus {
        const char* texte;
        std::string message;
    } refus[] = {
        {"90", Message("90", "Nombre de minutes incorrect \"90\".")},
        {"1h2h", Message("1h2h")},
        {"30 1h", Message("30 1h")},
        {"1x", Message("1x")},
        {"", Message("")},
        {"   ", Message("   ")},
        {"1hm", Message("1hm", "Unité inconnue \"hm\", les unités connues sont \"h\" et \"mn\".")},
        {"(1h)30", Message("(1h)30", "Caractère inattendu \")\" après \"(1h\".")},
        {"99999999999h", Message("99999999999h")},
    };
    for (const CasRefus& c : refus) {
        TypeDuree d;
        EXPECT_EQ(Refus(f, c.texte, d), c.message) << c.texte;
    }
}

TEST(Durees, HeuresEtMinutesAvecSeparateurEtSansUniteDeMinutes) {
    const TFormateurDureeEnHeuresEtMinutes f("h", "", ".");
    TypeDuree d;
    EXPECT_EQ(Refus(f, "1.234h30", d), "");
    EXPECT_EQ(d.EnNombreDUnites(1440), 1234 * 60 + 30);
    EXPECT_EQ(Refus(f, "1.234", d), Message("1.234", "Caractère inattendu \".\" après \"1\"."))
        << "the separator is accepted in the hours only";
    EXPECT_EQ(Refus(f, "1h.30", d), Message("1h.30", "Caractère inattendu \".\" après \"1h\"."));
    EXPECT_EQ(Refus(f, "1hh", d), Message("1hh", "Séparateur horaire inconnu \"hh\" au lieu de \"h\"."));
    // Every duration written reads back.
    for (int m : {0, 5, 59, 60, 61, 1439, -1, -61, 1234 * 60 + 7}) {
        EXPECT_EQ(Refus(f, f.DureeEnChaine(Minutes(m)), d), "") << m;
        EXPECT_EQ(d.EnNombreDUnites(1440), m);
    }
}

TEST(Durees, HeuresDecimales) {
    const TFormateurDureeEnHeuresEtCentiemes centiemes("");
    const TFormateurDureeEnHeuresEtCentiemes centiemesEspace(" ");
    const TFormateurDureeEnNombreDecimalDHeures decimales("");
    struct Cas {
        const TCustomFormateurDuree* formateur;
        TypeDuree duree;
        const char* texte;
    } cas[] = {
        {&centiemes, Minutes(25), "0,42"},
        {&centiemes, Minutes(65), "1,08"},
        {&centiemes, 0, "0,00"},
        {&centiemes, Minutes(-25), "-0,42"},
        {&centiemesEspace, Minutes(1234.5 * 60), "1 234,50"},
        {&decimales, Minutes(90), "1,50"},
        {&decimales, Minutes(25), "0,42"},
        {&decimales, -1e-9, "0,00"},
        {&decimales, CNaN, ""},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(c.formateur->DureeEnChaine(c.duree), c.texte) << c.duree.Valeur * 1440;

    TypeDuree d;
    EXPECT_EQ(Refus(centiemes, "0,42", d), "");
    EXPECT_EQ(d.EnNombreDUnites(1440), 25);
    EXPECT_EQ(Refus(centiemesEspace, "1 234,50", d), "");
    EXPECT_EQ(d.EnNombreDUnites(1440), 74070);
    EXPECT_EQ(Refus(decimales, " 1,5 ", d), "");
    EXPECT_DOUBLE_EQ(d, 1.5 / 24);
    EXPECT_EQ(Refus(decimales, "-2", d), "");
    EXPECT_DOUBLE_EQ(d, -2.0 / 24);
    for (const char* texte : {"abc", "0.42", "", "1,5h", "nan", "inf", "1,2,3"})
        EXPECT_EQ(Refus(centiemes, texte, d), Message(texte)) << texte;
    // Every whole minute written in hundredths reads back to itself.
    for (int m = 0; m <= 300; ++m) {
        EXPECT_EQ(Refus(centiemes, centiemes.DureeEnChaine(Minutes(m)), d), "") << m;
        EXPECT_EQ(d.EnNombreDUnites(1440), m);
    }
}

TEST(Durees, Sequences) {
    TFormateurDureeEnSequences f;
    TypeDuree d;
    EXPECT_EQ(f.DureeEnChaine(Minutes(110)), "") << "no sequence length yet";
    EXPECT_EQ(Refus(f, "2", d), Message("2"));
    f.SetDureeSequence(55);
    EXPECT_EQ(f.DureeEnChaine(Minutes(110)), "2,00");
    EXPECT_EQ(f.DureeEnChaine(Minutes(55 * 1000)), "1 000,00");
    EXPECT_EQ(f.DureeEnChaine(Minutes(-55)), "-1,00");
    EXPECT_EQ(f.DureeEnChaine(CNaN), "");
    struct Cas {
        uint32_t sequence;
        const char* texte;
        int64_t minutes;
    } cas[] = {
        {55, "1,5", 82}, // 82.5, halves to even
        {45, "1,5", 68}, // 67.5
        {55, "2,5", 138}, {55, "2", 110}, {55, "-1", -55},
    };
    for (const Cas& c : cas) {
        f.SetDureeSequence(c.sequence);
        EXPECT_EQ(Refus(f, c.texte, d), "") << c.texte;
        EXPECT_EQ(d.EnNombreDUnites(1440), c.minutes) << c.texte;
    }
    EXPECT_EQ(Refus(f, "deux", d), Message("deux"));
}

TEST(Durees, ChoixDuFormateur) {
    const auto hm = CreerFormateurDuree(fdcHeuresMinutes, "h", "", "", Minutes(55));
    const auto perso = CreerFormateurDuree(fdcPersonnalise, "H", "min", "", Minutes(55));
    const auto centiemes = CreerFormateurDuree(fdcHeuresCentiemes, "h", "", "", Minutes(55));
    const auto sequences = CreerFormateurDuree(fdcSequences, "h", "", "", Minutes(55));
    EXPECT_EQ(hm->DureeEnChaine(Minutes(110)), "1h50");
    EXPECT_EQ(perso->DureeEnChaine(Minutes(110)), "1H50min");
    EXPECT_EQ(centiemes->DureeEnChaine(Minutes(110)), "1,83");
    EXPECT_EQ(sequences->DureeEnChaine(Minutes(110)), "2,00");
    EXPECT_EQ(CreerFormateurDuree(fdcSequences, "h", "", "", 0)->DureeEnChaine(Minutes(110)), "");
    EXPECT_EQ(CreerFormateurDuree(fdcSequences, "h", "", "", CNaN)->DureeEnChaine(Minutes(110)), "");
}

TEST(Durees, ErreurDeConversion) {
    DeclarerClassesSerialisation_Base();
    DeclarerClassesResultat_Base();
    DeclarerClassesDurees_Base();
    TRef<IErreur> erreur = Creer<TErreurChaineEnDuree>("1x", SNombreMinutesIncorrect.Texte,
                                                       std::initializer_list<TArgFormat>{90});
    EXPECT_EQ(erreur->GetMessage(), Message("1x", "Nombre de minutes incorrect \"90\"."));
    EXPECT_EQ(Creer<TErreurChaineEnDuree>("a", "")->GetMessage(), Message("a"));

    // The refusal crosses to a peer as itself, message included.
    TBinaryFormatter ecriture;
    ecriture.EcrireObjet(erreur.Get(), TFSTout::Classe());
    TFluxMemoire flux(static_cast<TFluxMemoire&>(ecriture.GetFlux()).Copier());
    TBinaryFormatter lecture(TEncodage::UTF8(), &flux);
    TRef<IErreur> lue = Supports<IErreur>(lecture.LireObjet(TFSTout::Classe()));
    ASSERT_TRUE(lue);
    EXPECT_NE(dynamic_cast<TErreurChaineEnDuree*>(lue.Get()), nullptr);
    EXPECT_EQ(lue->GetMessage(), erreur->GetMessage());
}
