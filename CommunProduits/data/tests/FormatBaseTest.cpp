#include "CommunProduits/data/FormatBase.h"

#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/Offuscation.h"
#include "CommunProduits/data/DeclarationsData.h"
#include "CommunProduits/data/FichierReseau.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace qv;

namespace {

using Octets = std::vector<uint8_t>;

// A stored table as the format sees it: its content is one byte array.
class TTableEssai : public TObjetSerialisable {
public:
    Octets Contenu;
    bool EchecEcriture = false; // raises after writing its content
    bool EchecLecture = false;  // raises before reading anything
    bool LectureCourte = false; // reads only the count

    void SerialiserTout(IFormatter& F, TypeClasseFormatSerialisation) override {
        F.EcrireBytes(Contenu);
        if (EchecEcriture)
            throw EExceptionSerializationZezDonnee(qv::Creer<TErreur>("échec écriture"));
    }
    void DeserialiserTout(IFormatter& F, TypeClasseFormatSerialisation) override {
        if (EchecLecture)
            throw EExceptionDeserializationZezDonnee(qv::Creer<TErreur>("échec lecture"));
        if (LectureCourte) {
            F.LireInteger();
            return;
        }
        Contenu = F.LireBytes();
    }
};

TCustomZezDonnee* CommeDonnee(TTableEssai* ATable) {
    return reinterpret_cast<TCustomZezDonnee*>(ATable);
}

// A base file over a memory stream, and the base behind it.
class TBaseEssai : public TImplemente<TObjetInterfacable, IFichierZezBase>, public IAccesBaseFluxZez {
public:
    TBaseEssai() {
        Application = qv::Creer<TInformationApplication>("KALENDRA", pvKalendra, GAI_ServeurHttp,
                                                         TypeVersion{2025, 0, 1, 0}, 0, FRANCE, meAucun);
        Chiffreur = qv::Creer<TChiffreurBase>(TGestionSecretChiffrementSymetrique::Creer(nullptr, 0).Get());
        Charger({});
    }

    // IFichierZezBase
    std::string GetExtension() override { return ".zz"; }
    std::string GetNomFichier() override { return "/tmp/base.zz"; }
    TFichierReseau* GetFichierReseau() override { return FReseau.get(); }

    // IAccesBaseFluxZez
    std::string GetIdentifiantBase() override { return Identifiant; }
    void SetIdentifiantBase(const std::string& A) override { Identifiant = A; }
    uint32_t GetIndicateursIdentite() override { return Indicateurs; }
    void SetIndicateursIdentite(uint32_t A) override { Indicateurs = A; }
    void SetProduitEntete(TypeProduitVantrel A) override { ProduitEntete = A; }
    void SetPaysEntete(TypePaysDistribution A) override { PaysEntete = A; }
    void SetGenreApplicationEntete(TypeGenreApplicationVantrel A) override { GenreEntete = A; }
    TRef<IChiffreurBase> GetChiffreur() override { return Chiffreur; }
    void SetVersionFichier(const TypeVersion& A) override { VersionFichier = A; }
    bool EstDansEtat(uint8_t A) override { return Etats.count(A) != 0; }
    void PreparerBase() override { ++Preparations; }
    TRef<IInformationApplication> GetInformationApplication() override { return Application; }
    int32_t NombreZezDonnees() override {
        return NombreDeclare >= 0 ? NombreDeclare : static_cast<int32_t>(Tables.size());
    }
    TCustomZezDonnee* GetZezDonnee(const std::string& ANom) override {
        auto it = Tables.find(ANom);
        return it == Tables.end() ? nullptr : CommeDonnee(it->second.Get());
    }
    std::string NomZezDonnee(TCustomZezDonnee& D) override {
        for (auto& [nom, t] : Tables)
            if (CommeDonnee(t.Get()) == &D)
                return nom;
        return {};
    }
    std::string NomClasseZezDonnee(TCustomZezDonnee&) override { return "TZezXiEssai"; }
    TObjetInterfacable* ObjetZezDonnee(TCustomZezDonnee& D) override {
        return reinterpret_cast<TTableEssai*>(&D);
    }
    TRef<IResultat> LireParametres(IFormatter& F) override {
        if (!LireParametresVides)
            ParametresLus = F.LireString();
        return {};
    }
    TRef<IResultat> EcrireParametres(IFormatter& F) override {
        if (!Parametres.empty())
            F.EcrireString(Parametres);
        if (EchecParametres)
            throw Exception("paramètres");
        return {};
    }

    void Charger(Octets AOctets) {
        FReseau = TFichierReseau::CreerSurFlux(new TFluxMemoire(std::move(AOctets)), true);
    }
    Octets Contenu() { return static_cast<TFluxMemoire&>(FReseau->Formateur().GetFlux()).Copier(); }
    TTableEssai& Table(const std::string& ANom) {
        auto& t = Tables[ANom];
        if (!t)
            t = qv::Creer<TTableEssai>();
        return *t;
    }

    TRef<TInformationApplication> Application;
    TRef<TChiffreurBase> Chiffreur;
    std::string Identifiant = "{0E7C1A52-3B7D-4F8A-9C21-5D6E7F809A1B}";
    uint32_t Indicateurs = 3;
    TypeProduitVantrel ProduitEntete = pvAucun;
    TypePaysDistribution PaysEntete = USA;
    TypeGenreApplicationVantrel GenreEntete = GAI_Client;
    TypeVersion VersionFichier;
    std::set<uint8_t> Etats;
    int Preparations = 0;
    std::map<std::string, TRef<TTableEssai>> Tables;
    int32_t NombreDeclare = -1;
    std::string Parametres = "réglages";
    std::string ParametresLus;
    bool EchecParametres = false;
    bool LireParametresVides = false;

private:
    std::unique_ptr<TFichierReseau> FReseau;
};

TZezFormatterClass Qxv() {
    return &TSupFormatterQxvMonoFichier::InfoClasse();
}

std::unique_ptr<TZezDatabaseFormatter> Formateur(TBaseEssai& ABase, TZezFormatterClass AClasse = Qxv()) {
    auto f = AClasse->CreerSurFichier(ABase, nullptr);
    return std::unique_ptr<TZezDatabaseFormatter>(static_cast<TZezDatabaseFormatter*>(f.release()));
}

// The whole stream of ABase: header, then its tables in name order.
Octets Ecrire(TBaseEssai& ABase, TZezFormatterClass AClasse = Qxv()) {
    ABase.Charger({});
    auto f = Formateur(ABase, AClasse);
    EXPECT_FALSE(f->EcrireEntete(2, 0));
    for (auto& [nom, t] : ABase.Tables)
        f->EcrireZezDonnee(CommeDonnee(t.Get()));
    return ABase.Contenu();
}

// Reads the whole of ABase's stream into it; the results of the DATA blocks.
std::vector<TRef<IResultat>> Lire(TBaseEssai& ABase, TZezFormatterClass AClasse = Qxv()) {
    auto f = Formateur(ABase, AClasse);
    f->LireEntete(0);
    std::vector<TRef<IResultat>> r;
    while (f->EstDebutZezDonnee()) {
        TCustomZezDonnee* d = nullptr;
        r.push_back(f->LireZezDonnee(d));
    }
    return r;
}

// The message of the EExceptionLectureStream that AAction raises; "" when it raises none.
std::string MessageLecture(const std::function<void()>& AAction) {
    try {
        AAction();
    } catch (EExceptionLectureStream& e) {
        return e.GetResultat() ? e.GetResultat()->GetMessage() : std::string("<sans résultat>");
    }
    return {};
}

void Entier(Octets& O, int32_t V) {
    for (int i = 0; i < 4; ++i)
        O.push_back(static_cast<uint8_t>(static_cast<uint32_t>(V) >> (8 * i)));
}
void Chaine(Octets& O, std::string_view S) {
    Entier(O, static_cast<int32_t>(S.size()));
    O.insert(O.end(), S.begin(), S.end());
}
void Tableau(Octets& O, const Octets& T) {
    Entier(O, static_cast<int32_t>(T.size()));
    O.insert(O.end(), T.begin(), T.end());
}

constexpr const char* CIdentifiant = "{11111111-2222-3333-4444-555555555555}";

// A hand-made stream of header version ASousVersion (signature 2120) with an empty parameters
// block (a string "p"), declaring ANombre tables.
Octets EnteteMain(uint8_t ASousVersion, int32_t ANombre, std::vector<uint32_t> AVersion = {2024, 3, 7, 1}) {
    Octets o = {0x48, 0x08, 1, ASousVersion};
    if (ASousVersion <= 2) {
        Octets nom(256, 0);
        const std::string produit = "kalendra";
        nom[0] = static_cast<uint8_t>(produit.size());
        std::copy(produit.begin(), produit.end(), nom.begin() + 1);
        o.insert(o.end(), nom.begin(), nom.end());
        AVersion.resize(4);
        for (uint32_t n : AVersion)
            Entier(o, static_cast<int32_t>(n));
    } else {
        Entier(o, 4); // product
        if (ASousVersion >= 4) {
            Entier(o, 6); // kind
            Entier(o, 2); // country
        }
        Entier(o, static_cast<int32_t>(AVersion.size()));
        for (uint32_t n : AVersion)
            Entier(o, static_cast<int32_t>(n));
    }
    if (ASousVersion == 0) {
        Entier(o, ANombre);
    } else {
        TypeEnteteZezBase e;
        e.NombreZezDonnees = ANombre;
        e.Flags = 2;
        e.SetIdentifiant(CIdentifiant);
        auto b = e.EnOctets();
        if (ASousVersion == 1) {
            o.insert(o.end(), b.begin(), b.begin() + 4);
            o.insert(o.end(), b.begin() + 8, b.end());
        } else {
            o.insert(o.end(), b.begin(), b.end());
        }
    }
    if (ASousVersion == 5) {
        const Octets cle(16, 0x21), vecteur(16, 0x42);
        Tableau(o, OffusquerOctets(cle));
        Tableau(o, OffusquerOctets(vecteur));
    }
    if (ASousVersion == 6) {
        o.insert(o.end(), CCanaryChiffrement.begin(), CCanaryChiffrement.end());
        auto g = TGestionSecretChiffrementSymetrique::Creer(nullptr, 0);
        Tableau(o, g->GenererBlocCles(0, 2, 0));
    }
    Chaine(o, "PARAM");
    Octets p;
    Chaine(p, "p");
    Tableau(o, p);
    return o;
}

void AjouterData(Octets& O, const std::string& ANom, const Octets& AContenu) {
    Chaine(O, "DATA");
    Chaine(O, ANom);
    Chaine(O, "TZezXiEssai");
    Octets c;
    Tableau(c, AContenu);
    Tableau(O, c);
}

class FormatBase : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClasses_CommunProduitsData();
        DeclarerClassesFormatBase_Data();
    }
};

// ---- Layout ----

TEST_F(FormatBase, DebutDuFluxCommeLExempleDeReference) {
    TBaseEssai base;
    base.Application = qv::Creer<TInformationApplication>("KALENDRA", pvKalendra, GAI_ServeurHttp,
                                                          TypeVersion{2025, 0, 1, 0}, 0, FRANCE, meAucun);
    base.Table("COURS").Contenu = {1, 2, 3};
    const Octets o = Ecrire(base);

    const Octets debut = {0x48, 0x08, 0x01, 0x06, 4, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 4, 0,
                          0,    0,    0xE9, 0x07, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_GT(o.size(), 1150u);
    EXPECT_EQ(Octets(o.begin(), o.begin() + 36), debut);
    // The 48-byte base header.
    TypeEnteteZezBase entete = TypeEnteteZezBase::DepuisOctets(std::span<const uint8_t>(o.data() + 36, 48));
    EXPECT_EQ(entete.NombreZezDonnees, 1);
    EXPECT_EQ(entete.Flags, 3u);
    EXPECT_EQ(entete.GetIdentifiant(), base.Identifiant);
    EXPECT_EQ(o[44], 38); // the length byte of the identifier
    // The canary, then the key block as a byte array of 1024.
    EXPECT_TRUE(std::equal(CCanaryChiffrement.begin(), CCanaryChiffrement.end(), o.begin() + 84));
    EXPECT_EQ(Octets(o.begin() + 100, o.begin() + 104), (Octets{0x00, 0x04, 0x00, 0x00}));
    const size_t param = 104 + 1024;
    EXPECT_EQ(Octets(o.begin() + param, o.begin() + param + 9),
              (Octets{0x05, 0, 0, 0, 0x50, 0x41, 0x52, 0x41, 0x4D}));
    // The parameters length counts the bytes after itself up to the end of the parameters.
    int32_t l = 0;
    std::memcpy(&l, o.data() + param + 9, 4);
    EXPECT_EQ(l, 4 + static_cast<int32_t>(std::string("réglages").size()));
    const size_t data = param + 13 + static_cast<size_t>(l);
    EXPECT_EQ(Octets(o.begin() + data, o.begin() + data + 8),
              (Octets{0x04, 0, 0, 0, 0x44, 0x41, 0x54, 0x41}));
    // The DATA block's length counts its content only, up to the end of the stream.
    const size_t lenPos = data + 8 + 4 + 5 + 4 + 11;
    std::memcpy(&l, o.data() + lenPos, 4);
    EXPECT_EQ(static_cast<size_t>(l), o.size() - lenPos - 4);
}

TEST_F(FormatBase, EnteteEcritLeGenreClientPourUneCopieArchiveEtSansIdentifiant) {
    TBaseEssai base;
    base.Etats.insert(CEtatZezBaseCopieArchive);
    base.Identifiant = "";
    const Octets o = Ecrire(base);
    EXPECT_EQ(o[8], GAI_Client);
    EXPECT_EQ(o[44], 0);
}

TEST_F(FormatBase, IdentifiantCoupeA38Caracteres) {
    TypeEnteteZezBase e;
    e.SetIdentifiant(std::string(50, 'x') + "é");
    EXPECT_EQ(e.IdentifiantBase[0], 38);
    EXPECT_EQ(e.GetIdentifiant(), std::string(38, 'x'));
    // A length byte past the field counts as the field.
    e.IdentifiantBase.fill('y');
    e.IdentifiantBase[0] = 255;
    EXPECT_EQ(e.GetIdentifiant().size(), 39u);
}

TEST_F(FormatBase, CommandeAjouteeEnFinAvecSonMarqueur) {
    TBaseEssai base;
    Octets o = Ecrire(base);
    const size_t taille = o.size();
    auto f = Formateur(base);
    f->GetFlux().SetPosition(0);
    f->EcrireObjetCommande(qv::Creer<TErreur>("cmd")->CommeInterface());
    o = base.Contenu();
    EXPECT_EQ(Octets(o.begin() + taille, o.begin() + taille + 7), (Octets{3, 0, 0, 0, 0x43, 0x4D, 0x44}));
    int32_t l = 0;
    std::memcpy(&l, o.data() + taille + 7, 4);
    EXPECT_EQ(static_cast<size_t>(l), o.size() - taille - 11);
}

// ---- Round trip ----

TEST_F(FormatBase, AllerRetourCopieLEnteteDansLaBase) {
    TBaseEssai source;
    source.Table("A").Contenu = {9, 8};
    source.Table("B").Contenu = {};
    const Octets o = Ecrire(source);

    TBaseEssai cible;
    cible.Table("A");
    cible.Table("B").Contenu = {1};
    cible.Etats.insert(CEtatZezBaseLectureFlux);
    cible.Charger(o);
    TRef<IGestionSecretChiffrementSymetrique> avant = cible.Chiffreur->GetGestionSecret();
    const auto resultats = Lire(cible);
    ASSERT_EQ(resultats.size(), 2u);
    EXPECT_FALSE(resultats[0]);
    EXPECT_FALSE(resultats[1]);
    EXPECT_EQ(cible.Tables["A"]->Contenu, (Octets{9, 8}));
    EXPECT_EQ(cible.Tables["B"]->Contenu, Octets{});
    EXPECT_EQ(cible.Identifiant, source.Identifiant);
    EXPECT_EQ(cible.Indicateurs, 3u);
    EXPECT_EQ(cible.ProduitEntete, pvKalendra);
    EXPECT_EQ(cible.PaysEntete, FRANCE);
    EXPECT_EQ(cible.GenreEntete, GAI_ServeurHttp);
    EXPECT_EQ(cible.VersionFichier, (TypeVersion{2025, 0, 1, 0}));
    EXPECT_EQ(cible.Preparations, 1);
    EXPECT_EQ(cible.ParametresLus, "réglages");
    EXPECT_NE(cible.Chiffreur->GetGestionSecret().Get(), avant.Get());
    EXPECT_EQ(cible.Chiffreur->GetGestionSecret()->GetEmpreinte(),
              source.Chiffreur->GetGestionSecret()->GetEmpreinte());
}

TEST_F(FormatBase, ParametresVidesPassentLeControleDeTaille) {
    TBaseEssai source;
    source.Parametres.clear();
    const Octets o = Ecrire(source);
    EXPECT_EQ(Octets(o.end() - 4, o.end()), (Octets{0, 0, 0, 0}));
    TBaseEssai cible;
    cible.LireParametresVides = true;
    cible.Charger(o);
    EXPECT_EQ(MessageLecture([&] { Lire(cible); }), "");
}

TEST_F(FormatBase, TableInconnueSauteeExactementEtLaSuivanteLue) {
    TBaseEssai source;
    source.Table("ANCIENNE").Contenu = Octets(300, 7);
    source.Table("NOUVELLE").Contenu = {5, 5, 5};
    const Octets o = Ecrire(source);
    TBaseEssai cible;
    cible.Table("NOUVELLE");
    cible.Charger(o);
    const auto r = Lire(cible);
    ASSERT_EQ(r.size(), 2u);
    ASSERT_TRUE(r[0]);
    EXPECT_EQ(r[0]->GetMessage(),
              "La netdonnee ANCIENNE est écrite dans le fichier mais n'est plus connue (peut-être normal)");
    EXPECT_FALSE(r[1]);
    EXPECT_EQ(cible.Tables["NOUVELLE"]->Contenu, (Octets{5, 5, 5}));
}

TEST_F(FormatBase, EchecDeDeserialisationDevientLeResultatEtLaLectureContinue) {
    TBaseEssai source;
    source.Table("A").Contenu = {};
    source.Table("B").Contenu = {4};
    TBaseEssai cible;
    cible.Table("A").EchecLecture = true;
    cible.Table("B");
    cible.Charger(Ecrire(source));
    // A reads nothing and raises: its block is then not consumed, which the size check reports.
    EXPECT_EQ(MessageLecture([&] { Lire(cible); }), "Différence de taille écrite et lue de la netdonnee A");

    // A table with an empty content that raises after consuming it: the result is handed back.
    struct TEchecApresLecture : TTableEssai {
        void DeserialiserTout(IFormatter& F, TypeClasseFormatSerialisation) override {
            F.LireBytes();
            throw EExceptionDeserializationZezDonnee(qv::Creer<TErreur>("échec lecture"));
        }
    };
    TBaseEssai cible2;
    cible2.Tables["A"] = qv::Creer<TEchecApresLecture>();
    cible2.Table("B");
    cible2.Charger(Ecrire(source));
    const auto r = Lire(cible2);
    ASSERT_EQ(r.size(), 2u);
    ASSERT_TRUE(r[0]);
    EXPECT_EQ(r[0]->GetMessage(), "échec lecture");
    EXPECT_EQ(cible2.Tables["B"]->Contenu, Octets{4});
}

TEST_F(FormatBase, EcritureDeTableEnEchecLaisseUneLongueurJuste) {
    TBaseEssai source;
    source.Table("A").Contenu = {1, 2, 3, 4, 5};
    source.Table("A").EchecEcriture = true;
    source.Table("B").Contenu = {6};
    source.Charger({});
    auto f = Formateur(source);
    f->EcrireEntete(2, 0);
    TRef<IResultat> r = f->EcrireZezDonnee(CommeDonnee(source.Tables["A"].Get()));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), "échec écriture");
    f->EcrireZezDonnee(CommeDonnee(source.Tables["B"].Get()));

    TBaseEssai cible;
    cible.Table("A");
    cible.Table("B");
    cible.Charger(source.Contenu());
    EXPECT_TRUE(Lire(cible).size() == 2);
    EXPECT_EQ(cible.Tables["A"]->Contenu, (Octets{1, 2, 3, 4, 5}));
    EXPECT_EQ(cible.Tables["B"]->Contenu, Octets{6});
}

TEST_F(FormatBase, EcritureDesParametresEnEchecCorrigeQuandMemeLaLongueur) {
    TBaseEssai source;
    source.EchecParametres = true;
    source.Charger({});
    auto f = Formateur(source);
    EXPECT_THROW(f->EcrireEntete(2, 0), Exception);
    const Octets o = source.Contenu();
    int32_t l = -1;
    std::memcpy(&l, o.data() + o.size() - 4 - static_cast<int32_t>(4 + std::string("réglages").size()), 4);
    EXPECT_EQ(l, 4 + static_cast<int32_t>(std::string("réglages").size()));
}

TEST_F(FormatBase, EcritureSansGestionnaireDeClesRefusee) {
    TBaseEssai base;
    base.Chiffreur = qv::Creer<TChiffreurBase>();
    auto f = Formateur(base);
    EXPECT_THROW(f->EcrireEntete(2, 0), EExceptionEcritureFichier);
}

TEST_F(FormatBase, CommandesRelues) {
    TBaseEssai base;
    Ecrire(base);
    {
        auto f = Formateur(base);
        f->EcrireObjetCommande(qv::Creer<TErreur>("un")->CommeInterface());
        f->EcrireObjetCommande(qv::Creer<TErreur>("deux")->CommeInterface());
    }
    auto f = Formateur(base);
    f->GetFlux().SetPosition(0);
    f->LireEntete(0);
    EXPECT_FALSE(f->EstDebutZezDonnee());
    std::vector<std::string> messages;
    while (f->EstDebutCommande()) {
        TRef<IResultat> r = Supports<IResultat>(f->LireObjetCommande(nullptr));
        ASSERT_TRUE(r);
        messages.push_back(r->GetMessage());
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"un", "deux"}));
    EXPECT_EQ(f->GetFlux().OctetsRestants(), 0);
}

// ---- Header versions ----

TEST_F(FormatBase, EntetesDeChaqueVersionLus) {
    struct TCas {
        uint8_t SousVersion;
        TypeProduitVantrel Produit;
        TypeGenreApplicationVantrel Genre;
        TypePaysDistribution Pays;
        uint32_t Flags;
        std::string Identifiant;
    };
    const TCas cas[] = {
        {0, pvKalendra, GAI_Indefini, FRANCE, 0, ""},
        {1, pvKalendra, GAI_Indefini, FRANCE, 0, CIdentifiant},
        {2, pvKalendra, GAI_Indefini, FRANCE, 2, CIdentifiant},
        {3, pvKalendra, GAI_Indefini, FRANCE, 2, CIdentifiant},
        {4, pvKalendra, GAI_ServiceWeb, BELGIQUE, 2, CIdentifiant},
        {5, pvKalendra, GAI_ServiceWeb, BELGIQUE, 2, CIdentifiant},
        {6, pvKalendra, GAI_ServiceWeb, BELGIQUE, 2, CIdentifiant},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(int(c.SousVersion));
        Octets o = EnteteMain(c.SousVersion, 1);
        AjouterData(o, "T", {3, 1});
        TBaseEssai base;
        base.Table("T");
        base.Identifiant = "avant";
        base.Indicateurs = 7;
        base.Charger(o);
        auto f = Formateur(base);
        EXPECT_FALSE(f->LireEntete(0));
        EXPECT_EQ(f->GetEnteteFichier().SousVersionFichier, c.SousVersion);
        EXPECT_EQ(f->GetProduitEcrivain(), c.Produit);
        EXPECT_EQ(f->GetGenreEcrivain(), c.Genre);
        EXPECT_EQ(f->GetPaysEcrivain(), c.Pays);
        EXPECT_EQ(base.VersionFichier, (TypeVersion{2024, 3, 7, 1}));
        EXPECT_EQ(base.Indicateurs, c.Flags);
        EXPECT_EQ(base.Identifiant, c.Identifiant);
        EXPECT_EQ(base.PaysEntete, c.Pays);
        EXPECT_EQ(base.GenreEntete, c.Genre);
        EXPECT_EQ(base.ParametresLus, "p");
        EXPECT_TRUE(f->GetGestionSecret());
        EXPECT_EQ(base.Chiffreur->GetGestionSecret().Get(), f->GetGestionSecret().Get());
        EXPECT_TRUE(f->GetGestionSecret()->GetChiffreurLecture(0) || c.SousVersion == 6);
        ASSERT_TRUE(f->EstDebutZezDonnee());
        TCustomZezDonnee* d = nullptr;
        EXPECT_FALSE(f->LireZezDonnee(d));
        EXPECT_EQ(base.Tables["T"]->Contenu, (Octets{3, 1}));
        EXPECT_FALSE(f->EstDebutZezDonnee());
    }
}

TEST_F(FormatBase, NomsDeProduitDesVersionsAnciennes) {
    const std::pair<const char*, TypeProduitVantrel> cas[] = {{"horva", pvBrunelle},
                                                              {"SCOLVIA", pvCastane},
                                                              {"Kalendra", pvKalendra},
                                                              {"ApplicationCSTest", pvTessarel},
                                                              {"CLIENTSERVEURTEST", pvTessarel},
                                                              {"KALENDRA2", pvAucun},
                                                              {"", pvAucun}};
    for (const auto& [nom, produit] : cas)
        EXPECT_EQ(ProduitDeNomEnteteZez(nom), produit) << nom;
}

// ---- Reader checks ----

TEST_F(FormatBase, ControlesDeLEntete) {
    struct TCas {
        const char* Nom;
        std::function<Octets()> Flux;
        std::string Message;
    };
    auto modifie = [](std::function<void(Octets&)> AModif) {
        return [AModif] {
            Octets o = EnteteMain(6, 0);
            AModif(o);
            return o;
        };
    };
    const size_t canary = 4 + 4 * 3 + 4 + 16 + 48;
    const size_t param = canary + 16 + 4 + 1024;
    const TCas cas[] = {
        {"VersionFichier 2", modifie([](Octets& o) { o[2] = 2; }), SEnteteSignatureInconnue},
        {"SousVersion 7", modifie([](Octets& o) { o[3] = 7; }), SEnteteSignatureInconnue},
        {"Canary", modifie([&](Octets& o) { o[canary + 5] ^= 0x10; }), SCanaryNonVerifie},
        {"Canary avant un bloc tronqué", modifie([&](Octets& o) {
             o[canary] ^= 1;
             o.resize(canary + 20);
         }),
         SCanaryNonVerifie},
        {"Marqueur PARAM", modifie([&](Octets& o) { o[param + 4] = 'X'; }), SSignatureParametresIncorrecte},
        {"Longueur négative", modifie([&](Octets& o) { o[param + 12] = 0xFF; }), STailleParametresLue},
        {"Longueur trop grande", modifie([&](Octets& o) { o[param + 11] = 0x7F; }), STailleParametresLue},
        {"Paramètres plus longs que lus", modifie([&](Octets& o) {
             o[param + 9] += 1;
             o.push_back(0);
         }),
         STailleParametresLue},
        {"Version à 33 numéros", [] { return EnteteMain(6, 0, std::vector<uint32_t>(33, 1)); },
         SEnteteVersionNonRaisonnable},
        {"Compte de version négatif", modifie([](Octets& o) { o[19] = 0x80; }), SEnteteVersionNonRaisonnable},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TBaseEssai base;
        base.Charger(c.Flux());
        auto f = Formateur(base);
        EXPECT_EQ(MessageLecture([&] { f->LireEntete(0); }), c.Message);
    }
}

TEST_F(FormatBase, VersionRaisonnable) {
    const std::pair<std::vector<uint32_t>, bool> cas[] = {
        {{2099, 9, 39}, true}, {{2024}, true},         {{}, true},
        {{2100, 0, 0}, false}, {{2024, 10, 0}, false}, {{2024, 0, 40}, false},
    };
    for (const auto& [v, accepte] : cas) {
        SCOPED_TRACE(testing::PrintToString(v));
        TBaseEssai base;
        base.Charger(EnteteMain(6, 0, v));
        auto f = Formateur(base);
        EXPECT_EQ(MessageLecture([&] { f->LireEntete(0); }), accepte ? "" : SEnteteVersionNonRaisonnable);
    }
}

TEST_F(FormatBase, CompteDeVersionAuDelaDuFluxEstUneErreurDeLecture) {
    Octets o = {0x48, 0x08, 1, 6};
    Entier(o, 4);
    Entier(o, 4);
    Entier(o, 0);
    Entier(o, 20); // 20 numbers announced, 2 present
    Entier(o, 1);
    Entier(o, 2);
    TBaseEssai base;
    base.Charger(o);
    auto f = Formateur(base);
    EXPECT_THROW(f->LireEntete(0), EReadError);
}

TEST_F(FormatBase, NombreDeTablesControleALaFinDesBlocs) {
    for (int declare : {5, 3}) {
        SCOPED_TRACE(declare);
        Octets o = EnteteMain(6, declare);
        for (int i = 0; i < 4; ++i)
            AjouterData(o, "T" + std::to_string(i), {1});
        TBaseEssai base;
        for (int i = 0; i < 4; ++i)
            base.Table("T" + std::to_string(i));
        base.Charger(o);
        auto f = Formateur(base);
        f->LireEntete(0);
        int lus = 0;
        const std::string message = MessageLecture([&] {
            while (f->EstDebutZezDonnee()) {
                TCustomZezDonnee* d;
                f->LireZezDonnee(d);
                ++lus;
            }
        });
        EXPECT_EQ(message, SNombreTablesLues);
        EXPECT_EQ(lus, 4);
    }
}

TEST_F(FormatBase, ControlesDuBlocDeTable) {
    struct TCas {
        const char* Nom;
        std::function<void(Octets&)> Modif;
        bool LectureCourte;
    };
    const TCas cas[] = {
        {"longueur négative", [](Octets& o) { o[o.size() - 6] = 0x80; }, false},
        {"longueur au-delà du flux", [](Octets& o) { o[o.size() - 7] = 0x7F; }, false},
        {"contenu lu plus court", [](Octets&) {}, true},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        Octets o = EnteteMain(6, 1);
        AjouterData(o, "COURS", {1});
        c.Modif(o);
        TBaseEssai base;
        base.Table("COURS").LectureCourte = c.LectureCourte;
        base.Charger(o);
        auto f = Formateur(base);
        f->LireEntete(0);
        ASSERT_TRUE(f->EstDebutZezDonnee());
        TCustomZezDonnee* d = nullptr;
        EXPECT_EQ(MessageLecture([&] { f->LireZezDonnee(d); }),
                  "Différence de taille écrite et lue de la netdonnee COURS");
    }
}

TEST_F(FormatBase, ControleDuBlocDeCommande) {
    for (int32_t longueur : {-1, 1000, 2}) {
        SCOPED_TRACE(longueur);
        Octets o = EnteteMain(6, 0);
        Chaine(o, "CMD");
        Entier(o, longueur);
        Chaine(o, "NIL"); // a null object: 7 bytes
        TBaseEssai base;
        base.Charger(o);
        auto f = Formateur(base);
        f->LireEntete(0);
        EXPECT_FALSE(f->EstDebutZezDonnee());
        ASSERT_TRUE(f->EstDebutCommande());
        EXPECT_EQ(MessageLecture([&] { f->LireObjetCommande(nullptr); }),
                  "LireCommande /tmp/base.zz : Erreur chargement");
    }
}

TEST_F(FormatBase, LectureSansBaseRefuseeSaufEnteteSeul) {
    TBaseEssai source;
    const Octets o = Ecrire(source);
    TBinaryFormatter brut(TEncodage::UTF8(), new TFluxMemoire(o), true);
    TSupFormatterQxvMonoFichier f(brut, nullptr);
    EXPECT_EQ(MessageLecture([&] { f.LireEntete(0); }), SAucuneBaseFluxZez);
    brut.GetFlux().SetPosition(0);
    EXPECT_FALSE(f.LireEntete(0, nullptr, true));
    EXPECT_EQ(f.GetVersionBase(), (TypeVersion{2025, 0, 1, 0}));
    EXPECT_EQ(brut.GetFlux().GetPosition(), 104 + 1024);
}

// ---- Block receiver ----

class TConstructeurEssai : public IConstructeurBlocsZez {
public:
    std::vector<std::string> Appels;
    TypeVersion Version;
    TypeEnteteZezBase Entete;

    void GererEnteteFichier(const TypeEnteteZezFichier& AFichier, bool AGestion,
                            const TypeEnteteZezBase& ABase,
                            TRef<IGestionSecretChiffrementSymetrique> AGestionSecret,
                            TypeProduitVantrel AProduit, TypeGenreApplicationVantrel AGenre,
                            TypePaysDistribution APays, const TypeVersion& AVersion) override {
        Appels.push_back("entete " + std::to_string(AFichier.Signature) + " " + std::to_string(AGestion) +
                         " " + std::to_string(AProduit) + " " + std::to_string(AGenre) + " " +
                         std::to_string(APays) + (AGestionSecret ? " cles" : ""));
        Version = AVersion;
        Entete = ABase;
    }
    void GererParametresBase(IFormatter& F, int64_t ADebut, int64_t ATailleEntete, int32_t ATaille) override {
        Appels.push_back("param " + std::to_string(ADebut) + " " + std::to_string(ATailleEntete) + " " +
                         std::to_string(ATaille));
        F.GetFlux().SetPosition(F.GetFlux().GetPosition() + ATaille);
    }
    void GererZezDonnee(IFormatter& F, const std::string& ANom, int64_t APosition, int64_t ATailleEntete,
                        int32_t ATaille) override {
        Appels.push_back("data " + ANom + " " + std::to_string(APosition) + " " +
                         std::to_string(ATailleEntete) + " " + std::to_string(ATaille));
        F.GetFlux().SetPosition(F.GetFlux().GetPosition() + ATaille);
    }
    void GererCommande(IFormatter& F, int64_t APosition, int64_t ATailleEntete, int32_t ATaille) override {
        Appels.push_back("cmd " + std::to_string(APosition) + " " + std::to_string(ATailleEntete) + " " +
                         std::to_string(ATaille));
        F.GetFlux().SetPosition(F.GetFlux().GetPosition() + ATaille);
    }
};

TEST_F(FormatBase, ConstructeurRecoitLesBlocsSansToucherLaBase) {
    Octets o = EnteteMain(6, 1);
    const size_t param = o.size() - 9 - 9; // the PARAM marker, then its length and "p"
    const size_t data = o.size();
    AjouterData(o, "AB", {1, 2});
    const size_t cmd = o.size();
    Chaine(o, "CMD");
    Entier(o, 3);
    o.insert(o.end(), {7, 7, 7});

    TBaseEssai base;
    base.Identifiant = "inchangé";
    base.Charger(o);
    auto f = Formateur(base);
    TConstructeurEssai c;
    TCustomZezDonnee* d = nullptr;
    EXPECT_FALSE(f->LireEntete(0, &c, false));
    ASSERT_TRUE(f->EstDebutZezDonnee());
    EXPECT_FALSE(f->LireZezDonnee(d, &c));
    EXPECT_EQ(d, nullptr);
    EXPECT_FALSE(f->EstDebutZezDonnee());
    ASSERT_TRUE(f->EstDebutCommande());
    EXPECT_FALSE(f->LireObjetCommande(&c));
    EXPECT_FALSE(f->EstDebutCommande());

    const std::vector<std::string> attendu = {
        "entete 2120 1 4 6 2 cles",
        "param " + std::to_string(param) + " 13 5",
        // The reader gives the position just after the marker and the size of the names and length.
        "data AB " + std::to_string(data + 8) + " " + std::to_string(4 + 2 + 4 + 11 + 4) + " 6",
        "cmd " + std::to_string(cmd + 7) + " 4 3",
    };
    EXPECT_EQ(c.Appels, attendu);
    EXPECT_EQ(c.Version, (TypeVersion{2024, 3, 7, 1}));
    EXPECT_EQ(c.Entete.NombreZezDonnees, 1);
    EXPECT_EQ(base.Identifiant, "inchangé");
    EXPECT_TRUE(base.VersionFichier.Numeros.empty());
}

// ---- Formats and registries ----

TEST_F(FormatBase, RegistreDuProduit) {
    TRef<TListeZezFormatterClassZK> liste = qv::Creer<TListeZezFormatterClassZK>(nullptr);
    EXPECT_EQ(liste->ClasseEcriture(), Qxv());
    const std::vector<TZezFormatterClass> lecture = {&TSupFormatterSMPMultiFichier::InfoClasse(), Qxv(),
                                                     &TZezDataBaseFormatterZK7::InfoClasse()};
    EXPECT_EQ(liste->ClassesLecture(), lecture);
    const std::pair<uint16_t, TZezFormatterClass> cas[] = {
        {2120, Qxv()}, {3342, &TZezDataBaseFormatterZK7::InfoClasse()}, {341, nullptr}, {0, nullptr}};
    for (const auto& [mot, classe] : cas) {
        TBinaryFormatter f;
        f.EcrireWord(mot);
        EXPECT_EQ(liste->ChercherClasseLectureFormateur(f, ".zz"), classe) << mot;
    }
    EXPECT_EQ(&TZezDataBaseFormatterZK7::Encodage(), &TEncodage::ANSI());
    EXPECT_EQ(TSupFormatterQxvMonoFichier::InfoClasse().ProduitFormat(), pvKalendra);

    TRef<TListeZezFormatterClassBaseUtilisateurs> utilisateurs =
        qv::Creer<TListeZezFormatterClassBaseUtilisateurs>(nullptr);
    EXPECT_EQ(utilisateurs->ClasseEcriture(), &TZezFormatterBaseUtilisateurs::InfoClasse());
    TBinaryFormatter f;
    f.EcrireWord(341);
    EXPECT_EQ(utilisateurs->ChercherClasseLectureFormateur(f, ""),
              &TZezFormatterBaseUtilisateurs::InfoClasse());
}

TEST_F(FormatBase, TesterVersionParLeRegistre) {
    TBaseEssai base;
    const Octets o = Ecrire(base);
    TRef<TListeZezFormatterClassZK> liste = qv::Creer<TListeZezFormatterClassZK>(nullptr);
    {
        TBinaryFormatter f(TEncodage::UTF8(), new TFluxMemoire(o), true);
        TZezFormatterClass classe;
        TypeVersion version;
        TGestionSecretLue gestion;
        EXPECT_EQ(liste->TesterVersionFormateur(0, f, ".zz", classe, version, 0, gestion),
                  CVersionFichierIdentifie);
        EXPECT_EQ(classe, Qxv());
        EXPECT_EQ(version, (TypeVersion{2025, 0, 1, 0}));
        EXPECT_TRUE(gestion);
    }
    {
        Octets abime = o;
        abime[90] ^= 1; // in the canary
        TBinaryFormatter f(TEncodage::UTF8(), new TFluxMemoire(abime), true);
        TZezFormatterClass classe;
        TypeVersion version;
        TGestionSecretLue gestion;
        EXPECT_EQ(liste->TesterVersionFormateur(0, f, ".zz", classe, version, 0, gestion),
                  CVersionFormatInconnu);
    }
}

TEST_F(FormatBase, TraductionDesNomsAnciens) {
    TBaseEssai base;
    TSupFormatterQxvMonoFichier qxv(base.GetFichierReseau()->Formateur(), nullptr);
    TZezDataBaseFormatterZK7 zk7(base.GetFichierReseau()->Formateur(), nullptr);
    const TypeVersion ancienne{2022, 1}, recente{2025, 0};
    EXPECT_EQ(qxv.TraduireNomZezDonnee("CLIENTSRESTOAUTH2", ancienne), "JETONOAUTH2");
    EXPECT_EQ(qxv.TraduireNomZezDonnee("CLIENTSRESTOAUTH2", recente), "CLIENTSRESTOAUTH2");
    EXPECT_EQ(qxv.TraduireNomZezDonnee("SMS", ancienne), "SMS");
    EXPECT_EQ(zk7.TraduireNomZezDonnee("COURRIERENVOYE", ancienne), "LETTREENVOYEE");
    EXPECT_EQ(zk7.TraduireNomZezDonnee("SMS", ancienne), "SMSENVOYE");
    EXPECT_EQ(zk7.TraduireNomZezDonnee("SMS", recente), "SMS");
}

TEST_F(FormatBase, BaseUtilisateursRefuseUnAutreProduit) {
    TBaseEssai source;
    const Octets o = Ecrire(source, &TZezFormatterBaseUtilisateurs::InfoClasse());
    EXPECT_EQ(o[0] | (o[1] << 8), 341);
    TBaseEssai memeProduit;
    memeProduit.Charger(o);
    EXPECT_EQ(MessageLecture([&] { Lire(memeProduit, &TZezFormatterBaseUtilisateurs::InfoClasse()); }), "");
    TBaseEssai autre;
    autre.Application =
        qv::Creer<TInformationApplication>("X", pvSorelle, GAI_Client, TypeVersion{2025}, 0, FRANCE, meAucun);
    autre.Charger(o);
    EXPECT_EQ(MessageLecture([&] { Lire(autre, &TZezFormatterBaseUtilisateurs::InfoClasse()); }),
              SProfilsMauvaisProduit);
    EXPECT_EQ(autre.Identifiant,
              "{0E7C1A52-3B7D-4F8A-9C21-5D6E7F809A1B}"); // refused before reaching the base
}

} // namespace
