#include "CommunProduits/data/XiClientServeurType.h"

#include "CommunProduits/data/AssociationsGenresXi.h"
#include "CommunProduits/data/ChiffrementBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;

namespace essai_cs_type {

struct TPersonne {
    uint32_t Ident = 0;
    std::string Nom;
    int32_t Age = 0;
    bool Actif = false;
};
QV_CHAMPS(TPersonne, QV_CHAMP(Ident), QV_CHAMP(Nom), QV_CHAMP(Age), QV_CHAMP(Actif));

struct TNote {
    std::string Texte;
};
QV_CHAMPS(TNote, QV_CHAMP(Texte));

enum TypeGenreLieu : uint8_t { glSalle, glGymnase };
QV_INFO_TYPE_ENUMERATION(TypeGenreLieu, "TypeGenreLieu", "glSalle", "glGymnase");

struct TSeance {
    uint32_t Ident = 0;
    uint32_t Lieu = 0;
    TypeGenreLieu Genre = glSalle;
};
QV_CHAMPS(TSeance, QV_CHAMP(Ident), QV_CHAMP(Lieu), QV_CHAMP(Genre));

struct TContact {
    uint32_t Ident = 0;
    TypeChaineChiffree Courriel;
    TypeChaineChiffreeSensible Telephone;
};
QV_CHAMPS(TContact, QV_CHAMP(Ident), QV_CHAMP(Courriel), QV_CHAMP(Telephone));

} // namespace essai_cs_type

using namespace essai_cs_type;

namespace {

class TXiPersonnes : public TXiClientServeur<TPersonne> {
    QV_CLASSE_XI(TXiPersonnes, TXiClientServeur<TPersonne>)
public:
    explicit TXiPersonnes(TypeModeIndexation AMode = modeUnique) : TXiClientServeur<TPersonne>(AMode) {}
};

class TXiLieux : public TXiClientServeur<TPersonne> {
    QV_CLASSE_XI(TXiLieux, TXiClientServeur<TPersonne>)
};

class TXiSeances : public TXiClientServeur<TSeance> {
    QV_CLASSE_XI(TXiSeances, TXiClientServeur<TSeance>)
public:
    void DeclarerReferences() override { DeclarerReferenceParGenre<TypeGenreLieu>("Lieu", "Genre", false); }
};

std::vector<std::string> NomsDansOrdre(TXiPersonnes& AXi, TIndexComparaison<TPersonne>* AIndex) {
    std::vector<std::string> r;
    for (uint32_t n : AIndex->GetNumeros())
        r.push_back(AXi.GetArticle(n).Nom);
    return r;
}

} // namespace

// ---- Ident index ----

TEST(XiClientServeurType, IndexParIdentTypeSelonLeChampEtLeMode) {
    struct {
        TypeModeIndexation Mode;
        bool Index;
        bool Unique;
    } cas[] = {{modeUnique, true, true}, {modeNonUnique, true, false}, {modeNonIndexe, false, false}};
    for (const auto& c : cas) {
        TRef<TXiPersonnes> xi = Creer<TXiPersonnes>(c.Mode);
        ASSERT_EQ(xi->IndexParIdentType() != nullptr, c.Index) << int(c.Mode);
        EXPECT_EQ(xi->GereIdents(), c.Index);
        if (!c.Index)
            continue;
        TIndexComparaison<TPersonne>* index = xi->IndexParIdentType();
        EXPECT_EQ(static_cast<TIndexComparaison_*>(index), xi->IndexParIdent());
        EXPECT_EQ(TAuxDeclIndex::EstDeclIndexUnique(index->ProcMode()), c.Unique);
        EXPECT_EQ(index->GetChampsCle(),
                  (std::vector<TInfoChamp*>{xi->GetInfosChamps().GetInfoChamp("Ident")}));
        TPersonne a{0, "A", 30, true};
        TPersonne b{0, "B", 40, true};
        xi->Creer(a);
        const uint32_t nb = xi->Creer(b);
        TPersonne cle;
        cle.Ident = b.Ident;
        EXPECT_EQ(index->ChercherNumero(cle), nb);
        EXPECT_EQ(xi->ChercherNumeroParIdent(b.Ident), nb);
    }
    // Without an Ident field: no index, no Ident.
    TRef<TXiClientServeur<TNote>> notes = Creer<TXiClientServeur<TNote>>();
    EXPECT_EQ(notes->IndexParIdentType(), nullptr);
    EXPECT_FALSE(notes->GereIdents());
    TNote n{"x"};
    EXPECT_EQ(notes->Creer(n), 1u);
    EXPECT_EQ(notes->GetIdent(1), 0u);
}

// ---- Typed records ----

TEST(XiClientServeurType, CreerLireModifierEnEnregistrementsTypes) {
    TRef<TXiPersonnes> xi = Creer<TXiPersonnes>();
    TPersonne a{0, "Dupont", 30, true};
    TPersonne b{0, "Martin", 12, false};
    EXPECT_EQ(xi->Creer(a), 1u);
    EXPECT_EQ(xi->Creer(b), 2u);
    EXPECT_EQ(a.Ident, 1u);
    EXPECT_EQ(b.Ident, 2u);
    EXPECT_EQ(xi->GetArticle(2).Nom, "Martin");
    EXPECT_EQ(xi->GetArticle(2).Ident, 2u);

    // An absent number: GetArticle raises, LireArticle answers false with the empty record.
    EXPECT_THROW(xi->GetArticle(5), EExceptionArticleInexistant);
    TPersonne lu{7, "reste", 99, true};
    EXPECT_FALSE(xi->LireArticle(5, lu));
    EXPECT_EQ(lu.Ident, 0u);
    EXPECT_EQ(lu.Nom, "");
    EXPECT_EQ(lu.Age, 0);
    EXPECT_FALSE(lu.Actif);
    EXPECT_TRUE(xi->LireArticle(1, lu));
    EXPECT_EQ(lu.Nom, "Dupont");

    TArticle<TPersonne>* article = nullptr;
    EXPECT_TRUE(xi->TrouverArticle(2, article));
    ASSERT_FALSE(TXiPersonnes::EstArticleNil(article));
    EXPECT_EQ(article->Contenu.Age, 12);
    EXPECT_EQ(article->Numero, 2u);
    EXPECT_FALSE(xi->TrouverArticle(9, article));
    EXPECT_TRUE(TXiPersonnes::EstArticleNil(article));

    b.Age = 13;
    xi->Modifier(2, b);
    EXPECT_EQ(xi->GetArticle(2).Age, 13);
    // The verified modification: the Ident is protected, the article must exist.
    TPersonne autreIdent = b;
    autreIdent.Ident = 1;
    EXPECT_THROW(xi->Modifier(2, autreIdent), EExceptionModificationIdent);
    EXPECT_THROW(xi->Modifier(8, b), EExceptionArticleInexistant);
    EXPECT_EQ(xi->GetArticle(2).Ident, 2u);
    xi->Supprimer(1);
    EXPECT_FALSE(xi->LireArticle(1, lu));
}

TEST(XiClientServeurType, CurseurTypeDansLOrdreDesNumeros) {
    TRef<TXiPersonnes> xi = Creer<TXiPersonnes>();
    for (const char* nom : {"A", "B", "C", "D"}) {
        TPersonne p{0, nom, 20, true};
        xi->Creer(p);
    }
    xi->Supprimer(2);
    std::vector<std::pair<uint32_t, std::string>> vus;
    for (auto c = xi->GetEnumerator(); c.MoveNext();)
        vus.emplace_back(c.Numero(), c.ContenuArticle().Nom);
    EXPECT_EQ(vus, (std::vector<std::pair<uint32_t, std::string>>{{1, "A"}, {3, "C"}, {4, "D"}}));
    auto c = xi->GetEnumerator();
    TPersonne p;
    ASSERT_TRUE(c.Suivant(p));
    EXPECT_EQ(p.Ident, 1u);
}

// ---- Typed indexes ----

TEST(XiClientServeurType, IndexTypesSurChampsNommes) {
    TRef<TXiPersonnes> xi = Creer<TXiPersonnes>();
    TIndexComparaison<TPersonne>* parNom = xi->CreerIndex(true, {"Nom^"});
    // The active people, oldest first, then by name.
    TIndexComparaison<TPersonne>* actifsParAge = xi->CreerIndex(false, {"!Age", "Nom"}, "Actif");
    // The adults, by name.
    TIndexComparaison<TPersonne>* majeurs = xi->CreerIndexAvecMode(
        [](const TPersonne& P) { return P.Age >= 18 ? modeNonUnique : modeNonIndexe; }, {"Nom"});
    struct {
        const char* Nom;
        int32_t Age;
        bool Actif;
    } personnes[] = {{"Roux", 40, true}, {"Blanc", 15, true}, {"Noir", 40, false}, {"Amar", 52, true}};
    for (const auto& p : personnes) {
        TPersonne r{0, p.Nom, p.Age, p.Actif};
        xi->Creer(r);
    }
    EXPECT_EQ(NomsDansOrdre(*xi, parNom), (std::vector<std::string>{"Amar", "Blanc", "Noir", "Roux"}));
    EXPECT_EQ(NomsDansOrdre(*xi, actifsParAge), (std::vector<std::string>{"Amar", "Roux", "Blanc"}));
    EXPECT_EQ(NomsDansOrdre(*xi, majeurs), (std::vector<std::string>{"Amar", "Noir", "Roux"}));

    // Typed searches on leading key fields.
    TPersonne cle;
    cle.Nom = "NOIR";
    EXPECT_EQ(parNom->ChercherNumero(cle), 3u);
    cle.Age = 40;
    EXPECT_EQ(actifsParAge->ChercherNumeros(cle, 1), (std::vector<uint32_t>{1}));

    // The unique index refuses a duplicate name (case ignored): nothing is consumed.
    TPersonne doublon{0, "roux", 1, false};
    EXPECT_THROW(xi->Creer(doublon), EExceptionCreationImpossible);
    EXPECT_EQ(xi->DernierIdent(), 4u);
    EXPECT_EQ(xi->NombreArticles(), 4u);
    EXPECT_THROW(xi->CreerIndex(false, {"Inconnu"}), EExceptionErreurCreationIndex);
}

// ---- References by kind ----

TEST(XiClientServeurType, ReferencesParGenreTypees) {
    TAssocParGenreValeurEtTable assoc;
    TRef<TXiLieux> salles = Creer<TXiLieux>();
    TRef<TXiLieux> gymnases = Creer<TXiLieux>();
    TRef<TXiSeances> seances = Creer<TXiSeances>();
    assoc.Associer(glSalle, salles.Get());
    assoc.Associer(glGymnase, gymnases.Get());
    seances->SetAssocGenres(&assoc);
    seances->DeclarerReferences();
    TPersonne lieu{0, "L", 0, false};
    salles->Creer(lieu);
    TPersonne lieu2{0, "G", 0, false};
    gymnases->Creer(lieu2);

    TSeance s{0, 1, glGymnase};
    EXPECT_EQ(seances->Creer(s), 1u);
    seances->DeclarerGenresAutorises<TypeGenreLieu>("Lieu", {glSalle});
    TSeance g{0, 1, glGymnase};
    EXPECT_THROW(seances->Creer(g), EExceptionReferencementInvalide);
    TSeance sa{0, 1, glSalle};
    EXPECT_NO_THROW(seances->Creer(sa));

    // No kind at all: every record is refused.
    seances->DeclarerGenresAutorises<TypeGenreLieu>("Lieu", {});
    TSeance aucune{0, 1, glSalle};
    EXPECT_THROW(seances->Creer(aucune), EExceptionReferencementInvalide);
    EXPECT_TRUE(seances->ReferencementsInvalides(&aucune).size() == 1);
    EXPECT_TRUE(salles->Referencants().empty());
    EXPECT_TRUE(gymnases->Referencants().empty());
}

// ---- Encrypted strings ----

TEST(XiClientServeurType, ChampsChiffresComparesEnClairAvecLeChiffreurDeLaTable) {
    // Described as records; only a table gives them a comparer (it needs the table's cipher).
    std::unique_ptr<TInfosChamps> seules = CreerInfosChamps<TContact>();
    EXPECT_EQ(seules->GetInfoChamp("Courriel")->TypeKind(), TypeKindChamp::tkRecord);
    EXPECT_EQ(seules->GetInfoChamp("Courriel")->Size(), static_cast<int32_t>(sizeof(TypeChaineChiffree)));
    EXPECT_FALSE(seules->GetInfoChamp("Courriel")->Comparateur());

    TRef<TXiClientServeur<TContact>> xi = Creer<TXiClientServeur<TContact>>();
    const TInfosChamps& infos = xi->GetInfosChamps();
    for (const char* nom : {"Courriel", "Telephone"})
        EXPECT_NE(dynamic_cast<TComparateurChaineChiffreeXi*>(infos.GetInfoChamp(nom)->Comparateur().Get()),
                  nullptr)
            << nom;
    EXPECT_NE(infos.GetInfoChamp("Courriel")->Comparateur().Get(),
              infos.GetInfoChamp("Telephone")->Comparateur().Get());

    TRef<TChiffreurBase> chiffreur =
        Creer<TChiffreurBase>(TGestionSecretChiffrementSymetrique::CreerParDefaut(nullptr).Get());
    xi->SetChiffreurBase(chiffreur);
    TIndexComparaison<TContact>* parCourriel = xi->CreerIndex(true, {"Courriel"});
    for (const char* courriel : {"martin@ecole.fr", "Albert@ecole.fr", "dupont@ecole.fr"}) {
        TContact c;
        c.Courriel = xi->EnChaineChiffree(courriel);
        xi->Creer(c);
    }
    std::vector<std::string> ordre;
    for (uint32_t n : parCourriel->GetNumeros())
        ordre.push_back(xi->EnChaineEnClair(xi->GetArticle(n).Courriel));
    EXPECT_EQ(ordre, (std::vector<std::string>{"Albert@ecole.fr", "dupont@ecole.fr", "martin@ecole.fr"}));
    // A key encrypted anew (other random bytes) finds the article; the same text, case aside, is a
    // duplicate for the unique index.
    TContact cle;
    cle.Courriel = xi->EnChaineChiffree("DUPONT@ecole.fr");
    EXPECT_EQ(parCourriel->ChercherNumero(cle), 3u);
    EXPECT_THROW(xi->Creer(cle), EExceptionCreationImpossible);
}
