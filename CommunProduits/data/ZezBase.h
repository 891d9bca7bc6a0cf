#pragma once
// The stored base: the stored side of one in-memory base. It owns the registry of its stored
// elements (stored tables, parameter blocks, notifications), the base file object, the versions
// of the data, a word of 32 state bits that every stored table mirrors, the base identifier, the
// peers through which modification commands travel and the event channel through which the rest of
// the server learns that a base was read, written, renamed or closed.
//
//   TZezBase base(1, baseXi, 0, personnalisation, informationApplication);
//   base.SetVersion(TypeVersion{2024, 1, 0, 0}, true);   // declares the stored elements
//   base.AjouterEtat(CEtatChargee);                     // every stored table is told first
//
// Derived bases declare their elements in DeclarerParametresBase (DeclarerZezXi per table).
// Reading, writing and transactions are added by the layers above; this class leaves their hooks.
// Used by the thread that owns the in-memory base; nothing is locked.
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/Serialisable.h"
#include "CommunProduits/base/Version.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/CommandeSerialisee.h"
#include "CommunProduits/data/DictionnaireConvertisseurs.h"
#include "CommunProduits/data/FormatterZez.h"
#include "CommunProduits/data/InterfaceFichierZezBase.h"
#include "CommunProduits/data/Interlocuteur.h"
#include "CommunProduits/data/ZezXi.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TZezBase;

enum TypeEvenementZezBase : uint8_t {
    evt_NomBaseChange = 0,
    evt_ChargementBaseChange,
    evt_AvantLectureDonnees,
    evt_FinLectureParametresBase,
    evt_FinLectureDonnees,
    evt_FinLectureBase,
    evt_FinLectureParametresUtilisateurs,
    evt_DebutEnregistrerSous,
    evt_FinEnregistrerSous,
    evt_DebutEnregistrerParametresUtilisateur,
    evt_DebutEnregistrer,
    evt_FinEnregistrer,
    evt_AvantEcritureBase,
    evt_AvantFermetureBase,
    evt_ApresFermetureBase,
    evt_DestructionBase,
    evt_GestionProxiesSurOuvertureBase,
    evt_ReussiteEcritureBase,
    evt_EchecEcritureBase,
    evt_ChangementIdentifiantBase,
    evt_InitialisationParametresUtilisateurs,
};

// Event type of the base's invoker manager: (base, event).
struct TEvenementZezBase {
    using Invocateur = TInvocateurMultiple<TZezBase*, TypeEvenementZezBase>;
};

// Modification commands carry this flag in the notifications of a peer.
inline constexpr uint32_t CDrapeauCommandesModification = 0x40000;

struct IControleBase : virtual IInterface {
    QV_INTERFACE("{1CD102C6-5150-4AA3-910F-4811F606704D}");
    virtual bool EstControlee() = 0;
    // The senders of the commands made by local changes (not owned here; the transactional base
    // keeps them).
    virtual void AttacherEnvoyeursCommandes(IInterface* AEnvoyeurLocal, IInterface* AEnvoyeurDistant) = 0;
    virtual bool GetModificationsControlees() = 0;
    virtual void SetModificationsControlees(bool AValeur) = 0;

protected:
    ~IControleBase() override = default;
};

// Told when control is switched on (and, by the writers, when the own file was written while
// modifications are controlled).
struct IObservateurControleBase : virtual IInterface {
    QV_INTERFACE("{B6E1296F-C86A-46DA-A874-33C4F876E38B}");
    virtual void SurControleActive(TZezBase* ABase) = 0;

protected:
    ~IObservateurControleBase() override = default;
};

// Buffers and replays the modification commands received by a base (made by the command layer).
struct ILectureEcritureCommandesModifications : virtual IInterface {
    QV_INTERFACE("{3B265C07-6C13-4CE6-AF42-6EF879CD891A}");
    virtual void VerrouillerMAJ() = 0;
    // Executes the buffered streams. AGestionnaire: the in-memory base's event manager.
    virtual void DeverrouillerMAJ(TGestionnaireInvocateursMultiples* AGestionnaire) = 0;
    // Executes a received stream now, or keeps it for later (updates locked, a stream executing, a
    // transaction open).
    virtual void LireCommandes(const std::vector<uint8_t>& AFluxCommandes,
                               TGestionnaireInvocateursMultiples* AGestionnaire, bool AEstEmetteur) = 0;
    // The streams kept because a transaction was open, then the other waiting streams.
    virtual void
    ExecuterCommandesNonTraiteesCarTransaction(TGestionnaireInvocateursMultiples* AGestionnaire) = 0;
    // One CMD block of the command, with the command's actions.
    virtual TypeCommandeSerialisee SerialiserCommande(TCommandeModification& ACommande) = 0;

protected:
    ~ILectureEcritureCommandesModifications() override = default;
};
// The maker of the command reader of a base; none until the command layer registers one.
using TFabriqueCommandesModifications = TRef<ILectureEcritureCommandesModifications> (*)(
    IListeZezFormatterClass* AListe, IContexteSerialisation* AContexte);
void SetFabriqueCommandesModifications(TFabriqueCommandesModifications AFabrique) noexcept;

// The product's customisation of a kind of base, implemented by its instantiator.
struct IPersonnalisationZezBase : virtual IInterface {
    QV_INTERFACE("{45DFB8A5-6756-4C53-9ECA-E6CB874A16B4}");
    virtual TRef<IContexteSerialisation> GetContexteSerialisation() = 0;
    virtual TRef<IFichierZezBase> CreerFichierZezBase(TZezBase* ABase) = 0;
    virtual TRef<IInterface> GetObservateurSauvegarde() = 0;
    // None in the base class.
    virtual TRef<IListeZezFormatterClass> GetListeFormateurs() = 0;
    virtual TRef<ISessionDeTravail> CreerSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire,
                                                          TZezBase* ABase, IControleBase* AControle) = 0;
    // The verifier of the in-memory base (none in the base class); the stored base owns it.
    virtual TRef<IInterface> CreerVerificateur(TBaseXi* ABaseXi) = 0;
    virtual void SurDebutLecture(TZezBase* ABase) = 0;
    virtual void SurBaseRecue(TZezBase* ABase) = 0;
    virtual void LibererInterlocuteurs(TZezBase* ABase) = 0;
    virtual void ReactiverInterlocuteur(TZezBase* ABase) = 0;
    virtual void SurFermeture(TZezBase* ABase) = 0;
    virtual void BloquerCommandes(TZezBase* ABase) = 0;
    // An IListePatcheursZezBase: the corrective patches of the base after a reading; none here.
    virtual TRef<IInterface> CreerListePatcheurs(TZezBase* ABase) {
        (void)ABase;
        return {};
    }

protected:
    ~IPersonnalisationZezBase() override = default;
};

class TFiltreCiblesCommandesModification;

// Made by the per-table instantiators: the stored-table class as a maker of its objects.
using TClasseZezXi = TRef<TZezXi> (*)(const TParametresZezXi& AParametres);
template <class C> TRef<TZezXi> FabriqueZezXi(const TParametresZezXi& AParametres) {
    return TRef<TZezXi>(CreerZezDonnee<C>(AParametres).Get());
}

inline constexpr const char* SImpossiblePublierDeuxBases = "Impossible de publier deux bases";

class TZezBase : public TImplemente<TObjetInterfacable, IInfosZezBase, IControleBase> {
public:
    // Option bit 0 (COptionBaseDetachee): no customisation is held, and the base attaches itself
    // neither to the in-memory base's tables nor to its peers.
    TZezBase(uint32_t ANumeroBase, TBaseXi* ABaseXi, uint8_t AOptions,
             TRef<IPersonnalisationZezBase> APersonnalisation,
             TRef<IInformationApplication> AInformationApplication);

    const char* NomClasse() const noexcept override { return "TZezBase"; }
    // Releases the elements, fires evt_DestructionBase and lets the in-memory base and the peers go.
    // Call it before the last reference is dropped when the base was attached (the destructor runs it
    // otherwise, without the derived parts).
    virtual void Detruire();

    // ---- IInfosZezBase ----
    TRef<IInformationApplication> GetInformationApplication() override { return FInformationApplication; }
    uint8_t GetProduitEntete() override { return FProduitEntete; }
    TypeVersion GetVersionFichier() override { return FVersionFichier; }
    TypeVersion GetVersion() override { return FVersion; }
    TypeVersion GetVersionApplication() override;
    uint32_t GetEtats() override { return FEtats; }
    uint8_t GetOptions() override { return FOptions; }
    void AjouterEtat(int32_t AEtat) override;
    void EnleverEtat(int32_t AEtat) override;
    uint32_t GetNumeroBase() override { return FNumeroBase; }
    bool EstBaseRecue() override;
    bool GetIndicateurIdentite() override { return (FIndicateursIdentite & 1) != 0; }
    bool GetIndicateurSecondaire() override { return (FIndicateursIdentite & 2) != 0; }
    void SetIndicateurIdentite(bool AValeur) override;
    void SetIndicateurSecondaire(bool AValeur) override;

    // ---- IControleBase ----
    bool EstControlee() override { return FEnvoyeurCommandesAttache; }
    void AttacherEnvoyeursCommandes(IInterface* AEnvoyeurLocal, IInterface* AEnvoyeurDistant) override;
    bool GetModificationsControlees() override { return FModificationsControlees; }
    void SetModificationsControlees(bool AValeur) override;
    void SetObservateurControle(IObservateurControleBase* AObservateur) {
        FObservateurControle = AObservateur;
    }
    IObservateurControleBase* ObservateurControle() const noexcept { return FObservateurControle.Get(); }

    // ---- States ----
    bool EtatPresent(int32_t AEtat) const noexcept {
        return AEtat >= 0 && AEtat <= 31 && (FEtats >> AEtat) & 1u;
    }
    virtual bool EstChargee() { return EtatPresent(CEtatChargee); }
    bool EstLectureFluxRecu() const noexcept {
        return EtatPresent(CEtatLectureFlux) && !EtatPresent(CEtatFluxNonRecu);
    }

    // ---- Registry of stored elements ----
    // The base takes a reference; a stored table is also listed in ZezXis; the base file registers it.
    void DeclarerZezDonnee(TCustomZezDonnee* AZezDonnee);
    // The stored table of AClasseXi's table when AClasse is given and the base's version is at least
    // AVersionCreation; otherwise null, and the in-memory table (when it exists) gets a persistence
    // that only hands out Idents.
    virtual TZezXi* DeclarerZezXi(TClasseZezXi AClasse, TClassXiCS AClasseXi, const std::string& ANom,
                                  const TypeVersion& AVersionCreation, int32_t ATailleMoyenne,
                                  uint8_t AOption, bool APersistanceChiffree,
                                  TypeSensibiliteDonnees ASensibilite);
    // Translated first when a name translator is set; null when absent.
    TCustomZezDonnee* GetZezDonnee(const std::string& ANom);
    int32_t NombreZezDonnees() const noexcept { return static_cast<int32_t>(FZezDonnees.size()); }
    // In registration order.
    std::vector<TCustomZezDonnee*> ZezDonnees() const;
    const std::vector<TZezXi*>& ZezXis() const noexcept { return FZezXis; }
    void ViderZezDonnees();
    // Hands the recorder to every stored table (the base cache).
    void AffecterFormateurTables(IGestionDefinitionsBlocsZezXi* AObservateur);
    void SetTraducteurNoms(IZezTranslateurNomZezDonnee* ATraducteur) { FTraducteurNoms = ATraducteur; }

    // ---- Versions ----
    // AVersionFichier: AVersion is the version of the file the data come from.
    virtual void SetVersion(const TypeVersion& AVersion, bool AVersionFichier);
    const TypeVersion& VersionEcriture() const noexcept { return FVersionEcriture; }
    void SetVersionEcriture(const TypeVersion& AVersion) { FVersionEcriture = AVersion; }
    TDictionnaireConvertisseurs* Convertisseurs() const noexcept { return FConvertisseurs.get(); }
    void LibererConvertisseurs();

    // ---- Identifier ----
    // Empty while state 10 is set.
    std::string GetIdentifiantBase() const;
    void SetIdentifiantBase(const std::string& AIdentifiant);
    void NouvelIdentifiantBase(bool AAnnoncer);

    // ---- Peers ----
    void SetInterlocuteur(IInterlocuteur* AInterlocuteur);
    void SetInterlocuteurSecondaire(IInterlocuteur* AInterlocuteur);
    IInterlocuteur* GetInterlocuteur() const noexcept { return FInterlocuteur.Get(); }
    IInterlocuteur* GetInterlocuteurSecondaire() const noexcept { return FInterlocuteurSecondaire.Get(); }
    void DebuterSimulation();
    void TerminerSimulation();
    int32_t NombreSimulations() const noexcept { return FNombreSimulations; }
    virtual void SetBaseXi(TBaseXi* ABaseXi);
    TBaseXi* GetBaseXi() const noexcept { return FBaseXi; }
    // The identifiers of the peers that modification commands may reach, kept sorted.
    void AjouterCibleCommandes(const TGuid& AIdentifiant);
    bool EstCibleCommandes(const TGuid& AIdentifiant) const;
    void RetirerCibleCommandes(const TGuid& AIdentifiant);
    IAbonneInterlocuteur* FiltreCommandes() const noexcept;

    // ---- Events ----
    TGestionnaireInvocateursMultiples& GestionnaireEvenements() noexcept { return *FGestionnaireEvenements; }
    void DeclencherEvenement(TypeEvenementZezBase AEvenement);

    // ---- Misc ----
    uint32_t NumeroBase() const noexcept { return FNumeroBase; }
    uint8_t Options() const noexcept { return FOptions; }
    void SetProduitEntete(uint8_t AProduit) noexcept { FProduitEntete = AProduit; }
    uint8_t GetProduitFormat() const noexcept { return FProduitFormat; }
    void SetProduitFormat(uint8_t AProduit) noexcept { FProduitFormat = AProduit; }
    uint8_t GetGenreApplicationEntete() const noexcept { return FGenreApplicationEntete; }
    void SetGenreApplicationEntete(uint8_t AGenre) noexcept { FGenreApplicationEntete = AGenre; }
    uint32_t GetIndicateursIdentite() const noexcept { return FIndicateursIdentite; }
    void SetIndicateursIdentite(uint32_t AValeur) noexcept { FIndicateursIdentite = AValeur; }
    const std::string& NomFichier() const noexcept { return FNomFichier; }
    void SetNomFichier(const std::string& ANom);
    void SetNomAffichage(const std::string& ANom) { FNomAffichage = ANom; }
    // The display name, else the file name without its folder.
    std::string GetNomAffichage() const;
    const TRef<IChiffreurBase>& Chiffreur() const noexcept { return FChiffreur; }
    void SetChiffreur(TRef<IChiffreurBase> AChiffreur) { FChiffreur = std::move(AChiffreur); }
    IFichierZezBase* Fichier() const noexcept { return FFichier.Get(); }
    ISessionDeTravail* SuiviModifications() const noexcept { return FSuiviModifications.Get(); }
    IPersonnalisationZezBase* Personnalisation() const noexcept { return FPersonnalisation.Get(); }
    IListeZezFormatterClass* ListeFormateurs() const noexcept { return FListeFormateurs.Get(); }
    IContexteSerialisation* ContexteSerialisation() const noexcept { return FContexteSerialisation.Get(); }
    ILectureEcritureCommandesModifications* CommandesModifications() const noexcept {
        return FCommandesModifications.Get();
    }
    TZezBase* Source() const noexcept { return FSource.Get(); }
    IInterface* GestionResultatVerrouillage() const noexcept { return FGestionResultatVerrouillage.Get(); }
    void SetGestionResultatVerrouillage(IInterface* AGestion) { FGestionResultatVerrouillage = AGestion; }
    // False without work session.
    bool EstModifiee();
    IInterface* Verificateur() const noexcept { return FVerificateur.Get(); }
    void SetVerificateur(TRef<IInterface> AVerificateur) { FVerificateur = std::move(AVerificateur); }
    void InstallerVerificateur();
    void BloquerCommandes();
    void DebloquerCommandes();
    // False when the latch is taken already.
    virtual bool DebuterMiseAJour();
    // Releases the latch and flushes the file when commands were appended. A physical write failure
    // closes the base and raises EExceptionArretServeurNecessaire.
    virtual void TerminerMiseAJour();
    // NumeroBase not 0 and state 24 clear.
    virtual bool ModificationsProvisoires();
    virtual bool TransactionEnCours() { return false; }

    // A detached copy over the same in-memory base, for writing the same data elsewhere.
    virtual TRef<TZezBase> CreerClone();
    virtual void CopierReglages(TZezBase& ASource);

    // ---- What every reading and writing of the base uses, whichever object runs it ----
    using TControleurBase = std::function<void(TZezBase&)>;
    // Run in order after each reading (from files, from a stream) and before each write or copy.
    std::vector<TControleurBase>& ControleursPostLecture() noexcept { return FControleursPostLecture; }
    std::vector<TControleurBase>& ControleursPreEcriture() noexcept { return FControleursPreEcriture; }
    void ExecuterControleursPostLecture();
    void ExecuterControleursPreEcriture();
    // An IDebugZezBase told the result of every reading and writing; null for none.
    void SetObservateurResultats(IInterface* AObservateur) { FObservateurResultats = AObservateur; }
    IInterface* ObservateurResultats() const noexcept { return FObservateurResultats.Get(); }
    void SignalerResultat(const TRef<IResultat>& AResultat);
    // An ICompactageZezBase: converts a file whose stored commands cannot be replayed after a
    // version change; none: such a reading is given up.
    void SetCompactage(IInterface* ACompactage) { FCompactage = ACompactage; }
    IInterface* Compactage() const noexcept { return FCompactage.Get(); }
    // The folder that names given by callers must stay in; empty: the folder of the base file.
    void SetDossierBases(const std::string& ADossier) { FDossierBases = ADossier; }
    const std::string& GetDossierBases() const noexcept { return FDossierBases; }
    // The mode of the last successful opening.
    TypeModeOuvertureFichier ModeOuverture() const noexcept { return FModeOuverture; }
    void SetModeOuverture(TypeModeOuvertureFichier AMode) noexcept { FModeOuverture = AMode; }

    // Writes the whole base into AFormateur, or into its own file when null. AOptions: the write
    // option bits (COptionEcriture*); the key mode and the date go to the key block. A failure raises
    // EExceptionEcritureFichier carrying the results gathered under "Erreur écriture base"; the
    // result observer hears both.
    TRef<IResultat> EcrireBase(IFormatter* AFormateur, uint32_t AOptions, uint8_t AModeCle, double ADate,
                               IProgression* AProgression);

    // ---- Hooks of the layers above ----
    // Before a reading from files, a creation, and a stream's data (asked by its header, state 7):
    // the in-memory base is emptied, the customisation told, the peers released and reactivated
    // (not in state 9) and evt_GestionProxiesSurOuvertureBase fired.
    virtual void PreparerBase();
    // Asked when the identification rejects a file: True and AResultat when the reason is known
    // (here: a file of a later version).
    virtual bool ControlerOuverture(int32_t ACode, const TypeVersion& AVersionFichier,
                                    TRef<IResultat>& AResultat);
    // The modes tried when a reading is given none.
    virtual std::vector<TypeModeOuvertureFichier> ModesOuvertureParDefaut() { return {GOF_LectureEcriture}; }
    virtual TRef<IResultat> AvantLectureDonnees() { return {}; }
    virtual TRef<IResultat> ApresLectureDonnees(IProgression* AProgression) {
        (void)AProgression;
        return {};
    }
    // AMoment: 5 after a reading, 12 before a write.
    virtual TRef<IResultat> ControlerBase(int32_t AMoment) {
        (void)AMoment;
        return {};
    }
    // The customisation's corrective patches (none without customisation or list), gathered under
    // "PATCHS CORRECTIFS".
    virtual TRef<IResultat> AppliquerPatchs();
    virtual void AvantLectureFichiers() {}
    virtual void ApresLectureFichiers(const TypeVersion& AVersionFichier, IProgression* AProgression) {
        (void)AVersionFichier, (void)AProgression;
    }
    virtual void SurFinLecture() {}
    virtual void SurEchecLecture() {}
    // Asked by the base file when it holds commands but the data are converted to a newer version.
    virtual bool AccepteCommandesSurConversion() { return false; }
    virtual bool AvecParametresUtilisateur(bool AAvecFichier) {
        (void)AAvecFichier;
        return false;
    }
    virtual TRef<IResultat> InitialiserInfosUtilisateur() { return {}; }
    virtual void AvantLectureInfosUtilisateur() {}
    virtual void LireInfosUtilisateur(IFormatter& AFormateur) { (void)AFormateur; }
    virtual void ApresLectureInfosUtilisateur() {}
    // Fires evt_DebutEnregistrerParametresUtilisateur; products write their user settings after.
    virtual TRef<IResultat> EcrireInfosUtilisateur(IFormatter& AFormateur);
    // AVersFormateur: a formatter (or a copy) is written rather than the own file.
    virtual void PreparerEcriture(bool AVersFormateur) { (void)AVersFormateur; }
    virtual void TerminerInitialisation() {}
    virtual void DeclarerZezDonnees() { DeclarerParametresBase(); }
    // Derived bases create their parameter-block element and their tables here.
    virtual void DeclarerParametresBase() {}
    // Closes the base without saving: the in-memory base is emptied and the name forgotten; the base
    // file stays open (FermerFichier of the writing layer). The flush failure of TerminerMiseAJour
    // calls it.
    virtual void FermerBase();
    // Part of FermerBase: the customisation is told and lets the peers go, the base is no longer
    // loaded and its name is cleared (only here, not in the base file).
    virtual void SurFermeture();

protected:
    ~TZezBase() override;
    // The same class over the same in-memory base, detached (CreerClone).
    virtual TRef<TZezBase> CreerMemeClasse(uint32_t ANumeroBase, TBaseXi* ABaseXi, uint8_t AOptions,
                                           TRef<IPersonnalisationZezBase> APersonnalisation,
                                           TRef<IInformationApplication> AInformationApplication);

private:
    TRef<IResultat> EcrireBaseEffectif(IFormatter* AFormateur, uint32_t AOptions, uint8_t AModeCle,
                                       double ADate, IProgression* AProgression);
    void ChoisirInterlocuteur();
    void EnvoiPartielFichier(bool AActif);
    void LibererZezDonnee(TCustomZezDonnee* AZezDonnee) noexcept;

    std::vector<TGuid> FListeCiblesCommandes;
    TRef<TFiltreCiblesCommandesModification> FFiltreCommandes;
    std::unique_ptr<TGestionnaireInvocateursMultiples> FGestionnaireEvenements;
    bool FVerrouMiseAJour = false;
    TRef<IInterface> FVerificateur;
    TRef<IFichierZezBase> FFichier;
    TRef<ISessionDeTravail> FSuiviModifications;
    bool FEnvoyeurCommandesAttache = false;
    bool FModificationsControlees = false;
    TRef<IInterface> FGestionResultatVerrouillage;
    TRef<IInterface> FCompactage;
    TRef<IInterface> FObservateurResultats;
    std::vector<TControleurBase> FControleursPostLecture;
    std::vector<TControleurBase> FControleursPreEcriture;
    std::string FDossierBases;
    TypeModeOuvertureFichier FModeOuverture = GOF_Aucun;
    TRef<IObservateurControleBase> FObservateurControle;
    TRef<IContexteSerialisation> FContexteSerialisation;
    TRef<ILectureEcritureCommandesModifications> FCommandesModifications;
    TRef<IInformationApplication> FInformationApplication;
    uint32_t FEtats = 0;
    uint8_t FOptions;
    std::string FIdentifiantBase;
    uint32_t FIndicateursIdentite = 0;
    TRef<IChiffreurBase> FChiffreur;
    TRef<IZezTranslateurNomZezDonnee> FTraducteurNoms;
    std::unique_ptr<TDictionnaireConvertisseurs> FConvertisseurs;
    TRef<TZezBase> FSource;
    TBaseXi* FBaseXi = nullptr;
    TRef<IPersonnalisationZezBase> FPersonnalisation;
    TRef<IListeZezFormatterClass> FListeFormateurs;
    uint32_t FNumeroBase;
    TRef<IInterlocuteur> FInterlocuteur;
    TRef<IInterlocuteur> FInterlocuteurSecondaire;
    int32_t FNombreSimulations = 0;
    std::vector<TZezXi*> FZezXis;
    TypeVersion FVersion;
    TypeVersion FVersionFichier;
    TypeVersion FVersionEcriture;
    uint8_t FProduitFormat = 0;
    uint8_t FProduitEntete = 0;
    uint8_t FGenreApplicationEntete = 0;
    std::string FNomFichier;
    std::string FNomAffichage;
    // Registration order, and by storage name.
    std::vector<TRef<TCustomZezDonnee>> FListeZezDonnees;
    std::map<std::string, TCustomZezDonnee*> FZezDonnees;
    bool FDetruite = false;
};

// Keeps modification commands from the peers that are not listed as targets.
class TFiltreCiblesCommandesModification : public TAbonneInterlocuteurVide {
public:
    explicit TFiltreCiblesCommandesModification(TZezBase* ABase) noexcept : FBase(ABase) {}

    void SurSuppressionIdentifiantImage(const TGuid& AIdentifiant) override;
    void SurEnvoiNotification(IInterlocuteur* AInterlocuteur, const TGuid& AIdCible, int32_t AAutorisations,
                              bool& AAutoriserEnvoi) override;

protected:
    ~TFiltreCiblesCommandesModification() override = default;

private:
    TZezBase* FBase; // the base owns the filter
};

} // namespace qv
