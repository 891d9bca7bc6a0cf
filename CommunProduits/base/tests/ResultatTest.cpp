#include "CommunProduits/base/Resultat.h"

#include "CommunProduits/base/Traces.h"
#include "ObjetsTestSerialisation.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;
using namespace qv::test_serial;

namespace {

class Resultat : public ::testing::Test {
protected:
    void SetUp() override {
        DeclarerClassesSerialisation_Base();
        DeclarerClassesExceptionSerialisable_Base();
        DeclarerClassesResultat_Base();
    }
};

std::vector<uint8_t> Entier(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

std::vector<uint8_t> Ecrire(const TRef<IResultat>& AResultat) {
    TBinaryFormatter f;
    f.EcrireObjet(AResultat.Get(), TFSTout::Classe());
    return Octets(static_cast<TFluxMemoire&>(f.GetFlux()));
}

TRef<IResultat> Lire(const std::vector<uint8_t>& AOctets) {
    TFluxMemoire flux(AOctets);
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    auto r = Supports<IResultat>(f.LireObjet(TFSTout::Classe()));
    EXPECT_EQ(flux.OctetsRestants(), 0);
    return r;
}

std::vector<std::string> Messages(const std::vector<TRef<IResultat>>& AResultats) {
    std::vector<std::string> r;
    for (const auto& x : AResultats)
        r.push_back(x->GetMessage());
    return r;
}

// A result with a title, as MessageCompletResultat asks for one.
class TResultatTitre : public TImplemente<TErreur, IResultatAvecTitre> {
public:
    TResultatTitre(std::string AMessage, std::string ATitre) : TImplemente(true), FTitre(std::move(ATitre)) {
        FMessage = std::move(AMessage);
    }
    std::string GetMessage() override { return FMessage; }
    std::string GetTitre() override { return FTitre; }

private:
    std::string FMessage, FTitre;
};

// ---- Fixed results ----

TEST_F(Resultat, ResultatsFixes) {
    struct TCas {
        std::function<TRef<IResultat>()> Creer;
        const char* Nom;
        const char* Message;
        bool Erreur;
        bool Annulation;
        bool DroitsInsuffisants;
    };
    // clang-format off
    const std::vector<TCas> cas = {
        {[] { return Creer<TResultat>(); }, "TResultat", "", false, false, false},
        {[] { return Creer<TErreur_>(); }, "TErreur_", "", true, false, false},
        {[] { return Creer<TResultatBase>(); }, "TResultatBase", "", true, false, false},
        {[] { return Creer<TErreur>("E"); }, "TErreur", "E", true, false, false},
        {[] { return Creer<TErreurAnnulation>("A"); }, "TErreurAnnulation", "A", true, true, false},
        {[] { return Creer<TResultatBaseAnnulationTraitementAvecErreur>(); }, "TResultatBaseAnnulationTraitementAvecErreur",
         "Erreur sur traitement comptabilisée dans les Echecs", true, true, false},
        {[] { return Creer<TResultatBaseAnnulationTraitementSansErreur>(); }, "TResultatBaseAnnulationTraitementSansErreur",
         "Erreur sur traitement comptabilisée dans les Succes", false, true, false},
        {[] { return Creer<TResultatBaseDroitsInsuffisants>(); }, "TResultatBaseDroitsInsuffisants",
         "Droits insuffisants", true, true, true},
        {[] { return Creer<TResultatBaseSuppressionElementImpossible>(); }, "TResultatBaseSuppressionElementImpossible",
         "Erreur(s) lors de la suppression d'un article", true, false, false},
        {[] { return Creer<TResultatBaseModificationElementImpossible>(); }, "TResultatBaseModificationElementImpossible",
         "Modification impossible", true, false, false},
        {[] { return Creer<TResultatBaseModificationElementParDefautImpossible>(); },
         "TResultatBaseModificationElementParDefautImpossible", "C'est un article par défaut !!", true, false, false},
        {[] { return Creer<TResultatModeleDocumentOriginalInexistant>(); }, "TResultatModeleDocumentOriginalInexistant",
         "Le modèle de document original est introuvable sur le disque.", true, false, false},
        {[] { return Creer<TResultatModeleBanniereOriginalInexistant>(); }, "TResultatModeleBanniereOriginalInexistant",
         "Le modèle de document original est introuvable sur le disque.", true, false, false},
        {[] { return Creer<TResultatBaseLoginDejaUtilise>(); }, "TResultatBaseLoginDejaUtilise",
         "Cet identifiant est déjà utilisé !", true, false, false},
        {[] { return Creer<TResultatErreurFichierPhoto>(); }, "TResultatErreurFichierPhoto",
         "Erreur lors de la manipulation d'un fichier photo", false, false, false},
        {[] { return Creer<TResultatBaseClassePrevNonConcerne1ereChaire>(); }, "TResultatBaseClassePrevNonConcerne1ereChaire",
         "La classe n'est pas soumise à la pondération de 1ère chaire", false, true, false},
        {[] { return Creer<TResultatBaseMefNonConcerne1ereChaire>(); }, "TResultatBaseMefNonConcerne1ereChaire",
         "Le mef n'est pas soumis à la pondération de 1ère chaire", false, true, false},
        {[] { return Creer<TResultatErreurModeleDocument>(); }, "TResultatErreurModeleDocument",
         "Erreur lors de la lecture du modèle de document", true, true, false},
    };
    // clang-format on
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        TRef<IResultat> r = c.Creer();
        EXPECT_STREQ(dynamic_cast<TObjetSerialisable*>(r.Get())->NomClasse(), c.Nom);
        EXPECT_EQ(r->GetMessage(), c.Message);
        EXPECT_EQ(r->EstErreur(), c.Erreur);
        EXPECT_EQ(r->EstAnnulation(), c.Annulation);
        EXPECT_EQ(static_cast<bool>(Supports<IResultatDroitsInsuffisant>(r)), c.DroitsInsuffisants);
        EXPECT_EQ(static_cast<bool>(Supports<IErreur>(r)),
                  dynamic_cast<TErreur_*>(r.Get()) != nullptr); // IErreur comes with TErreur_
        EXPECT_EQ(r->NombreResultats(), 0);
        // The exception follows the cancellation flag and takes the message.
        std::unique_ptr<EResultat> e = r->CreerException();
        EXPECT_STREQ(e->NomClasse(), c.Annulation ? "EResultatAnnulation" : "EResultat");
        EXPECT_EQ(e->Message(), c.Message);
        EXPECT_EQ(e->GetResultat(), r);
    }
}

TEST_F(Resultat, DroitsInsuffisantsLevesCommeAnnulation) {
    try {
        TRef<IResultat>(Creer<TResultatBaseDroitsInsuffisants>())->CreerException()->Lever();
        FAIL();
    } catch (const EResultatAnnulation& e) {
        EXPECT_STREQ(e.what(), "Droits insuffisants");
        EXPECT_TRUE(Supports<IResultatDroitsInsuffisant>(const_cast<EResultatAnnulation&>(e).GetResultat()));
    }
}

// ---- Trees ----

TEST_F(Resultat, AjouterResultat) {
    TRef<IResultat> r = Creer<TResultat>();
    r->AjouterResultat(nullptr);
    EXPECT_EQ(r->NombreResultats(), 0);
    TRef<IResultat> a = Creer<TErreur>("a");
    r->AjouterResultat(a);
    r->AjouterResultat(a); // no duplicate check
    EXPECT_EQ(r->NombreResultats(), 2);
    EXPECT_EQ(r->GetResultats(), (std::vector<TRef<IResultat>>{a, a}));
    // AjouterDans: the same from the child's side; nothing for no parent.
    TRef<IResultat> b = Creer<TErreur>("b");
    b->AjouterDans(r);
    b->AjouterDans(nullptr);
    EXPECT_EQ(Messages(r->GetResultats()), (std::vector<std::string>{"a", "a", "b"}));
    // The children are a copy: changing it leaves the result alone.
    auto copie = r->GetResultats();
    copie.clear();
    EXPECT_EQ(r->NombreResultats(), 3);
}

// A result that would become its own descendant is refused: the tree would have no end.
TEST_F(Resultat, UnResultatNeFigurePasParmiSesDetails) {
    TRef<IResultat> racine = Creer<TErreur>("racine");
    TRef<IResultat> enfant = Creer<TErreur>("enfant");
    TRef<IResultat> petit = Creer<TErreur>("petit");
    racine->AjouterResultat(enfant);
    enfant->AjouterResultat(petit);
    EXPECT_THROW(racine->AjouterResultat(racine), EArgumentException);
    EXPECT_THROW(petit->AjouterResultat(racine), EArgumentException);
    EXPECT_THROW(racine->AjouterDans(petit), EArgumentException);
    EXPECT_EQ(petit->NombreResultats(), 0);
    EXPECT_EQ(racine->GetTousLesResultats().size(), 2u);
}

TEST_F(Resultat, ArbreEtMessageComplet) {
    TRef<IResultat> racine = Creer<TErreur>("R");
    TRef<IResultat> a = Creer<TErreur>("A");
    TRef<IResultat> b = Creer<TErreur>("B");
    a->AjouterResultat(Creer<TErreur>("A1"));
    a->AjouterResultat(Creer<TErreur>("A2"));
    racine->AjouterResultat(a);
    racine->AjouterResultat(b);
    EXPECT_EQ(Messages(racine->GetTousLesResultats()), (std::vector<std::string>{"A", "A1", "A2", "B"}));
    EXPECT_EQ(racine->NombreResultats(), 2);
    EXPECT_EQ(MessageCompletResultat(racine, false, "\r\n"), "R\r\nA\r\nA1\r\nA2\r\nB");
    EXPECT_EQ(MessageCompletResultat(racine, false, ""), "RAA1A2B");
    // The separator comes even before an empty message; titles only when asked for.
    TRef<IResultat> r = Creer<TResultat>();
    r->AjouterResultat(Creer<TResultat>());
    r->AjouterResultat(Creer<TResultatTitre>("M", "T"));
    EXPECT_EQ(MessageCompletResultat(r, false, "|"), "||M");
    EXPECT_EQ(MessageCompletResultat(r, true, "|"), "||T\r\nM");
    EXPECT_EQ(MessageCompletResultat(nullptr, true, "|"), "");
}

TEST_F(Resultat, ResultatEnTexte) {
    TRef<IResultat> seul = Creer<TErreur>("Seul");
    TRef<IResultat> racine = Creer<TErreur>("Suppression impossible");
    TRef<IResultat> a = Creer<TErreur>("A");
    a->AjouterResultat(Creer<TErreur>("A1"));
    racine->AjouterResultat(a);
    racine->AjouterResultat(Creer<TErreur>("B"));
    struct TCas {
        TRef<IResultat> R;
        bool UneLigne;
        std::string Attendu;
    };
    const std::vector<TCas> cas = {
        {seul, true, "Seul"},
        {seul, false, "Seul"},
        {racine, true, "Suppression impossible (Détail : A - A1 - B)"},
        {racine, false, "Suppression impossible\r\n\r\nDétail :\r\n\r\nA\r\nA1\r\nB"},
        {nullptr, true, ""},
    };
    for (const auto& c : cas)
        EXPECT_EQ(ResultatEnTexte(c.R, c.UneLigne), c.Attendu);
}

// ---- Errors ----

TEST_F(Resultat, AjouterDansErreur) {
    TRef<IResultat> erreur;
    auto e1 = Supports<IErreur>(Creer<TErreur>("e1"));
    e1->AjouterDansErreur(erreur, "Enveloppe");
    ASSERT_TRUE(erreur);
    EXPECT_EQ(erreur->GetMessage(), "Enveloppe");
    auto e2 = Supports<IErreur>(Creer<TErreur>("e2"));
    e2->AjouterDansErreur(erreur, "Ignoré");
    EXPECT_EQ(erreur->GetMessage(), "Enveloppe");
    EXPECT_EQ(Messages(erreur->GetResultats()), (std::vector<std::string>{"e1", "e2"}));
}

TEST_F(Resultat, AjouterAErreur) {
    struct TCas {
        const char* Nom;
        std::function<void(TRef<IResultat>& AErreur, const TRef<IResultat>& ASource)> Appel;
    };
    const std::vector<TCas> cas = {
        {"message, résultat",
         [](auto& e, const auto& s) { AjouterAErreur(s, e, std::string("Échec de 3")); }},
        {"message, interface",
         [](auto& e, const auto& s) { AjouterAErreur(s.Get(), e, std::string("Échec de 3")); }},
        {"format, résultat", [](auto& e, const auto& s) { AjouterAErreur(s, e, "Échec de %d", {3}); }},
        {"format, interface", [](auto& e, const auto& s) { AjouterAErreur(s.Get(), e, "Échec de %d", {3}); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        TRef<IResultat> erreur;
        c.Appel(erreur, nullptr); // no source: nothing, not even the error
        EXPECT_FALSE(erreur);
        c.Appel(erreur, Creer<TErreur>("s1"));
        ASSERT_TRUE(erreur);
        EXPECT_EQ(erreur->GetMessage(), "Échec de 3");
        EXPECT_TRUE(erreur->EstErreur());
        const TRef<IResultat> premiere = erreur;
        c.Appel(erreur, Creer<TErreur>("s2"));
        EXPECT_EQ(erreur, premiere);
        EXPECT_EQ(Messages(erreur->GetResultats()), (std::vector<std::string>{"s1", "s2"}));
    }
    // The interface forms refuse what is not a result.
    TRef<IResultat> erreur;
    auto autre = Creer<TTestAutre>();
    try {
        AjouterAErreur(autre->CommeInterface(), erreur, std::string("x"));
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Interface non supportée");
    }
    EXPECT_THROW(AjouterAErreur(autre->CommeInterface(), erreur, "%d", {1}), EConvertError);
    EXPECT_FALSE(erreur);
}

// ---- Exceptions carrying a result ----

TEST_F(Resultat, EResultatSansResultat) {
    EResultat e(nullptr);
    EXPECT_EQ(e.Message(), "");
    EXPECT_FALSE(e.GetResultat());
    e.AjouterResultatParent(nullptr);
    EXPECT_FALSE(e.GetResultat());
    // A parent given later carries the message.
    e.AjouterResultatParent(Creer<TErreur>("Parent"));
    EXPECT_EQ(e.Message(), "Parent");
    EXPECT_EQ(e.GetResultat()->NombreResultats(), 0);
}

TEST_F(Resultat, CreerExceptionDUneAnnulation) {
    TRef<IResultat> r = Creer<TErreurAnnulation>("Annulé");
    std::unique_ptr<EResultat> e = r->CreerException();
    ASSERT_NE(dynamic_cast<EResultatAnnulation*>(e.get()), nullptr);
    EXPECT_EQ(e->Message(), "Annulé");
    try {
        e->Lever();
    } catch (const EResultatAnnulation& levee) {
        EXPECT_EQ(const_cast<EResultatAnnulation&>(levee).GetResultat(), r);
    }
    // Any raised object can be asked for its result.
    try {
        TRef<IResultat>(Creer<TErreur>("x"))->CreerException()->Lever();
    } catch (IExceptionAvecResultat& avec) {
        EXPECT_EQ(avec.GetResultat()->GetMessage(), "x");
    }
}

// A service wraps a sub-operation's failure in a result that names the enclosing operation.
TEST_F(Resultat, AjouterResultatParent) {
    TRef<IResultat> detail = Creer<TErreur>("Article verrouillé");
    try {
        try {
            detail->CreerException()->Lever();
        } catch (EResultat& e) {
            e.AjouterResultatParent(Creer<TResultatBaseSuppressionElementImpossible>());
            throw;
        }
    } catch (const EResultat& e) {
        EXPECT_STREQ(e.what(), "Erreur(s) lors de la suppression d'un article");
        auto parent = const_cast<EResultat&>(e).GetResultat();
        EXPECT_EQ(parent->GetResultats(), (std::vector<TRef<IResultat>>{detail}));
        EXPECT_EQ(ResultatEnTexte(parent, true),
                  "Erreur(s) lors de la suppression d'un article (Détail : Article verrouillé)");
    }
}

TEST_F(Resultat, InterfacesDeLException) {
    EResultat e(Creer<TErreur>("m"));
    IInterface* i = e.CommeInterface();
    EXPECT_TRUE(Supports<IExceptionAvecResultat>(i));
    EXPECT_TRUE(Supports<IFSTout>(i));
    EXPECT_FALSE(Supports<IResultat>(i));
}

// ---- Serialised form ----

struct TCasOctets {
    const char* Nom;
    std::function<TRef<IResultat>()> Creer;
    std::vector<uint8_t> Attendu;
};

TEST_F(Resultat, OctetsDesResultats) {
    const std::vector<TCasOctets> cas = {
        {"erreur", [] { return TRef<IResultat>(Creer<TErreur>("X")); },
         Chaine("TERREUR") + Entier(0) + Chaine("X")},
        {"annulation", [] { return TRef<IResultat>(Creer<TErreurAnnulation>("")); },
         Chaine("TERREURANNULATION") + Entier(0) + Chaine("")},
        {"résultat fixe : le message ne voyage pas",
         [] { return TRef<IResultat>(Creer<TResultatBaseDroitsInsuffisants>()); },
         Chaine("TRESULTATBASEDROITSINSUFFISANTS") + Entier(0)},
        {"enfants dans l'ordre, puis le message",
         [] {
             TRef<IResultat> r = Creer<TErreur>("P");
             TRef<IResultat> a = Creer<TErreur>("a");
             a->AjouterResultat(Creer<TResultatBaseLoginDejaUtilise>());
             r->AjouterResultat(a);
             r->AjouterResultat(Creer<TResultatErreurFichierPhoto>());
             return r;
         },
         Chaine("TERREUR") + Entier(2) + Chaine("TERREUR") + Entier(1) +
             Chaine("TRESULTATBASELOGINDEJAUTILISE") + Entier(0) + Chaine("a") +
             Chaine("TRESULTATERREURFICHIERPHOTO") + Entier(0) + Chaine("P")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        TRef<IResultat> r = c.Creer();
        EXPECT_EQ(Ecrire(r), c.Attendu);
        TRef<IResultat> lu = Lire(c.Attendu);
        ASSERT_TRUE(lu);
        EXPECT_STREQ(dynamic_cast<TObjetSerialisable*>(lu.Get())->NomClasse(),
                     dynamic_cast<TObjetSerialisable*>(r.Get())->NomClasse());
        EXPECT_EQ(MessageCompletResultat(lu, false, "/"), MessageCompletResultat(r, false, "/"));
        EXPECT_EQ(lu->GetTousLesResultats().size(), r->GetTousLesResultats().size());
    }
}

TEST_F(Resultat, LectureTolerante) {
    // Empty children are dropped; the others keep their order.
    TRef<IResultat> r = Lire(Chaine("TERREUR") + Entier(3) + Chaine("NIL") + Chaine("TERREUR") + Entier(0) +
                             Chaine("c") + Chaine("NIL") + Chaine("M"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), "M");
    EXPECT_EQ(Messages(r->GetResultats()), (std::vector<std::string>{"c"}));
    // A count of zero or less reads no child.
    for (int32_t n : {0, -1, INT32_MIN}) {
        TRef<IResultat> vide = Lire(Chaine("TERREUR") + Entier(n) + Chaine("M"));
        ASSERT_TRUE(vide);
        EXPECT_EQ(vide->NombreResultats(), 0);
        EXPECT_EQ(vide->GetMessage(), "M");
    }
    // A count larger than the stream runs into its end instead of sizing anything.
    TFluxMemoire flux(Chaine("TERREUR") + Entier(INT32_MAX) + Chaine("TERREUR") + Entier(0) + Chaine("c"));
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    EXPECT_THROW(f.LireObjet(TFSTout::Classe()), Exception);
}

// Where a result is expected, a stream naming another class is refused before that class is
// created: in the children of a result and in the result of an exception.
TEST_F(Resultat, UnObjetQuiNEstPasUnResultatEstRefuse) {
    TTestAutre::DeclarerMetaInfoClasse();
    const std::vector<std::vector<uint8_t>> flux = {
        Chaine("TERREUR") + Entier(1) + Chaine("TTESTAUTRE") + Entier(5) + Chaine("M"),
        Chaine("TERREUR") + Entier(2) + Chaine("TERREUR") + Entier(0) + Chaine("c") + Chaine("TTESTAUTRE") +
            Entier(5) + Chaine("M"),
        Chaine("ERESULTAT") + Chaine("Transmis") + Chaine("TTESTAUTRE") + Entier(5),
        Chaine("ERESULTATANNULATION") + Chaine("Transmis") + Chaine("TOBJETSERIALISABLE"),
    };
    for (size_t i = 0; i < flux.size(); ++i) {
        SCOPED_TRACE(i);
        const int avant = TTestAutre::Constructions;
        TFluxMemoire m(flux[i]);
        TBinaryFormatter f(TEncodage::UTF8(), &m);
        EXPECT_THROW(f.LireObjet(TFSTout::Classe()), EReadError);
        EXPECT_EQ(TTestAutre::Constructions, avant);
    }
}

TEST_F(Resultat, OctetsDeLException) {
    struct TCas {
        const char* Nom;
        std::function<void()> Lever;
        std::vector<uint8_t> Attendu;
    };
    const std::vector<TCas> cas = {
        {"sans résultat", [] { throw EResultat(nullptr); }, Chaine("ERESULTAT") + Chaine("") + Chaine("NIL")},
        {"avec erreur", [] { TRef<IResultat>(Creer<TErreur>("M"))->CreerException()->Lever(); },
         Chaine("ERESULTAT") + Chaine("M") + Chaine("TERREUR") + Entier(0) + Chaine("M")},
        {"annulation",
         [] { TRef<IResultat>(Creer<TResultatBaseDroitsInsuffisants>())->CreerException()->Lever(); },
         Chaine("ERESULTATANNULATION") + Chaine("Droits insuffisants") +
             Chaine("TRESULTATBASEDROITSINSUFFISANTS") + Entier(0)},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        try {
            c.Lever();
        } catch (const std::exception& e) {
            EXPECT_EQ(SerialiserException(e), c.Attendu);
        }
    }
}

// The message read with the exception is replaced by its result's, which the receiving side gives in
// its own words; without a readable result the transmitted message stays.
TEST_F(Resultat, LectureDeLException) {
    struct TCas {
        const char* Nom;
        std::vector<uint8_t> Octets;
        const char* Classe;
        const char* Message;
        bool AvecResultat;
    };
    const std::vector<TCas> cas = {
        {"message du résultat",
         Chaine("ERESULTAT") + Chaine("Insufficient rights") + Chaine("TRESULTATBASEDROITSINSUFFISANTS") +
             Entier(0),
         "EResultat", "Droits insuffisants", true},
        {"résultat absent", Chaine("ERESULTAT") + Chaine("Transmis") + Chaine("NIL"), "EResultat", "Transmis",
         false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        std::unique_ptr<Exception> e = DeserialiserException(c.Octets);
        EXPECT_STREQ(e->NomClasse(), c.Classe);
        EXPECT_EQ(e->Message(), c.Message);
        auto* avec = dynamic_cast<EResultat*>(e.get());
        ASSERT_NE(avec, nullptr);
        EXPECT_EQ(static_cast<bool>(avec->GetResultat()), c.AvecResultat);
    }
}

// A failed operation raised as EResultat crosses to a peer and comes back as the same class with the
// same tree.
TEST_F(Resultat, EResultatAllerRetour) {
    TRef<IResultat> racine = Creer<TErreurAnnulation>("Opération annulée");
    TRef<IResultat> a = Creer<TErreur>("A");
    a->AjouterResultat(Creer<TResultatBaseDroitsInsuffisants>());
    racine->AjouterResultat(a);
    racine->AjouterResultat(Creer<TResultatBaseMefNonConcerne1ereChaire>());
    std::vector<uint8_t> octets;
    try {
        racine->CreerException()->Lever();
    } catch (const Exception& e) {
        octets = SerialiserException(e);
    }
    std::unique_ptr<Exception> relue = DeserialiserException(octets);
    try {
        LeverException(*relue);
    } catch (EResultatAnnulation& e) {
        TRef<IResultat> r = e.GetResultat();
        ASSERT_TRUE(r);
        EXPECT_EQ(e.Message(), "Opération annulée");
        EXPECT_TRUE(r->EstErreur() && r->EstAnnulation());
        EXPECT_EQ(MessageCompletResultat(r, false, "\r\n"), MessageCompletResultat(racine, false, "\r\n"));
        const auto tous = r->GetTousLesResultats();
        ASSERT_EQ(tous.size(), 3u);
        EXPECT_TRUE(Supports<IResultatDroitsInsuffisant>(tous[1]));
        EXPECT_TRUE(tous[2]->EstAnnulation() && !tous[2]->EstErreur());
        return;
    } catch (const Exception& e) {
        FAIL() << e.NomClasse() << " " << e.what();
    }
}

// ---- Trace display ----

class TAfficheurMemoire : public TAfficheurTrace {
public:
    std::vector<std::string> Montres;

protected:
    void Montrer(const std::string& ATitre, const std::string& ATexte, const std::string&, bool) override {
        Montres.push_back(ATitre + "|" + ATexte);
    }
};

TEST_F(Resultat, AfficherResultat) {
    auto a = Creer<TAfficheurMemoire>();
    TRef<IAfficheurTrace> i = a.Get();
    TRef<IResultat> r = Creer<TErreur>("Échec");
    r->AjouterResultat(Creer<TErreur>("détail"));
    i->AfficherResultat("T", r, "cle", true, false);
    i->AfficherResultat("T", r, "cle", true, false); // the same text: not shown again
    i->Afficher("T", "Échec\r\n\r\nDétail :\r\n\r\ndétail", "cle", true, false); // nor as text
    EXPECT_EQ(a->Montres, (std::vector<std::string>{"T|Échec\r\n\r\nDétail :\r\n\r\ndétail"}));
}

} // namespace
