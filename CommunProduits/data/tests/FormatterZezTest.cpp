#include "CommunProduits/data/FormatterZez.h"

#include "CommunProduits/data/FichierReseau.h"
#include "platform/fichiers/FichiersSysteme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace qv;
namespace fs = std::filesystem;

namespace {

// Formats recognised by their first word. LireVersionFichier reads, from the current position, the
// word and a version, and gives the built-in key manager.
template <uint16_t Signature> class TFormatSigne : public TZezFormatter {
public:
    using TZezFormatter::TZezFormatter;
    static bool AccepteFichier(uint16_t AMot, const std::string&, IFormatter&) { return AMot == Signature; }
    int32_t LireVersionFichier(uint8_t AMode, TypeVersion& AVersion, int32_t AOption,
                               TGestionSecretLue& AGestionSecret) override {
        PositionAuDebut = GetFlux().GetPosition();
        ModeRecu = AMode;
        OptionRecue = AOption;
        LireWord();
        AVersion.Deserialiser(*this);
        AGestionSecret = TGestionSecretChiffrementSymetrique::CreerParDefaut(GetSourceCles());
        return CVersionFichierIdentifie;
    }
    static inline int64_t PositionAuDebut = -1;
    static inline uint8_t ModeRecu = 0;
    static inline int32_t OptionRecue = 0;
};

class TFormatA : public TFormatSigne<2120> {
    QV_CLASSE_ZEZ_FORMATTER(TFormatA, TZezFormatter)
    using TFormatSigne::TFormatSigne;
    static TypeProduitVantrel ProduitFormat() noexcept { return pvKalendra; }
};

// Same signature, another product: only its place in a list tells them apart.
class TFormatB : public TFormatSigne<2120> {
    QV_CLASSE_ZEZ_FORMATTER(TFormatB, TZezFormatter)
    using TFormatSigne::TFormatSigne;
    static TypeProduitVantrel ProduitFormat() noexcept { return pvSorelle; }
};

class TFormatZero : public TFormatSigne<0> {
    QV_CLASSE_ZEZ_FORMATTER(TFormatZero, TZezFormatter)
    using TFormatSigne::TFormatSigne;
    static TypeProduitVantrel ProduitFormat() noexcept { return pvKalendra; }
};

// An ANSI format that also wants its own extension.
class TFormatAnsi : public TFormatSigne<77> {
    QV_CLASSE_ZEZ_FORMATTER(TFormatAnsi, TZezFormatter)
    using TFormatSigne::TFormatSigne;
    static const TEncodage& Encodage() noexcept { return TEncodage::ANSI(); }
    static bool AccepteFichier(uint16_t AMot, const std::string& AExtension, IFormatter& AFormateur) {
        return AExtension == ".anc" && TFormatSigne::AccepteFichier(AMot, AExtension, AFormateur);
    }
    static TypeProduitVantrel ProduitFormat() noexcept { return pvKalendra; }
};

// Accepts a word, but cannot be created.
class TFormatAbstrait : public TFormatSigne<5> {
    QV_CLASSE_ZEZ_FORMATTER_ABSTRAITE(TFormatAbstrait, TZezFormatter)
    using TFormatSigne::TFormatSigne;
};

class TListeEssai : public TListeZezFormatterClass {
public:
    TListeEssai(TSourceClesZez ASource, TZezFormatterClass AEcriture,
                std::vector<TZezFormatterClass> ALecture)
        : TListeZezFormatterClass(std::move(ASource)), FEcriture(AEcriture), FLecture(std::move(ALecture)) {}
    int Declarations = 0;

protected:
    void DeclarerClasses() override {
        ++Declarations;
        DefinirClasseEcriture(FEcriture);
        for (auto c : FLecture)
            AjouterClasseLecture(c);
    }

private:
    TZezFormatterClass FEcriture;
    std::vector<TZezFormatterClass> FLecture;
};

class TFichierZezBaseEssai : public TImplemente<TObjetInterfacable, IFichierZezBase> {
public:
    TFichierZezBaseEssai(std::string ANom, std::string AExtension, std::unique_ptr<TFichierReseau> AReseau)
        : FNom(std::move(ANom)), FExtension(std::move(AExtension)), FReseau(std::move(AReseau)) {}
    std::string GetExtension() override { return FExtension; }
    std::string GetNomFichier() override { return FNom; }
    TFichierReseau* GetFichierReseau() override { return FReseau.get(); }

private:
    std::string FNom, FExtension;
    std::unique_ptr<TFichierReseau> FReseau;
};

std::vector<uint8_t> Stream(uint16_t AMot, const TypeVersion& AVersion) {
    TBinaryFormatter f;
    f.EcrireWord(AMot);
    AVersion.Serialiser(f);
    return static_cast<TFluxMemoire&>(f.GetFlux()).Copier();
}

std::unique_ptr<TFichierReseau> SurOctets(std::vector<uint8_t> AOctets) {
    return TFichierReseau::CreerSurFlux(new TFluxMemoire(std::move(AOctets)), true);
}

const TZezFormatterClass A = &TFormatA::InfoClasse();
const TZezFormatterClass B = &TFormatB::InfoClasse();
const TZezFormatterClass Zero = &TFormatZero::InfoClasse();
const TZezFormatterClass Ansi = &TFormatAnsi::InfoClasse();
const TZezFormatterClass Abstrait = &TFormatAbstrait::InfoClasse();

class FormatterZez : public ::testing::Test {
protected:
    void SetUp() override {
        std::string modele = (fs::temp_directory_path() / "formatter_zez_XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(modele.data()));
        FDossier = modele;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(FDossier, ec);
    }
    std::string Fichier(const std::string& ANom, const std::vector<uint8_t>& AOctets) const {
        std::string chemin = FDossier + "/" + ANom;
        std::ofstream(chemin, std::ios::binary)
            .write(reinterpret_cast<const char*>(AOctets.data()),
                   static_cast<std::streamsize>(AOctets.size()));
        return chemin;
    }
    std::string FDossier;
};

} // namespace

TEST(FormatterZezClasses, ChoixDeLaClasseDeLecture) {
    struct Cas {
        const char* Nom;
        std::vector<uint8_t> Octets;
        std::string Extension;
        std::vector<TZezFormatterClass> Lecture;
        TZezFormatterClass Attendue;
    };
    const Cas cas[] = {
        {"vide: mot 0", {}, ".zz", {A, Zero}, Zero},
        {"un octet: mot 0", {0x48}, ".zz", {A, Zero}, Zero},
        {"un octet sans classe de signature 0", {0x48}, ".zz", {A, B}, nullptr},
        {"premier de la liste", {0x48, 0x08, 1}, ".zz", {Zero, A, B}, A},
        {"premier de la liste, ordre inverse", {0x48, 0x08, 1}, ".zz", {B, A}, B},
        {"signature inconnue", {0xFF, 0xFF}, ".zz", {A, B, Zero}, nullptr},
        {"extension voulue", {77, 0}, ".anc", {A, Ansi}, Ansi},
        {"autre extension", {77, 0}, ".zz", {A, Ansi}, nullptr},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        auto liste = Creer<TListeEssai>(nullptr, A, c.Lecture);
        auto reseau = SurOctets(c.Octets);
        reseau->Formateur().GetFlux().SetPosition(1);
        EXPECT_EQ(liste->ChercherClasseLectureFormateur(reseau->Formateur(), c.Extension), c.Attendue);
        EXPECT_EQ(reseau->Formateur().GetFlux().GetPosition(), 1) << "position kept";

        auto fichier = Creer<TFichierZezBaseEssai>("base" + c.Extension, c.Extension, SurOctets(c.Octets));
        EXPECT_EQ(liste->ChercherClasseLecture(*fichier), c.Attendue);
    }
}

TEST(FormatterZezClasses, ListeDeclareesUneFoisEtListeDeBaseVide) {
    auto liste = Creer<TListeEssai>(nullptr, B, std::vector<TZezFormatterClass>{A, B});
    EXPECT_EQ(liste->Declarations, 0);
    EXPECT_EQ(liste->ClasseEcriture(), B);
    EXPECT_EQ(liste->ClassesLecture(), (std::vector<TZezFormatterClass>{A, B}));
    EXPECT_EQ(liste->Declarations, 1);

    auto vide = Creer<TListeZezFormatterClass>(nullptr);
    EXPECT_EQ(vide->ClasseEcriture(), nullptr);
    auto reseau = SurOctets({0x48, 0x08});
    EXPECT_EQ(vide->ChercherClasseLectureFormateur(reseau->Formateur(), ".zz"), nullptr);
    auto ferme = Creer<TFichierZezBaseEssai>("base.zz", ".zz", nullptr);
    EXPECT_EQ(liste->ChercherClasseLecture(*ferme), nullptr);
}

TEST(FormatterZezClasses, DescripteursDesClasses) {
    EXPECT_EQ(A->Nom, "TFormatA");
    EXPECT_EQ(A->Parent, &TZezFormatter::InfoClasse());
    EXPECT_EQ(A->ProduitFormat(), pvKalendra);
    EXPECT_EQ(B->ProduitFormat(), pvSorelle);
    EXPECT_EQ(&A->Encodage(), &TEncodage::UTF8());
    EXPECT_EQ(&Ansi->Encodage(), &TEncodage::ANSI());
    EXPECT_FALSE(A->EstAbstraite());
    EXPECT_TRUE(Abstrait->EstAbstraite());
    EXPECT_TRUE(TZezFormatter::InfoClasse().EstAbstraite());
    auto reseau = SurOctets({});
    EXPECT_FALSE(TZezFormatter::InfoClasse().AccepteFichier(0, ".zz", reseau->Formateur()));
}

// A formatter made from another one continues its stream where it is, and has no base file.
TEST(FormatterZezClasses, FormateurDepuisUnAutre) {
    TBinaryFormatter autre(TEncodage::ANSI());
    autre.EcrireInteger(1);
    auto f = A->CreerSurFormateur(autre, nullptr);
    EXPECT_EQ(f->GetFichierZezBase(), nullptr);
    EXPECT_EQ(&f->GetFlux(), &autre.GetFlux());
    EXPECT_EQ(&f->GetEncoding(), &TEncodage::ANSI());
    f->EcrireString("é");
    autre.EcrireByte(9);
    EXPECT_EQ(static_cast<TFluxMemoire&>(autre.GetFlux()).Copier(),
              (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 0xE9, 9}));
    EXPECT_STREQ(f->NomClasse(), "TFormatA");
    EXPECT_EQ(f->ProduitFormat(), pvKalendra);
}

// On a base file, the network file takes the class's encoding and the formatter works on its stream.
TEST(FormatterZezClasses, FormateurSurFichierDeBase) {
    auto fichier = Creer<TFichierZezBaseEssai>("base.anc", ".anc", SurOctets({}));
    auto f = Ansi->CreerSurFichier(*fichier, nullptr);
    TFichierReseau* reseau = fichier->GetFichierReseau();
    EXPECT_EQ(&reseau->Formateur().GetEncoding(), &TEncodage::ANSI());
    EXPECT_EQ(&f->GetFlux(), &reseau->Formateur().GetFlux());
    EXPECT_EQ(f->GetFichierZezBase(), fichier.Get());
    f->EcrireWord(77);
    EXPECT_EQ(reseau->Formateur().GetFlux().GetTaille(), 2);

    auto ferme = Creer<TFichierZezBaseEssai>("base.zz", ".zz", nullptr);
    try {
        A->CreerSurFichier(*ferme, nullptr);
        FAIL() << "formatter over a closed file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SFichierZezBaseFerme);
    }
}

TEST(FormatterZezClasses, OperationsDeBaseNeFontRien) {
    TBinaryFormatter autre;
    auto f = A->CreerSurFormateur(autre, nullptr);
    TRef<IZezFormatter> z = Supports<IZezFormatter>(f.get()->CommeInterface());
    ASSERT_TRUE(z);
    TCustomZezDonnee* donnee = nullptr;
    TCommandeModification* commande = nullptr;
    EXPECT_FALSE(z->LireEntete(1));
    EXPECT_FALSE(z->EstDebutZezDonnee());
    EXPECT_FALSE(z->LireZezDonnee(donnee));
    EXPECT_FALSE(z->EstDebutCommande());
    EXPECT_FALSE(z->LireCommande(commande));
    EXPECT_FALSE(z->EcrireEntete(0, 0.0));
    EXPECT_FALSE(z->EcrireZezDonnee(nullptr));
    EXPECT_FALSE(z->EcrireCommande(nullptr));
    EXPECT_EQ(autre.GetFlux().GetTaille(), 0);
    TRef<IZezTranslateurNomZezDonnee> t = Supports<IZezTranslateurNomZezDonnee>(f.get()->CommeInterface());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->TraduireNomZezDonnee("COURRIERENVOYE", TypeVersion{2019}), "COURRIERENVOYE");
}

TEST_F(FormatterZez, TesterVersionFichier) {
    auto source = TSourceClesZez();
    auto liste = Creer<TListeEssai>(source, A, std::vector<TZezFormatterClass>{Abstrait, A, B});
    struct Cas {
        const char* Nom;
        std::vector<uint8_t> Octets;
        int32_t Code;
        TZezFormatterClass Classe;
        TypeVersion Version;
    };
    const Cas cas[] = {
        {"identifié", Stream(2120, {2025, 1, 0, 3}), 1, A, {2025, 1, 0, 3}},
        {"version vide", Stream(2120, {}), -1, A, {}},
        {"version en 0", Stream(2120, {0, 5}), -1, A, {0, 5}},
        {"signature inconnue", Stream(999, {2025}), -1, nullptr, {}},
        {"classe abstraite", Stream(5, {2025}), -1, Abstrait, {}},
        {"un octet", {0x48}, -1, nullptr, {}},
        {"version tronquée", {0x48, 0x08, 3, 0, 0, 0, 1, 0, 0, 0}, -2, A, {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        const std::string nom = Fichier("base.zz", c.Octets);
        TZezFormatterClass classe = B;
        TypeVersion version{9, 9};
        TGestionSecretLue gestion;
        EXPECT_EQ(liste->TesterVersionFichier(2, nom, classe, version, 7, gestion), c.Code);
        if (c.Code != -2) {
            EXPECT_EQ(classe, c.Classe);
            EXPECT_EQ(version, c.Version);
            EXPECT_EQ(static_cast<bool>(gestion), c.Classe == A);
        }
        // Closed in every case: nobody holds it any more.
        plateforme::TFichierSysteme exclusif;
        EXPECT_TRUE(exclusif
                        .Ouvrir(nom, plateforme::TypeAccesFichier::LectureEcriture,
                                plateforme::TypeOuvertureFichier::Existant,
                                plateforme::TypePartageFichier::Exclusif)
                        .Reussi());
    }
    EXPECT_EQ(TFormatA::ModeRecu, 2);
    EXPECT_EQ(TFormatA::OptionRecue, 7);
}

TEST_F(FormatterZez, TesterVersionFichierAbsentOuTenu) {
    auto liste = Creer<TListeEssai>(nullptr, A, std::vector<TZezFormatterClass>{A});
    TZezFormatterClass classe = B;
    TypeVersion version{9};
    TGestionSecretLue gestion = TGestionSecretChiffrementSymetrique::CreerParDefaut(nullptr);
    EXPECT_EQ(liste->TesterVersionFichier(1, FDossier + "/absent.zz", classe, version, 0, gestion), -3);
    EXPECT_EQ(classe, nullptr);
    EXPECT_TRUE(version.Numeros.empty());
    EXPECT_FALSE(gestion);

    const std::string nom = Fichier("tenu.zz", Stream(2120, {2025, 1}));
    plateforme::TFichierSysteme autre;
    ASSERT_TRUE(autre
                    .Ouvrir(nom, plateforme::TypeAccesFichier::LectureEcriture,
                            plateforme::TypeOuvertureFichier::Existant,
                            plateforme::TypePartageFichier::Exclusif)
                    .Reussi());
    EXPECT_EQ(liste->TesterVersionFichier(1, nom, classe, version, 0, gestion), -2);
    autre.Fermer();
    EXPECT_EQ(liste->TesterVersionFichier(1, nom, classe, version, 0, gestion), 1);
}

// The version is read from the formatter's position, which is given back, even on a failure.
TEST(FormatterZezClasses, TesterVersionFormateurDepuisLaPosition) {
    auto liste = Creer<TListeEssai>(nullptr, A, std::vector<TZezFormatterClass>{A});
    std::vector<uint8_t> octets = Stream(2120, {1, 2});
    std::vector<uint8_t> double_ = octets;
    double_.insert(double_.end(), octets.begin(), octets.end());
    auto reseau = SurOctets(double_);
    TFlux& flux = reseau->Formateur().GetFlux();
    flux.SetPosition(static_cast<int64_t>(octets.size()));
    TZezFormatterClass classe;
    TypeVersion version;
    TGestionSecretLue gestion;
    EXPECT_EQ(liste->TesterVersionFormateur(0, reseau->Formateur(), ".zz", classe, version, 0, gestion), 1);
    EXPECT_EQ(TFormatA::PositionAuDebut, static_cast<int64_t>(octets.size()));
    EXPECT_EQ(flux.GetPosition(), static_cast<int64_t>(octets.size()));
    EXPECT_EQ(version, (TypeVersion{1, 2}));

    // A count far beyond the bytes left: the reading fails, the position comes back.
    auto tronque = SurOctets({0x48, 0x08, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0});
    EXPECT_THROW(liste->TesterVersionFormateur(0, tronque->Formateur(), ".zz", classe, version, 0, gestion),
                 EReadError);
    EXPECT_EQ(tronque->Formateur().GetFlux().GetPosition(), 0);
}
