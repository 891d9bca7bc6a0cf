#include "CommunProduits/data/Referencements.h"

#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/data/AssociationsGenresXi.h"
#include "CommunProduits/data/tests/GardeOptionsEssai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace qv;
using essai_options::TGardeOptions;

namespace essai_refs {

enum TypeGenreRessource : uint8_t { grProfesseur, grSalle, grMateriel, grGroupe };
QV_INFO_TYPE_ENUMERATION(TypeGenreRessource, "TypeGenreRessource", "grProfesseur", "grSalle", "grMateriel",
                         "grGroupe");

// A kind enumeration the kind map never hears of.
enum TypeGenreOublie : uint8_t { goUn, goDeux };
QV_INFO_TYPE_ENUMERATION(TypeGenreOublie, "TypeGenreOublie", "goUn", "goDeux");

struct TRessource {
    uint32_t Ident = 0;
    std::string Nom;
};
QV_CHAMPS(TRessource, QV_CHAMP(Ident), QV_CHAMP(Nom));

// Ressource designates an article of the table of its kind; Suivante another occupation by Ident.
struct TOccupation {
    uint32_t Ident = 0;
    uint32_t Ressource = 0;
    TypeGenreRessource Genre = grProfesseur;
    uint32_t Suivante = 0;
    std::string Nom;
};
QV_CHAMPS(TOccupation, QV_CHAMP(Ident), QV_CHAMP(Ressource), QV_CHAMP(Genre), QV_CHAMP(Suivante),
          QV_CHAMP(Nom));

} // namespace essai_refs

using namespace essai_refs;

namespace {

class TXiProfs : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiProfs, TXiClientServeur_)
public:
    TXiProfs() : TXiClientServeur_(DescripteurArticle<TRessource>()) {}
};
class TXiSalles : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiSalles, TXiClientServeur_)
public:
    TXiSalles() : TXiClientServeur_(DescripteurArticle<TRessource>()) {}
};

class TXiOccupations : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiOccupations, TXiClientServeur_)
public:
    TXiOccupations() : TXiClientServeur_(DescripteurArticle<TOccupation>()) {}
    void DeclarerReferences() override {
        DeclarerReferenceParGenre(InfoType<TypeGenreRessource>(), "Ressource", "Genre", NullAutorise);
        DeclarerReferenceParIdent("Suivante", this, true);
    }
    bool NullAutorise = false;
};

// Teachers for grProfesseur, rooms for grSalle and for grMateriel, no table for grGroupe.
struct TBaseGenres {
    TAssocParGenreValeurEtTable Assoc;
    TRef<TXiProfs> Profs = Creer<TXiProfs>();
    TRef<TXiSalles> Salles = Creer<TXiSalles>();
    TRef<TXiOccupations> Occupations = Creer<TXiOccupations>();
    uint32_t Prof1 = 0, Prof2 = 0, Salle1 = 0;

    explicit TBaseGenres(bool ANullAutorise = false) {
        Assoc.Associer(grProfesseur, Profs.Get());
        Assoc.Associer(grSalle, Salles.Get());
        Assoc.Associer(grMateriel, Salles.Get());
        Occupations->SetAssocGenres(&Assoc);
        Occupations->NullAutorise = ANullAutorise;
        Occupations->DeclarerReferences();
        Prof1 = Nouvelle(*Profs, "Dupont");
        Prof2 = Nouvelle(*Profs, "Martin");
        Salle1 = Nouvelle(*Salles, "B12");
    }
    static uint32_t Nouvelle(TXiClientServeur_& AXi, const std::string& ANom) {
        TRessource r{0, ANom};
        return AXi.Creer(&r);
    }
    uint32_t Occuper(TypeGenreRessource AGenre, uint32_t ARessource, uint32_t ASuivante = 0) {
        TOccupation o{0, ARessource, AGenre, ASuivante, "o"};
        return Occupations->Creer(&o);
    }
    TOccupation Occupation(uint32_t ANumero) const {
        TOccupation o;
        EXPECT_TRUE(Occupations->LireArticle(ANumero, &o));
        return o;
    }
    TReferencementParGenre* ParGenre() const {
        return dynamic_cast<TReferencementParGenre*>(Occupations->Referencements()[0]);
    }
    TReferencementSimple* Simple() const {
        return dynamic_cast<TReferencementSimple*>(Occupations->Referencements()[1]);
    }
    static size_t Occurrences(const TXiClientServeur_& AXi, const TReferencement* AReferencement) {
        const std::vector<TReferencement*> l = AXi.Referencants();
        return static_cast<size_t>(std::count(l.begin(), l.end(), AReferencement));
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

// ---- Validity ----

TEST(Referencements, ValiditeDesReferencesSimples) {
    TBaseGenres b;
    const uint32_t o1 = b.Occuper(grProfesseur, b.Prof1);
    const uint32_t identO1 = b.Occupation(o1).Ident;
    TRef<TReferencementSimple> parNumero = TReferencementSimple::Create(
        b.Occupations.Get(), b.Occupations->GetInfosChamps().GetInfoChamp("Ressource"), b.Profs.Get(), false);
    TRef<TReferencementSimple> parNumeroNul = TReferencementSimple::Create(
        b.Occupations.Get(), b.Occupations->GetInfosChamps().GetInfoChamp("Ressource"), b.Profs.Get(), true);
    TReferencementSimple* parIdent = b.Simple(); // Suivante, null allowed, by Ident
    struct {
        TReferencementSimple* Ref;
        uint32_t Ressource;
        uint32_t Suivante;
        bool Valide;
    } cas[] = {
        {parNumero.Get(), 0, 0, false},      // 0 refused without null
        {parNumeroNul.Get(), 0, 0, true},    // 0 accepted with null
        {parNumero.Get(), b.Prof2, 0, true}, // present article
        {parNumero.Get(), 9, 0, false},      // absent article
        {parIdent, 0, identO1, true},        // an article's Ident
        {parIdent, 0, o1 + 100, false},      // no article's Ident
        {parIdent, 0, 0, true},              // null allowed
    };
    for (const auto& c : cas) {
        TOccupation o{0, c.Ressource, grProfesseur, c.Suivante, ""};
        EXPECT_EQ(c.Ref->EstValide(&o, false), c.Valide)
            << c.Ref->ToString() << " " << c.Ressource << " " << c.Suivante;
    }
    // With 0 the target table is still given.
    TOccupation nul{0, 0, grProfesseur, 0, ""};
    EXPECT_EQ(parNumeroNul->TableCible(&nul), b.Profs.Get());
    EXPECT_EQ(parIdent->NumeroCible(&nul), 0u);
    TOccupation suivante{0, 0, grProfesseur, identO1, ""};
    EXPECT_EQ(parIdent->NumeroCible(&suivante), o1);

    // A forbidden target is invalid unless tolerated.
    parNumero->AjouterValeurInterdite(b.Prof2);
    TOccupation o{0, b.Prof2, grProfesseur, 0, ""};
    EXPECT_FALSE(parNumero->EstValide(&o, false));
    EXPECT_TRUE(parNumero->EstValide(&o, true));
    parNumero->LibererValeursInterdites();
    EXPECT_TRUE(parNumero->EstValide(&o, false));
}

TEST(Referencements, ValiditeParGenre) {
    TBaseGenres b;
    TReferencementParGenre* r = b.ParGenre();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->MaxValGenre(), 4);
    struct {
        uint8_t Genre;
        uint32_t Ressource;
        bool Valide;
        bool ErreurGenre;
    } cas[] = {
        {grProfesseur, 2, true, false}, // Martin
        {grSalle, 2, false, false},     // no second room
        {grSalle, 1, true, false},
        {grMateriel, 1, true, false},    // same table as the rooms
        {grGroupe, 12345, true, false},  // allowed kind without table: nothing to check
        {grProfesseur, 0, false, false}, // null refused
        {4, 1, false, true},             // beyond the kinds
        {200, 1, false, true},
    };
    for (const auto& c : cas) {
        TOccupation o{0, c.Ressource, static_cast<TypeGenreRessource>(c.Genre), 0, ""};
        EXPECT_EQ(r->EstValide(&o, false), c.Valide) << int(c.Genre) << " " << c.Ressource;
        EXPECT_EQ(r->ErreurGenre(), c.ErreurGenre) << int(c.Genre);
    }
    TOccupation salle{0, 1, grSalle, 0, ""};
    EXPECT_EQ(r->TableCible(&salle), b.Salles.Get());
    EXPECT_EQ(r->NumeroCible(&salle), 1u);
    TOccupation horsGenres{0, 1, static_cast<TypeGenreRessource>(9), 0, ""};
    EXPECT_EQ(r->TableCible(&horsGenres), nullptr);
    // The kind is part of the value.
    TOccupation prof{0, 1, grProfesseur, 0, ""};
    EXPECT_FALSE(r->MemeValeur(&salle, &prof));
    TOccupation salleBis{0, 1, grSalle, 0, "autre"};
    EXPECT_TRUE(r->MemeValeur(&salle, &salleBis));
    EXPECT_EQ(r->ToString(), "TXiOccupations : Ressource -> Table du genre Genre");

    // Forbidden targets are per kind.
    r->AjouterValeurInterdite(grSalle, 1);
    EXPECT_FALSE(r->EstValide(&salle, false));
    TOccupation materiel{0, 1, grMateriel, 0, ""};
    EXPECT_TRUE(r->EstValide(&materiel, false));
    b.Occupations->LibererValeursInterdites();
    EXPECT_TRUE(r->EstValide(&salle, false));
}

TEST(Referencements, GenreSansEntreeDansLaCarteDesGenres) {
    TBaseGenres b(true);
    TRef<TReferencementParGenre> r =
        TReferencementParGenre::Create(b.Occupations.Get(), InfoType<TypeGenreOublie>(),
                                       b.Occupations->GetInfosChamps().GetInfoChamp("Ressource"),
                                       b.Occupations->GetInfosChamps().GetInfoChamp("Genre"), true);
    b.Occupations->AjouterReferencement(r.Get());
    EXPECT_EQ(r->MaxValGenre(), 0);
    EXPECT_TRUE(r->TablesCibles().empty());
    EXPECT_EQ(TBaseGenres::Occurrences(*b.Profs, r.Get()), 0u);
    EXPECT_EQ(TBaseGenres::Occurrences(*b.Salles, r.Get()), 0u);
    TOccupation o{0, 0, grProfesseur, 0, ""};
    EXPECT_FALSE(r->EstValide(&o, true));
    EXPECT_TRUE(r->ErreurGenre());
    AttendreRefus<EExceptionReferencementInvalide>([&] { b.Occupations->Creer(&o); }, SErreurReferencement);
}

// ---- Creation, change and deletion through references by kind ----

TEST(Referencements, OperationsVerifieesParGenre) {
    TGardeOptions garde;
    OptionsLibrairies.debug = false;
    TBaseGenres b;
    const uint32_t o1 = b.Occuper(grProfesseur, b.Prof2);
    const uint32_t o2 = b.Occuper(grMateriel, b.Salle1);
    EXPECT_EQ(b.Occupations->NombreArticles(), 2u);

    // Creation: an absent article of the kind's table, a kind beyond the enumeration.
    AttendreRefus<EExceptionReferencementInvalide>([&] { b.Occuper(grSalle, b.Prof2); },
                                                   SErreurReferencement);
    AttendreRefus<EOperationImpossibleCS>([&] { b.Occuper(static_cast<TypeGenreRessource>(7), 1); },
                                          SErreurReferencement);
    EXPECT_EQ(b.Occupations->NombreArticles(), 2u);
    EXPECT_EQ(b.Occupations->DernierIdent(), 2u);

    // Change: moving o1 to the rooms with a number the rooms do not have.
    TOccupation m = b.Occupation(o1);
    m.Genre = grSalle;
    AttendreRefus<EExceptionReferencementInvalide>([&] { b.Occupations->Modifier(o1, &m); },
                                                   SErreurReferencement);
    EXPECT_EQ(b.Occupation(o1).Genre, grProfesseur);
    // Changing the kind alone is a reference change: ModifierArticle refuses it, Modifier makes it.
    m.Ressource = b.Salle1;
    EXPECT_FALSE(b.Occupations->ModifierArticle(o1, &m));
    b.Occupations->Modifier(o1, &m);
    EXPECT_EQ(b.Occupation(o1).Genre, grSalle);

    // Deletion: the room is designated through two kinds; teacher 1 has the same number but is free.
    // The rooms hold the reference once per kind, and each registration finds both articles.
    EXPECT_EQ(b.Salles->NombreReferencants(b.Salle1), 4);
    EXPECT_EQ(b.Salles->ListeNumerosReferencants(b.Salle1, b.Occupations.Get()),
              (std::vector<uint32_t>{o1, o2, o1, o2}));
    AttendreRefus<EExceptionReferencementArticleSurSuppression>([&] { b.Salles->Supprimer(b.Salle1); },
                                                                SSuppressionArticleReference);
    ASSERT_EQ(b.Prof1, b.Salle1);
    EXPECT_FALSE(b.Profs->EstReference(b.Prof1));
    b.Profs->Supprimer(b.Prof1);
    EXPECT_FALSE(b.Profs->ArticleExiste(b.Prof1));
    EXPECT_FALSE(b.Profs->EstReference(b.Prof2));
    b.Occupations->Supprimer(std::vector<uint32_t>{o1, o2});
    b.Salles->Supprimer(b.Salle1);
    EXPECT_EQ(b.Salles->NombreArticles(), 0u);
}

TEST(Referencements, MessageDeSuppressionParGenreAvecOptionDebug) {
    TGardeOptions garde;
    OptionsLibrairies.debug = true;
    TBaseGenres b;
    const uint32_t o1 = b.Occuper(grSalle, b.Salle1);
    const uint32_t o2 = b.Occuper(grMateriel, b.Salle1);
    try {
        b.Salles->Supprimer(b.Salle1);
        ADD_FAILURE();
    } catch (const EExceptionReferencementArticleSurSuppression& e) {
        // The room holds the reference twice (two kinds); each registration lists both articles.
        const std::string texte = "TXiOccupations : Ressource -> Table du genre Genre[" + std::to_string(o1) +
                                  ", " + std::to_string(o2) + "]";
        EXPECT_EQ(e.Message(), std::string(SSuppressionArticleReference) + " : " + texte + ", " + texte);
        EXPECT_EQ(e.Referencements().size(), 2u);
    }
}

// ---- Restricting the kinds ----

TEST(Referencements, RestreindreLesGenresRetireLesReferencantsDesTablesRefusees) {
    TBaseGenres b;
    TRef<TXiProfs> groupes = Creer<TXiProfs>();
    TRef<TXiSalles> materiel = Creer<TXiSalles>();
    // Kinds 0 to 3 each have their own table.
    b.Assoc.Associer(grMateriel, materiel.Get());
    b.Assoc.Associer(grGroupe, groupes.Get());
    TRef<TXiOccupations> occ = Creer<TXiOccupations>();
    occ->SetAssocGenres(&b.Assoc);
    occ->DeclarerReferences();
    auto* r = dynamic_cast<TReferencementParGenre*>(occ->Referencements()[0]);
    for (TXiClientServeur_* t :
         std::vector<TXiClientServeur_*>{b.Profs.Get(), b.Salles.Get(), materiel.Get(), groupes.Get()})
        EXPECT_EQ(TBaseGenres::Occurrences(*t, r), 1u);
    const uint32_t g = TBaseGenres::Nouvelle(*groupes, "G1");

    const std::vector<uint8_t> autorises{grMateriel, grGroupe, 250};
    occ->DeclarerGenresAutorises("Ressource", autorises);
    EXPECT_EQ(TBaseGenres::Occurrences(*b.Profs, r), 0u);
    EXPECT_EQ(TBaseGenres::Occurrences(*b.Salles, r), 0u);
    EXPECT_EQ(TBaseGenres::Occurrences(*materiel, r), 1u);
    EXPECT_EQ(TBaseGenres::Occurrences(*groupes, r), 1u);
    TOccupation prof{0, b.Prof1, grProfesseur, 0, ""};
    EXPECT_FALSE(r->EstValide(&prof, false));
    EXPECT_TRUE(r->ErreurGenre());
    EXPECT_EQ(r->TableCible(&prof), nullptr);
    AttendreRefus<EExceptionReferencementInvalide>([&] { occ->Creer(&prof); }, SErreurReferencement);
    TOccupation groupe{0, g, grGroupe, 0, ""};
    EXPECT_NO_THROW(occ->Creer(&groupe));
    EXPECT_EQ(r->TablesCibles(), (std::vector<TXiClientServeur_*>{materiel.Get(), groupes.Get()}));

    // The restriction is never undone.
    occ->DeclarerGenresAutorises("Ressource", std::vector<uint8_t>{grProfesseur, grGroupe});
    EXPECT_EQ(TBaseGenres::Occurrences(*b.Profs, r), 0u);
    EXPECT_EQ(TBaseGenres::Occurrences(*materiel, r), 0u);
    EXPECT_TRUE(r->GenreAutorise(grProfesseur));
}

TEST(Referencements, UneTableDeDeuxGenresGardeLaReferenceDuGenreAutoriseAChaqueRestriction) {
    // Rooms serve grSalle and grMateriel. The table classes restrict their kinds after every reading:
    // restricting twice must not withdraw the registration of the kind still allowed.
    TBaseGenres b;
    TReferencementParGenre* r = b.ParGenre();
    EXPECT_EQ(TBaseGenres::Occurrences(*b.Salles, r), 2u);
    const uint32_t o = b.Occuper(grMateriel, b.Salle1);
    for (int lecture = 0; lecture < 3; ++lecture) {
        b.Occupations->LibererValeursInterdites();
        b.Occupations->DeclarerGenresAutorises("Ressource", std::vector<uint8_t>{grProfesseur, grMateriel});
        EXPECT_EQ(TBaseGenres::Occurrences(*b.Salles, r), 1u) << lecture;
    }
    EXPECT_TRUE(b.Salles->EstReference(b.Salle1));
    EXPECT_THROW(b.Salles->Supprimer(b.Salle1), EExceptionReferencementArticleSurSuppression);
    EXPECT_TRUE(b.Salles->ArticleExiste(b.Salle1));
    EXPECT_TRUE(b.Occupations->ArticleExiste(o));
}

TEST(Referencements, ErreursDeDeclarerGenresAutorises) {
    TBaseGenres b;
    const std::vector<uint8_t> genres{grSalle};
    struct {
        std::string Champ;
        std::string Message;
    } cas[] = {
        {"Inconnu", "Reference champ invalide : Inconnu"},
        {"Nom", "Referencement non declare sur champ : Nom"},
    };
    for (const auto& c : cas)
        AttendreRefus<Exception>([&] { b.Occupations->DeclarerGenresAutorises(c.Champ, genres); }, c.Message);
    EXPECT_THROW(b.Occupations->DeclarerGenresAutorises("Suivante", genres), EInvalidCast);
    // A kind field that is not one byte.
    EXPECT_THROW(b.Occupations->DeclarerReferenceParGenre(InfoType<TypeGenreRessource>(), "Suivante",
                                                          "Ressource", true),
                 Exception);
    // A field name that matches nothing declares nothing.
    const size_t avant = b.Occupations->Referencements().size();
    b.Occupations->DeclarerReferenceParGenre(InfoType<TypeGenreRessource>(), "Absent", "Genre", true);
    EXPECT_EQ(b.Occupations->Referencements().size(), avant);
}

// ---- Referencing articles and texts ----

TEST(Referencements, AutoReferenceIgnoreeLaisseDeCoteLArticleLuiMeme) {
    TBaseGenres b;
    const uint32_t o1 = b.Occuper(grProfesseur, b.Prof1);
    const uint32_t ident1 = b.Occupation(o1).Ident;
    TOccupation lui = b.Occupation(o1);
    lui.Suivante = ident1;
    b.Occupations->Modifier(o1, &lui);
    const uint32_t o2 = b.Occuper(grProfesseur, b.Prof1, ident1);
    TReferencementSimple* r = b.Simple();
    EXPECT_EQ(r->ListeNumerosReferencant(b.Occupations.Get(), o1, true), (std::vector<uint32_t>{o2}));
    EXPECT_EQ(r->ListeNumerosReferencant(b.Occupations.Get(), o1, false), (std::vector<uint32_t>{o1, o2}));
    EXPECT_TRUE(r->ListeNumerosReferencant(b.Profs.Get(), o1, false).empty());
}

TEST(Referencements, TexteAvecNumeros) {
    TBaseGenres b(true);
    const std::vector<uint32_t> numeros{3, 7};
    const std::string texte = "TXiOccupations : (null_ok) Ressource -> Table du genre Genre";
    EXPECT_EQ(b.ParGenre()->ToStringAvecNumeros(numeros), texte + "[3, 7]");
    EXPECT_EQ(b.ParGenre()->ToStringAvecNumeros({}), texte + "[]");
    EXPECT_EQ(b.Simple()->ToString(), "TXiOccupations : (par_ident, null_ok) Suivante -> TXiOccupations");
}

// ---- Questions about the targets ----

TEST(Referencements, CiblesDUnArticleEtDUnChamp) {
    TBaseGenres b(true);
    const uint32_t o1 = b.Occuper(grSalle, b.Salle1);
    const uint32_t o2 = b.Occuper(grProfesseur, b.Prof2, b.Occupation(o1).Ident);
    const uint32_t o3 = b.Occuper(grGroupe, 55); // a kind without table
    const uint32_t o4 = b.Occuper(grProfesseur, 0);

    EXPECT_EQ(b.Occupations->CiblesReferencees(o2),
              (std::vector<TypeCibleReferencee>{{b.Profs.Get(), b.Prof2}, {b.Occupations.Get(), o1}}));
    EXPECT_EQ(b.Occupations->CiblesReferencees(o1),
              (std::vector<TypeCibleReferencee>{{b.Salles.Get(), b.Salle1}}));
    EXPECT_TRUE(b.Occupations->CiblesReferencees(o3).empty());
    EXPECT_TRUE(b.Occupations->CiblesReferencees(o4).empty());
    EXPECT_THROW(b.Occupations->CiblesReferencees(99), EExceptionArticleInexistant);

    const TInfosChamps& infos = b.Occupations->GetInfosChamps();
    const TOccupation e2 = b.Occupation(o2);
    TXiClientServeur_* table = nullptr;
    uint32_t numero = 0;
    EXPECT_TRUE(b.Occupations->CibleDeChamp(infos.GetInfoChamp("Suivante"), &e2, table, numero));
    EXPECT_EQ(table, b.Occupations.Get());
    EXPECT_EQ(numero, o1);
    EXPECT_FALSE(b.Occupations->CibleDeChamp(infos.GetInfoChamp("Nom"), &e2, table, numero));
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(numero, 0u);
}

TEST(Referencements, TableCibleDeClasseEtAutoReferences) {
    TBaseGenres b;
    TXiClientServeur_* t = nullptr;
    EXPECT_TRUE(b.Occupations->TableCibleDeClasse(&TXiSalles::InfoClasse(), t));
    EXPECT_EQ(t, b.Salles.Get());
    EXPECT_TRUE(b.Occupations->TableCibleDeClasse(&TXiOccupations::InfoClasse(), t));
    EXPECT_EQ(t, b.Occupations.Get());
    // Exactly that class: a parent class does not match.
    EXPECT_FALSE(b.Occupations->TableCibleDeClasse(&TXiClientServeur_::InfoClasse(), t));
    EXPECT_EQ(t, nullptr);

    const TInfosChamps& infos = b.Occupations->GetInfosChamps();
    EXPECT_EQ(b.Occupations->ChampsAutoReferences(),
              (std::vector<TInfoChamp*>{infos.GetInfoChamp("Suivante")}));
    // A reference by kind is a self-reference while a kind allowed designates its own table.
    TAssocParGenreValeurEtTable assoc;
    TRef<TXiOccupations> occ = Creer<TXiOccupations>();
    assoc.Associer(grGroupe, occ.Get());
    assoc.Associer(grSalle, b.Salles.Get());
    occ->SetAssocGenres(&assoc);
    occ->DeclarerReferences();
    EXPECT_EQ(occ->ChampsAutoReferences().size(), 2u);
    occ->DeclarerGenresAutorises("Ressource", std::vector<uint8_t>{grSalle});
    EXPECT_EQ(occ->ChampsAutoReferences(),
              (std::vector<TInfoChamp*>{occ->GetInfosChamps().GetInfoChamp("Suivante")}));
}

TEST(Referencements, IndexUniquesPourLImport) {
    TBaseGenres b;
    EXPECT_EQ(b.Occupations->IndexUniqueHorsIdent(), nullptr);
    EXPECT_EQ(b.Occupations->IndexUniqueSansAutoReference(), nullptr);
    // In hook order: over a self-reference field, non-unique, then over the name.
    auto* parSuivante = TIndexComparaison_::Create(b.Occupations.Get(),
                                                   b.Occupations->CreerComparateurChamps({"Suivante", "Nom"}),
                                                   ModeIndexDeclare(true));
    TIndexComparaison_::Create(b.Occupations.Get(), b.Occupations->CreerComparateurChamps({"Ressource"}),
                               ModeIndexDeclare(false));
    auto* parNom = TIndexComparaison_::Create(
        b.Occupations.Get(), b.Occupations->CreerComparateurChamps({"Nom"}), ModeIndexDeclare(true));
    EXPECT_EQ(b.Occupations->IndexUniqueHorsIdent(), parSuivante);
    EXPECT_EQ(b.Occupations->IndexUniqueSansAutoReference(), parNom);
}

// ---- Translation ----

TEST(Referencements, TraduireReferences) {
    TBaseGenres b(true);
    const uint32_t o1 = b.Occuper(grProfesseur, b.Prof2);
    TOccupation o{0, b.Prof2, grProfesseur, b.Occupation(o1).Ident, "copie"};

    struct TAppel {
        std::string Champ;
        TXiClientServeur_* Table;
        uint32_t Numero;
        bool ParIdent;
        bool Null;
    };
    std::vector<TAppel> appels;
    // Teachers of the other base become rooms here; the occupation designated becomes number 42.
    auto traducteur = [&](const std::string& AChamp, TXiClientServeur_* ATable, uint32_t ANumero,
                          bool AParIdent, bool ANull, const TAccepteurClasse& AAccepteur) -> uint32_t {
        appels.push_back({AChamp, ATable, ANumero, AParIdent, ANull});
        if (ATable == b.Profs.Get()) {
            EXPECT_FALSE(AAccepteur(&TXiProfs::InfoClasse(), &TXiOccupations::InfoClasse()));
            EXPECT_TRUE(AAccepteur(&TXiProfs::InfoClasse(), &TXiSalles::InfoClasse()));
            return b.Salle1;
        }
        EXPECT_TRUE(AAccepteur(&TXiOccupations::InfoClasse(), &TXiOccupations::InfoClasse()));
        EXPECT_FALSE(AAccepteur(&TXiOccupations::InfoClasse(), &TXiSalles::InfoClasse()));
        return 42;
    };
    b.Occupations->TraduireReferences(&o, traducteur, false);
    ASSERT_EQ(appels.size(), 2u);
    EXPECT_EQ(appels[0].Champ, "Ressource");
    EXPECT_EQ(appels[0].Table, b.Profs.Get());
    EXPECT_EQ(appels[0].Numero, b.Prof2);
    EXPECT_FALSE(appels[0].ParIdent);
    EXPECT_EQ(appels[1].Champ, "Suivante");
    EXPECT_EQ(appels[1].Numero, o1); // the Ident turned into its number
    EXPECT_TRUE(appels[1].ParIdent);
    EXPECT_TRUE(appels[1].Null);
    // The room kind chosen by the acceptor is written back with the value.
    EXPECT_EQ(o.Genre, grSalle);
    EXPECT_EQ(o.Ressource, b.Salle1);
    EXPECT_EQ(o.Suivante, 42u);

    // Checked first when asked: an invalid record is refused before any call.
    appels.clear();
    TOccupation invalide{0, 77, grProfesseur, 0, ""};
    EXPECT_THROW(b.Occupations->TraduireReferences(&invalide, traducteur, true),
                 EExceptionReferencementInvalide);
    EXPECT_TRUE(appels.empty());
}
