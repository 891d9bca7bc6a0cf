#pragma once
// The verifier of a whole in-memory base: one table verifier per table and global checks that
// look at several tables at once. It runs on demand, after a base was read, and in the background
// as a main-loop service (at most every 2000 ms, only after the base changed, giving way to the
// user unless it repairs or is forced).
//
//   class TMonVerificateur : public TVerificateurBase {
//       using TVerificateurBase::TVerificateurBase;
//       void CreerVerificateursTables() override {
//           AjouterVerificateurTable(CreerVerificateurTable<TVerifEleves>(BaseXi(), eleves, true));
//       }
//   };
//   TRef<TMonVerificateur> v = CreerVerificateurBase<TMonVerificateur>(base, false, rapporteur);
//   v->SetValide(true);     // activates the background service
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/ServicesApplication.h"
#include "CommunProduits/base/Verifiable.h"
#include "CommunProduits/data/VerificationTables.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qv {

class TBaseXi;
class TPublisher;
struct TypeOperationXi;

inline constexpr const char* SDetectionProblemesReferencements = "DETECTION DE PROBLEMES DE REFERENCEMENTS";
inline constexpr const char* SDetectionProblemesMetiers = "DETECTION PROBLEMES VERIFICATIONS METIERS";
inline constexpr const char* SDetectionProblemesVerification = "DETECTION PROBLEMES !!";
inline constexpr const char* STitreErreurBaseDeDonnees = "Erreur Base de données";
inline constexpr const char* SErreursVerificationsFinLecture =
    "---------------------------------------\r\nERREURS VERIFICATIONS FIN LECTURE";
inline constexpr const char* STopDureesVerificateurs = "TOP 10 des durées de vérificateurs (total = %d ms) :";
inline constexpr const char* SLigneDureeVerificateur =
    "  %2d : %d ms pour le vérificateur n°%d de la table %s";
inline constexpr const char* SVerificateurTableAbsent = "Aucun vérificateur pour la table %s";

// Milliseconds between two runs of the background verification.
inline constexpr int64_t CDelaiServiceVerification = 2000;

// Whether the Control key is held down now: an end-of-read verification then repairs. A program
// without a keyboard keeps the default, which answers false.
using TTestToucheControle = bool (*)();
extern TTestToucheControle TestToucheControleEnfoncee;

// Where a verifier reports the errors it found; given by the program that owns the base.
struct IRapporteurErreursBase : virtual IInterface {
    QV_INTERFACE("{0D7B5A3E-3C61-4B8F-9E27-6A1C2F4D8B90}");
    virtual void SignalerErreur(const std::string& ATitre, const TRef<IResultat>& AResultat,
                                const std::string& ACle, bool AValeur, bool AService) = 0;
    virtual void RetirerErreur(const std::string& ACle) = 0;
};

// A check of several tables at once; runs only when at least one option is set.
class TVerificateurGlobal {
public:
    explicit TVerificateurGlobal(TBaseXi* ABaseXi) noexcept : FBaseXi(ABaseXi) {}
    virtual ~TVerificateurGlobal() = default;
    TVerificateurGlobal(const TVerificateurGlobal&) = delete;
    TVerificateurGlobal& operator=(const TVerificateurGlobal&) = delete;

    TBaseXi* BaseXi() const noexcept { return FBaseXi; }
    virtual TRef<IResultat> Tester(TOptionsVerificationArticle& AOptions) = 0;
    virtual TRef<IResultat> Corriger(TOptionsVerificationArticle& AOptions) = 0;
    // Exceptions of Tester and Corriger pass through.
    TRef<IResultat> Verifier(IOptionsVerification* AOptions);

private:
    TBaseXi* FBaseXi;
};

class TVerificateurBase;

// The background verification: runs the verifier with the service option on each main-loop turn.
class TServiceVantrelVerificateurBase : public TServiceVantrelNonReentrant {
public:
    explicit TServiceVantrelVerificateurBase(TVerificateurBase* AVerificateur);
    bool Traiter() override;
    // The verifier is going: the service does nothing from then on.
    void Detacher() noexcept { FVerificateur = nullptr; }

protected:
    ~TServiceVantrelVerificateurBase() override = default;

private:
    TVerificateurBase* FVerificateur; // not owned
    TRef<IOptionsVerification> FOptions;
};

class TVerificateurBase : public TCustomVerifiable {
public:
    // Inactive once initialised; CreerVerificateurBase builds and initialises.
    TVerificateurBase(TBaseXi* ABaseXi, bool AVerifierEnFinLecture, TRef<IRapporteurErreursBase> ARapporteur,
                      TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes);
    const char* NomClasse() const noexcept override { return "TVerificateurBase"; }

    // Creates the table verifiers and the global checks, registers the service, then makes the
    // verifier inactive. Once.
    void Initialiser();

    // EListError for a second verifier of one table class.
    void AjouterVerificateurTable(std::unique_ptr<TVerificateurTable> AVerificateur);
    void AjouterVerificateurGlobal(std::unique_ptr<TVerificateurGlobal> AVerificateur);
    // EListError when the table has none.
    TVerificateurTable& VerificateurDeTable(TXiClientServeur_* AXi);

    // Null options: options 0 without reports.
    virtual TRef<IResultat> Verifier(IOptionsVerification* AOptions);
    TRef<IResultat> Verifier(uint32_t AOptions) override;
    TRef<IResultat> VerifierFinLecture();

    TBaseXi* BaseXi() const noexcept { return FBaseXi; }
    const std::string& Identifiant() const noexcept { return FIdentifiant; }
    bool BaseModifiee() const noexcept { return FBaseModifiee; }
    TServiceVantrelVerificateurBase* Service() const noexcept { return FService.Get(); }

protected:
    ~TVerificateurBase() override;

    // The reaction to a run that found errors; nothing here.
    virtual void TraiterErreurs(IOptionsVerification* AOptions, const TRef<IResultat>& AResultat);
    virtual void CreerVerificateursTables() = 0;
    virtual void CreerVerificateursGlobaux() {}

    // The global checks, in declaration order.
    std::vector<std::unique_ptr<TVerificateurGlobal>>& VerificateursGlobaux() noexcept {
        return FVerificateursGlobaux;
    }

private:
    void ChangementActivite();
    void SurEvenement(TPublisher& ASender, std::span<const std::string> AEvenement, void* AArg);
    void SurNotificationXi(const TypeOperationXi& AOperation);
    bool EntreeEnAttente(TypeOptionsVerification AOptions) const;
    void TracerCouts(int64_t ADuree);

    std::string FIdentifiant;
    TBaseXi* FBaseXi;
    TRef<IRapporteurErreursBase> FRapporteur;
    std::map<std::string, std::unique_ptr<TVerificateurTable>> FVerificateursTables;
    std::vector<std::unique_ptr<TVerificateurGlobal>> FVerificateursGlobaux;
    bool FVerifierEnFinLecture;
    TRef<TServiceVantrelVerificateurBase> FService;
    TLectureCompteurMillisecondes FCompteur;
    int64_t FProchaineVerification = 0;
    bool FBaseModifiee = false;
    bool FInitialise = false;
    bool FAbonne = false;
};

// The end-of-read verification of the verifier that a stored base keeps (as an interface); null
// when it is none or not a base verifier.
TRef<IResultat> VerifierFinLectureDe(IInterface* AVerificateur);

template <class T, class... A> TRef<T> CreerVerificateurBase(A&&... AArgs) {
    TRef<T> v = Creer<T>(std::forward<A>(AArgs)...);
    v->Initialiser();
    return v;
}

} // namespace qv
