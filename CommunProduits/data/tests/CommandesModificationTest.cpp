#include "CommunProduits/data/CommandesModification.h"

#include "CommunProduits/data/DeclarationsData.h"
#include "CommunProduits/data/FichierZezBase.h"
#include "CommunProduits/data/ZezParametresBase.h"
#include "ZezEssai.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qv;
using namespace essai_zez;

namespace {

using Octets = std::vector<uint8_t>;

struct TDeclarations {
    TDeclarations() { DeclarerClasses_CommunProduitsData(); }
};

// A command stream over one in-memory stream, whose context names the elements of one base.
struct TFluxCommandes {
    TFluxMemoire Flux;
    TBinaryFormatter Binaire{TEncodage::UTF8(), &Flux};
    TZezDatabaseFormatter Formateur{Binaire, TSourceClesZez()};
    TRef<TContexteSerialisation> Contexte = Creer<TContexteSerialisation>();

    explicit TFluxCommandes(std::initializer_list<TCustomZezDonnee*> AElements) {
        static TDeclarations declarations;
        for (TCustomZezDonnee* e : AElements)
            Contexte->SetObjet(e->Nom(), e);
        Formateur.SetContexte(Contexte->CommeInterface());
    }
    void Ecrire(TCommandeModification& ACommande) {
        Formateur.EcrireObjetCommande(ACommande.CommeInterface());
    }
    // Every command of the stream, from its start.
    std::vector<TRef<TCommandeModification>> Lire() {
        std::vector<TRef<TCommandeModification>> r;
        Flux.SetPosition(0);
        while (Formateur.EstDebutCommande()) {
            TRef<IInterface> o = Formateur.LireObjetCommande(nullptr);
            r.push_back(TRef<TCommandeModification>(dynamic_cast<TCommandeModification*>(o.Get())));
        }
        return r;
    }
    // Reads and executes each command in turn, as a command stream does (an "SB" looks its Idents
    // up when it is read); the failures' messages.
    std::vector<std::string> Rejouer() {
        std::vector<std::string> erreurs;
        Flux.SetPosition(0);
        while (Formateur.EstDebutCommande()) {
            TRef<IInterface> o = Formateur.LireObjetCommande(nullptr);
            if (TRef<IResultat> r = dynamic_cast<TCommandeModification&>(*o.Get()).Executer())
                erreurs.push_back(r->GetMessage());
        }
        return erreurs;
    }
    Octets Contenu() const { return Octets(Flux.Octets().begin(), Flux.Octets().end()); }
};

Octets Chaine(std::string_view s) {
    Octets o(4 + s.size(), 0);
    o[0] = static_cast<uint8_t>(s.size());
    std::copy(s.begin(), s.end(), o.begin() + 4);
    return o;
}
Octets Int32(int32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
void Ajouter(Octets& a, const Octets& b) {
    a.insert(a.end(), b.begin(), b.end());
}

std::vector<std::string> NomsGroupes(TEnsembleZez& e) {
    std::vector<std::string> r;
    for (uint32_t n : e.BaseXi->Groupes->GetNumerosArticles()) {
        auto* g = static_cast<const TGroupe*>(TCustomXi::GetPtrContenuArticle(e.BaseXi->Groupes, n));
        r.push_back(std::to_string(g->Ident) + ":" + g->Nom);
    }
    return r;
}

} // namespace

TEST(CommandesModificationAlias, UneSeuleDeclarationParClasseEtRetourParNom) {
    TFluxCommandes f({});
    TRef<IMetaInfoClasse> classe = TCommandeModificationArticleElementaire::DeclarerMetaInfoClasse();
    TRef<IAvecAliasCommande> avec = Supports<IAvecAliasCommande>(classe.Get());
    ASSERT_TRUE(avec);
    TRef<IMetaInfo> alias = avec->GetMetaInfoAlias();
    EXPECT_EQ(alias->GetNom(), "MA");
    DeclarerClassesCommandesModification();
    EXPECT_EQ(Supports<IAvecAliasCommande>(classe.Get())->GetMetaInfoAlias().Get(), alias.Get());
    TRef<IAliasCommande> retour = Supports<IAliasCommande>(alias.Get());
    ASSERT_TRUE(retour);
    EXPECT_EQ(retour->GetMetaInfoCommande().Get(), static_cast<IMetaInfo*>(classe.Get()));
}

TEST(CommandesModificationArticle, CreationModificationSuppressionRejoueesSurUneCopie) {
    TEnsembleZez source, copie;
    TFluxCommandes f({copie.Base->ZezGroupes});
    const uint32_t a = source.CreerGroupe("Alpha");
    const uint32_t b = source.CreerGroupe("Beta");
    // The commands name their element by name: the copy's table answers to the source's name.
    auto ma = [&](int32_t g, uint32_t n) {
        return Creer<TCommandeModificationArticleElementaire>(*source.Base->ZezGroupes, g, n);
    };
    f.Ecrire(*ma(CGenreCreation, a));
    f.Ecrire(*ma(CGenreCreation, b));
    TGroupe modifie =
        *static_cast<const TGroupe*>(TCustomXi::GetPtrContenuArticle(source.BaseXi->Groupes, a));
    modifie.Nom = "Alpha2";
    source.BaseXi->Groupes->Modifier(a, &modifie);
    f.Ecrire(*ma(CGenreModification, a));
    f.Ecrire(*Creer<TCommandeSuppressionArticles>(*source.Base->ZezGroupes, std::vector<uint32_t>{b}));
    source.BaseXi->Groupes->Supprimer(b);

    EXPECT_TRUE(f.Rejouer().empty());
    EXPECT_EQ(NomsGroupes(copie), NomsGroupes(source));
    EXPECT_EQ(NomsGroupes(copie).size(), 1u);
}

TEST(CommandesModificationArticle, LeFichierDeBaseRejoueParLExecuteurInstalle) {
    TEnsembleZez source, copie;
    TFluxCommandes f({copie.Base->ZezGroupes});
    const TExecuteurCommandeZez avant = GetExecuteurCommandesZez();
    SetExecuteurCommandesZez(nullptr);
    DeclarerClassesCommandesModification();
    const TExecuteurCommandeZez executeur = GetExecuteurCommandesZez();
    SetExecuteurCommandesZez(avant);
    ASSERT_NE(executeur, nullptr);
    f.Ecrire(*Creer<TCommandeModificationArticleElementaire>(*source.Base->ZezGroupes, CGenreCreation,
                                                             source.CreerGroupe("Alpha")));
    auto lues = f.Lire();
    ASSERT_EQ(lues.size(), 1u);
    EXPECT_FALSE(executeur(lues[0]->CommeInterface()));
    EXPECT_EQ(NomsGroupes(copie), NomsGroupes(source));
}

TEST(CommandesModificationArticle, ArticleChiffreEtReferenceParIdent) {
    TEnsembleZez source({2024, 1, 0, 0}, true), copie({2024, 1, 0, 0}, true);
    TFluxCommandes f({copie.Base->ZezGroupes, copie.Base->ZezMembres});
    // The copy numbers its articles differently; the Idents still agree (the source's first Ident
    // went to an article since deleted).
    copie.CreerGroupe("Décalage");
    source.BaseXi->Groupes->Supprimer(source.CreerGroupe("Parti"));
    const uint32_t g = source.CreerGroupe("G");
    const uint32_t m = source.CreerMembre("M", "secret", g);
    f.Ecrire(*Creer<TCommandeModificationArticleElementaire>(*source.Base->ZezGroupes, CGenreCreation, g));
    f.Ecrire(*Creer<TCommandeModificationArticleElementaire>(*source.Base->ZezMembres, CGenreCreation, m));
    const auto erreurs = f.Rejouer();
    EXPECT_TRUE(erreurs.empty()) << erreurs.front();
    const auto& ms = *static_cast<const TMembre*>(TCustomXi::GetPtrContenuArticle(source.BaseXi->Membres, m));
    const uint32_t mc = copie.BaseXi->Membres->ChercherNumeroParIdent(ms.Ident);
    ASSERT_NE(mc, 0u);
    const auto& c = *static_cast<const TMembre*>(TCustomXi::GetPtrContenuArticle(copie.BaseXi->Membres, mc));
    EXPECT_EQ(c.Nom, "M");
    EXPECT_EQ(copie.BaseXi->EnChaineEnClair(c.Secret), "secret");
    const auto& gc =
        *static_cast<const TGroupe*>(TCustomXi::GetPtrContenuArticle(copie.BaseXi->Groupes, c.Groupe));
    EXPECT_EQ(gc.Nom, "G");
    EXPECT_NE(c.Groupe, g) << "the reference follows the Ident, not the number";
}

TEST(CommandesModificationArticle, OctetsDUneCreation) {
    TEnsembleZez e;
    TFluxCommandes f({e.Base->ZezGroupes});
    const uint32_t n = e.CreerGroupe("Zo");
    const uint32_t ident =
        static_cast<const TGroupe*>(TCustomXi::GetPtrContenuArticle(e.BaseXi->Groupes, n))->Ident;
    f.Ecrire(*Creer<TCommandeModificationArticleElementaire>(*e.Base->ZezGroupes, CGenreCreation, n));
    Octets attendu = Chaine("CMD");
    Octets corps = Chaine("MA");
    Ajouter(corps, Chaine("GROUPES"));
    Ajouter(corps, Int32(0));
    Octets article = Int32(static_cast<int32_t>(ident)); // Ident, then the stored record
    Ajouter(article, Int32(static_cast<int32_t>(ident)));
    Ajouter(article, Chaine("Zo"));
    Ajouter(corps, Int32(static_cast<int32_t>(article.size())));
    Ajouter(corps, article);
    Ajouter(attendu, Int32(static_cast<int32_t>(corps.size())));
    Ajouter(attendu, corps);
    EXPECT_EQ(f.Contenu(), attendu);
}

// Commands read from a stream are applied in turn through the table's kept stored record, and each
// still hands out its article afterwards.
TEST(CommandesModificationArticle, CommandesLuesAppliqueesGardentLeurArticle) {
    TEnsembleZez source, copie;
    TFluxCommandes f({copie.Base->ZezGroupes});
    const std::string long_ = "Un nom bien trop long pour tenir dans la chaîne elle-même";
    // Past the bytes a command holds in itself.
    const std::string tresLong(300, 'x');
    const uint32_t a = source.CreerGroupe(long_);
    const uint32_t b = source.CreerGroupe("B");
    const uint32_t c = source.CreerGroupe(tresLong);
    for (uint32_t n : {a, b, c})
        f.Ecrire(*Creer<TCommandeModificationArticleElementaire>(*source.Base->ZezGroupes, CGenreCreation, n));
    auto lues = f.Lire();
    ASSERT_EQ(lues.size(), 3u);
    for (auto& c : lues)
        EXPECT_FALSE(c->Executer());
    EXPECT_EQ(NomsGroupes(copie), NomsGroupes(source));
    auto& premiere = static_cast<TCommandeModificationArticleElementaire&>(*lues[0]);
    EXPECT_EQ(premiere.Ident(), source.BaseXi->Groupes->GetIdent(a));
    EXPECT_EQ(static_cast<const TZezGroupe*>(premiere.Enregistrement())->Nom, long_);
    EXPECT_EQ(static_cast<const TZezGroupe*>(
                  static_cast<TCommandeModificationArticleElementaire&>(*lues[1]).Enregistrement())
                  ->Nom,
              "B");
    EXPECT_EQ(static_cast<const TZezGroupe*>(
                  static_cast<TCommandeModificationArticleElementaire&>(*lues[2]).Enregistrement())
                  ->Nom,
              tresLong);
}

TEST(CommandesModificationArticle, GenreInconnuEtIdentsAbsentsNeChangentRien) {
    TEnsembleZez source, copie;
    TFluxCommandes f({copie.Base->ZezGroupes});
    const uint32_t a = source.CreerGroupe("Alpha");
    copie.CreerGroupe("Reste");
    f.Ecrire(*Creer<TCommandeModificationArticleElementaire>(*source.Base->ZezGroupes, 2, a));
    f.Ecrire(*Creer<TCommandeModificationArticleElementaire>(*source.Base->ZezGroupes, 256, a));
    const auto avant = NomsGroupes(copie);
    // An "SB" whose Idents the copy does not have.
    TFluxCommandes g({source.Base->ZezGroupes});
    source.CreerGroupe("X");
    source.CreerGroupe("Y");
    g.Ecrire(*Creer<TCommandeSuppressionArticles>(*source.Base->ZezGroupes, std::vector<uint32_t>{2, 3}));
    auto lues = f.Lire();
    ASSERT_EQ(lues.size(), 2u);
    EXPECT_EQ(static_cast<TCommandeModificationArticleElementaire*>(lues[0].Get())->Genre(), 2);
    for (auto& c : lues)
        EXPECT_FALSE(c->Executer());
    TFluxCommandes h({copie.Base->ZezGroupes});
    h.Flux.Ecrire(g.Flux.Octets().data(), g.Flux.Octets().size());
    auto sb = h.Lire();
    ASSERT_EQ(sb.size(), 1u);
    EXPECT_TRUE(static_cast<TCommandeSuppressionArticles*>(sb[0].Get())->Numeros().empty());
    EXPECT_FALSE(sb[0]->Executer());
    EXPECT_EQ(NomsGroupes(copie), avant);
}

TEST(CommandesModificationArticle, CreationRefuseeRevientEnErreurEtModificationInconnueIgnoree) {
    TEnsembleZez source, copie;
    TFluxCommandes f({copie.Base->ZezGroupes});
    const uint32_t a = source.CreerGroupe("Alpha");
    auto creation =
        Creer<TCommandeModificationArticleElementaire>(*source.Base->ZezGroupes, CGenreCreation, a);
    f.Ecrire(*creation);
    f.Ecrire(*creation); // the same Ident twice: the table's unique index refuses the second
    EXPECT_EQ(f.Rejouer().size(), 1u);
    EXPECT_EQ(NomsGroupes(copie), NomsGroupes(source));

    TFluxCommandes g({source.Base->ZezGroupes});
    const uint32_t b = copie.CreerGroupe("Beta"); // an Ident the source does not have
    g.Ecrire(*Creer<TCommandeModificationArticleElementaire>(*copie.Base->ZezGroupes, CGenreModification, b));
    const auto avant = NomsGroupes(source);
    EXPECT_TRUE(g.Rejouer().empty());
    EXPECT_EQ(NomsGroupes(source), avant);
}

TEST(CommandesModificationArticle, OctetsDUneSuppression) {
    TEnsembleZez e;
    TFluxCommandes f({e.Base->ZezGroupes});
    const uint32_t a = e.CreerGroupe("A"), b = e.CreerGroupe("B");
    auto ident = [&](uint32_t n) {
        return static_cast<const TGroupe*>(TCustomXi::GetPtrContenuArticle(e.BaseXi->Groupes, n))->Ident;
    };
    f.Ecrire(*Creer<TCommandeSuppressionArticles>(*e.Base->ZezGroupes, std::vector<uint32_t>{b, a}));
    Octets corps = Chaine("SB");
    Ajouter(corps, Chaine("GROUPES"));
    Ajouter(corps, Int32(2));
    Ajouter(corps, Int32(static_cast<int32_t>(ident(b))));
    Ajouter(corps, Int32(static_cast<int32_t>(ident(a))));
    Octets attendu = Chaine("CMD");
    Ajouter(attendu, Int32(static_cast<int32_t>(corps.size())));
    Ajouter(attendu, corps);
    EXPECT_EQ(f.Contenu(), attendu);
}

TEST(CommandesModificationArticle, SuppressionDUnNumeroSansArticleEchoueALEcriture) {
    TEnsembleZez e;
    TFluxCommandes f({e.Base->ZezGroupes});
    auto sb = Creer<TCommandeSuppressionArticles>(*e.Base->ZezGroupes, std::vector<uint32_t>{7});
    EXPECT_THROW(sb->Serialiser(f.Binaire, nullptr), EExceptionArticleInexistant);
}

TEST(CommandesModificationLecture, ElementInconnuFaitEchouerLaLecture) {
    TEnsembleZez e;
    TFluxCommandes f({e.Base->ZezGroupes});
    f.Ecrire(*Creer<TCommandeModificationArticleElementaire>(*e.Base->ZezGroupes, 0, e.CreerGroupe("A")));
    TFluxCommandes vide({});
    vide.Flux.Ecrire(f.Flux.Octets().data(), f.Flux.Octets().size());
    EXPECT_ANY_THROW(vide.Lire());
}

TEST(CommandesModificationParametres, AllerRetourEtNomEnDoubleRefuse) {
    TEnsembleZez e;
    TRef<TZezDonneeParametresBase> p = CreerZezDonnee<TZezDonneeParametresBase>(e.Base.Get());
    TFluxCommandes f({p.Get()});
    TDictionnaireParametres d;
    d.Ajouter("AMax", CreerParametreInteger(3, "AMax"));
    d.Ajouter("ANom", CreerParametreString("x", "ANom"));
    f.Ecrire(*Creer<TCommandeModificationParametreBase>(*p, "BLOC", 7, std::move(d)));
    // "MP", element, block, change number, count, then the first entry's name.
    Octets entete = Chaine("MP");
    for (const char* t : {CNomZezDonneeParametresBase, "BLOC"})
        Ajouter(entete, Chaine(t));
    Ajouter(entete, Int32(7));
    Ajouter(entete, Int32(2));
    Ajouter(entete, Chaine("AMax"));
    const Octets contenu = f.Contenu();
    ASSERT_GT(contenu.size(), 11 + entete.size());
    EXPECT_EQ(Octets(contenu.begin() + 11, contenu.begin() + 11 + static_cast<long>(entete.size())), entete);
    auto lues = f.Lire();
    ASSERT_EQ(lues.size(), 1u);
    auto* mp = dynamic_cast<TCommandeModificationParametreBase*>(lues[0].Get());
    ASSERT_TRUE(mp);
    EXPECT_EQ(mp->NomParametres(), "BLOC");
    EXPECT_EQ(mp->NumeroModification(), 7);
    EXPECT_EQ(mp->Parametres()->GetInteger("AMax"), 3);
    EXPECT_EQ(mp->Parametres()->GetString("ANom"), "x");
    EXPECT_FALSE(mp->Executer()); // a block the base does not hold: nothing

    // The same entry twice: the counts and names are rewritten by hand.
    TFluxCommandes g({p.Get()});
    TDictionnaireParametres un;
    un.Ajouter("AMax", CreerParametreInteger(3, "AMax"));
    TFluxMemoire entree;
    TBinaryFormatter fe(TEncodage::UTF8(), &entree);
    un.Serialiser(fe);
    Octets e1(entree.Octets().begin() + 4, entree.Octets().end());
    Octets corps = Chaine("MP");
    Ajouter(corps, Chaine(CNomZezDonneeParametresBase));
    Ajouter(corps, Chaine("BLOC"));
    Ajouter(corps, Int32(7));
    Ajouter(corps, Int32(2));
    Ajouter(corps, e1);
    Ajouter(corps, e1);
    Octets flux = Chaine("CMD");
    Ajouter(flux, Int32(static_cast<int32_t>(corps.size())));
    Ajouter(flux, corps);
    g.Flux.Ecrire(flux.data(), flux.size());
    EXPECT_THROW(g.Lire(), EListError);
    p->Detacher();
}

TEST(CommandesModificationParametres, RejoueeCommeLaModificationDirecte) {
    TRef<TBlocEssai> bloc = Creer<TBlocEssai>();
    TRef<TZezDonneeParametresBase> element = CreerElementGrille(nullptr, bloc.Get());
    TFluxCommandes f({element.Get()});
    auto valeurs = [](int32_t n) {
        TDictionnaireParametres d;
        d.Ajouter("ANombre", TRef<ICustomParametre>(CreerParametreInteger(n, "ANombre").Get()));
        return d;
    };
    f.Ecrire(*Creer<TCommandeModificationParametreBase>(*element, "GRILLE", 1, valeurs(9)));
    f.Ecrire(*Creer<TCommandeModificationParametreBase>(*element, "AUTRE", 1, valeurs(5)));
    f.Ecrire(*Creer<TCommandeModificationParametreBase>(*element, "GRILLE", 2, valeurs(7)));
    EXPECT_TRUE(f.Rejouer().empty());
    EXPECT_EQ(bloc->Nombre, 9);
    element->Detacher();
}

namespace {

class TInterlocuteurEssai : public TImplemente<TObjetInterfacable, IInterlocuteurNotificationsCommandes> {
public:
    TGuid Liste = TGuid::Parse("{11111111-2222-3333-4444-555555555555}");
    std::vector<std::string> Journal;
    TGuid GetIdentifiantListeProxies() override { return Liste; }
    std::vector<uint8_t> InvoquerService(const TGuid&, int32_t AIndice,
                                         const std::vector<uint8_t>& AParametres, const std::vector<uint8_t>&,
                                         uint32_t) override {
        Journal.push_back("Invoquer " + std::to_string(AIndice) + " " + std::to_string(AParametres.size()));
        return {};
    }
    void TerminerRequete(int32_t ANumero) override {
        Journal.push_back("Terminer " + std::to_string(ANumero));
    }
    void DelivrerReponse(int32_t ANumero, int32_t AIndice, const std::vector<uint8_t>&, uint32_t) override {
        Journal.push_back("Reponse " + std::to_string(ANumero) + " " + std::to_string(AIndice));
    }

protected:
    ~TInterlocuteurEssai() override = default;
};

} // namespace

TEST(CommandesModificationNotification, OctetsSansDonneesEtAllerRetour) {
    TEnsembleZez e;
    TRef<TZezDonneeNotification> n = CreerZezDonnee<TZezDonneeNotification>(e.Base.Get(), e.BaseXi.get());
    TFluxCommandes f({n.Get()});
    auto no = Creer<TCommandeNotification>();
    TFluxMemoire direct;
    TBinaryFormatter fd(TEncodage::UTF8(), &direct);
    fd.SetContexte(f.Contexte->CommeInterface());
    // Written alone (no target): the name is empty.
    no->IndiceMethode = 5;
    no->Autorisations = 0x10;
    no->NumeroRequete = 9;
    no->Serialiser(fd, nullptr);
    Octets attendu = Chaine("");
    Ajouter(attendu, Octets(16, 0));
    Ajouter(attendu, Int32(5));
    Ajouter(attendu, Int32(0)); // ParametresAppel: length 0, no bytes
    Ajouter(attendu, Int32(0)); // DonneesAnnexes
    Ajouter(attendu, Int32(0x10));
    Ajouter(attendu, Int32(0));
    Ajouter(attendu, Int32(9));
    EXPECT_EQ(Octets(direct.Octets().begin(), direct.Octets().end()), attendu);
}

TEST(CommandesModificationNotification, ApplicationSelonDestinatairesEtAutorisations) {
    TRef<TInterlocuteurEssai> p = Creer<TInterlocuteurEssai>();
    const TGuid autre = TGuid::Parse("{99999999-2222-3333-4444-555555555555}");
    struct Cas {
        std::vector<TGuid> Destinataires;
        uint32_t Autorisations;
        int32_t Indice;
        std::vector<std::string> Attendu;
    } cas[] = {
        {{}, 0x10, 1, {}},
        {{autre}, 0x10, 1, {}},
        {{autre, p->Liste}, 0x10, 1, {"Invoquer 1 2"}},
        {{p->Liste}, 0x100010, 1, {"Invoquer 1 2"}},
        {{p->Liste}, 0x100000, -1, {"Terminer 4"}},
        {{p->Liste}, 0x100000, 3, {"Reponse 4 3"}},
        {{p->Liste}, 0, 3, {}},
    };
    for (const Cas& c : cas) {
        p->Journal.clear();
        auto no = Creer<TCommandeNotification>();
        no->DestinatairesProxies = c.Destinataires;
        no->Autorisations = c.Autorisations;
        no->IndiceMethode = c.Indice;
        no->ParametresAppel = {1, 2};
        no->NumeroRequete = 4;
        no->Appliquer(p->CommeInterface());
        EXPECT_EQ(p->Journal, c.Attendu) << c.Autorisations;
    }
}

TEST(CommandesModificationTypees, LireEtEcrireCommandeEtClasseEtrangereRefusee) {
    TEnsembleZez source, copie;
    TRef<TZezDonneeParametresBase> p = CreerZezDonnee<TZezDonneeParametresBase>(copie.Base.Get());
    TRef<TZezDonneeNotification> n =
        CreerZezDonnee<TZezDonneeNotification>(copie.Base.Get(), copie.BaseXi.get());
    TFluxCommandes f({copie.Base->ZezGroupes});
    const uint32_t a = source.CreerGroupe("Alpha");
    auto ma = Creer<TCommandeModificationArticleElementaire>(*source.Base->ZezGroupes, CGenreCreation, a);
    EXPECT_FALSE(f.Formateur.EcrireCommande(ma.Get()));
    f.Flux.SetPosition(0);
    TCommandeModification* lue = nullptr;
    ASSERT_TRUE(f.Formateur.EstDebutCommande());
    EXPECT_FALSE(f.Formateur.LireCommande(lue));
    ASSERT_NE(lue, nullptr);
    TRef<TCommandeModification> tenue(lue);
    lue->_Release(); // the reference handed over
    EXPECT_NE(dynamic_cast<TCommandeModificationArticleElementaire*>(lue), nullptr);
    EXPECT_FALSE(lue->Executer());
    EXPECT_EQ(NomsGroupes(copie), NomsGroupes(source));
    // A parameter or notification element given an article command: the invalid-cast error.
    EXPECT_THROW(p->ExecuterCommande(lue), EInvalidCast);
    EXPECT_THROW(n->ExecuterCommande(lue), EInvalidCast);
    p->Detacher();
}

namespace {

// A context that answers one object, whatever the name, and can change it without telling.
class TContexteUnSeulObjet : public TImplemente<TObjetInterfacable, IContexteSerialisation> {
public:
    TContexteUnSeulObjet() : TImplemente(true) {}
    TObjetInterfacable* Objet = nullptr;

    TObjetInterfacable* GetObjet(std::string_view) override { return Objet; }
    void SetObjet(std::string_view, TObjetInterfacable*) override {}
    TRef<IInterface> GetInterfaceParNom(std::string_view) override { return {}; }
    void SetInterfaceParNom(std::string_view, IInterface*) override {}
    bool TryGetObjet(std::string_view, TObjetInterfacable*& AObjet) override {
        AObjet = Objet;
        return Objet != nullptr;
    }
    bool TryGetInterfaceParNom(std::string_view, TRef<IInterface>&) override { return false; }
};

} // namespace

// The element of a command read again after its name changed of object, left the context, or was
// answered by a parent that changed its answer: each reading finds what the context names now.
TEST(CommandesModificationLecture, ElementRetrouveSelonLeContexteDuMoment) {
    TEnsembleZez e;
    TCustomZezDonnee* groupes = e.Base->ZezGroupes;
    TCustomZezDonnee* membres = e.Base->ZezMembres;
    TFluxCommandes f({groupes});
    f.Ecrire(*Creer<TCommandeModificationArticleElementaire>(*e.Base->ZezGroupes, 0, e.CreerGroupe("A")));
    auto lireElement = [&f] { return f.Lire().at(0)->ZezDonnee(); };

    EXPECT_EQ(lireElement(), groupes);
    EXPECT_EQ(lireElement(), groupes);
    f.Contexte->SetObjet(groupes->Nom(), membres);
    EXPECT_EQ(lireElement(), membres);
    f.Contexte->SetObjet(groupes->Nom(), nullptr);
    EXPECT_ANY_THROW(lireElement());

    // Another base's context under the same name, through another formatter.
    TEnsembleZez autre;
    TFluxCommandes g({autre.Base->ZezGroupes});
    g.Flux.Ecrire(f.Flux.Octets().data(), f.Flux.Octets().size());
    EXPECT_EQ(g.Lire().at(0)->ZezDonnee(), autre.Base->ZezGroupes);
    f.Contexte->SetObjet(groupes->Nom(), groupes);
    EXPECT_EQ(lireElement(), groupes);

    // A parent that no version follows: asked at each reading.
    TRef<TContexteUnSeulObjet> parent = Creer<TContexteUnSeulObjet>();
    parent->Objet = groupes;
    TRef<TContexteSerialisation> enfant = Creer<TContexteSerialisation>(TRef<IContexteSerialisation>(parent.Get()));
    f.Formateur.SetContexte(enfant->CommeInterface());
    EXPECT_EQ(lireElement(), groupes);
    parent->Objet = membres;
    EXPECT_EQ(lireElement(), membres);
}

// An article whose bytes break off inside its name fails when applied, changes nothing, keeps its
// bytes (the same failure again), and leaves the next command's decoding sound.
TEST(CommandesModificationArticle, ArticleTronqueEchoueSansGenerLaSuivante) {
    TEnsembleZez source, copie;
    TFluxCommandes f({copie.Base->ZezGroupes});
    const uint32_t a = source.CreerGroupe("Nom-casse");
    const uint32_t b = source.CreerGroupe("Sain");
    for (uint32_t n : {a, b})
        f.Ecrire(*Creer<TCommandeModificationArticleElementaire>(*source.Base->ZezGroupes, CGenreCreation, n));
    // The first name's length, raised past the end of its article.
    Octets contenu = f.Contenu();
    const Octets nom = Chaine("Nom-casse");
    auto it = std::search(contenu.begin(), contenu.end(), nom.begin(), nom.end());
    ASSERT_NE(it, contenu.end());
    *it = 200;
    TFluxCommandes g({copie.Base->ZezGroupes});
    g.Flux.Ecrire(contenu.data(), contenu.size());
    auto lues = g.Lire();
    ASSERT_EQ(lues.size(), 2u);
    const auto avant = NomsGroupes(copie);
    EXPECT_ANY_THROW(lues[0]->Executer());
    EXPECT_EQ(NomsGroupes(copie), avant);
    EXPECT_ANY_THROW(lues[0]->Executer());
    EXPECT_FALSE(lues[1]->Executer());
    ASSERT_EQ(NomsGroupes(copie).size(), avant.size() + 1);
    EXPECT_NE(NomsGroupes(copie).back().find(":Sain"), std::string::npos);
}

// LireCommande over a stream that mixes the classes: each command comes back as its own class, with
// what was written, and with the one reference the caller then holds.
TEST(CommandesModificationTypees, LireCommandeRendChaqueClasseDUnFluxMele) {
    TEnsembleZez source, copie;
    TRef<TZezDonneeParametresBase> p = CreerZezDonnee<TZezDonneeParametresBase>(copie.Base.Get());
    TFluxCommandes f({copie.Base->ZezGroupes, p.Get()});
    const uint32_t a = source.CreerGroupe("Alpha");
    const uint32_t b = source.CreerGroupe("Beta");
    TDictionnaireParametres d;
    d.Ajouter("AMax", CreerParametreInteger(3, "AMax"));
    f.Ecrire(*Creer<TCommandeModificationArticleElementaire>(*source.Base->ZezGroupes, CGenreCreation, a));
    f.Ecrire(*Creer<TCommandeModificationParametreBase>(*p, "BLOC", 7, std::move(d)));
    f.Ecrire(*Creer<TCommandeModificationArticleElementaire>(*source.Base->ZezGroupes, CGenreCreation, b));
    // Read once both creations are applied: "Alpha" goes again.
    f.Ecrire(*Creer<TCommandeSuppressionArticles>(*source.Base->ZezGroupes, std::vector<uint32_t>{a}));
    f.Flux.SetPosition(0);
    std::vector<TRef<TCommandeModification>> lues;
    while (f.Formateur.EstDebutCommande()) {
        TCommandeModification* lue = nullptr;
        EXPECT_FALSE(f.Formateur.LireCommande(lue));
        ASSERT_NE(lue, nullptr);
        lues.push_back(TRef<TCommandeModification>::Attacher(lue));
        if (lue->CommeCommandeArticle()) {
            EXPECT_FALSE(lue->Executer());
        }
    }
    ASSERT_EQ(lues.size(), 4u);
    for (size_t i : {0u, 2u}) {
        auto* ma = dynamic_cast<TCommandeModificationArticleElementaire*>(lues[i].Get());
        ASSERT_NE(ma, nullptr) << i;
        EXPECT_EQ(ma->Genre(), CGenreCreation);
        EXPECT_EQ(ma->ZezDonnee(), copie.Base->ZezGroupes);
    }
    auto* mp = dynamic_cast<TCommandeModificationParametreBase*>(lues[1].Get());
    ASSERT_NE(mp, nullptr);
    EXPECT_EQ(mp->NomParametres(), "BLOC");
    EXPECT_EQ(mp->NumeroModification(), 7);
    auto* sb = dynamic_cast<TCommandeSuppressionArticles*>(lues[3].Get());
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb->Numeros().size(), 1u);
    const auto noms = NomsGroupes(copie);
    ASSERT_EQ(noms.size(), 1u);
    EXPECT_NE(noms[0].find("Beta"), std::string::npos);
    p->Detacher();
}

// With reuse on, as a command stream reads: each command read, applied and dropped before the next
// one gives the same copy as the source, whatever the commands before it were (a refused one
// included), and a command still held keeps what it read.
TEST(CommandesModificationTypees, CommandesReutiliseesNeGardentRienDeLaPrecedente) {
    TEnsembleZez source, copie;
    TRef<TZezDonneeParametresBase> p = CreerZezDonnee<TZezDonneeParametresBase>(copie.Base.Get());
    TFluxCommandes f({copie.Base->ZezGroupes, p.Get()});
    TZezXiGroupes& zez = *source.Base->ZezGroupes;
    const auto ma = [&](int32_t AGenre, uint32_t ANumero) {
        f.Ecrire(*Creer<TCommandeModificationArticleElementaire>(zez, AGenre, ANumero));
    };
    const std::string long_(300, 'l');
    const uint32_t a = source.CreerGroupe("Alpha");
    const uint32_t b = source.CreerGroupe(long_);
    const uint32_t c = source.CreerGroupe("Gamma");
    ma(CGenreCreation, a);
    ma(CGenreCreation, a); // refused: the Ident is there already
    ma(CGenreCreation, b);
    ma(CGenreCreation, c);
    f.Ecrire(*Creer<TCommandeSuppressionArticles>(zez, std::vector<uint32_t>{a}));
    TDictionnaireParametres d;
    d.Ajouter("AMax", CreerParametreInteger(3, "AMax"));
    f.Ecrire(*Creer<TCommandeModificationParametreBase>(*p, "BLOC", 7, std::move(d)));
    TGroupe g{source.BaseXi->Groupes->GetIdent(c), "Gamma2"};
    source.BaseXi->Groupes->Modifier(c, &g);
    ma(CGenreModification, c);
    f.Ecrire(*Creer<TCommandeSuppressionArticles>(zez, std::vector<uint32_t>{b}));
    source.BaseXi->Groupes->Supprimer(std::vector<uint32_t>{a, b});

    f.Formateur.ReutiliserCommandes(true);
    f.Flux.SetPosition(0);
    std::vector<std::string> erreurs;
    std::vector<std::string> classes;
    while (f.Formateur.EstDebutCommande()) {
        TCommandeModification* lue = nullptr;
        EXPECT_FALSE(f.Formateur.LireCommande(lue));
        ASSERT_NE(lue, nullptr);
        TRef<TCommandeModification> commande = TRef<TCommandeModification>::Attacher(lue);
        classes.push_back(commande->NomClasse());
        if (TRef<IResultat> r = commande->Executer())
            erreurs.push_back(r->GetMessage());
    }
    EXPECT_EQ(classes.size(), 8u);
    EXPECT_EQ(erreurs.size(), 1u) << "the second creation of Alpha only";
    EXPECT_EQ(NomsGroupes(copie), NomsGroupes(source));
    ASSERT_EQ(NomsGroupes(copie).size(), 1u);

    // Held across the next reading: that one is another object, and the held one keeps its article.
    f.Flux.SetPosition(0);
    const auto lire = [&f]() {
        TCommandeModification* lue = nullptr;
        EXPECT_TRUE(f.Formateur.EstDebutCommande());
        EXPECT_FALSE(f.Formateur.LireCommande(lue));
        return TRef<TCommandeModification>::Attacher(lue);
    };
    TRef<TCommandeModification> premiere = lire();
    TRef<TCommandeModification> deuxieme = lire();
    TRef<TCommandeModification> troisieme = lire();
    ASSERT_TRUE(premiere && deuxieme && troisieme);
    EXPECT_NE(premiere.Get(), deuxieme.Get());
    EXPECT_NE(deuxieme.Get(), troisieme.Get());
    auto nom = [](const TRef<TCommandeModification>& ACommande) {
        return static_cast<const TZezGroupe*>(
                   static_cast<TCommandeModificationArticleElementaire&>(*ACommande).Enregistrement())
            ->Nom;
    };
    EXPECT_EQ(nom(premiere), "Alpha");
    EXPECT_EQ(nom(troisieme), long_);
    f.Formateur.ReutiliserCommandes(false);
    p->Detacher();
}
