#pragma once
// One stored base seen as a file: its name, the open network file through which it is read and
// written, the stored tables to write, and the steps that read a whole base from the file or write
// it back.
//
//   TRef<TFichierZezBase> f = Creer<TFichierZezBase>(base, ".zz");   // the base's personalisation
//   f->SetNomFichier("/data/ma_base.zz", true);
//   f->Ouvrir(GOF_LectureEcriture, false);     // advisory lock: one writer per base
//   f->Lire(1, {}, nullptr);                   // header, tables, then the appended commands
//   f->EcrireCommandes(commandes);             // CMD blocks appended between two full writes
//   f->Ecrire(nullptr, 0, 0, false, false, false, nullptr, true);
//
// A full write builds the whole stream in memory, then puts it on disk as a new file that replaces
// the old one (data synchronised, rename, folder synchronised): a process that dies meanwhile leaves
// the former content. A reading that meets an incomplete last command block (a process that died
// while appending it) keeps the complete ones and reports it as a warning; the tail is cut off the
// own file opened for writing, whether that file was read directly or through a copy in memory
// (CouperCommandeIncomplete), never off another stream.
//
// Commands are executed through the executor that the command layer registers
// (SetExecuteurCommandesZez). Used by the thread that owns the base; nothing is locked.
#include "CommunProduits/base/Progression.h"
#include "CommunProduits/data/FichierReseau.h"
#include "CommunProduits/data/FormatBase.h"
#include "CommunProduits/data/InterfaceFichierZezBase.h"
#include "CommunProduits/data/ZezXi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TZezBase;

inline constexpr const char* SFichierLireErreur = "TZezFichier.Lire : Erreur de lecture %s";
inline constexpr const char* SFichierFormatInconnu = "TZezFichier.Lire : Format de fichier inconnu";
inline constexpr const char* SFichierErreurLectureDonnees = "Erreur de lecture donnees";
inline constexpr const char* SFichierErreurLectureCommandes = "%s : Erreur de lecture";
inline constexpr const char* SFichierEcrireErreur = "TZezFichier.Ecrire : Erreur sur écriture %s";
inline constexpr const char* SFichierAucuneClasseEcriture =
    "TZezFichier.Ecrire : Aucune classe d'écriture trouvée";
inline constexpr const char* SFichierErreurEcritureTable = "%s : Erreur d'écriture";
inline constexpr const char* SFichierEcrireCommandesErreur =
    "TZezFichier.EcrireCommandes : Erreur sur écriture commandes %s";
inline constexpr const char* SFichierErreurFlush = "Erreur Flush";
inline constexpr const char* SFichierOuvertInvalide = "Fichier ouvert invalide";
inline constexpr const char* SFichierReouvertureImpossible = "RéOuverture fichier impossible";
inline constexpr const char* SFichierImpossibleCopier = "Impossible de copier le fichier %s en %s";
inline constexpr const char* SFichierInexistant = "Le fichier %s n'existe pas";
inline constexpr const char* SFichierImpossibleOuvrir = "Impossible d'ouvrir le fichier %s";
inline constexpr const char* SFichierZezDonneeNonEnregistree =
    "La table %s n'est pas enregistrée dans le fichier";
// The warning of a reading that met an incomplete last command block.
inline constexpr const char* SFichierCommandeIncomplete =
    "%s : dernière commande incomplète ignorée (%d octets)";
inline constexpr const char* SFichierAucunExecuteurCommandes = "Aucun exécuteur de commandes de modification";
// A new content that could not replace the file; the file keeps its former content.
inline constexpr const char* SFichierRemplacementImpossible = "Remplacement du fichier %s impossible (%s)";

// Executes one command read from a base stream (the command layer registers it); its result is
// dropped by the reading.
using TExecuteurCommandeZez = TRef<IResultat> (*)(IInterface* ACommande);
void SetExecuteurCommandesZez(TExecuteurCommandeZez AExecuteur) noexcept;
TExecuteurCommandeZez GetExecuteurCommandesZez() noexcept;

class TFichierZezBase : public TImplemente<TObjetInterfacable, IFichierZezBase, IZezEnvoiPartiel>,
                        public IAccesBaseFluxZez {
public:
    // Takes the formatter registry and the serialisation context from ABase (not owned: the base
    // owns its file).
    TFichierZezBase(TZezBase* ABase, std::string AExtension);

    const char* NomClasse() const noexcept override { return "TFichierZezBase"; }

    // ---- IFichierZezBase ----
    std::string GetExtension() override { return FExtension; }
    std::string GetNomFichier() override { return FNomFichier; }
    TFichierReseau* GetFichierReseau() override { return FFichierReseau.get(); }
    void SetNomFichier(const std::string& ANomFichier) override { SetNomFichier(ANomFichier, false); }
    TRef<IResultat> SetNomFichier(const std::string& ANomFichier, bool APrendreExtension) override;
    void SetExtension(const std::string& AExtension) override;
    void SetObservateur(IInterface* AObservateur) override { FObservateur = AObservateur; }
    TRef<IInterface> GetObservateur() override { return FObservateur; }
    void CouperCommandeIncomplete() override;
    void AjouterZezDonnee(TCustomZezDonnee* AZezDonnee) override;
    bool CommandesEnAttente() override { return FCommandesEnAttente; }
    void ViderTampons() override;
    bool EstOuvert() override;
    bool Existe() override;
    bool Supprimer() override;
    // The previous network file is not freed: the caller keeps it.
    void SetFichierReseau(TFichierReseau* AFichierReseau) override;
    TZezBase* GetZezBase() override { return FZezBase; }
    TRef<IResultat> ViderFichier(const std::string& ANomFichier) override;
    TRef<IResultat> CopierVers(const std::string& ANomFichier, bool ADepuisDisque) override;
    void EcrireDans(IFormatter& ACible, bool ADimensionne) override;
    TRef<IResultat> Creer(TypeModeOuvertureFichier AMode) override;
    TRef<IResultat> Ouvrir(TypeModeOuvertureFichier AMode, bool AReessayer) override;
    void Fermer() override;
    int32_t Taille() override;
    int32_t ValeurFormatEcriture() override { return 0; }
    void Rouvrir(bool AAutorise) override;
    TRef<IResultat> EcrireCommandes(std::span<const TypeCommandeSerialisee> ACommandes) override;
    TRef<IResultat> Lire(uint8_t AModeRenouvellement, const TRecepteurTraceZez& ATrace,
                         IProgression* AProgression) override;
    TRef<IResultat> Ecrire(IFormatter* ACible, uint8_t AModeCle, double ADate, bool ACibleBinaire,
                           bool ANotifierAvant, bool ANotifierApres, IProgression* AProgression,
                           bool AReessayer) override;
    TCustomZezDonnee* EchangerZezDonnees(const std::string& ANom1, const std::string& ANom2) override;

    // The parameters block: empty here, the subclasses read and write theirs.
    TRef<IResultat> LireParametres(IFormatter& AFormateur) override;
    TRef<IResultat> EcrireParametres(IFormatter& AFormateur) override;

    // ---- IZezEnvoiPartiel ----
    void DebuterEnvoiPartiel() override;
    void TerminerEnvoiPartiel() override;
    bool GetEnvoiPartielActif() override { return FEnvoiPartielActif; }
    void SetEnvoiPartielActif(bool AActif) override;

    // The registered tables, in writing order.
    const std::vector<TCustomZezDonnee*>& ZezDonnees() const noexcept { return FZezDonnees; }
    // The mode of the last successful opening (the one a reopening uses).
    TypeModeOuvertureFichier ModeOuverture() const noexcept { return FModeOuverture; }
    // The writer's country read by the last header.
    TypePaysDistribution GetPaysEntete() const noexcept { return FPaysEntete; }

protected:
    ~TFichierZezBase() override;

    // Steps of a reading and of a writing.
    virtual TRef<IResultat> LireEntete(TZezFormatter& AFormateur, uint8_t AModeRenouvellement);
    virtual TRef<IResultat> LireTables(TZezFormatter& AFormateur, const TRecepteurTraceZez& ATrace,
                                       IProgression* AProgression);
    virtual TRef<IResultat> LireCommandes(TZezFormatter& AFormateur);
    virtual TRef<IResultat> EcrireEntete(TZezFormatter& AFormateur, uint8_t AModeCle, double ADate);
    virtual TRef<IResultat> EcrireTables(TZezFormatter& AFormateur, IProgression* AProgression);

    // ---- IAccesBaseFluxZez: the base behind the file ----
    std::string GetIdentifiantBase() override;
    void SetIdentifiantBase(const std::string& AIdentifiant) override;
    uint32_t GetIndicateursIdentite() override;
    void SetIndicateursIdentite(uint32_t AIndicateurs) override;
    void SetProduitEntete(TypeProduitVantrel AProduit) override;
    void SetPaysEntete(TypePaysDistribution APays) override { FPaysEntete = APays; }
    void SetGenreApplicationEntete(TypeGenreApplicationVantrel AGenre) override;
    TRef<IChiffreurBase> GetChiffreur() override;
    void SetVersionFichier(const TypeVersion& AVersion) override;
    bool EstDansEtat(uint8_t AEtat) override;
    void PreparerBase() override;
    TRef<IInformationApplication> GetInformationApplication() override;
    int32_t NombreZezDonnees() override;
    TCustomZezDonnee* GetZezDonnee(const std::string& ANom) override;
    std::string NomZezDonnee(TCustomZezDonnee& ADonnee) override { return ADonnee.Nom(); }
    std::string NomClasseZezDonnee(TCustomZezDonnee& ADonnee) override { return ADonnee.NomClasse(); }
    TObjetInterfacable* ObjetZezDonnee(TCustomZezDonnee& ADonnee) override { return &ADonnee; }

private:
    static void SurDestructionZezDonnee(void* AObjet, TCustomZezDonnee* ADonnee);
    TRef<IResultat> EcrireImage(IFormatter* ACible, uint8_t AModeCle, double ADate, bool ACibleBinaire,
                                bool ANotifierAvant, bool ANotifierApres, IProgression* AProgression);
    // The image replaces the content of AFichier (the base file's network file, which may be
    // replaced by one over the new file).
    void RemplacerContenu(std::unique_ptr<TFichierReseau>& AFichier, TFluxMemoire& AImage);
    void NotifierImage(TFlux& AFlux) noexcept;

    TZezBase* FZezBase;
    TRef<IListeZezFormatterClass> FListeFormateurs;
    TRef<IContexteSerialisation> FContexteSerialisation;
    std::string FExtension;
    std::string FNomFichier;
    std::unique_ptr<TFichierReseau> FFichierReseau;
    // The network file opened over the own file; stays known while a reading puts a copy in its
    // place (it is only compared, never used through this pointer unless it is FFichierReseau).
    TFichierReseau* FFichierPropre = nullptr;
    // Where the last reading met an incomplete last command block, and the size of what it read;
    // -1: none.
    int64_t FFinCommandesCompletes = -1;
    int64_t FTailleLue = -1;
    std::vector<TCustomZezDonnee*> FZezDonnees; // each subscribed to its deletion
    bool FCommandesEnAttente = false;
    TRef<IInterface> FObservateur;
    bool FEnvoiPartielActif = false;
    TypeModeOuvertureFichier FModeOuverture = GOF_Aucun;
    TypePaysDistribution FPaysEntete = FRANCE;
};

} // namespace qv
