// Layout of methods, paths and couplings, serialised forms of descriptions and the values of the
// non-composite parameter serialisers, with their bytes worked out from the wire layouts.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/DescriptionServices.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "OutilsEssai.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace qv;
using qv::essai::MessageLeve;

// Other tests may empty the registry: the classes are declared again before each test.
class FormesDescriptions : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClassesSerialisation_Base();
        DeclarerClassesSerialisateursParametres();
        if (FDeclarerEssai)
            FDeclarerEssai();
    }

public:
    static inline void (*FDeclarerEssai)() = nullptr;
};

namespace {

using Octets = std::vector<uint8_t>;

// Hand-written wire pieces: hexadecimal bytes, a 4-byte little-endian integer, a string item.
Octets H(std::string_view AHex) { return essai::Hex(AHex); }
Octets Ch(std::string_view ATexte) {
    Octets r(4 + ATexte.size());
    r[0] = static_cast<uint8_t>(ATexte.size());
    std::memcpy(r.data() + 4, ATexte.data(), ATexte.size());
    return r;
}
Octets Cat(std::initializer_list<Octets> AMorceaux) { return essai::Concatener(AMorceaux); }


Octets Ecrire(const std::function<void(IFormatter&)>& AEcrire) {
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    AEcrire(f);
    auto o = flux.Octets();
    return {o.begin(), o.end()};
}
void Lire(const Octets& AOctets, const std::function<void(IFormatter&)>& ALire, bool AToutLu = true) {
    TFluxMemoire flux{std::span<const uint8_t>(AOctets)};
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    ALire(f);
    if (AToutLu) {
        EXPECT_EQ(flux.GetPosition(), flux.GetTaille());
    }
}

TRef<ISerialisateurParametre> Raw(int32_t ATaille, int32_t AAlignement = -1) {
    return Creer<TSerialisateurParametreRaw>(ATaille, AAlignement);
}
TRef<ISerialisateurParametre> Flottant(int32_t ATaille) { return Creer<TSerialisateurParametreFlottant>(ATaille); }
TRef<ISerialisateurParametre> Chaine() { return Creer<TSerialisateurParametreString>(); }
TRef<ISerialisateurParametre> TableauOuvert() {
    auto t = Creer<TSerialisateurParametreTableauOuvert>();
    t->SetSerialisateurElement(Raw(4));
    return TRef<ISerialisateurParametre>(t.Get());
}

// A packed record of raw fields: its size is the sum, whatever it is.
TRef<ISerialisateurParametre> Compact(std::initializer_list<int32_t> ATailles) {
    auto r = Creer<TSerialisateurParametreRecord>();
    r->SetCompacte(true);
    r->SetNombreChamps(static_cast<int32_t>(ATailles.size()));
    int32_t k = 0;
    for (int32_t t : ATailles) {
        r->GetChamp(k).SetNom("C" + std::to_string(k));
        r->GetChamp(k++).SetSerialisateur(Raw(t));
    }
    r->CalculerDisposition();
    return TRef<ISerialisateurParametre>(r.Get());
}

constexpr uint8_t E = 1, S = 2, R = 4, R32 = 8; // mode bits

struct ParametreDeclare {
    std::function<TRef<ISerialisateurParametre>()> Serialisateur;
    uint8_t Modes;
};
struct CasDisposition {
    const char* Nom;
    bool AvecRetour;
    std::vector<ParametreDeclare> Parametres;
    std::vector<int32_t> Offsets;
    std::vector<uint8_t> Modes;
    int32_t TaillePile;
    uint8_t MasqueSse;
};

TypeModesParametre ModesDe(uint8_t AOctet) {
    TypeModesParametre m;
    for (int k = 0; k < 4; ++k)
        if (AOctet & (1 << k))
            m.Inclure(static_cast<TypeModeParametre>(k));
    return m;
}

// Methods are owned by their service.
struct MethodeEssai {
    TRef<TInfoServiceInvocable> Service = Creer<TInfoServiceInvocable>(0);
    TInfoMethodeServiceInvocable* m;
    MethodeEssai() {
        Service->SetNombreMethodes(1);
        m = &Service->GetMethode(0);
    }
    TInfoMethodeServiceInvocable* operator->() const { return m; }
};

MethodeEssai Methode(bool AAvecRetour, const std::vector<ParametreDeclare>& AParametres) {
    MethodeEssai m;
    m->SetAvecValeurRetour(AAvecRetour);
    m->SetNombreParametres(static_cast<int32_t>(AParametres.size()));
    for (size_t k = 0; k < AParametres.size(); ++k) {
        auto& p = m->GetParametre(static_cast<int32_t>(k));
        p.SetNom(k == 0 && AAvecRetour ? "Result" : "P" + std::to_string(k));
        p.SetModesAPriori(ModesDe(AParametres[k].Modes));
        p.SetSerialisateur(AParametres[k].Serialisateur());
    }
    m->CalculerDisposition();
    return m;
}

TEST_F(FormesDescriptions, CalculerDisposition) {
    auto r8 = [] { return Raw(8); };
    const CasDisposition cas[] = {
        {"resultat entier, Double, Integer, Single", true,
         {{[] { return Raw(4); }, S | R}, {[] { return Flottant(8); }, E}, {[] { return Raw(4); }, E},
          {[] { return Flottant(4); }, E}},
         {0, 32, 40, 48}, {S, E, E, E}, 32, 2 | 8},
        {"resultat chaine cache", true, {{Chaine, S | R}, {[] { return Raw(4); }, E}}, {32, 40}, {S | R, E}, 32, 0},
        {"Self seul", false, {}, {}, {}, 32, 0},
        {"cinq de 8 octets", false, {{r8, E}, {r8, E}, {r8, E}, {r8, E}, {r8, E}}, {32, 40, 48, 56, 64},
         {E, E, E, E, E}, 48, 0},
        {"six de 8 octets", false, {{r8, E}, {r8, E}, {r8, E}, {r8, E}, {r8, E}, {r8, E}},
         {32, 40, 48, 56, 64, 72}, {E, E, E, E, E, E}, 64, 0},
        {"tailles 3, 5, 6, 7 par adresse, const de 8 par valeur", false,
         {{[] { return Compact({2, 1}); }, E}, {[] { return Compact({4, 1}); }, E},
          {[] { return Compact({4, 2}); }, E}, {[] { return Compact({4, 2, 1}); }, E}, {r8, E | R},
          {[] { return Raw(16); }, E}, {[] { return Compact({4, 4}); }, E}},
         {32, 40, 48, 56, 64, 72, 88}, {E | R, E | R, E | R, E | R, E, E, E}, 80, 0},
        {"regle des petites valeurs", false,
         {{[] { return Compact({4, 2}); }, E | R32}, {[] { return Compact({2, 1}); }, E | R32},
          {[] { return Compact({2, 1}); }, E | R | R32}, {r8, E | R | R32}, {[] { return Compact({4, 1}); }, E | R}},
         {32, 40, 48, 56, 64}, {E | R, E, E, E | R, E | R}, 48, 0},
        {"tableau ouvert par adresse sur deux emplacements", false,
         {{TableauOuvert, E | R}, {[] { return Flottant(8); }, E}}, {32, 40}, {E | R, E}, 32, 8},
        {"tableau ouvert par valeur puis Double", false,
         {{TableauOuvert, E}, {[] { return Flottant(8); }, E}}, {32, 48}, {E, E}, 32, 8},
        {"quatrieme argument flottant hors registres", false,
         {{r8, E}, {r8, E}, {r8, E}, {[] { return Flottant(8); }, E}}, {32, 40, 48, 56}, {E, E, E, E}, 48, 0},
        {"Double par reference", false, {{[] { return Flottant(8); }, E | S | R}}, {32}, {E | S | R}, 32, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        auto m = Methode(c.AvecRetour, c.Parametres);
        ASSERT_EQ(m->GetNombreParametres(), static_cast<int32_t>(c.Offsets.size()));
        for (int32_t k = 0; k < m->GetNombreParametres(); ++k) {
            EXPECT_EQ(m->GetParametre(k).GetOffset(), c.Offsets[static_cast<size_t>(k)]) << k;
            EXPECT_EQ(ValeurModes(m->GetParametre(k).GetModes()), c.Modes[static_cast<size_t>(k)]) << k;
        }
        EXPECT_EQ(m->GetTaillePile(), c.TaillePile);
        EXPECT_EQ(m->GetMasqueSse(), c.MasqueSse);
        EXPECT_EQ(m->GetOffsetInterface(), 24);
    }
}

// A record of two fields and an array of them, for paths.
MethodeEssai MethodeAvecTableau() {
    MethodeEssai m;
    m->SetNombreParametres(2);
    m->GetParametre(0).SetNom("ANombre");
    m->GetParametre(0).SetModesAPriori(ModesDe(E));
    m->GetParametre(0).SetSerialisateur(Raw(4));
    auto tableau = Creer<TSerialisateurParametreTableauDynamique>();
    auto rec = Creer<TSerialisateurParametreRecord>();
    rec->SetNombreChamps(2);
    rec->GetChamp(0).SetNom("Code");
    rec->GetChamp(0).SetSerialisateur(Raw(4));
    rec->GetChamp(1).SetNom("Libelle");
    rec->GetChamp(1).SetSerialisateur(Chaine());
    rec->CalculerDisposition();
    tableau->SetSerialisateurElement(TRef<ISerialisateurParametre>(rec.Get()));
    m->GetParametre(1).SetNom("ATableau");
    m->GetParametre(1).SetModesAPriori(ModesDe(E | R));
    m->GetParametre(1).SetSerialisateur(TRef<ISerialisateurParametre>(tableau.Get()));
    m->CalculerDisposition();
    return m;
}

TEST_F(FormesDescriptions, Chemins) {
    auto m = MethodeAvecTableau();
    auto& liste = m->GetParametres();
    struct {
        const char* Chemin;
        std::vector<int32_t> Attendu;
    } cas[] = {
        {"ANombre", {0}},
        {"atableau", {1}},
        {"ATableau.Elements.@Indice", {1, 1}},
        {"ATableau.Elements", {1, 0}},
        {"ATableau.Elements.libelle", {1, 0, 1}},
        {"ANombre.Inutile", {0}}, // no sub-parameters: the tail is ignored
    };
    for (const auto& c : cas)
        EXPECT_EQ(liste.GetCheminParametre(c.Chemin), c.Attendu) << c.Chemin;
    EXPECT_EQ(MessageLeve([&] { liste.GetCheminParametre("AAutre"); }), "Paramètre introuvable : AAutre");

    auto traverses = liste.GetTabInfoParametresTraverses(std::vector<int32_t>{1, 0, 1});
    ASSERT_EQ(traverses.size(), 3u);
    EXPECT_EQ(traverses[0]->GetNom(), "ATableau");
    EXPECT_EQ(traverses[1]->GetNom(), "Elements");
    EXPECT_EQ(traverses[2]->GetNom(), "Libelle");
}

TEST_F(FormesDescriptions, AffectationEtCouplages) {
    auto m = MethodeAvecTableau();
    // Same size and alignment: accepted; a different alignment: refused, the field keeps its own.
    m->AffecterSerialiseurParametre("ATableau.Elements.Code", Raw(4, 4));
    EXPECT_EQ(MessageLeve([&] { m->AffecterSerialiseurParametre("ATableau.Elements.Code", Raw(4, 1)); }),
              SSerialisateursIncompatibles);
    EXPECT_EQ(m->GetParametres().GetTabInfoParametresTraverses(std::vector<int32_t>{1, 0, 0})[2]
                  ->GetSerialisateur()->GetAlignement(),
              4);

    // Containers of a call: the user's container lists the used one among its coupled containers.
    auto n = Methode(false, {{[] { return Raw(4); }, E}, {Chaine, E}});
    n->CouplerParametres("P1", "p0");
    ASSERT_EQ(n->GetInfoCouplages().size(), 1u);
    EXPECT_EQ(n->GetInfoCouplages()[0].CheminParamUtilisateur, std::vector<int32_t>{1});
    auto conteneurs = n->CreerConteneurs();
    ASSERT_EQ(conteneurs.size(), 2u);
    EXPECT_EQ(conteneurs[0]->GetNom(), "P0");
    ASSERT_EQ(conteneurs[1]->GetNombreConteneursCouples(), 1);
    EXPECT_EQ(conteneurs[1]->GetConteneurCouple(0), conteneurs[0].get());
    EXPECT_EQ(conteneurs[0]->GetNombreConteneursCouples(), 0);
    n->LibererConteneurs(conteneurs, true);
    EXPECT_TRUE(conteneurs.empty());
}

TEST_F(FormesDescriptions, RechercheEtSorties) {
    auto d = Creer<TInfoServiceInvocable>(0);
    d->SetNombreMethodes(2);
    d->GetMethode(0).SetNom("Lire");
    d->GetMethode(1).SetNom("Ecrire");
    EXPECT_EQ(d->GetMethodeParNom("ECRIRE"), &d->GetMethode(1));
    EXPECT_EQ(d->GetMethodeParNom("Effacer"), nullptr);
    EXPECT_TRUE(d->EstSansSortie(true));
    // In and out: one-way only in the lax sense.
    d->GetMethode(1).SetNombreParametres(1);
    d->GetMethode(1).GetParametre(0).SetModes(ModesDe(E | S | R));
    EXPECT_FALSE(d->EstSansSortie(true));
    EXPECT_TRUE(d->EstSansSortie(false));
    d->GetMethode(0).SetNombreParametres(1);
    d->GetMethode(0).GetParametre(0).SetModes(ModesDe(S | R));
    EXPECT_FALSE(d->EstSansSortie(false));
}

// {01020304-0506-0708-090A-0B0C0D0E0F10} in the Windows layout.
const Octets GuidOctets = H("04030201 0605 0807 090A0B0C0D0E0F10");

TRef<TInfoServiceInvocable> ServiceExemple() {
    auto d = Creer<TInfoServiceInvocable>(5);
    d->SetGuidService(TGuid::Parse("{01020304-0506-0708-090A-0B0C0D0E0F10}"));
    d->SetNomService("IS");
    d->SetNombreMethodes(1);
    auto& m = d->GetMethode(0);
    m.SetNom("M");
    m.SetAvecValeurRetour(true);
    m.SetNombreParametres(2);
    m.GetParametre(0).SetNom("Result");
    m.GetParametre(0).SetModesAPriori(ModesDe(S | R));
    m.GetParametre(0).SetSerialisateur(Raw(4));
    m.GetParametre(1).SetNom("A");
    m.GetParametre(1).SetModesAPriori(ModesDe(E));
    m.GetParametre(1).SetSerialisateur(Flottant(8));
    m.GetParametre(1).SetNePasLibererLaValeur(true);
    m.CalculerDisposition();
    m.CouplerParametres("A", "Result");
    return d;
}

const Octets FormeGenerale = Cat({
    GuidOctets, Ch("IS"), H("05000000"), H("01000000"),
    // method
    Ch("M"), H("01"), H("00000000"), H("02000000"),
    Ch("Result"), H("06"), Ch("TSERIALISATEURPARAMETRERAW"), H("04000000 04000000"), H("00 00"),
    Ch("A"), H("01"), Ch("TSERIALISATEURPARAMETREFLOTTANT"), H("08000000 08000000"), H("01 00"),
    // one coupling: [1] uses [0]
    H("01000000"), H("01000000 01000000"), H("01000000 00000000"),
});

const Octets FormeV1 = Cat({
    GuidOctets, Ch("IS"), H("01000000"),
    // method: TaillePile 32, result in register, flags 0, OffsetInterface 24 - 8
    Ch("M"), H("20000000"), H("01"), H("00000000"), H("10000000"), H("02000000"),
    // Result at offset 0 stays 0, modes {mpSortant}; A at 32 - 8, modes {mpEntrant}
    Ch("Result"), H("00000000"), H("02"), Ch("TSERIALISATEURPARAMETRERAW"), H("04000000"), H("00 00"),
    Ch("A"), H("18000000"), H("01"), Ch("TSERIALISATEURPARAMETREFLOTTANT"), H("08000000"), H("01 00"),
});

TEST_F(FormesDescriptions, FormeGenerale) {
    auto d = ServiceExemple();
    EXPECT_EQ(Ecrire([&](IFormatter& f) { f.EcrireObjet(static_cast<IInterface*>(nullptr), nullptr);
                         d->SerialiserTout(f, TFSTout::Classe()); }),
              Cat({Ch("NIL"), FormeGenerale}));

    auto lu = Creer<TInfoServiceInvocable>(0);
    Lire(FormeGenerale, [&](IFormatter& f) { lu->DeserialiserTout(f, TFSTout::Classe()); });
    EXPECT_EQ(lu->GetGuidService(), d->GetGuidService());
    EXPECT_EQ(lu->GetNomService(), "IS");
    EXPECT_EQ(lu->GetAutorisationsSpeciales(), 5);
    auto& m = lu->GetMethode(0);
    auto& o = d->GetMethode(0);
    // The layout does not travel: it is computed again and matches the sender's.
    EXPECT_EQ(m.GetTaillePile(), o.GetTaillePile());
    EXPECT_EQ(m.GetMasqueSse(), 2);
    EXPECT_EQ(m.GetOffsetInterface(), 24);
    for (int32_t k = 0; k < 2; ++k) {
        EXPECT_EQ(m.GetParametre(k).GetOffset(), o.GetParametre(k).GetOffset());
        EXPECT_EQ(ValeurModes(m.GetParametre(k).GetModes()), ValeurModes(o.GetParametre(k).GetModes()));
    }
    EXPECT_TRUE(m.GetParametre(1).GetNePasLibererLaValeur());
    EXPECT_TRUE(m.GetParametre(1).GetSerialisateur()->EstFlottant());
    ASSERT_EQ(m.GetInfoCouplages().size(), 1u);
    EXPECT_EQ(m.GetInfoCouplages()[0].CheminParamUtilise, std::vector<int32_t>{0});
}

TEST_F(FormesDescriptions, FormeV1) {
    auto d = ServiceExemple();
    EXPECT_EQ(Ecrire([&](IFormatter& f) { d->SerialiserGeneriqueV1(f, TFSSerialisationGeneriqueV1::Classe()); }),
              FormeV1);

    auto lu = Creer<TInfoServiceInvocable>(0);
    Lire(FormeV1, [&](IFormatter& f) { lu->DeserialiserGeneriqueV1(f, TFSSerialisationGeneriqueV1::Classe()); });
    EXPECT_EQ(lu->GetAutorisationsSpeciales(), 0x100);
    auto& m = lu->GetMethode(0);
    EXPECT_TRUE(m.GetAvecValeurRetour());
    EXPECT_EQ(m.GetParametre(0).GetOffset(), 0);
    EXPECT_EQ(m.GetParametre(1).GetOffset(), 32);
    EXPECT_EQ(m.GetTaillePile(), 32);
    EXPECT_TRUE(m.GetInfoCouplages().empty());
    EXPECT_EQ(m.GetParametre(0).GetSerialisateur()->GetAlignement(), 4);

    // "result" is not "Result": no result, the first parameter becomes an argument.
    Octets autreCasse = FormeV1;
    auto pos = std::search(autreCasse.begin(), autreCasse.end(), std::begin("Result"), std::end("Result") - 1);
    *pos = 'r';
    auto lu2 = Creer<TInfoServiceInvocable>(0);
    Lire(autreCasse, [&](IFormatter& f) { lu2->DeserialiserGeneriqueV1(f, TFSSerialisationGeneriqueV1::Classe()); });
    EXPECT_FALSE(lu2->GetMethode(0).GetAvecValeurRetour());
    EXPECT_EQ(lu2->GetMethode(0).GetParametre(0).GetOffset(), 32);
}

TEST_F(FormesDescriptions, LecturesRefusees) {
    struct {
        const char* Nom;
        Octets Flux;
    } cas[] = {
        // 0x7FFFFFFF methods announced in a few bytes: refused before anything is created.
        {"trop de methodes", Cat({GuidOctets, Ch("IS"), H("00000000"), H("FFFFFF7F")})},
        {"nombre negatif", Cat({GuidOctets, Ch("IS"), H("00000000"), H("FFFFFFFF")})},
        {"trop de parametres", Cat({GuidOctets, Ch("IS"), H("00000000"), H("01000000"), Ch("M"), H("00"),
                                    H("00000000"), H("00FFFFFF")})},
        {"flux tronque", Octets(FormeGenerale.begin(), FormeGenerale.end() - 3)},
        // A registered class that is no serialiser.
        {"classe etrangere", Cat({GuidOctets, Ch("IS"), H("00000000"), H("01000000"), Ch("M"), H("00"),
                                  H("00000000"), H("01000000"), Ch("P"), H("01"), Ch("TOBJETSERIALISABLE")})},
        // A raw size that would allocate a huge container per call.
        {"taille brute demesuree", Cat({GuidOctets, Ch("IS"), H("00000000"), H("01000000"), Ch("M"), H("00"),
                                        H("00000000"), H("01000000"), Ch("P"), H("01"),
                                        Ch("TSERIALISATEURPARAMETRERAW"), H("FFFFFF7F 04000000"), H("00 00"),
                                        H("00000000")})},
    };
    for (const auto& c : cas) {
        auto lu = Creer<TInfoServiceInvocable>(0);
        EXPECT_THROW(Lire(c.Flux, [&](IFormatter& f) { lu->DeserialiserTout(f, TFSTout::Classe()); }, false),
                     Exception)
            << c.Nom;
    }
}

// ---- Values ----

TEST_F(FormesDescriptions, ValeursBrutesEtChaines) {
    auto raw3 = Raw(3);
    EXPECT_EQ(raw3->GetTaille(), 4);
    EXPECT_EQ(raw3->GetAlignement(), 3);
    auto c = raw3->CreerConteneur("X");
    std::memcpy(c->GetAdresseValeur(), "\x11\x22\x33\x44", 4);
    EXPECT_EQ(Ecrire([&](IFormatter& f) { raw3->Serialiser(*c, f, nullptr, false); }), H("112233"));
    Lire(H("AABBCC"), [&](IFormatter& f) { raw3->Deserialiser(*c, f, nullptr, false); });
    EXPECT_EQ(std::memcmp(c->GetAdresseValeur(), "\xAA\xBB\xCC\x00", 4), 0);
    raw3->LibererValeur(c->GetAdresseValeur(), true);
    EXPECT_EQ(std::memcmp(c->GetAdresseValeur(), "\0\0\0\0", 4), 0);

    auto guid = Raw(16, 4);
    auto cg = guid->CreerConteneur("G");
    std::memcpy(cg->GetAdresseValeur(), GuidOctets.data(), 16);
    EXPECT_EQ(Ecrire([&](IFormatter& f) { guid->Serialiser(*cg, f, nullptr, false); }), GuidOctets);

    auto s = Chaine();
    auto cs = s->CreerConteneur("S");
    EXPECT_EQ(Ecrire([&](IFormatter& f) { s->Serialiser(*cs, f, nullptr, false); }), H("00000000"));
    Lire(Cat({Ch("\xC3\xA9t\xC3\xA9")}), [&](IFormatter& f) { s->Deserialiser(*cs, f, nullptr, false); });
    EXPECT_EQ(LireChaineValeur(cs->GetAdresseValeur()), "\xC3\xA9t\xC3\xA9");
    // A copy shares the text; releasing one leaves the other.
    void* copie = nullptr;
    s->CopierValeur(cs->GetAdresseValeur(), &copie, true);
    s->LibererConteneur(std::move(cs), true);
    EXPECT_EQ(LireChaineValeur(&copie), "\xC3\xA9t\xC3\xA9");
    s->LibererValeur(&copie, true);
    EXPECT_EQ(copie, nullptr);

    // A slot that takes a text keeps its storage; a copy made before keeps the former text, and
    // taking the empty text leaves the slot nil.
    void* slot = nullptr;
    std::string grand(100000, 'g');
    const char* stockage = grand.data();
    EcrireChaineValeur(&slot, "avant");
    s->CopierValeur(&slot, &copie, true);
    PrendreChaineValeur(&slot, std::move(grand));
    EXPECT_EQ(LireChaineValeur(&slot).data(), stockage);
    EXPECT_EQ(LireChaineValeur(&slot).size(), 100000u);
    EXPECT_EQ(LireChaineValeur(&copie), "avant");
    PrendreChaineValeur(&slot, std::string());
    EXPECT_EQ(slot, nullptr);
    s->LibererValeur(&copie, true);

    // Compatibility: size and alignment.
    EXPECT_FALSE(Raw(4, 4)->EstCompatible(Raw(4, 1).Get()));
    EXPECT_TRUE(Raw(8)->EstCompatible(Chaine().Get()));
}

TEST_F(FormesDescriptions, FormesDesSerialiseurs) {
    auto raw = Raw(3);
    EXPECT_EQ(Ecrire([&](IFormatter& f) { f.EcrireObjet(static_cast<IInterface*>(raw.Get()), nullptr); }),
              Cat({Ch("TSERIALISATEURPARAMETRERAW"), H("03000000 03000000")}));
    EXPECT_EQ(Ecrire([&](IFormatter& f) {
                  f.EcrireObjet(static_cast<IInterface*>(raw.Get()), TFSSerialisationGeneriqueV1::Classe());
              }),
              Cat({Ch("TSERIALISATEURPARAMETRERAW"), H("03000000")}));
    EXPECT_EQ(Ecrire([&](IFormatter& f) { f.EcrireObjet(static_cast<IInterface*>(Chaine().Get()), nullptr); }),
              Ch("TSERIALISATEURPARAMETRESTRING"));

    TRef<ISerialisateurParametre> lu;
    Lire(Cat({Ch("TSERIALISATEURPARAMETRERAW"), H("06000000")}), [&](IFormatter& f) {
        lu = LireObjet<ISerialisateurParametre>(f, TFSSerialisationGeneriqueV1::Classe());
    });
    EXPECT_EQ(lu->GetTaille(), 8);
    EXPECT_EQ(lu->GetAlignement(), 8);

    auto tc = Creer<TSerialisateurParametreTickCountRel>(gctRelatifAMaintenant, 1000);
    EXPECT_EQ(Ecrire([&](IFormatter& f) { f.EcrireObjet(static_cast<IInterface*>(tc.Get()), nullptr); }),
              Cat({Ch("TSERIALISATEURPARAMETRETICKCOUNTREL"), H("08000000 08000000"), Ch("gctRelatifAMaintenant"),
                   H("E803000000000000")}));
}

int64_t GTick = 0, GAbsolu = 0;
struct HorlogesFixes {
    HorlogesFixes(int64_t ATick, int64_t AAbsolu) {
        GTick = ATick;
        GAbsolu = AAbsolu;
        TSerialisateurParametreTickCountRel::DefinirHorloges([] { return GTick; }, [] { return GAbsolu; });
    }
    ~HorlogesFixes() { TSerialisateurParametreTickCountRel::DefinirHorloges(nullptr, nullptr); }
};

TEST_F(FormesDescriptions, TickCounts) {
    auto relatif = Creer<TSerialisateurParametreTickCountRel>(gctRelatifAMaintenant, 0);
    auto c = relatif->CreerConteneur("T");
    auto valeur = [&] {
        uint64_t v;
        std::memcpy(&v, c->GetAdresseValeur(), 8);
        return v;
    };
    {
        HorlogesFixes h(100000, 0);
        uint64_t echeance = 105000;
        std::memcpy(c->GetAdresseValeur(), &echeance, 8);
        EXPECT_EQ(Ecrire([&](IFormatter& f) { relatif->Serialiser(*c, f, nullptr, false); }), H("8813000000000000"));
    }
    {
        HorlogesFixes h(7000, 0); // the receiver's clock
        Lire(H("8813000000000000"), [&](IFormatter& f) { relatif->Deserialiser(*c, f, nullptr, false); });
        EXPECT_EQ(valeur(), 12000u);
    }
    {
        // Absolute: tick 500 at absolute 10,000 on the sender, tick 2,000 at absolute 10,100 here.
        auto absolu = Creer<TSerialisateurParametreTickCountRel>(gctTickCountAbsolu, 0);
        uint64_t v = 800;
        std::memcpy(c->GetAdresseValeur(), &v, 8);
        Octets o;
        {
            HorlogesFixes h(500, 10000);
            o = Ecrire([&](IFormatter& f) { absolu->Serialiser(*c, f, nullptr, false); });
        }
        EXPECT_EQ(o, H("3C28000000000000")); // 10,300
        HorlogesFixes h(2000, 10100);
        Lire(o, [&](IFormatter& f) { absolu->Deserialiser(*c, f, nullptr, false); });
        EXPECT_EQ(valeur(), 2200u);
    }
    // Rounding to the precision, halves upwards.
    auto arrondi = Creer<TSerialisateurParametreTickCountRel>(gctRelatifAMaintenant, 1000);
    HorlogesFixes h(0, 0);
    for (auto [recu, attendu] : {std::pair<uint64_t, uint64_t>{12499, 12000}, {12500, 13000}, {0, 0}}) {
        Octets o(8);
        std::memcpy(o.data(), &recu, 8);
        Lire(o, [&](IFormatter& f) { arrondi->Deserialiser(*c, f, nullptr, false); });
        EXPECT_EQ(valeur(), attendu) << recu;
    }
}

} // namespace

// ---- Interfaces, objects, records, arrays ----

namespace {

struct IValeurEssai : virtual IInterface {
    QV_INTERFACE("{6A1E33C2-41F1-4F5C-9E0B-3D6C5B8A7E21}");
    virtual int32_t GetValeur() = 0;
};

class TValeurEssai : public TImplemente<TObjetSerialisable, IValeurEssai> {
    QV_CLASSE_SERIALISABLE(TValeurEssai, TObjetSerialisable)
    using TImplemente::TImplemente;
    int32_t Valeur = 0;
    int32_t GetValeur() override { return Valeur; }
    QV_CHAMPS_SERIALISES(TObjetSerialisable, Valeur)
};

// A serialisable class that implements no interface of the test.
class TAutreEssai : public TObjetSerialisable {
    QV_CLASSE_SERIALISABLE(TAutreEssai, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
};

void DeclarerClassesEssai() {
    TValeurEssai::DeclarerMetaInfoClasse();
    TAutreEssai::DeclarerMetaInfoClasse();
}
const bool GDeclarationEssai = (FormesDescriptions::FDeclarerEssai = &DeclarerClassesEssai, true);

// Writes the coupled container's 4 bytes instead of its own value: shows the index it was given.
class TSerialisateurIndiceCouple final : public TSerialisateurParametreRaw {
public:
    TSerialisateurIndiceCouple() : TSerialisateurParametreRaw(4) {}
    void Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur, TypeClasseFormatSerialisation,
                    bool) override {
        AFormateur.EcrireBuffer(AConteneur.GetConteneurCouple(0)->GetAdresseValeur(), 4);
    }
};

TRef<TSerialisateurParametreRecord> EntierChaineOctet(bool ACompacte) {
    auto r = Creer<TSerialisateurParametreRecord>();
    r->SetCompacte(ACompacte);
    r->CreerChamps(3);
    r->GetChamp(0).SetNom("Entier");
    r->GetChamp(0).SetSerialisateur(Raw(4));
    r->GetChamp(1).SetNom("Texte");
    r->GetChamp(1).SetSerialisateur(Chaine());
    r->GetChamp(2).SetNom("Octet");
    r->GetChamp(2).SetSerialisateur(Raw(1));
    r->CalculerDisposition();
    return r;
}

template <class T> void Poser(void* AAdresse, T AValeur) { std::memcpy(AAdresse, &AValeur, sizeof AValeur); }
template <class T> T Prendre(const void* AAdresse) {
    T v;
    std::memcpy(&v, AAdresse, sizeof v);
    return v;
}

} // namespace

TEST_F(FormesDescriptions, Enregistrements) {
    struct {
        bool Compacte;
        std::vector<int32_t> Offsets;
        int32_t Taille, Alignement;
    } cas[] = {{false, {0, 8, 16}, 24, 8}, {true, {0, 4, 12}, 13, 1}};
    for (const auto& c : cas) {
        auto r = EntierChaineOctet(c.Compacte);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(r->GetChamp(k).GetOffset(), c.Offsets[static_cast<size_t>(k)]) << c.Compacte;
        EXPECT_EQ(r->GetTaille(), c.Taille);
        EXPECT_EQ(r->GetAlignement(), c.Alignement);
        EXPECT_TRUE(r->EstGere());
    }

    auto r = EntierChaineOctet(false);
    auto c = r->CreerConteneur("R");
    auto* octets = static_cast<uint8_t*>(c->GetAdresseValeur());
    Poser<int32_t>(octets, 7);
    EcrireChaineValeur(octets + 8, "ab");
    octets[16] = 9;
    const Octets attendu = H("07000000 02000000 6162 09");
    EXPECT_EQ(Ecrire([&](IFormatter& f) { r->Serialiser(*c, f, nullptr, false); }), attendu);

    auto lu = r->CreerConteneur("R");
    Lire(attendu, [&](IFormatter& f) { r->Deserialiser(*lu, f, nullptr, false); });
    auto* l = static_cast<uint8_t*>(lu->GetAdresseValeur());
    EXPECT_EQ(Prendre<int32_t>(l), 7);
    EXPECT_EQ(LireChaineValeur(l + 8), "ab");
    EXPECT_EQ(l[16], 9);
    r->LibererConteneur(std::move(lu), true);
    r->LibererConteneur(std::move(c), true);

    // Forms: general (packed flag, the fields) and V1 (size, fields with their offsets).
    EXPECT_EQ(Ecrire([&](IFormatter& f) { f.EcrireObjet(static_cast<IInterface*>(static_cast<ISerialisateurParametre*>(r.Get())), nullptr); }),
              Cat({Ch("TSERIALISATEURPARAMETRERECORD"), H("00"), H("03000000"),
                   Ch("Entier"), H("00"), Ch("TSERIALISATEURPARAMETRERAW"), H("04000000 04000000"), H("00 00"),
                   Ch("Texte"), H("00"), Ch("TSERIALISATEURPARAMETRESTRING"), H("00 00"),
                   Ch("Octet"), H("00"), Ch("TSERIALISATEURPARAMETRERAW"), H("01000000 01000000"), H("00 00")}));
    const Octets v1 = Cat({Ch("TSERIALISATEURPARAMETRERECORD"), H("18000000"), H("03000000"),
                           Ch("Entier"), H("00000000"), H("00"), Ch("TSERIALISATEURPARAMETRERAW"), H("04000000"), H("00 00"),
                           Ch("Texte"), H("08000000"), H("00"), Ch("TSERIALISATEURPARAMETRESTRING"), H("00 00"),
                           Ch("Octet"), H("10000000"), H("00"), Ch("TSERIALISATEURPARAMETRERAW"), H("01000000"), H("00 00")});
    EXPECT_EQ(Ecrire([&](IFormatter& f) {
                  f.EcrireObjet(static_cast<IInterface*>(static_cast<ISerialisateurParametre*>(r.Get())),
                                TFSSerialisationGeneriqueV1::Classe());
              }),
              v1);
    TRef<ISerialisateurParametre> relu;
    Lire(v1, [&](IFormatter& f) { relu = LireObjet<ISerialisateurParametre>(f, TFSSerialisationGeneriqueV1::Classe()); });
    EXPECT_EQ(relu->GetTaille(), 24);
    EXPECT_EQ(relu->GetAlignement(), 8);
}

TEST_F(FormesDescriptions, InterfacesEtObjets) {
    auto si = Creer<TSerialisateurParametreInterface>(IValeurEssai::IID);
    auto c = si->CreerConteneur("I");
    EXPECT_EQ(Ecrire([&](IFormatter& f) { si->Serialiser(*c, f, nullptr, false); }), Ch("NIL"));

    auto objet = Creer<TValeurEssai>();
    objet->Valeur = 0x0102;
    IInterface* brut = static_cast<IValeurEssai*>(objet.Get());
    si->CopierValeur(&brut, c->GetAdresseValeur(), false);
    const Octets avecClasse = Cat({Ch("TVALEURESSAI"), H("02010000")});
    EXPECT_EQ(Ecrire([&](IFormatter& f) { si->Serialiser(*c, f, nullptr, false); }), avecClasse);
    // In place: the object's form alone.
    EXPECT_EQ(Ecrire([&](IFormatter& f) { si->Serialiser(*c, f, nullptr, true); }), H("02010000"));

    auto lu = si->CreerConteneur("I");
    Lire(avecClasse, [&](IFormatter& f) { si->Deserialiser(*lu, f, nullptr, false); });
    auto recu = Supports<IValeurEssai>(Prendre<IInterface*>(lu->GetAdresseValeur()));
    ASSERT_TRUE(recu);
    EXPECT_EQ(recu->GetValeur(), 0x0102);
    // The reply updates the object held, in place.
    Lire(H("05000000"), [&](IFormatter& f) { si->Deserialiser(*lu, f, nullptr, true); });
    EXPECT_EQ(recu->GetValeur(), 5);
    Lire(Ch("NIL"), [&](IFormatter& f) { si->Deserialiser(*lu, f, nullptr, false); });
    EXPECT_EQ(Prendre<IInterface*>(lu->GetAdresseValeur()), nullptr);
    // A class that does not implement the interface is refused before it is created.
    EXPECT_THROW(Lire(Ch("TAUTREESSAI"), [&](IFormatter& f) { si->Deserialiser(*lu, f, nullptr, false); }, false),
                 EReadError);
    si->LibererConteneur(std::move(lu), true);
    si->LibererConteneur(std::move(c), true);
    EXPECT_EQ(Ecrire([&](IFormatter& f) { f.EcrireObjet(static_cast<IInterface*>(static_cast<ISerialisateurParametre*>(si.Get())), nullptr); }),
              Cat({Ch("TSERIALISATEURPARAMETREINTERFACE"), H("C2331E6A F141 5C4F 9E0B3D6C5B8A7E21")}));

    auto so = Creer<TSerialisateurParametreObject>();
    auto co = so->CreerConteneur("O");
    Lire(avecClasse, [&](IFormatter& f) { so->Deserialiser(*co, f, nullptr, false); });
    EXPECT_EQ(Ecrire([&](IFormatter& f) { so->Serialiser(*co, f, nullptr, false); }), avecClasse);
    so->LibererConteneur(std::move(co), true);
}

TEST_F(FormesDescriptions, Tableaux) {
    // Dynamic: count then elements; empty as 0 and back to nil.
    auto dyn = Creer<TSerialisateurParametreTableauDynamique>();
    dyn->AffecterSerialiseurElements(Chaine());
    auto c = dyn->CreerConteneur("T");
    EXPECT_EQ(Ecrire([&](IFormatter& f) { dyn->Serialiser(*c, f, nullptr, false); }), H("00000000"));
    const Octets trois = Cat({H("03000000"), Ch("a"), Ch(""), Ch("bc")});
    Lire(trois, [&](IFormatter& f) { dyn->Deserialiser(*c, f, nullptr, false); });
    ASSERT_EQ(LongueurTableauDynamique(c->GetAdresseValeur()), 3);
    auto* e = static_cast<uint8_t*>(ElementsTableauDynamique(c->GetAdresseValeur()));
    EXPECT_EQ(LireChaineValeur(e + 16), "bc");
    EXPECT_EQ(Ecrire([&](IFormatter& f) { dyn->Serialiser(*c, f, nullptr, false); }), trois);
    // A shared array survives the release of one holder.
    void* copie = nullptr;
    dyn->CopierValeur(c->GetAdresseValeur(), &copie, true);
    Lire(H("00000000"), [&](IFormatter& f) { dyn->Deserialiser(*c, f, nullptr, false); });
    EXPECT_EQ(ElementsTableauDynamique(c->GetAdresseValeur()), nullptr);
    EXPECT_EQ(LireChaineValeur(static_cast<uint8_t*>(copie) + 8), "");
    EXPECT_EQ(LireChaineValeur(static_cast<uint8_t*>(copie)), "a");
    dyn->LibererValeur(&copie, true);
    // 1,000,000 elements of 4 bytes announced in a 100-byte message.
    auto dyn4 = Creer<TSerialisateurParametreTableauDynamique>();
    dyn4->AffecterSerialiseurElements(Raw(4));
    auto c4 = dyn4->CreerConteneur("T");
    Octets cent(100);
    Poser<int32_t>(cent.data(), 1000000);
    EXPECT_EQ(MessageLeve<EReadError>([&] { Lire(cent, [&](IFormatter& f) { dyn4->Deserialiser(*c4, f, nullptr, false); }, false); }),
              SErreurLectureFlux);
    Octets negatif = H("FFFFFFFF");
    EXPECT_THROW(Lire(negatif, [&](IFormatter& f) { dyn4->Deserialiser(*c4, f, nullptr, false); }, false), EReadError);
    EXPECT_EQ(ElementsTableauDynamique(c4->GetAdresseValeur()), nullptr);
    dyn->LibererConteneur(std::move(c), true);

    // Open: the last index then the elements; empty as -1.
    auto ouvert = Creer<TSerialisateurParametreTableauOuvert>();
    ouvert->AffecterSerialiseurElements(Raw(2));
    auto co = ouvert->CreerConteneur("O");
    EXPECT_EQ(Ecrire([&](IFormatter& f) { ouvert->Serialiser(*co, f, nullptr, false); }), H("FFFFFFFF"));
    const Octets ouvert3 = H("02000000 0100 0200 0300");
    Lire(ouvert3, [&](IFormatter& f) { ouvert->Deserialiser(*co, f, nullptr, false); });
    auto t = Prendre<TypeTableauOuvert>(co->GetAdresseValeur());
    EXPECT_EQ(t.IndiceMax, 2);
    EXPECT_EQ(Prendre<uint16_t>(static_cast<uint8_t*>(t.Premier) + 4), 3);
    EXPECT_EQ(Ecrire([&](IFormatter& f) { ouvert->Serialiser(*co, f, nullptr, false); }), ouvert3);
    ouvert->LibererConteneur(std::move(co), true);

    // Fixed: 4 elements of 2 bytes, no count.
    auto fixe = Creer<TSerialisateurParametreTableauTailleFixe>(4);
    fixe->AffecterSerialiseurElements(Raw(2));
    EXPECT_EQ(fixe->GetTaille(), 8);
    EXPECT_EQ(fixe->GetAlignement(), 2);
    auto cf = fixe->CreerConteneur("F");
    Lire(H("0100 0200 0300 0400"), [&](IFormatter& f) { fixe->Deserialiser(*cf, f, nullptr, false); });
    EXPECT_EQ(Ecrire([&](IFormatter& f) { fixe->Serialiser(*cf, f, nullptr, false); }), H("0100 0200 0300 0400"));
    fixe->LibererConteneur(std::move(cf), true);

    // While element i is written the index container holds i.
    auto indices = Creer<TSerialisateurParametreTableauTailleFixe>(3);
    indices->AffecterSerialiseurElements(Creer<TSerialisateurIndiceCouple>());
    auto ci = indices->CreerConteneur("I");
    ci->GetSousConteneur(0)->CouplerAvec(ci->GetSousConteneur(1));
    EXPECT_EQ(Ecrire([&](IFormatter& f) { indices->Serialiser(*ci, f, nullptr, false); }),
              H("00000000 01000000 02000000"));
    indices->LibererConteneur(std::move(ci), true);

    // Forms: the element description; a fixed array adds its count.
    EXPECT_EQ(Ecrire([&](IFormatter& f) { f.EcrireObjet(static_cast<IInterface*>(static_cast<ISerialisateurParametre*>(fixe.Get())), nullptr); }),
              Cat({Ch("TSERIALISATEURPARAMETRETABLEAUTAILLEFIXE"), Ch("Elements"), H("00"),
                   Ch("TSERIALISATEURPARAMETRERAW"), H("02000000 02000000"), H("00 01"), H("04000000")}));
    EXPECT_EQ(Ecrire([&](IFormatter& f) {
                  f.EcrireObjet(static_cast<IInterface*>(static_cast<ISerialisateurParametre*>(fixe.Get())),
                                TFSSerialisationGeneriqueV1::Classe());
              }),
              Cat({Ch("TSERIALISATEURPARAMETRETABLEAUTAILLEFIXE"), Ch("Elements"), H("00000000"), H("00"),
                   Ch("TSERIALISATEURPARAMETRERAW"), H("02000000"), H("00 01")}));
}
