#pragma once
// Consistency checks of the tables of a loaded base. A table verifier belongs to one client-server
// table: it holds the checks of each article, the checks of the whole table and the correctors of
// its reference fields, and runs them in two passes (references, then business checks), each
// optionally repairing. Every problem becomes a line of text; a pass answers one error result
// holding its text, or nothing when all is well.
//
//   class TVerifEleves : public TVerificateurTable {
//       using TVerificateurTable::TVerificateurTable;
//       void Initialiser() override {
//           TVerificateurTable::Initialiser();
//           DeclarerCorrecteurReference(Creer<TCorrecteurSuppression>("Classe"));
//           AjouterVerificationArticle(std::make_unique<TVerifNomNonVide>());
//       }
//   };
//   auto v = CreerVerificateurTable<TVerifEleves>(base, eleves, true);
//   TRef<IResultat> r = v->VerifierReferencements(TImplOptionsVerification::CreerOptions(ovCorrection),
//                                                 {}, nullptr);
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Resultat.h"
#include "CommunProduits/base/Serialisable.h"
#include "CommunProduits/data/CorrecteursArticle.h"
#include "CommunProduits/data/XiClientServeur.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

class TBaseXi;

// ---- Options ----

enum TypeOptionVerification : uint8_t {
    ovCorrection = 1,          // after a failed test, correct and test again
    ovArretPremiereErreur = 2, // the first error ends the whole run
    ovForce = 4,               // pending user input never interrupts the run
    ovAvecRapports = 8,        // set by the options object when it has reports
    ovServiceVerification = 64 // the periodic verification service
};
// A set of TypeOptionVerification bits.
using TypeOptionsVerification = uint8_t;

inline constexpr const char* SExceptionSurTestVerificateur = "EXCEPTION SUR TEST VÉRIFICATEUR : ";
inline constexpr const char* SExceptionSurCorrectionVerificateur = "EXCEPTION SUR CORRECTION VÉRIFICATEUR : ";
inline constexpr const char* SErreurSurVerificationDeBase = "Erreur sur vérification de base : ";
inline constexpr const char* SErreurSurCorrectionDeBase = "Erreur sur correction de base : ";
inline constexpr const char* SArticleNonVerifieReferencements =
    "%s - Article n°%d non vérifié à cause d'erreurs de référencements";
inline constexpr const char* SArticleNumeroReferencement = "Article numéro %d : ";
inline constexpr const char* SLigneCorrectionReference = "   %s - %s";
inline constexpr const char* SLigneExceptionCorrectionReference = "   %s - Exception sur correction = %s";
inline constexpr const char* SResumeCorrections = "RÉSUMÉ CORRECTIONS";
inline constexpr const char* SCleAbsenteDictionnaire = "Clé absente du dictionnaire : %s";
inline constexpr const char* SRapportSansTable = "Rapport de vérification sans table";
inline constexpr const char* SRapportTableIntrouvable = "Table stockée %s introuvable pour le rapport";
inline constexpr const char* SRapportNombreInvalide = "Nombre d'articles du rapport invalide : %d";

// Whether the calling thread has user input (keyboard, mouse, touch...) waiting. A program without
// a user keeps the default, which answers false; an interactive one installs its own test.
using TTestEntreeUtilisateur = bool (*)();
extern TTestEntreeUtilisateur TestEntreeUtilisateurEnAttente;

// ---- Reports ----

// A named report that checks fill while they run; the caller normalises it before reading it.
class TRapportVerification : public TObjetSerialisable {
    QV_CLASSE_SERIALISABLE(TRapportVerification, TObjetSerialisable)
public:
    explicit TRapportVerification(bool ALiberationAutomatique = true) noexcept
        : TObjetSerialisable(ALiberationAutomatique) {}
    explicit TRapportVerification(std::string ANom) : TObjetSerialisable(true), FNom(std::move(ANom)) {}
    // Without it a literal would pick the constructor of the Boolean.
    explicit TRapportVerification(const char* ANom) : TRapportVerification(std::string(ANom)) {}

    const std::string& Nom() const noexcept { return FNom; }
    virtual void Normaliser() {}

    // The name.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TRapportVerification() override = default;

private:
    std::string FNom;
};

// Collects article numbers of one table.
class TRapportVerificationListeNumeros : public TRapportVerification {
    QV_CLASSE_SERIALISABLE(TRapportVerificationListeNumeros, TRapportVerification)
public:
    explicit TRapportVerificationListeNumeros(bool ALiberationAutomatique = true) noexcept
        : TRapportVerification(ALiberationAutomatique) {}
    TRapportVerificationListeNumeros(std::string ANom, TXiClientServeur_* AXiListe)
        : TRapportVerification(std::move(ANom)), FXiListe(AXiListe) {}

    TXiClientServeur_* XiListe() const noexcept { return FXiListe; }
    const std::vector<uint32_t>& NumerosArticles() const noexcept { return FNumerosArticles; }
    // Duplicates allowed until Normaliser.
    void AjouterNumero(uint32_t ANumero) { FNumerosArticles.push_back(ANumero); }
    // Keeps the numbers whose article still exists, ascending, without duplicates.
    void Normaliser() override;

    // After the name: the table's storage name, the count and the articles' Idents. Reading finds
    // the stored table of that name in the formatter's serialisation context and turns the Idents
    // back into numbers. A number or an Ident without article raises EExceptionArticleInexistant.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TRapportVerificationListeNumeros() override = default;

private:
    TXiClientServeur_* FXiListe = nullptr;
    std::vector<uint32_t> FNumerosArticles;
};

// ---- Options objects ----

struct IOptionsVerification : virtual IInterface {
    QV_INTERFACE("{54D36AA6-CA43-401D-A86B-3360684C3DB6}");
    virtual TypeOptionsVerification Options() = 0;
    virtual bool ArretDemande() = 0;
    virtual void SetArretDemande(bool AValeur) = 0;
    virtual std::vector<TRef<TRapportVerification>> Rapports() = 0;
    // Null without reports; with reports, EListError for a name that has none.
    virtual TRapportVerification* RapportDeNom(const std::string& ANom) = 0;
};

class TImplOptionsVerification : public TImplemente<TObjetInterfacable, IOptionsVerification> {
public:
    // Reports set ovAvecRapports; two reports of one name raise EListError.
    explicit TImplOptionsVerification(TypeOptionsVerification AOptions,
                                      std::vector<TRef<TRapportVerification>> ARapports = {});
    static TRef<IOptionsVerification> CreerOptions(TypeOptionsVerification AOptions,
                                                   std::vector<TRef<TRapportVerification>> ARapports = {});

    TypeOptionsVerification Options() override { return FOptions; }
    bool ArretDemande() override { return FArretDemande; }
    void SetArretDemande(bool AValeur) override { FArretDemande = AValeur; }
    std::vector<TRef<TRapportVerification>> Rapports() override { return FRapports; }
    TRapportVerification* RapportDeNom(const std::string& ANom) override;

protected:
    ~TImplOptionsVerification() override = default;

private:
    TypeOptionsVerification FOptions;
    bool FArretDemande = false;
    std::vector<TRef<TRapportVerification>> FRapports;
    std::unordered_map<std::string, TRapportVerification*> FRapportsParNom;
};

// The state of one check loop, shared by the checks of one call.
class TOptionsVerificationArticle : public TImplOptionsVerification {
public:
    using TImplOptionsVerification::TImplOptionsVerification;

    int32_t NombreCorrections = 0;
    // A correction that cannot repair clears it.
    bool ContinuerCorrection = true;
    // A check clears it to end the article pass of its table.
    bool ContinuerArticles = true;

protected:
    ~TOptionsVerificationArticle() override = default;
};

// ---- Checks ----

class TVerificationUnitaire {
public:
    TVerificationUnitaire() = default;
    virtual ~TVerificationUnitaire() = default;
    TVerificationUnitaire(const TVerificationUnitaire&) = delete;
    TVerificationUnitaire& operator=(const TVerificationUnitaire&) = delete;

    // The name in the lines of text; by default the C++ class name without its namespaces.
    virtual std::string NomClasse() const;

    virtual TRef<IResultat> GenerationErreurStandard(const std::string& AInfos);
    virtual void Init(TBaseXi* ABaseXi, TXiClientServeur_* AXi);

    TBaseXi* BaseXi() const noexcept { return FBaseXi; }
    TXiClientServeur_* XiObj() const noexcept { return FXiObj; }
    int64_t TickCount() const noexcept { return FTickCount; }
    void SetTickCount(int64_t AValeur) noexcept { FTickCount = AValeur; }

    // Corrections through the verified operations of the table; they never raise, the message says
    // what happened.
    TRef<IResultat> SuppressionArticle(uint32_t ANumeroArticle);
    TRef<IResultat> ModificationArticle(uint32_t ANumeroArticle, const void* ARecord);
    // Appends (after CR LF when AStrErreur is not empty) the message of AErreurFille and those of its
    // descendants, each on a line, then releases AErreurFille.
    static void ChainerErreurEtDetruireErreurFille(std::string& AStrErreur, TRef<IResultat>& AErreurFille);

protected:
    TBaseXi* FBaseXi = nullptr;
    TXiClientServeur_* FXiObj = nullptr;
    int64_t FTickCount = 0;
};

class TVerificationArticle : public TVerificationUnitaire {
public:
    using TVerificationUnitaire::GenerationErreurStandard;
    // Null for article 0.
    virtual TRef<IResultat> GenerationErreurStandard(const std::string& AInfos, uint32_t ANumeroArticle);
    // Also clears IgnorerSurServiceVerification.
    void Init(TBaseXi* ABaseXi, TXiClientServeur_* AXi) override;
    // Null when the article is sound.
    virtual TRef<IResultat> Tester(uint32_t ANumeroArticle, TOptionsVerificationArticle& AOptions);
    // What was done, or null. Here nothing can be repaired: clears ContinuerCorrection.
    virtual TRef<IResultat> Corriger(uint32_t ANumeroArticle, TOptionsVerificationArticle& AOptions);

    bool IgnorerSurServiceVerification() const noexcept { return FIgnorerSurServiceVerification; }
    void SetIgnorerSurServiceVerification(bool AValeur) noexcept { FIgnorerSurServiceVerification = AValeur; }

protected:
    bool FIgnorerSurServiceVerification = false;
};

class TVerificationTable : public TVerificationUnitaire {
public:
    virtual TRef<IResultat> Tester(TOptionsVerificationArticle& AOptions);
    // Here: null, and clears ContinuerCorrection.
    virtual TRef<IResultat> Corriger(TOptionsVerificationArticle& AOptions);
};

struct TVerificationArticles {
    // Tests the article and, with ovCorrection, corrects and tests again, at most three
    // corrections; appends the check's line to AStrErreur when it found something.
    static void VerifierLArticleNumero(TVerificationArticle& AVerificateur, uint32_t ANumeroArticle,
                                       TOptionsVerificationArticle& AOptions, std::string& AStrErreur);
};

// ---- Table verifier ----

class TVerificateurTable;
// Makes a verifier of one class for a table, declaring its checks when AAvecInit.
using TFabriqueVerificateurTable = std::unique_ptr<TVerificateurTable> (*)(TBaseXi* ABaseXi,
                                                                           TXiClientServeur_* AXi,
                                                                           bool AAvecInit);
// Referencing-faulty article numbers by table class name.
using TArticlesEnErreurParTable = std::map<std::string, std::vector<uint32_t>>;

class TVerificateurTable {
public:
    // C++ constructors cannot reach a subclass's Initialiser: CreerVerificateurTable builds and
    // initialises.
    TVerificateurTable(TBaseXi* ABaseXi, TXiClientServeur_* AXi) noexcept : FBaseXi(ABaseXi), FXiObj(AXi) {}
    virtual ~TVerificateurTable() = default;
    TVerificateurTable(const TVerificateurTable&) = delete;
    TVerificateurTable& operator=(const TVerificateurTable&) = delete;

    // By default the C++ class name without its namespaces.
    virtual std::string NomClasse() const;

    // Forgets every check and corrector; a subclass calls it first, then declares its own.
    virtual void Initialiser();

    TBaseXi* BaseXi() const noexcept { return FBaseXi; }
    TXiClientServeur_* XiObj() const noexcept { return FXiObj; }
    // The table's class name: the key of the verifier in a base verifier.
    std::string ClassXi() const;

    void AjouterVerificationArticle(std::unique_ptr<TVerificationArticle> AVerification);
    void
    AjouterVerificationArticleAIgnorerSurServiceVerif(std::unique_ptr<TVerificationArticle> AVerification);
    void AjouterVerificationTable(std::unique_ptr<TVerificationTable> AVerification);
    // Article and table checks go to their list; any other kind is dropped.
    void AjouterVerificationUnitaire(std::unique_ptr<TVerificationUnitaire> AVerification);
    // Kept when the corrector accepts the table; EListError for a second corrector of one field.
    void DeclarerCorrecteurReference(const TRef<ICorrecteurArticle>& ACorrecteur);

    const std::vector<std::unique_ptr<TVerificationArticle>>& VerificateursArticles() const noexcept {
        return FVerificateursArticles;
    }
    const std::vector<std::unique_ptr<TVerificationTable>>& VerificateursTable() const noexcept {
        return FVerificateursTable;
    }
    size_t NombreCorrecteurs() const noexcept { return FCorrecteursArticles.size(); }

    // Empty AArticlesAVerifier: every article, ascending. AArticlesEnErreur null: not wanted.
    TRef<IResultat> VerifierReferencements(IOptionsVerification* AOptions,
                                           std::span<const uint32_t> AArticlesAVerifier,
                                           TArticlesEnErreurParTable* AArticlesEnErreur);
    // AArticlesEnErreur: the numbers the referencing pass found faulty in this table.
    TRef<IResultat> VerifierSpecifiques(IOptionsVerification* AOptions,
                                        std::span<const uint32_t> AArticlesAVerifier,
                                        std::span<const uint32_t> AArticlesEnErreur);

    // Repairs the given articles with a verifier of AClasse: its own declarations when
    // AVerificateurs is empty, else only the given checks. The outcome becomes a child of
    // AErreurMere, made "RÉSUMÉ CORRECTIONS" when empty.
    static void CorrigerUnitaire(TFabriqueVerificateurTable AClasse, TBaseXi* ABaseXi, TXiClientServeur_* AXi,
                                 std::vector<std::unique_ptr<TVerificationUnitaire>> AVerificateurs,
                                 TRef<IResultat>& AErreurMere, std::span<const uint32_t> AArticlesACorriger);

    // The article check of greatest TickCount above AValeurMax (ties keep the earlier one).
    void ChercherCoutMaximum(TVerificationArticle*& AVerificateur, int64_t& AValeurMax, int32_t& ARang) const;

protected:
    TBaseXi* FBaseXi;
    TXiClientServeur_* FXiObj;
    std::vector<std::unique_ptr<TVerificationArticle>> FVerificateursArticles;
    std::vector<std::unique_ptr<TVerificationTable>> FVerificateursTable;
    std::unordered_map<const TInfoChamp*, TRef<ICorrecteurArticle>> FCorrecteursArticles;

private:
    std::vector<uint32_t> ArticlesAVerifier(std::span<const uint32_t> AArticles) const;
};

// Declares the report classes, so that a reader can create them from their names.
void DeclarerClassesVerification_Data();

template <class T>
std::unique_ptr<TVerificateurTable> CreerVerificateurTable(TBaseXi* ABaseXi, TXiClientServeur_* AXi,
                                                           bool AAvecInit) {
    auto v = std::make_unique<T>(ABaseXi, AXi);
    if (AAvecInit)
        v->Initialiser();
    return v;
}

} // namespace qv
