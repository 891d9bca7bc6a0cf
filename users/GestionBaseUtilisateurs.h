#pragma once
// The owner of the users base: it creates and frees the in-memory base and its stored side through
// the instantiator, announces them to the application (creation after, release before, so that
// subscribers drop their references while the objects still exist), and offers the operations on
// the base as a whole: its profiles file (open, create, replace, save, merge), its stream form.
//
// Both programs create it without a file name: the base then lives in memory, filled by the data
// server, and the file operations answer that no file is configured (OuvrirFichier 0).
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/GestionGlobaleEvenements.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/data/ExceptionsZez.h"
#include "CommunProduits/data/InterfaceFichierZezBase.h"
#include "users/BaseUtilisateurs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* SLectureBaseUtilisateursImpossible = "Lecture de la base utilisateurs %s impossible (%s)";
inline constexpr const char* SErreurRelectureProfils = "Erreur relecture fichier profils suite à remplacement";
inline constexpr const char* SFichierLectureSeule = "Le fichier %s est en lecture seule.";
inline constexpr const char* SFichierEnCoursUtilisation = "Le fichier %s est en cours d'utilisation.";
inline constexpr const char* SFichierDroitsEcriture = "Vous ne possédez pas les droits permettant d'écrire le fichier %s";
inline constexpr const char* CExtensionCopieProfils = ".xprofils";

// The stored side of the users base: its profiles file. Reading and creating raise
// EExceptionVerrouillageFichier when the file is held (through the lock handler), any other
// exception when it cannot be read or written.
class TZezBaseUTI : public TObjetInterfacable {
public:
    virtual bool LectureEcritureAutorisee() { return true; }
    virtual bool LectureSeuleAutorisee() { return true; }
    // Reads the base from AFichier, trying the modes in order.
    virtual void LireBaseDepuisFichiers(const std::string& AFichier, const std::vector<TypeModeOuvertureFichier>& AModes,
                                        bool AOptionLecture) = 0;
    virtual void CreerFichier(const std::string& AFichier, TypeModeOuvertureFichier AMode, bool AOptionCreation) = 0;
    // Rewrites the open file.
    virtual void EnregistrerFichier() = 0;
    // Writes the base just read under another name.
    virtual void EcrireBaseSous(const std::string& AFichier) = 0;
    virtual void Fermer() = 0;
    virtual TypeModeOuvertureFichier ModeOuvertureCourant() = 0;
    virtual void EcrireContenu(TFlux& AFlux) = 0;
    virtual void LireContenu(TFlux& AFlux) = 0;
    // The users base's own extra data.
    virtual void EcrireDonneesPropres(TFlux&) {}
    virtual void LireDonneesPropres(TFlux&) {}
    // The open file's stream, null when none.
    virtual TFlux* GetFluxFichier() { return nullptr; }

    void SetGestionnaireVerrouillage(TRef<IGestionResultatVerrouillageFichier> AGestionnaire) {
        FGestionnaireVerrouillage = std::move(AGestionnaire);
    }
    IGestionResultatVerrouillageFichier* GetGestionnaireVerrouillage() const noexcept {
        return FGestionnaireVerrouillage.Get();
    }

protected:
    ~TZezBaseUTI() override = default;

private:
    TRef<IGestionResultatVerrouillageFichier> FGestionnaireVerrouillage;
};

struct TypeBasesUtilisateurs {
    std::unique_ptr<TBaseXiUTI> Base;
    TRef<TZezBaseUTI> ZezBase;
};

// Creates the two objects of a users base of kind 0 (the base in use) or 1 (a second one).
struct IInstanciateurBaseUTI : virtual IInterface {
    QV_INTERFACE("{4E1B7A93-2C58-4D06-9F3A-81C6D2E5B740}");
    virtual TypeBasesUtilisateurs CreerBases(uint8_t AGenre) = 0;
};

// Lock failures of the profiles file as user-readable errors.
class TGestionnaireResultatVerrouillageFichierUTI
    : public TImplemente<TObjetInterfacable, IGestionResultatVerrouillageFichier> {
public:
    // EExceptionVerrouillageFichier: read-only, in use, or not writable when absent.
    void SurEchecOuverture(IFichierZezBase& AFichier, TypeModeOuvertureFichier AMode,
                           TypeModeOuvertureFichier ASuivant) override;
    static void SignalerEchec(const std::string& ANomFichier);
};

// Events of the application's multicaster.
struct TEvenementCreationBaseUtilisateurs {
    using Invocateur = TInvocateurMultiple<TBaseXiUTI*, TZezBaseUTI*>;
};
struct TEvenementLiberationBaseUtilisateurs {
    using Invocateur = TInvocateurMultiple<TBaseXiUTI*, TZezBaseUTI*>;
};

struct IGestionBaseUtilisateurs : virtual IInterface {
    QV_INTERFACE("{56456DC1-F35D-45B6-9B82-E6DA9D29EDFE}");
    virtual TRef<IInformationApplication> GetInformationApplication() = 0;
    virtual TBaseXiUTI* GetBaseUtilisateurs() = 0;
    virtual bool GetBasesDuSecondGenre() = 0;
    virtual bool GetInactiveParDefaut() = 0;
};

struct IGestionZezBaseUtilisateurs : IGestionBaseUtilisateurs {
    QV_INTERFACE("{783C5CAB-2AAC-4BDD-9289-F35B5E566B7A}");
    virtual TZezBaseUTI* GetZezBaseUtilisateurs() = 0;
    virtual std::string GetNomFichier() = 0;
    virtual void SetNomFichier(const std::string& ANomFichier) = 0;
    virtual TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() = 0;
    virtual void CreerBases() = 0;
    virtual void LibererBases() = 0;
    virtual TypeBasesUtilisateurs CreerBasesDuSecondGenre() = 0;
    virtual int32_t OuvrirFichier(bool AVerifier, bool AOptionCreation, bool AOptionLecture) = 0;
    virtual void EcrireDansFlux(TFlux& AFlux) = 0;
    virtual void LireDepuisFlux(TFlux& AFlux) = 0;
    virtual bool RemplacerFichier(const std::string& ANomFichier) = 0;
    virtual bool FusionnerFichier(const std::string& ANomFichier, bool AAvecPolitiques) = 0;
    virtual bool Enregistrer() = 0;
    virtual TFlux* GetFluxFichier() = 0;
};

// The users-base import service of the data server: merges a profiles file's bytes.
enum TypeGenreClientMerge : uint8_t { GCM_Horva, GCM_DEZOREVEVID };
enum TypeOptionRecuperation : uint8_t { OR_Creer, OR_MettreAJour, OR_UtilisateurOrphelin, OR_PolitiquesSecurite };
using TypeOptionsRecuperation = TEnsemble<TypeOptionRecuperation, 0, 7>;
using TypeGenresClientMerge = TEnsemble<TypeGenreClientMerge, 0, 7>;

struct IServiceImportBaseUtilisateurs : virtual IInterface {
    QV_INTERFACE("{03638431-D4AB-4983-9913-2CD19A3CC7D0}");
    // Null or a success result when merged.
    virtual TRef<IResultat> FusionnerDonnees(const std::vector<uint8_t>& AOctets, TypeGenresClientMerge AGenres,
                                             TypeOptionsRecuperation AOptions) = 0;
};

// Shows an information message (the drawing library's message box in the programs).
using TAfficheurMessageInformation = std::function<void(const std::string&)>;

struct TypeCreationGestionBaseUtilisateurs {
    TRef<IInformationApplication> InformationApplication;
    TRef<IInstanciateurBaseUTI> Instanciateur;
    std::string Dossier;
    std::string NomFichier;
    TGestionnaireInvocateursMultiples* GestionnaireInvocateurs = nullptr;
    // Called by RemplacerFichier before it opens the new file (closing what uses the file).
    std::function<void()> AvantRemplacement;
    // Bit 0: accounts that never chose a second-factor strategy get MGDA_Inactive.
    uint8_t Options = 0;
    TAfficheurMessageInformation AfficherMessage;
    // The date-time of the name of the copy of a damaged file.
    std::function<TDateTime()> Maintenant;
};

class TGestionBaseUtilisateurs : public TImplemente<TObjetInterfacable, IGestionZezBaseUtilisateurs> {
public:
    explicit TGestionBaseUtilisateurs(TypeCreationGestionBaseUtilisateurs ACreation);

    TRef<IInformationApplication> GetInformationApplication() override { return FCreation.InformationApplication; }
    TBaseXiUTI* GetBaseUtilisateurs() override { return FBases.Base.get(); }
    bool GetBasesDuSecondGenre() override { return FBasesDuSecondGenre; }
    bool GetInactiveParDefaut() override { return (FCreation.Options & 1) != 0; }
    TZezBaseUTI* GetZezBaseUtilisateurs() override { return FBases.ZezBase.Get(); }
    std::string GetNomFichier() override { return FNomFichier; }
    void SetNomFichier(const std::string& ANomFichier) override { FNomFichier = ANomFichier; }
    TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() override { return FCreation.GestionnaireInvocateurs; }
    void CreerBases() override;
    void LibererBases() override;
    TypeBasesUtilisateurs CreerBasesDuSecondGenre() override;
    int32_t OuvrirFichier(bool AVerifier, bool AOptionCreation, bool AOptionLecture) override;
    void EcrireDansFlux(TFlux& AFlux) override;
    void LireDepuisFlux(TFlux& AFlux) override;
    bool RemplacerFichier(const std::string& ANomFichier) override;
    bool FusionnerFichier(const std::string& ANomFichier, bool AAvecPolitiques) override;
    bool Enregistrer() override;
    TFlux* GetFluxFichier() override;

protected:
    ~TGestionBaseUtilisateurs() override;

private:
    // 0 read, 1 locked, 2 other failure (AErreur set).
    int32_t OuvrirFichierExistant(const std::string& AFichier, const std::vector<TypeModeOuvertureFichier>& AModes,
                                  bool AOptionLecture, std::string& AErreur);
    bool CreerNouveauFichier(bool AOptionCreation, std::string& AErreur);
    void Afficher(const std::string& ATexte);

    TypeCreationGestionBaseUtilisateurs FCreation;
    std::string FNomFichier;
    bool FBasesDuSecondGenre = false;
    TypeBasesUtilisateurs FBases;
};

} // namespace qv
