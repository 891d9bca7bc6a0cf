#pragma once
// The local cache of the synchronised external files: the in-memory to-do list of the files still
// to check or to download (which one goes next, when to give up on one), and the downloader that
// fetches one file from the data server in 64 KiB pieces through the server's cache service.
// Both are driven by the cache's timer on one thread; nothing is locked.
//
//   TTableInfosFichierATraiter aFaire;
//   aFaire.Ajouter(n, EFX_ATransferer);
//   uint32_t suivant;
//   if (aFaire.PremierATransferer(suivant))
//       telechargeur.CommencerTelechargement(suivant, false, callback);
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/DescriptionServices.h"
#include "CommunProduits/base/JournalEvenements.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/XiType.h"
#include "web-server/project/FichiersExternesResultats.h"
#include "web-server/project/FichiersExternesTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// ---- Files to process ----

enum TypeEtatFichierExterne : uint8_t { EFX_AAnalyser, EFX_ATransferer };
QV_INFO_TYPE_ENUMERATION(TypeEtatFichierExterne, "TypeEtatFichierExterne", "EFX_AAnalyser", "EFX_ATransferer");

struct TypeInfosFichierATraiter {
    uint32_t FNumeroFichierExterne = 0;
    TypeEtatFichierExterne FEtat = EFX_AAnalyser;
    // Local date of the last change of state or of the last error.
    TDateTime FDate = 0;
    // Errors since the last change of state.
    uint32_t FNombreErreur = 0;
    // Higher first.
    uint32_t FPriorite = 0;

    std::string StrEtat() const;
};
QV_CHAMPS(TypeInfosFichierATraiter, QV_CHAMP(FNumeroFichierExterne), QV_CHAMP(FEtat), QV_CHAMP(FDate),
          QV_CHAMP(FNombreErreur), QV_CHAMP(FPriorite));

// Errors tolerated before an entry is given up, per state.
inline constexpr uint32_t CMaxErreursAAnalyser = 20;
inline constexpr uint32_t CMaxErreursATransferer = 5;

// The present local date-time; tests give their own clock.
using TLectureDateHeure = TDateTime (*)();
TDateTime DateHeureLocaleCourante();

class TTableInfosFichierATraiter : public TXi<TypeInfosFichierATraiter> {
public:
    explicit TTableInfosFichierATraiter(TLectureDateHeure AMaintenant = DateHeureLocaleCourante);
    const char* NomClasse() const noexcept override { return "TTableInfosFichierATraiter"; }

    // Traces go there, category "TRACE"; none without journal.
    TRef<IAdminJournalEvenement> Journal;
    // Names the files in the traces; not owned, may be none.
    TXiFichierExterne* TableFichiersExternes = nullptr;

    void Ajouter(uint32_t ANumeroFichierExterne, TypeEtatFichierExterne AEtat);
    // Errors and priority of an existing entry are kept.
    void AjouterOuMettreAJour(uint32_t ANumeroFichierExterne, TypeEtatFichierExterne AEtat);
    // A change of state clears the error count; the same state changes nothing.
    void ChangerEtat(uint32_t ANumeroFichierExterne, TypeEtatFichierExterne AEtat);
    void ChangerPriorite(uint32_t ANumeroFichierExterne, uint32_t APriorite);
    // A fatal error drops the entry; an ordinary one counts, drops the entry past the state's limit,
    // else moves it behind the others of its state and priority.
    void SignalerErreur(uint32_t ANumeroFichierExterne, bool AErreurFatale);
    void Supprimer(uint32_t ANumeroFichierExterne);
    void SupprimerArticle(uint32_t ANumeroArticle) { TXi::SupprimerArticle(ANumeroArticle); }
    bool Chercher(uint32_t ANumeroFichierExterne, uint32_t& ANumeroArticle, TypeInfosFichierATraiter& AInfos);
    uint32_t GetNumeroFichierExterne(uint32_t ANumeroArticle) const;
    // The file to transfer first: highest priority, then the entry unchanged for longest.
    bool PremierATransferer(uint32_t& ANumeroFichierExterne);
    // Entry numbers of that state in work order; all of them when ANombreMax <= 0.
    std::vector<uint32_t> NumerosArticlesDansEtat(TypeEtatFichierExterne AEtat, int32_t ANombreMax);

private:
    void Tracer(const std::string& ATexte);
    std::string CheminFichier(uint32_t ANumeroFichierExterne);
    std::string Decrire(const TypeInfosFichierATraiter& AInfos);

    TLectureDateHeure FMaintenant;
    TIndexComparaison<TypeInfosFichierATraiter>* FParFichier;  // owned by the table
    TIndexComparaison<TypeInfosFichierATraiter>* FOrdreTravail; // owned by the table
};

// ---- Piecewise download ----

enum TypeEtatTelechargement : uint8_t {
    ET_Aucun,
    ET_EnAttente,
    ET_PretPourBoutSuivant,
    ET_Termine,
    // More bytes came than the file holds: the owner records an error and resets.
    ET_EnErreur,
};

// What the data server calls back with each piece; invocable so that it crosses the link.
struct ICallbackTelechargementFichiersExternes : virtual IInterface {
    QV_INTERFACE("{1DFCDA46-63FE-453D-9C25-A36E61E3A650}");
    virtual void SurReceptionTelechargement(std::vector<uint8_t> ADonnees,
                                            TypeCompteRenduActionFichierExterne ACompteRendu) = 0;
};
QV_SERVICE_INVOCABLE(ICallbackTelechargementFichiersExternes,
                     QV_METHODE(SurReceptionTelechargement, "ADonnees", "ACompteRendu"));

// The data server's cache service: sends back at most ATailleATelecharger bytes of the file from
// APosition through ACallback; returns before the answer.
struct IServiceGestionCacheFichiersExternes : virtual IInterface {
    QV_INTERFACE("{AABBCC23-6B77-44BB-A771-99DF4D63C167}");
    virtual void Telecharger(uint32_t ANumeroFichierExterne, int64_t APosition, int64_t ATailleATelecharger,
                             ICallbackTelechargementFichiersExternes* ACallback) = 0;
};
QV_SERVICE_INVOCABLE(IServiceGestionCacheFichiersExternes,
                     QV_METHODE(Telecharger, "ANumeroFichierExterne", "APosition", "ATailleATelecharger",
                                "ACallback"));

inline constexpr int64_t CTailleBoutTelechargement = 0x10000;
inline constexpr int64_t CDelaiReponseTelechargement = 60000;

class TGestionnaireTelechargementFichierExterne {
public:
    // The table and the base are not owned; AJournal may be none.
    TGestionnaireTelechargementFichierExterne(TXiFichierExterne* ATableFichiersExternes, TBaseXi* ABaseXi,
                                              TRef<IAdminJournalEvenement> AJournal,
                                              TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes);

    void Reset();
    // Nothing for an absent article. Does not empty the contents: Reset before a new download.
    void CommencerTelechargement(uint32_t ANumeroFichierExterne, bool AFichierEntier,
                                 TRef<ICallbackTelechargementFichiersExternes> ACallback);
    void TelechargerBoutSuivant();
    void NotificationArriveeDonnees(const std::vector<uint8_t>& ADonnees);
    bool EnAttenteDepuisTropLongtemps() const;

    TypeEtatTelechargement Etat() const noexcept { return FEtat; }
    uint32_t NumeroFichierExterne() const noexcept { return FNumeroFichierExterne; }
    const std::vector<uint8_t>& Contenu() const noexcept { return FContenu; }

private:
    void DemanderBout();

    std::vector<uint8_t> FContenu;
    TXiFichierExterne* FTableFichiersExternes;
    TypeEtatTelechargement FEtat = ET_Aucun;
    int64_t FTickcountMax = 0;
    int64_t FTailleATelecharger = 0;
    TypeFichierExterne FFichierExterne;
    uint32_t FNumeroFichierExterne = 0;
    TBaseXi* FBaseXi;
    TRef<ICallbackTelechargementFichiersExternes> FCallback;
    TRef<IAdminJournalEvenement> FJournalEvenement;
    TLectureCompteurMillisecondes FCompteur;
};

} // namespace qv
