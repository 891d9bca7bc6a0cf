#include "CommunProduits/data/ChiffrementBase.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Offuscation.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/base/Registre.h"
#include "CommunProduits/data/tests/GardeOptionsEssai.h"
#include "CommunProduits/security/Hachage.h"
#include "CommunProduits/security/tests/RefusChiffrementEssai.h"

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

using namespace qv;

namespace {

using Octets = std::vector<uint8_t>;

Octets Suite(uint8_t ADebut, size_t ANombre) {
    Octets r(ANombre);
    for (size_t i = 0; i < ANombre; ++i)
        r[i] = static_cast<uint8_t>(ADebut + i * 13);
    return r;
}

void AjouterEntier(Octets& AOctets, int32_t AValeur) {
    for (int i = 0; i < 4; ++i)
        AOctets.push_back(static_cast<uint8_t>(static_cast<uint32_t>(AValeur) >> (8 * i)));
}

int32_t LireEntier(const Octets& AOctets, size_t APosition) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(AOctets.at(APosition + static_cast<size_t>(i))) << (8 * i);
    return static_cast<int32_t>(v);
}

TDateTime Maintenant() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return 25569.0 + static_cast<double>(ms) / 86400000.0;
}

// A stand-in for the data server's key source. Key material: the keys and IVs of the two ciphers
// (16 + 16 + 32 + 16 bytes) encrypted with a fixed AES key, behind the mode it was encrypted for;
// the support copy is the same material under another fixed key. Every call is counted.
class TSourceClesEssai
    : public TImplemente<TObjetInterfacable, IGestionChiffrementAsymSecretChiffrementSymetrique> {
public:
    // Behaviour
    bool Autorise = false;
    int32_t AgeMax = 0;
    TDateTime DateCle = Maintenant();
    bool AccesSupport = false;
    size_t TailleMateriel = 0; // 0: as it comes; else filled up to this size
    size_t TailleCopie = 0;

    // What the source saw
    std::map<std::string, int> Appels;
    Octets DerniereValeur;
    uint8_t DernierMode = 0xFF;
    Octets DerniereCopieFournie;
    TDateTime DerniereDateCopie = -1;

    int Total() const {
        int n = 0;
        for (const auto& [nom, compte] : Appels)
            n += compte;
        return n;
    }

    void GetParametresRenouvellement(bool& AAutorise, int32_t& AAgeMaximal) override {
        ++Appels["GetParametresRenouvellement"];
        AAutorise = Autorise;
        AAgeMaximal = AgeMax;
    }
    void GenererSecret(std::span<const uint8_t> AValeur, uint8_t AMode, TypeTableauChiffreurs& AEcriture,
                       Octets& AMateriel, Octets& ACopie, Octets& ADonnees) override {
        ++Appels["GenererSecret"];
        DerniereValeur.assign(AValeur.begin(), AValeur.end());
        const Octets clair = GenererOctetsAleatoires(80);
        AEcriture = Chiffreurs(clair);
        AMateriel = Emballer(AMode, *FMaitre, clair, TailleMateriel);
        ACopie = Emballer(0xC5, *FSupport, clair, TailleCopie);
        ADonnees = {AMode};
    }
    void DechiffrerSecret(int32_t AFormat, std::span<const uint8_t> AEmpreinte,
                          std::span<const uint8_t> AMateriel, const TypeTableauTailleCles& ATailles,
                          int32_t ATailleVecteur, TypeTableauChiffreurs& ALecture,
                          TDateTime& ADate) override {
        ++Appels["DechiffrerSecret"];
        EXPECT_EQ(AFormat, 1);
        EXPECT_EQ(AEmpreinte.size(), 32u);
        EXPECT_EQ(ATailles, (TypeTableauTailleCles{16, 32}));
        EXPECT_EQ(ATailleVecteur, 16);
        ALecture = Chiffreurs(Deballer(AMateriel, *FMaitre));
        ADate = DateCle;
    }
    void DechiffrerCopieSupport(std::span<const uint8_t> ACopie, const TypeTableauTailleCles&, int32_t,
                                TypeTableauChiffreurs& ALecture) override {
        ++Appels["DechiffrerCopieSupport"];
        ALecture = Chiffreurs(Deballer(ACopie, *FSupport));
    }
    Octets CreerCopieSupport(std::span<const uint8_t> AMateriel, TDateTime ADate) override {
        ++Appels["CreerCopieSupport"];
        DerniereDateCopie = ADate;
        return Emballer(0xD7, *FSupport, Deballer(AMateriel, *FMaitre), 0);
    }
    Octets RechiffrerSecret(std::span<const uint8_t> AMateriel, uint8_t AMode,
                            std::span<const uint8_t> ACopie, Octets& ADonnees) override {
        ++Appels["RechiffrerSecret"];
        DernierMode = AMode;
        DerniereCopieFournie.assign(ACopie.begin(), ACopie.end());
        ADonnees.push_back(AMode);
        return Emballer(AMode, *FMaitre, Deballer(AMateriel, *FMaitre), 0);
    }
    bool DoitRechiffrer(std::span<const uint8_t> AMateriel, uint8_t AGenre) override {
        ++Appels["DoitRechiffrer"];
        return AMateriel.empty() || AMateriel[0] != AGenre;
    }
    bool AccesSupportUtilise() override {
        ++Appels["AccesSupportUtilise"];
        return AccesSupport;
    }

    static TypeTableauChiffreurs Chiffreurs(const Octets& AClair) {
        const std::span<const uint8_t> c(AClair);
        return {CreerChiffreurAES(c.subspan(0, 16), c.subspan(16, 16)),
                CreerChiffreurAES(c.subspan(32, 32), c.subspan(64, 16))};
    }
    // [prefix][count, little-endian][encrypted][zeros up to ATaille]
    static Octets Emballer(uint8_t APrefixe, IChiffreur& AChiffreur, const Octets& AClair, size_t ATaille) {
        const Octets chiffre = AChiffreur.Chiffrer(AClair);
        Octets r{APrefixe};
        AjouterEntier(r, static_cast<int32_t>(chiffre.size()));
        r.insert(r.end(), chiffre.begin(), chiffre.end());
        if (r.size() < ATaille)
            r.resize(ATaille);
        return r;
    }
    static Octets Deballer(std::span<const uint8_t> AOctets, IChiffreur& AChiffreur) {
        const Octets o(AOctets.begin(), AOctets.end());
        const size_t n = static_cast<size_t>(LireEntier(o, 1));
        return AChiffreur.Dechiffrer(std::span<const uint8_t>(o).subspan(5, n));
    }

private:
    TRef<IChiffreur> FMaitre = CreerChiffreurAES(Suite(0x11, 32), Suite(0x22, 16));
    TRef<IChiffreur> FSupport = CreerChiffreurAES(Suite(0x33, 32), Suite(0x44, 16));
};

using TGestion = TGestionSecretChiffrementSymetrique;

// A block laid out by hand.
Octets BlocManuel(int32_t AFormat, bool ASupport, const Octets& AMateriel, const Octets& ACopie,
                  size_t ATaille) {
    Octets r;
    AjouterEntier(r, AFormat);
    r.push_back(ASupport ? 1 : 0);
    AjouterEntier(r, static_cast<int32_t>(AMateriel.size()));
    r.insert(r.end(), AMateriel.begin(), AMateriel.end());
    AjouterEntier(r, static_cast<int32_t>(ACopie.size()));
    r.insert(r.end(), ACopie.begin(), ACopie.end());
    r.resize(r.size() + 32, 0xEE);
    if (r.size() < ATaille)
        r.resize(ATaille, 0x5A);
    return r;
}

// A base stream reduced to what matters here: bytes, the canary, the block as a byte array, bytes.
Octets FluxAvecBloc(const Octets& AAvant, const Octets& ABloc, const Octets& AApres) {
    Octets r = AAvant;
    r.insert(r.end(), CCanaryChiffrement.begin(), CCanaryChiffrement.end());
    AjouterEntier(r, static_cast<int32_t>(ABloc.size()));
    r.insert(r.end(), ABloc.begin(), ABloc.end());
    r.insert(r.end(), AApres.begin(), AApres.end());
    return r;
}

std::string Message(const std::function<void()>& AAction) {
    try {
        AAction();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(aucune exception)";
}

// Every test reads the machine registry from a file of its own (absent unless a test writes it),
// and leaves the library options as it found them.
class ChiffrementBase : public ::testing::Test {
protected:
    void SetUp() override {
        char modele[] = "/tmp/chiffrementbase-XXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        FDossier = modele;
        plateforme::DefinirFichierRegistre(TypeRacineRegistre::Machine, FDossier + "/registre.xml");
        FOptions.emplace();
        FSource = Creer<TSourceClesEssai>();
    }
    void TearDown() override {
        FOptions.reset();
        plateforme::DefinirFichierRegistre(TypeRacineRegistre::Machine, "");
        std::filesystem::remove_all(FDossier);
    }

    // A manager with fresh material of the source, its block, and its ciphers.
    TRef<TGestion> NouvelleGestion(uint8_t AMode = 0) { return TGestion::Creer(FSource, AMode); }

    std::string FDossier;
    std::optional<essai_options::TGardeOptions> FOptions;
    TRef<TSourceClesEssai> FSource;
};

// Stored bytes of a text under a cipher, as TypeChaineChiffree writes them.
TTableauPartage<uint8_t> Chiffre(const std::string& ATexte, IChiffreur* AChiffreur) {
    const Octets o = ChiffrerTexte(ATexte, AChiffreur);
    return TTableauPartage<uint8_t>(std::span<const uint8_t>(o));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Key block

TEST_F(ChiffrementBase, BlocToujoursDe1024Octets) {
    // Sizes of the material and of the support copy; the fixed part of the block takes 45 bytes.
    struct TCas {
        size_t Materiel, Copie;
    };
    for (const TCas c : {TCas{0, 0}, TCas{300, 17}, TCas{17, 600}, TCas{979 - 200, 200}}) {
        SCOPED_TRACE(std::to_string(c.Materiel) + "/" + std::to_string(c.Copie));
        FSource->TailleMateriel = c.Materiel;
        FSource->TailleCopie = c.Copie;
        TRef<TGestion> g = NouvelleGestion();
        for (uint8_t mode : {0, 1, 2})
            for (TDateTime date : {0.0, 1.0})
                EXPECT_EQ(g->GenererBlocCles(date, mode, 0).size(), 1024u);
        EXPECT_EQ(g->GenererBlocCles(0, 2, COptionBlocConserverRemplissage).size(), 1024u);
    }
    // One byte more than fits.
    FSource->TailleMateriel = 979 - 200 + 1;
    FSource->TailleCopie = 200;
    TRef<TGestion> g = NouvelleGestion();
    EXPECT_EQ(Message([&] { g->GenererBlocCles(0, 2, 0); }),
              "Le secret de chiffrement ne tient pas dans un bloc de 1024 octets");
}

TEST_F(ChiffrementBase, ChampsEtEmpreinteDuBloc) {
    TRef<TGestion> g = NouvelleGestion(1);
    Octets materiel, copie, remplissage, donnees;
    g->GetElementsBloc(materiel, copie, remplissage, donnees);
    const Octets bloc = g->GenererBlocCles(0, 2, 0);

    // Laid out field by field, independently of the reader.
    ASSERT_EQ(bloc.size(), 1024u);
    EXPECT_EQ(LireEntier(bloc, 0), 1);
    EXPECT_EQ(bloc[4], 0); // no support copy asked for
    ASSERT_EQ(LireEntier(bloc, 5), static_cast<int32_t>(materiel.size()));
    EXPECT_EQ(Octets(bloc.begin() + 9, bloc.begin() + 9 + static_cast<ptrdiff_t>(materiel.size())), materiel);
    const size_t posCopie = 9 + materiel.size();
    ASSERT_EQ(LireEntier(bloc, posCopie), static_cast<int32_t>(copie.size()));
    const size_t finChamps = posCopie + 4 + copie.size();
    EXPECT_EQ(Octets(bloc.begin() + static_cast<ptrdiff_t>(posCopie) + 4,
                     bloc.begin() + static_cast<ptrdiff_t>(finChamps)),
              copie);
    Octets empreinte(SHA256_DIGEST_LENGTH);
    SHA256(bloc.data(), finChamps, empreinte.data());
    EXPECT_EQ(Octets(bloc.begin() + static_cast<ptrdiff_t>(finChamps),
                     bloc.begin() + static_cast<ptrdiff_t>(finChamps) + 32),
              empreinte);
    EXPECT_EQ(g->GetEmpreinte(), empreinte);
    // Random padding up to the end, kept by the manager.
    g->GetElementsBloc(materiel, copie, remplissage, donnees);
    EXPECT_EQ(remplissage.size(), 1024 - finChamps - 32);
    EXPECT_EQ(Octets(bloc.end() - static_cast<ptrdiff_t>(remplissage.size()), bloc.end()), remplissage);
    EXPECT_NE(remplissage, Octets(remplissage.size(), 0));
}

// Reading a block and writing it back with the material and padding kept gives the same bytes.
TEST_F(ChiffrementBase, BlocReluPuisReecritAlIdentique) {
    TRef<TGestion> origine = NouvelleGestion();
    EXPECT_TRUE(origine->GetEmpreinte().empty());
    const Octets bloc = origine->GenererBlocCles(0, 2, 0);
    TRef<TGestion> lu = TGestion::Creer(FSource, &bloc, 0, nullptr);
    EXPECT_EQ(lu->GetEmpreinte(), origine->GetEmpreinte());
    EXPECT_EQ(lu->GenererBlocCles(0, 2, COptionBlocConserverRemplissage), bloc);
    // Without the option a padding of the right length is kept too; only the length decides.
    EXPECT_EQ(lu->GenererBlocCles(0, 2, 0), bloc);
}

TEST_F(ChiffrementBase, FormatDeBlocInconnu) {
    for (int32_t format : {0, 2, -1}) {
        const Octets bloc = BlocManuel(format, false, Suite(1, 40), {}, 1024);
        EXPECT_EQ(Message([&] { TGestion::Creer(FSource, &bloc, 0, nullptr); }),
                  "La version du secret de chiffrement (" + std::to_string(format) + ") est inconnue");
    }
    EXPECT_EQ(FSource->Appels["DechiffrerSecret"], 0);
}

TEST_F(ChiffrementBase, BlocTronqueRefuse) {
    Octets bloc = NouvelleGestion()->GenererBlocCles(0, 2, 0);
    bloc.resize(20);
    EXPECT_THROW(TGestion::Creer(FSource, &bloc, 0, nullptr), EReadError);
}

// The base already holds the key of the stream: the key source is not asked for anything.
TEST_F(ChiffrementBase, MemeEmpreinteSansAppelALaSource) {
    FSource->Autorise = true;
    FSource->AgeMax = 1;
    FSource->DateCle = Maintenant() - 30;
    TRef<TGestion> courante = NouvelleGestion();
    const Octets bloc = courante->GenererBlocCles(0, 2, 0);
    const TTableauPartage<uint8_t> valeur = Chiffre("Martin", courante->GetChiffreurEcriture(0).Get());

    FSource->Appels.clear();
    TRef<TGestion> g = TGestion::Creer(FSource, &bloc, 1, courante.Get());
    EXPECT_EQ(FSource->Total(), FSource->Appels["GetParametresRenouvellement"]);
    EXPECT_EQ(FSource->Appels["GetParametresRenouvellement"], 1);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(g->GetChiffreurEcriture(i), courante->GetChiffreurEcriture(i));
        EXPECT_EQ(g->GetChiffreurLecture(i), courante->GetChiffreurLecture(i));
    }
    EXPECT_FALSE(g->CleTropAncienne());
    EXPECT_FALSE(g->CleChangee());
    EXPECT_EQ(DechiffrerTexte(valeur.Vue(), g->GetChiffreurEcriture(0).Get()), "Martin");

    // Another manager's block is decrypted by the source.
    const Octets autre = NouvelleGestion()->GenererBlocCles(0, 2, 0);
    FSource->Appels.clear();
    TGestion::Creer(FSource, &autre, 0, courante.Get());
    EXPECT_EQ(FSource->Appels["DechiffrerSecret"], 1);
}

TEST_F(ChiffrementBase, RenouvellementDeLaCle) {
    struct TCas {
        const char* Nom;
        bool Autorise;
        int32_t AgeMax;
        double AgeJours;
        uint8_t Mode;
        bool Renouvelee;
    };
    const TCas cas[] = {
        {"âge maximal 0 : jamais trop vieille", true, 0, 3650, 1, false},
        {"mode 0 : jamais", true, 3600, 10, 0, false},
        {"mode 1 et clé trop vieille", true, 3600, 10, 1, true},
        {"mode 1 et clé récente", true, 3600, 1.0 / 1440, 1, false},
        {"mode 2 : toujours", true, 0, 0, 2, true},
        {"renouvellement non autorisé", false, 3600, 10, 2, false},
        {"renouvellement non autorisé, clé trop vieille", false, 3600, 10, 1, false},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        FSource->Autorise = c.Autorise;
        FSource->AgeMax = c.AgeMax;
        FSource->DateCle = Maintenant() - c.AgeJours;
        const Octets bloc = NouvelleGestion()->GenererBlocCles(0, 2, 0);
        FSource->Appels.clear();
        TRef<TGestion> g = TGestion::Creer(FSource, &bloc, c.Mode, nullptr);
        EXPECT_EQ(FSource->Appels["GenererSecret"], c.Renouvelee ? 1 : 0);
        EXPECT_EQ(g->CleChangee(), c.Renouvelee);
        EXPECT_EQ(g->CleTropAncienne(), c.AgeMax > 0 && c.AgeJours * 86400 > c.AgeMax);
        for (int32_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(g->GetChiffreurLecture(i));
            ASSERT_TRUE(g->GetChiffreurEcriture(i));
            EXPECT_EQ(g->GetChiffreurLecture(i) == g->GetChiffreurEcriture(i), !c.Renouvelee);
        }
    }
}

TEST_F(ChiffrementBase, LectureParLaCopieSupport) {
    struct TCas {
        bool Drapeau, Acces;
        const char* Appel;
    };
    for (const TCas c : {TCas{true, true, "DechiffrerCopieSupport"}, TCas{true, false, "DechiffrerSecret"},
                         TCas{false, true, "DechiffrerSecret"}}) {
        SCOPED_TRACE(c.Appel);
        FSource->AccesSupport = c.Acces;
        TRef<TGestion> origine = NouvelleGestion();
        // A date writes the support flag (the support copy comes from the source).
        const Octets bloc = origine->GenererBlocCles(c.Drapeau ? 46000.0 : 0, 2, 0);
        ASSERT_EQ(bloc[4], c.Drapeau ? 1 : 0);
        FSource->Appels.clear();
        TRef<TGestion> g = TGestion::Creer(FSource, &bloc, 0, nullptr);
        EXPECT_EQ(FSource->Appels[c.Appel], 1);
        EXPECT_EQ(FSource->Appels["DechiffrerCopieSupport"] + FSource->Appels["DechiffrerSecret"], 1);
        // Either way the same key comes back.
        const TTableauPartage<uint8_t> v = Chiffre("Durand", origine->GetChiffreurEcriture(1).Get());
        EXPECT_EQ(DechiffrerTexte(v.Vue(), g->GetChiffreurLecture(1).Get()), "Durand");
    }
}

TEST_F(ChiffrementBase, DrapeauSupportEcrit) {
    struct TCas {
        bool DrapeauLu;
        TDateTime Date;
        uint8_t Attendu;
    };
    for (const TCas c : {TCas{false, 0, 0}, TCas{true, 0, 1}, TCas{true, 1.0, 0}, TCas{false, 1.0, 0},
                         TCas{false, 45000.5, 1}}) {
        SCOPED_TRACE(std::to_string(c.DrapeauLu) + " " + std::to_string(c.Date));
        const Octets origine = NouvelleGestion()->GenererBlocCles(c.DrapeauLu ? 46000.0 : 0, 2, 0);
        TRef<TGestion> g = TGestion::Creer(FSource, &origine, 0, nullptr);
        EXPECT_EQ(g->GenererBlocCles(c.Date, 2, 0)[4], c.Attendu);
    }
}

TEST_F(ChiffrementBase, MaterielSelonLeModeDeCle) {
    TRef<TGestion> g = NouvelleGestion(0);
    Octets materiel, copie, remplissage, donnees;
    g->GetElementsBloc(materiel, copie, remplissage, donnees);

    // Mode 2 keeps the material as it is.
    FSource->Appels.clear();
    const Octets bloc = g->GenererBlocCles(0, 2, 0);
    EXPECT_EQ(FSource->Appels["RechiffrerSecret"], 0);
    EXPECT_EQ(Octets(bloc.begin() + 9, bloc.begin() + 9 + static_cast<ptrdiff_t>(materiel.size())), materiel);

    // Modes 0 and 1 have it encrypted again, without the support copy unless option 2 asks; the
    // result replaces the manager's material.
    g->GenererBlocCles(0, 1, 0);
    EXPECT_EQ(FSource->Appels["RechiffrerSecret"], 1);
    EXPECT_EQ(FSource->DernierMode, 1);
    EXPECT_TRUE(FSource->DerniereCopieFournie.empty());
    Octets apres, copieApres, r, donneesApres;
    g->GetElementsBloc(apres, copieApres, r, donneesApres);
    EXPECT_EQ(apres[0], 1);
    EXPECT_EQ(donneesApres, (Octets{0, 1}));
}

TEST_F(ChiffrementBase, MaterielAvecCopieSupportOuAccesSupport) {
    TRef<TGestion> g = NouvelleGestion(1);
    Octets materiel, copie, remplissage, donnees;
    g->GetElementsBloc(materiel, copie, remplissage, donnees);

    g->GenererBlocCles(0, 0, COptionBlocAvecCopieSupport);
    EXPECT_EQ(FSource->DernierMode, 0);
    EXPECT_EQ(FSource->DerniereCopieFournie, copie);

    // The support flag with mode 0 while support access is in use keeps the material.
    FSource->AccesSupport = true;
    FSource->Appels.clear();
    g->GenererBlocCles(45000, 0, 0);
    EXPECT_EQ(FSource->Appels["RechiffrerSecret"], 0);
    // ... not without the flag.
    g->GenererBlocCles(0, 0, 0);
    EXPECT_EQ(FSource->Appels["RechiffrerSecret"], 1);
}

TEST_F(ChiffrementBase, CopieSupportDateeNonConservee) {
    TRef<TGestion> g = NouvelleGestion();
    Octets materiel, copie, remplissage, donnees;
    g->GetElementsBloc(materiel, copie, remplissage, donnees);
    const Octets bloc = g->GenererBlocCles(45123.25, 2, 0);
    EXPECT_EQ(FSource->DerniereDateCopie, 45123.25);
    // The block carries the dated copy (prefix 0xD7 of the stand-in), the manager keeps its own.
    EXPECT_EQ(bloc[9 + materiel.size() + 4], 0xD7);
    Octets materiel2, copie2, r2, d2;
    g->GetElementsBloc(materiel2, copie2, r2, d2);
    EXPECT_EQ(copie2, copie);
    FSource->Appels.clear();
    const Octets sansDate = g->GenererBlocCles(0, 2, 0);
    EXPECT_EQ(FSource->Appels["CreerCopieSupport"], 0);
    EXPECT_EQ(Octets(sansDate.begin() + 9 + static_cast<ptrdiff_t>(materiel.size()) + 4,
                     sansDate.begin() + 9 + static_cast<ptrdiff_t>(materiel.size() + 4 + copie.size())),
              copie);
}

// ---------------------------------------------------------------------------------------------
// Constructors without key block

TEST_F(ChiffrementBase, CreationDepuisCleEtVecteur) {
    const Octets cle = Suite(0x70, 16), vecteur = Suite(0x80, 16);
    for (bool hacher : {false, true}) {
        SCOPED_TRACE(hacher);
        FSource->Appels.clear();
        TRef<TGestion> g = TGestion::Creer(FSource, OffusquerOctets(cle), OffusquerOctets(vecteur), hacher);
        TRef<IChiffreur> attendu = CreerChiffreurAES(hacher ? HacherMD5(cle) : cle, vecteur);
        const TTableauPartage<uint8_t> v = Chiffre("Bernard", attendu.Get());
        EXPECT_EQ(DechiffrerTexte(v.Vue(), g->GetChiffreurLecture(0).Get()), "Bernard");
        EXPECT_FALSE(g->GetChiffreurLecture(1));
        // New material for writing, from the source.
        EXPECT_EQ(FSource->Appels["GenererSecret"], 1);
        EXPECT_TRUE(g->CleChangee());
        EXPECT_TRUE(g->GetChiffreurEcriture(1));
    }
    EXPECT_EQ(Message([&] { TGestion::Creer(FSource, cle, OffusquerOctets(vecteur), false); }),
              "Erreur de déssoffuscation.");
}

TEST_F(ChiffrementBase, SansSourceDeCles) {
    TRef<TGestion> g =
        TGestion::Creer(nullptr, OffusquerOctets(Suite(1, 16)), OffusquerOctets(Suite(2, 16)), false);
    EXPECT_FALSE(g->RenouvellementAutorise());
    EXPECT_EQ(g->AgeMaximal(), 0);
    // Without a source the base keeps writing with the key it was read with.
    EXPECT_EQ(g->GetChiffreurEcriture(0), g->GetChiffreurLecture(0));
    EXPECT_FALSE(g->CleChangee());
    EXPECT_FALSE(g->DoitRechiffrer(0));
    EXPECT_EQ(g->GenererBlocCles(45000, 0, 0).size(), 1024u);
}

// ---------------------------------------------------------------------------------------------
// Built-in key material as settings

TEST_F(ChiffrementBase, MaterielIntegreParDefaut) {
    EXPECT_EQ(DesoffusquerOctets(CleParDefautChiffrementBase()).size(), 16u);
    EXPECT_EQ(DesoffusquerOctets(VecteurParDefautChiffrementBase()).size(), 16u);
    EXPECT_EQ(DesoffusquerOctets(ValeurSecretChiffrementBase()).size(), 16u);

    // Two readers of an old stream share the default key.
    TRef<TGestion> a = TGestion::CreerParDefaut(FSource);
    TRef<TGestion> b = TGestion::CreerParDefaut(nullptr);
    const TTableauPartage<uint8_t> v = Chiffre("Petit", a->GetChiffreurLecture(0).Get());
    EXPECT_EQ(DechiffrerTexte(v.Vue(), b->GetChiffreurLecture(0).Get()), "Petit");
    // The source is given the program's 16-byte value.
    EXPECT_EQ(FSource->DerniereValeur, DesoffusquerOctets(ValeurSecretChiffrementBase()));
}

TEST_F(ChiffrementBase, MaterielIntegreRemplaceParReglage) {
    const TTableauPartage<uint8_t> v =
        Chiffre("Robert", TGestion::CreerParDefaut(nullptr)->GetChiffreurLecture(0).Get());
    const Octets cle = Suite(0x90, 32), valeur = Suite(0xA0, 16);
    EcrireChaineRegistre(TypeRacineRegistre::Machine, CCleRegistreChiffrementBases, CReglageCleParDefaut,
                         OctetsVersHexa(OffusquerOctets(cle)));
    EcrireChaineRegistre(TypeRacineRegistre::Machine, CCleRegistreChiffrementBases, CReglageValeurSecret,
                         OctetsVersHexa(OffusquerOctets(valeur), false));
    EXPECT_EQ(DesoffusquerOctets(CleParDefautChiffrementBase()), cle);
    TRef<TGestion> g = TGestion::CreerParDefaut(FSource);
    EXPECT_EQ(FSource->DerniereValeur, valeur);
    // A value under the built-in key no longer reads as it was.
    Octets clair;
    const bool dechiffre = g->GetChiffreurLecture(0)->TryDechiffrer(v.Vue(), clair);
    EXPECT_FALSE(dechiffre && clair.size() > 4 && std::string(clair.begin() + 4, clair.end()) == "Robert");
    const TTableauPartage<uint8_t> w = Chiffre("Robert", g->GetChiffreurLecture(0).Get());
    EXPECT_EQ(
        DechiffrerTexte(w.Vue(),
                        CreerChiffreurAES(cle, DesoffusquerOctets(VecteurParDefautChiffrementBase())).Get()),
        "Robert");
}

TEST_F(ChiffrementBase, ReglageInvalide) {
    struct TCas {
        const char* Nom;
        std::string Valeur;
        std::function<Octets()> Lire;
    };
    const std::string secret = OctetsVersHexa(OffusquerOctets(Suite(0x10, 12)));
    const TCas cas[] = {
        {CReglageCleParDefaut, "pas de l'hexadécimal", CleParDefautChiffrementBase},
        {CReglageCleParDefaut, OctetsVersHexa(Suite(0, 36)), CleParDefautChiffrementBase},
        {CReglageCleParDefaut, secret, CleParDefautChiffrementBase},
        {CReglageVecteurParDefaut, OctetsVersHexa(OffusquerOctets(Suite(0, 24))),
         VecteurParDefautChiffrementBase},
        {CReglageValeurSecret, OctetsVersHexa(OffusquerOctets(Suite(0, 15))), ValeurSecretChiffrementBase},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Valeur);
        EcrireChaineRegistre(TypeRacineRegistre::Machine, CCleRegistreChiffrementBases, c.Nom, c.Valeur);
        const std::string message = Message([&] { c.Lire(); });
        EXPECT_EQ(message, std::string("Le réglage \"") + c.Nom + "\" du chiffrement des bases est invalide");
        EXPECT_EQ(message.find(c.Valeur), std::string::npos);
        plateforme::SupprimerValeurRegistre(TypeRacineRegistre::Machine, CCleRegistreChiffrementBases, c.Nom);
    }
}

// ---------------------------------------------------------------------------------------------
// Canary and blocks inside streams

TEST_F(ChiffrementBase, RechercheDuCanary) {
    const Octets canary(CCanaryChiffrement.begin(), CCanaryChiffrement.end());
    auto avec = [&](size_t AAvant, size_t AApres) {
        Octets r(AAvant, 0x61);
        r.insert(r.end(), canary.begin(), canary.end());
        r.resize(r.size() + AApres, 0x62);
        return r;
    };
    Octets partiel = avec(10, 30);
    partiel[10 + 15] ^= 1;
    Octets deux = avec(5, 40);
    deux.insert(deux.end(), canary.begin(), canary.end());
    deux.resize(deux.size() + 20);
    struct TCas {
        const char* Nom;
        Octets Contenu;
        int64_t Attendu;
    };
    const TCas cas[] = {
        {"au début", avec(0, 4), 16},
        {"au milieu", avec(100, 1028), 116},
        {"à cheval sur deux fenêtres de lecture", avec(64 * 1024 - 7, 100), 64 * 1024 - 7 + 16},
        {"juste après une fenêtre", avec(64 * 1024 + 1, 100), 64 * 1024 + 17},
        {"le premier de deux", deux, 21},
        {"un octet avant la fin", avec(50, 1), 66},
        {"tout à la fin : rien ne suit", avec(50, 0), -1},
        {"incomplet", partiel, -1},
        {"flux trop court", Octets(canary.begin(), canary.begin() + 10), -1},
        {"flux vide", {}, -1},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TFluxMemoire flux(c.Contenu);
        flux.SetPosition(3);
        EXPECT_EQ(ChercherCanaryChiffrement(flux), c.Attendu);
        EXPECT_EQ(flux.GetPosition(), 3);
    }
}

TEST_F(ChiffrementBase, RecrireAvecNouveauBloc) {
    TRef<TGestion> ancienne = NouvelleGestion();
    const Octets avant = Suite(1, 70000), apres = Suite(2, 5000);
    const Octets contenu = FluxAvecBloc(avant, ancienne->GenererBlocCles(0, 2, 0), apres);
    TFluxMemoire source(contenu);
    source.SetPosition(1234);
    TFluxMemoire cible(Suite(9, 200000));
    cible.SetPosition(50);

    TRef<TGestion> g = NouvelleGestion();
    g->RecrireAvecNouveauBloc(source, cible, 2, 0);
    EXPECT_EQ(source.GetPosition(), 1234);
    EXPECT_EQ(source.Copier(), contenu);
    const Octets resultat = cible.Copier();
    ASSERT_EQ(resultat.size(), contenu.size());
    const size_t debutBloc = avant.size() + 16 + 4;
    EXPECT_EQ(Octets(resultat.begin(), resultat.begin() + static_cast<ptrdiff_t>(debutBloc)),
              Octets(contenu.begin(), contenu.begin() + static_cast<ptrdiff_t>(debutBloc)));
    EXPECT_EQ(Octets(resultat.end() - static_cast<ptrdiff_t>(apres.size()), resultat.end()), apres);
    // The new block is this manager's.
    const Octets bloc(resultat.begin() + static_cast<ptrdiff_t>(debutBloc),
                      resultat.begin() + static_cast<ptrdiff_t>(debutBloc) + 1024);
    EXPECT_NE(bloc, Octets(contenu.begin() + static_cast<ptrdiff_t>(debutBloc),
                           contenu.begin() + static_cast<ptrdiff_t>(debutBloc) + 1024));
    TRef<TGestion> relue = TGestion::Creer(FSource, &bloc, 0, nullptr);
    const TTableauPartage<uint8_t> v = Chiffre("Lefèvre", g->GetChiffreurEcriture(0).Get());
    EXPECT_EQ(DechiffrerTexte(v.Vue(), relue->GetChiffreurLecture(0).Get()), "Lefèvre");

    // No canary: an empty target and the exception.
    TFluxMemoire sansCanary(Suite(3, 3000));
    EXPECT_EQ(Message([&] { g->RecrireAvecNouveauBloc(sansCanary, cible, 2, 0); }),
              "Canary chiffrement introuvable");
    EXPECT_EQ(cible.GetTaille(), 0);
}

TEST_F(ChiffrementBase, MettreAJourBlocSansRechiffrementNiDate) {
    TRef<TGestion> origine = NouvelleGestion(1);
    const Octets contenu = FluxAvecBloc(Suite(1, 300), origine->GenererBlocCles(0, 2, 0), Suite(2, 50));
    TFluxMemoire flux(contenu);
    flux.SetPosition(17);
    TRef<TGestion> g = NouvelleGestion();
    FSource->Appels.clear();
    // The material is already encrypted for mode 1.
    EXPECT_FALSE(g->MettreAJourBloc(flux, 1, 0, false, false));
    EXPECT_EQ(flux.Copier(), contenu);
    EXPECT_EQ(flux.GetPosition(), 17);
    EXPECT_EQ(FSource->Appels["DoitRechiffrer"], 1);
    EXPECT_EQ(FSource->Appels["RechiffrerSecret"], 0);
}

TEST_F(ChiffrementBase, MettreAJourBlocRechiffre) {
    struct TCas {
        const char* Nom;
        uint8_t Mode;
        TDateTime Date;
        bool ConserverCopie;
    };
    for (const TCas c : {TCas{"autre mode", 0, 0, false}, TCas{"date de support", 1, 46000, false},
                         TCas{"copie support conservée", 0, 0, true}}) {
        SCOPED_TRACE(c.Nom);
        TRef<TGestion> origine = NouvelleGestion(1);
        Octets materiel, copie, remplissage, donnees;
        origine->GetElementsBloc(materiel, copie, remplissage, donnees);
        const Octets avant = Suite(1, 300), apres = Suite(2, 50);
        const Octets contenu = FluxAvecBloc(avant, origine->GenererBlocCles(0, 2, 0), apres);
        TFluxMemoire flux(contenu);
        flux.SetPosition(5);
        FSource->DerniereCopieFournie.clear();

        TRef<TGestion> g = NouvelleGestion();
        EXPECT_TRUE(g->MettreAJourBloc(flux, c.Mode, c.Date, false, c.ConserverCopie));
        EXPECT_EQ(flux.GetPosition(), 5);
        const Octets resultat = flux.Copier();
        ASSERT_EQ(resultat.size(), contenu.size());
        const size_t debut = avant.size() + 16 + 4;
        EXPECT_EQ(Octets(resultat.begin(), resultat.begin() + static_cast<ptrdiff_t>(debut)),
                  Octets(contenu.begin(), contenu.begin() + static_cast<ptrdiff_t>(debut)));
        EXPECT_EQ(Octets(resultat.end() - 50, resultat.end()), apres);
        const Octets bloc(resultat.begin() + static_cast<ptrdiff_t>(debut),
                          resultat.begin() + static_cast<ptrdiff_t>(debut) + 1024);
        EXPECT_EQ(FSource->DerniereCopieFournie, c.ConserverCopie ? copie : Octets{});
        // The same key, now under the new block.
        TRef<TGestion> relue = TGestion::Creer(FSource, &bloc, 0, nullptr);
        const TTableauPartage<uint8_t> v = Chiffre("Moreau", origine->GetChiffreurEcriture(1).Get());
        EXPECT_EQ(DechiffrerTexte(v.Vue(), relue->GetChiffreurLecture(1).Get()), "Moreau");
        Octets materielRelu, copieRelue, r, d;
        relue->GetElementsBloc(materielRelu, copieRelue, r, d);
        EXPECT_EQ(materielRelu[0], c.Mode);
        EXPECT_EQ(bloc[4], c.Date != 0 ? 1 : 0);
    }
}

TEST_F(ChiffrementBase, MettreAJourBlocErreurs) {
    TRef<TGestion> g = NouvelleGestion();
    TFluxMemoire sansCanary(Suite(4, 2000));
    sansCanary.SetPosition(9);
    EXPECT_FALSE(g->MettreAJourBloc(sansCanary, 0, 0, true, false));
    EXPECT_EQ(Message([&] { g->MettreAJourBloc(sansCanary, 0, 0, false, false); }),
              "Canary chiffrement introuvable");
    EXPECT_EQ(sansCanary.GetPosition(), 9);

    // An old block of another size is left as it was.
    Octets materiel, copie, remplissage, donnees;
    g->GetElementsBloc(materiel, copie, remplissage, donnees);
    const Octets contenu =
        FluxAvecBloc(Suite(1, 40), BlocManuel(1, false, materiel, copie, 900), Suite(2, 40));
    TFluxMemoire flux(contenu);
    EXPECT_EQ(Message([&] { g->MettreAJourBloc(flux, 1, 0, false, false); }),
              "Incohérence entre les tailles de bloc de chiffrement");
    EXPECT_EQ(flux.Copier(), contenu);
    EXPECT_EQ(flux.GetPosition(), 0);
}

// ---------------------------------------------------------------------------------------------
// Ciphers of a base

TEST_F(ChiffrementBase, DechiffrerSelonLaDirection) {
    // A renewed key: reading and writing ciphers differ.
    FSource->Autorise = true;
    TRef<TGestion> ancienne = NouvelleGestion();
    const Octets bloc = ancienne->GenererBlocCles(0, 2, 0);
    TRef<TChiffreurBase> base = Creer<TChiffreurBase>(TGestion::Creer(FSource, &bloc, 2, nullptr).Get());
    ASSERT_TRUE(base->CleChangee());
    const Octets clair = Suite(5, 21);
    const Octets ancien = ancienne->GetChiffreurEcriture(0)->Chiffrer(clair);
    const Octets nouveau = base->Chiffrer(clair, 0);

    EXPECT_EQ(base->Dechiffrer(ancien, 0, 0), clair);
    EXPECT_EQ(base->Dechiffrer(nouveau, 1, 0), clair);
    // The new key never reads what the old one wrote.
    EXPECT_GE(essai::NombreRefus([&](int i) {
                  const Octets c = Suite(static_cast<uint8_t>(5 + i), 21);
                  const auto r = essai::ResultatOuRefus(
                      [&] { return base->Dechiffrer(ancienne->GetChiffreurEcriture(0)->Chiffrer(c), 1, 0); });
                  EXPECT_NE(r, c);
                  return !r;
              }),
              essai::CEssaisRefus / 2);
    EXPECT_EQ(base->GetChiffreurNormal(true), base->GetChiffreur(0, 0));
    EXPECT_EQ(base->GetChiffreurSensible(false), base->GetChiffreur(1, 1));

    // Once the reading ciphers are dropped, direction 0 falls back to the writing ones.
    base->OublierChiffreursLecture();
    EXPECT_FALSE(base->CleChangee());
    EXPECT_FALSE(base->GetChiffreur(0, 0));
    EXPECT_EQ(base->Dechiffrer(nouveau, 0, 0), clair);
    EXPECT_EQ(base->GetChiffreurNormal(true), base->GetChiffreur(1, 0));
}

TEST_F(ChiffrementBase, ChiffreurNonAssigne) {
    TRef<TChiffreurBase> sansGestion = Creer<TChiffreurBase>();
    TRef<TChiffreurBase> base = Creer<TChiffreurBase>(NouvelleGestion().Get());
    const Octets donnees = Suite(0, 16);
    const std::function<void()> actions[] = {
        [&] { sansGestion->Dechiffrer(donnees, 0, 0); },
        [&] { sansGestion->Dechiffrer(donnees, 1, 0); },
        [&] { sansGestion->Chiffrer(donnees, 0); },
        [&] { base->Dechiffrer(donnees, 0, 2); },
        [&] { base->Chiffrer(donnees, -1); },
    };
    for (const auto& action : actions)
        EXPECT_EQ(Message(action), "Chiffreur non assigné");
    EXPECT_FALSE(sansGestion->CleChangee());
    EXPECT_FALSE(sansGestion->GetGestionSecret());
    sansGestion->OublierChiffreursLecture();
}

// ---------------------------------------------------------------------------------------------
// Stored forms of encrypted strings

TEST_F(ChiffrementBase, ChaineStockeeRechiffreeSiLaCleAChange) {
    FSource->Autorise = true;
    TRef<TGestion> ancienne = NouvelleGestion();
    const Octets bloc = ancienne->GenererBlocCles(0, 2, 0);
    TRef<TChiffreurBase> ancienneBase = Creer<TChiffreurBase>(ancienne.Get());
    const TypeChaineChiffree valeur = TypeChaineChiffree::Create("Leroy", *ancienneBase);
    const TypeZezChaineChiffree stockee = TypeZezChaineChiffree::DepuisChaineChiffree(valeur);
    EXPECT_EQ(stockee.FValeurChiffree.Donnees(), valeur.FValeurChiffree.Donnees());

    // Same key: the bytes are shared as they are.
    TRef<TChiffreurBase> memeCle = Creer<TChiffreurBase>(TGestion::Creer(FSource, &bloc, 0, nullptr).Get());
    EXPECT_EQ(stockee.EnChaineChiffree(*memeCle).FValeurChiffree.Donnees(),
              stockee.FValeurChiffree.Donnees());
    EXPECT_EQ(stockee.EnChaineEnClair(*memeCle), "Leroy");

    // New key: re-encrypted for the writing cipher.
    TRef<TChiffreurBase> nouvelle = Creer<TChiffreurBase>(TGestion::Creer(FSource, &bloc, 2, nullptr).Get());
    const TypeChaineChiffree convertie = stockee.EnChaineChiffree(*nouvelle);
    EXPECT_NE(convertie.FValeurChiffree.Donnees(), stockee.FValeurChiffree.Donnees());
    EXPECT_EQ(convertie.EnClair(*nouvelle), "Leroy");
    EXPECT_EQ(stockee.EnChaineEnClair(*nouvelle), "Leroy");
    EXPECT_NE(essai::ResultatOuRefus([&] { return convertie.EnClair(*ancienneBase); }), "Leroy")
        << "the old key reads it: not encrypted again";

    EXPECT_TRUE(TypeZezChaineChiffree{}.EnChaineChiffree(*nouvelle).EstVide());
    EXPECT_EQ(TypeZezChaineChiffree{}.EnChaineEnClair(*nouvelle), "");
}

TEST_F(ChiffrementBase, ChaineSensibleStockee) {
    FSource->Autorise = true;
    TRef<TGestion> ancienne = NouvelleGestion();
    const Octets bloc = ancienne->GenererBlocCles(0, 2, 0);
    TRef<TChiffreurBase> ancienneBase = Creer<TChiffreurBase>(ancienne.Get());
    const TypeZezChaineChiffreeSensible sensible = TypeZezChaineChiffreeSensible::DepuisChaineChiffree(
        TypeChaineChiffreeSensible::Create("06 12", *ancienneBase));
    // An older layout stored the value as an ordinary string.
    const TypeZezChaineChiffreeSensible ancienFormat{
        TypeChaineChiffree::Create("06 12", *ancienneBase).FValeurChiffree};

    struct TCas {
        const char* Nom;
        const TypeZezChaineChiffreeSensible& Valeur;
        bool EcritSensible;
        uint8_t Renouvellement;
        bool Partagee;
    };
    const TCas cas[] = {
        {"sensible, même clé", sensible, true, 0, true},
        {"sensible, nouvelle clé", sensible, true, 2, false},
        {"ancien format, même clé", ancienFormat, false, 0, false},
        {"ancien format, nouvelle clé", ancienFormat, false, 2, false},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TRef<TChiffreurBase> base =
            Creer<TChiffreurBase>(TGestion::Creer(FSource, &bloc, c.Renouvellement, nullptr).Get());
        const TypeChaineChiffreeSensible r = c.Valeur.EnChaineChiffreeSensible(*base, c.EcritSensible);
        EXPECT_EQ(r.FValeurChiffree.Donnees() == c.Valeur.FValeurChiffree.Donnees(), c.Partagee);
        EXPECT_EQ(DechiffrerTexte(r.FValeurChiffree.Vue(), base->GetChiffreur(1, 1).Get()), "06 12");
        EXPECT_EQ(r.EnClair(*base), "06 12");
    }
    TRef<TChiffreurBase> base = Creer<TChiffreurBase>(ancienne.Get());
    EXPECT_TRUE(TypeZezChaineChiffreeSensible{}.EnChaineChiffreeSensible(*base, false).EstVide());
    const TypeZezTelephoneChiffreSensible telephone{sensible, {}};
    EXPECT_EQ(telephone.Indicatif.EnChaineChiffreeSensible(*base, true).EnClair(*base), "06 12");
}

// The diagnostic option decrypts every value produced once more: damage shows at once.
TEST_F(ChiffrementBase, VerificationDuDechiffrementALaLecture) {
    TRef<TChiffreurBase> base = Creer<TChiffreurBase>(NouvelleGestion().Get());
    const TypeZezChaineChiffree abimee{TTableauPartage<uint8_t>(std::span<const uint8_t>(Suite(7, 32)))};
    const TypeZezChaineChiffreeSensible abimeeSensible{abimee.FValeurChiffree};

    OptionsLibrairies.netbase.VerifierDechiffrementALaLecture = false;
    EXPECT_EQ(abimee.EnChaineChiffree(*base).FValeurChiffree.Donnees(), abimee.FValeurChiffree.Donnees());
    EXPECT_NO_THROW(abimeeSensible.EnChaineChiffreeSensible(*base, true));

    OptionsLibrairies.netbase.VerifierDechiffrementALaLecture = true;
    // Damage of several kinds, each refused unless the padding passes by chance.
    auto abimeeN = [](int i) {
        return TTableauPartage<uint8_t>(std::span<const uint8_t>(Suite(static_cast<uint8_t>(7 + i), 32)));
    };
    EXPECT_GE(essai::NombreRefus([&](int i) {
                  const TypeZezChaineChiffree v{abimeeN(i)};
                  return !essai::ResultatOuRefus([&] { return v.EnChaineChiffree(*base).EstVide(); });
              }),
              essai::CEssaisRefus / 2);
    EXPECT_GE(essai::NombreRefus([&](int i) {
                  const TypeZezChaineChiffreeSensible v{abimeeN(i)};
                  return !essai::ResultatOuRefus(
                      [&] { return v.EnChaineChiffreeSensible(*base, true).EstVide(); });
              }),
              essai::CEssaisRefus / 2);
    const TypeZezChaineChiffree saine =
        TypeZezChaineChiffree::DepuisChaineChiffree(TypeChaineChiffree::Create("x", *base));
    EXPECT_EQ(saine.EnChaineEnClair(*base), "x");
}
