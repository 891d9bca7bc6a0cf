#pragma once
// Reading a stored base: from its own base file, from a stream received or built in memory, and the
// corrected re-reading (file, written to memory, read back) used when stored commands clash with the
// initial articles. Every way ends in LireDonneesBase, which reads each stored element through the
// base file object, converts, replays buffered commands, checks and fires the base's events in a
// fixed order.
//
//   TLectureZezBase lecture(*base);
//   TRef<IResultat> r = lecture.LireBaseDepuisFichiers({"/bases/lycee.zz"});
//   // r: warnings and non-fatal errors under titled nodes; a base that cannot be used raises
//   // EExceptionAbandonLecture after the base was closed.
//
// The hooks (user parameters, checks, patches...), the post-read controllers, the result observer
// and the compaction are the base's: products override the hooks on their stored base, so that
// every object that reads or writes it uses them. Used by the thread that owns the base.
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/Progression.h"
#include "CommunProduits/data/ArticlesInitiaux.h"
#include "CommunProduits/data/ExceptionsZez.h"
#include "CommunProduits/data/FichierReseau.h"
#include "CommunProduits/data/ZezBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// Error titles under which the results of the reading's steps are gathered.
inline constexpr const char* STitreErreurLectureBase = "Erreur lecture base";
inline constexpr const char* STitreErreursLireBaseDepuisStream = "Erreurs LireBaseDepuisStream";
inline constexpr const char* STitreErreursLireBaseDepuisFichiers = "Erreurs LireBaseDepuisFichiers";
inline constexpr const char* STitreErreursInitialiserInfosUtilisateur = "Erreurs InitialiserInfosUtilisateur";
inline constexpr const char* STitrePatchsCorrectifs = "PATCHS CORRECTIFS";

// Progress texts.
inline constexpr const char* SChargementBaseEnCours = "Chargement base en cours ...";
inline constexpr const char* SDetectionProblemesCorrection = "Détection problèmes. Correction en cours ...";
inline constexpr const char* SEcritureBaseEnCours = "Ecriture base en cours ...";
inline constexpr const char* SLectureDeLaBase = "Lecture de la base %s";
inline constexpr const char* SConversionDeLaBase = "Conversion de la base de %s en %s";
inline constexpr const char* SChargementParametresUtilisateur = "Chargement des paramètres utilisateur";

inline constexpr const char* SFichierNonVerrouille = "Fichier %s non verrouillé";
inline constexpr const char* SCopieFichierIncomplete = "Copie du fichier %s incomplète (%d octets sur %d)";
inline constexpr const char* SBaseVersionSuperieure =
    "La base que vous souhaitez ouvrir a été enregistrée avec une version supérieure";
// Identification failures other than a later version.
inline constexpr const char* SBaseFichierAbsent = "Le fichier de base %s n'existe pas";
inline constexpr const char* SBaseFichierIllisible = "Le fichier de base %s ne peut pas être lu";
inline constexpr const char* SBaseFormatInconnu = "Le format du fichier de base %s n'est pas reconnu";
// A converted file whose commands still cannot be replayed.
inline constexpr const char* SConversionSansEffet =
    "La base %s est toujours d'une version antérieure après sa conversion";

// Flags of LireBaseDepuisStream.
inline constexpr uint8_t CLectureFluxRecu = 1 << 0;      // received from the data server: no state 8
inline constexpr uint8_t CLectureFluxAgglomere = 1 << 1; // embedded in an aggregated binary stream

// Renewal modes handed to the base file's reading.
inline constexpr uint8_t CRenouvellementFlux = 0;
inline constexpr uint8_t CRenouvellementFichiers = 1;
inline constexpr uint8_t CRenouvellementForce = 2;

// ---- Stream providers ----

// Gives the base file the stream a reading works on, for the time of the reading.
struct IFournisseurFluxLecture : virtual IInterface {
    QV_INTERFACE("{9D8C2F1C-8C9D-4605-9FC1-1A874942EE6A}");
    virtual void Debuter(IFichierZezBase& AFichier) = 0;
    // Puts the base file's previous network file back.
    virtual void Terminer(IFichierZezBase& AFichier) = 0;

protected:
    ~IFournisseurFluxLecture() override = default;
};

class TFournisseurFluxLecture : public TImplemente<TObjetInterfacable, IFournisseurFluxLecture> {
public:
    void Debuter(IFichierZezBase& AFichier) override;
    void Terminer(IFichierZezBase& AFichier) override;

protected:
    ~TFournisseurFluxLecture() override;
    // Fills the memory stream made for the reading.
    virtual void RemplirFlux(IFichierZezBase& AFichier, TFlux& AFlux) { (void)AFichier, (void)AFlux; }
    // The stream to read in place; none: a memory stream is made and filled.
    virtual TFlux* FluxSource() { return nullptr; }
    bool Debute() const noexcept { return FDebute; }

private:
    std::unique_ptr<TFichierReseau> FTemporaire;
    TFichierReseau* FPrecedent = nullptr;
    bool FDebute = false;
};

// Copies the file opened and locked by the opening into memory. At the end, what the reading found
// incomplete at the end of the copy is cut off the locked file.
class TFournisseurFluxLectureFichiersVerrouilles : public TFournisseurFluxLecture {
public:
    void Terminer(IFichierZezBase& AFichier) override;

protected:
    void RemplirFlux(IFichierZezBase& AFichier, TFlux& AFlux) override;
};

// Extracts the base stream embedded in an aggregated binary stream.
class TFournisseurFluxLectureFluxAgglomere : public TFournisseurFluxLecture {
public:
    explicit TFournisseurFluxLectureFluxAgglomere(IFormatter& ASource) noexcept : FSource(ASource) {}

protected:
    void RemplirFlux(IFichierZezBase& AFichier, TFlux& AFlux) override;

private:
    IFormatter& FSource;
};

// Reads the source formatter's own stream in place.
class TFournisseurFluxLectureFluxMemoireBrut : public TFournisseurFluxLecture {
public:
    explicit TFournisseurFluxLectureFluxMemoireBrut(IFormatter& ASource) noexcept : FSource(ASource) {}

protected:
    TFlux* FluxSource() override { return &FSource.GetFlux(); }

private:
    IFormatter& FSource;
};

// ---- What a reading from files is given ----

// Asked, after an opening for writing, whether a backup copy should be restored instead.
struct IChoixRecuperationBackup : virtual IInterface {
    QV_INTERFACE("{5C3E61D2-7A4B-4F19-8E3D-0B6A2C9F4E17}");
    // True: ATexte tells which backup, and the reading is given up for it.
    virtual bool RecupererBackup(const std::string& ANomFichier, std::string& ATexte) = 0;

protected:
    ~IChoixRecuperationBackup() override = default;
};

// Receives the base formatter after a reading from a stream.
struct IObservateurFormateurLecture : virtual IInterface {
    QV_INTERFACE("{E2B7D0A4-3F61-4C8E-9B25-71D4A6C3F08B}");
    virtual void SurFormateurLu(IBinaryFormatter* AFormateur) = 0;

protected:
    ~IObservateurFormateurLecture() override = default;
};

struct TParametresLectureFichiers {
    TParametresLectureFichiers() = default;
    // The other fields at their defaults.
    TParametresLectureFichiers(std::string ANomFichier) : NomFichier(std::move(ANomFichier)) {}

    std::string NomFichier;
    // Tried in order; empty: the reading's default modes.
    std::vector<TypeModeOuvertureFichier> Modes;
    IProgression* Progression = nullptr;
    uint8_t GenreUtilisateur = 0;
    uint32_t NumeroUtilisateur = 0;
    uint8_t GenreClient = 0;
    bool ForcerRenouvellementCles = false;
    // Null: the base's GestionResultatVerrouillage.
    IGestionResultatVerrouillageFichier* GestionVerrouillage = nullptr;
    IChoixRecuperationBackup* ChoixBackup = nullptr;
};

// ---- The reading ----

class TLectureZezBase {
public:
    explicit TLectureZezBase(TZezBase& ABase) noexcept : FBase(ABase) {}
    virtual ~TLectureZezBase() = default;
    TLectureZezBase(const TLectureZezBase&) = delete;
    TLectureZezBase& operator=(const TLectureZezBase&) = delete;

    TZezBase& Base() const noexcept { return FBase; }

    TRef<IResultat> LireBaseDepuisStream(IFormatter& AFormateurBase, IFormatter* AFormateurParametres,
                                         IProgression* AProgression, uint8_t ADrapeaux,
                                         IObservateurFormateurLecture* AObservateur = nullptr,
                                         IContexteArticlesInitiaux* AContexte = nullptr);
    TRef<IResultat> LireBaseDepuisFichiers(const TParametresLectureFichiers& AParametres);
    TRef<IResultat> LireEtCorrigerBase(const TParametresLectureFichiers& AParametres);

    // AStockerSeulement: only the base's name changes. False when the base file refused the name.
    bool ChangerNomFichier(const std::string& ANom, bool AStockerSeulement);

protected:
    TRef<IResultat> LireDonneesBase(uint8_t AModeRenouvellement, IFournisseurFluxLecture& AFournisseur,
                                    IProgression* AProgression);
    TRef<IResultat> LireBase(uint8_t AModeRenouvellement, IFournisseurFluxLecture& AFournisseur,
                             IProgression* AProgression);
    void OuvrirFichierBase(std::vector<TypeModeOuvertureFichier> AModes,
                           IGestionResultatVerrouillageFichier* AGestion, IChoixRecuperationBackup* AChoix);
    TRef<IResultat> DeclencherInitialisationInfosUtilisateur();
    void LireParametresUtilisateur(const TParametresLectureFichiers& AParametres);
    void AppliquerParametresUtilisateur(IFormatter& AFormateur, IProgression* AProgression);

private:
    // AApresConversion: the file was converted because its commands could not be replayed.
    TRef<IResultat> LireBaseDepuisFichiers(const TParametresLectureFichiers& AParametres,
                                           bool AApresConversion);
    void AnnoncerLecture(IProgression& AProgression);

    TZezBase& FBase;
};

} // namespace qv
