#pragma once
// Writing a stored base: into its own file or into a formatter, saving with the user parameters,
// creating a new base file (written, read back, written again), initialising an empty base in
// memory, writing a copy under another name with the base's side files, deleting a base's files and
// closing. The base file object writes the data (a new file synchronised then renamed over the old
// one); this layer fixes states, events, controllers and how failures come back.
//
//   TEcritureZezBase ecriture(*base);
//   ecriture.Enregistrer(genre, numero, client, progression, 2, CParametresUtilisateurSiDemandes, 0);
//   TRef<IResultat> r = ecriture.EnregistrerCopie("/bases/copie.zz", 2, true, true, 0);
//   ecriture.Fermer(true, genre, numero, client, nullptr);
//
// Names given by callers (a copy, the files deleted, the side files copied) must stay inside the
// bases folder (the base's SetDossierBases, else the folder of the base file): ".." and symbolic
// links that lead out of it are refused.
//
// The hooks, the pre-write controllers and the result observer are the base's, so that a write made
// by any object (a short-lived one included) runs them. Used by the thread that owns the base.
#include "CommunProduits/data/LectureBase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

// Option bits of EcrireBase.
inline constexpr uint32_t COptionEcritureCibleBinaire = 0x01;  // the target is a TBinaryFormatter
inline constexpr uint32_t COptionEcritureCopieArchive = 0x02;  // state 10 for the time of the write
inline constexpr uint32_t COptionEcritureGarderSession = 0x04; // the work session stays open
inline constexpr uint32_t COptionEcritureSansControle = 0x08;  // no ControlerBase before the write
inline constexpr uint32_t COptionEcritureNotifierAvant = 0x10; // the save observer is told before
inline constexpr uint32_t COptionEcritureNotifierApres = 0x20; // the save observer is told after

// User-parameter modes of Enregistrer.
inline constexpr uint8_t CParametresUtilisateurAucun = 0;
inline constexpr uint8_t CParametresUtilisateurSiDemandes = 1; // when AvecParametresUtilisateur(false)
inline constexpr uint8_t CParametresUtilisateurToujours = 2;

inline constexpr const char* STitreErreurEcritureBase = "Erreur écriture base";
inline constexpr const char* SEnregistrementBaseEnCours = "Enregistrement base en cours";
inline constexpr const char* SCreationDeLaBase = "Création de la base %s";
inline constexpr const char* SEnregistrementParametresUtilisateurs =
    "Enregistrement des paramètres utilisateurs";
inline constexpr const char* STitreEcrireInfosUtilisateurDansStream =
    "TZezBase.EcrireInfosUtilisateurDansStream";
inline constexpr const char* SEchecVerifierValiditeFichiersOuverts = "Echec VerifierValiditeFichiersOuverts";
inline constexpr const char* SCopieSousNomOrigine =
    "Il est impossible de créer une copie de la base courante sous le nom de la base d'origine (%s)";
inline constexpr const char* SSuppressionAvantEcritureImpossible =
    "Impossible de supprimer les fichiers de même nom avant écriture";
inline constexpr const char* SErreurCopieFichier = "Erreur de copie du fichier %s en %s";
inline constexpr const char* SBaseSansFichier = "La base n'a pas de fichier";
// A name given by a caller that leads out of the bases folder.
inline constexpr const char* SCheminHorsDossierBases = "Le chemin %s sort du dossier des bases (%s)";

// Asked twice about the destination of a copy of side files (the second time with the caller's
// flag); a result stops the copy.
using TControleDestinationCopie =
    std::function<TRef<IResultat>(const std::string& ADestination, bool ADrapeau)>;

class TEcritureZezBase : public TLectureZezBase {
public:
    explicit TEcritureZezBase(TZezBase& ABase) noexcept : TLectureZezBase(ABase) {}

    // The base's EcrireBase. AFormateur null: the base's own file. AOptions: COptionEcriture* bits. A
    // failure raises EExceptionEcritureFichier carrying the results gathered under "Erreur écriture
    // base".
    TRef<IResultat> EcrireBase(IFormatter* AFormateur, uint32_t AOptions, uint8_t AModeCle, double ADate,
                               IProgression* AProgression);
    // ANotification: 0 none, 1 the save observer told before, 2 after.
    TRef<IResultat> EcrireBaseFichier(IProgression* AProgression, uint8_t AModeCle, uint8_t ANotification);
    // Through a TBinaryFormatter (UTF-8) over AFlux, which stays the caller's.
    TRef<IResultat> EcrireBaseDansFlux(TFlux& AFlux, uint32_t AOptions, uint8_t AModeCle, double ADate,
                                       IProgression* AProgression);
    TRef<IResultat> Enregistrer(uint8_t AGenreUtilisateur, uint32_t ANumeroUtilisateur, uint8_t AGenreClient,
                                IProgression* AProgression, uint8_t AModeCle,
                                uint8_t AModeParametresUtilisateur, uint8_t ANotification);

    // A new base file: written, read back, written again. On failure the base is closed and the
    // exception passes on.
    virtual TRef<IResultat>
    CreerBase(const std::string& ANomFichier, std::vector<TypeModeOuvertureFichier> AModes,
              IProgression* AProgression, IGestionResultatVerrouillageFichier* AGestion,
              uint8_t AGenreUtilisateur, uint32_t ANumeroUtilisateur, uint8_t AGenreClient);
    // An empty base at the application's version.
    virtual TRef<IResultat> InitialiserNouvelleBase(const std::function<void(TZezBase&)>& AInitialiseur,
                                                    bool AMarquerChargee, bool AIndicateurSecondaire);
    void CreerNouvelleBase(const std::string& ANomFichier, std::vector<TypeModeOuvertureFichier> AModes,
                           const std::function<void(TZezBase&)>& AInitialiseur, IProgression* AProgression,
                           uint8_t AGenreUtilisateur, uint32_t ANumeroUtilisateur, uint8_t AGenreClient,
                           bool AIndicateurSecondaire, IGestionResultatVerrouillageFichier* AGestion);

    // Empty on success, an error otherwise; raises nothing. A partly written copy is deleted.
    TRef<IResultat> EnregistrerCopie(const std::string& ANomFichier, uint8_t AModeCle,
                                     bool AAvecFichiersUtilisateurs, bool ASupprimerExistants, double ADate);
    // The base file, then (when it went) the user files. The base file's answer.
    virtual bool SupprimerFichiers();
    // The base file name unless AFichier is given, then with AAvecFichiersUtilisateurs every file of
    // the base's "UTILISATEURS" folder.
    static std::vector<std::string> ListerFichiersBase(const std::string& ANomBase,
                                                       bool AAvecFichiersUtilisateurs,
                                                       IFichierZezBase* AFichier);
    // Copies AFichiers from the source base's prefix (folder and name without extension) to the
    // destination's, over existing files. Every source and destination is checked against the bases
    // folder before anything is copied.
    TRef<IResultat> CopierFichiersAssocies(const std::string& ASource, const std::string& ADestination,
                                           const TControleDestinationCopie& AControle,
                                           const std::vector<std::string>& AFichiers, bool ADrapeau);

    virtual void Fermer(bool ASauverParametresUtilisateur, uint8_t AGenreUtilisateur,
                        uint32_t ANumeroUtilisateur, uint8_t AGenreClient, IProgression* AProgression);
    void FermerFichier();
    // Exceptions pass on (Enregistrer and Fermer drop them).
    void EnregistrerParametresUtilisateur(const std::string& ANomFichier, uint8_t AGenreUtilisateur,
                                          uint32_t ANumeroUtilisateur, uint8_t AGenreClient,
                                          IProgression* AProgression);
    // The user information of ABase appended to AFlux.
    static TRef<IResultat> EcrireInfosUtilisateurDansStream(TZezBase& ABase, TFlux& AFlux);
    // False when reopening the base file raises.
    bool VerifierValiditeFichiersOuverts(bool AAutorise);
    // The base file's content into AFormateur (ADimensionne: preceded by its size).
    void EcrireContenuFichier(IFormatter& AFormateur, bool ADimensionne);

    // The bases folder (the base's, else the folder of the base file).
    std::string DossierBases() const;
    // Empty when AChemin lies inside the bases folder, else the error.
    TRef<IResultat> ControlerCheminDansDossierBases(const std::string& AChemin) const;

protected:
    bool SupprimerFichiersDe(TZezBase& ABase);
};

} // namespace qv
