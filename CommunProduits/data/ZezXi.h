#pragma once
// Stored elements of a stored base and stored tables.
//
// A stored base (ZezBase.h) is made of named stored elements (TCustomZezDonnee): one per table of
// its in-memory base, one for the block of base parameters, one for notifications. Each writes and
// reads its content through a fixed sequence (before, header, data, after) whose failures are
// gathered into one result tree. TZezXi is the stored form of one client-server table: it writes
// and reads the table's DATA block content, it is the table's persistence (every creation,
// modification and deletion asked of the table goes through it), and it applies the article
// commands "MA" and "SB".
//
// Content of a table's DATA block (binary formatter encodings):
//   UInt32 last Ident | UInt32 count N          (one raw 8-byte buffer)
//   N times: marker "ArTi" + stored record, or marker "AnEc" alone (an article not written)
// With enciphered persistence a stored record is a byte array holding the record enciphered as a
// whole.
//
// A per-table layout derives from TZezXi (through the transactional stored table), names a stored
// record type S declared with QV_CHAMPS, gives the automatic record handler of S and the two
// conversions between S and the in-memory record:
//
//   class TZezXiSalles : public TZezXi {
//       QV_CLASSE_SERIALISABLE(TZezXiSalles, TZezXi)
//   public:
//       using TZezXi::TZezXi;
//       TRef<IGestionnaireEnregistrements> CreerGestionnaireEnregistrements(const TypeInfosArticle&) override
//       {
//           return CreerGestionnaireEnregistrementsAuto<TZezSalle>(TypesChiffres());
//       }
//       ...ConvertirStockageVersMemoire / ConvertirMemoireVersStockage...
//   };
//   TRef<TZezXiSalles> z = CreerZezDonnee<TZezXiSalles>(parametres);
//
// Elements are created through CreerZezDonnee (two-phase: the record handler comes from a virtual)
// and are used by the main thread only.
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/ResultatOperationTableau.h"
#include "CommunProduits/base/Serialisable.h"
#include "CommunProduits/base/Version.h"
#include "CommunProduits/data/ChiffrementBase.h"
#include "CommunProduits/data/ExceptionsZez.h"
#include "CommunProduits/data/InfosChamps.h"
#include "CommunProduits/data/Interlocuteur.h"
#include "CommunProduits/data/XiClientServeur.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qv {

class TBaseXi;
class TZezBase;
class TZezXi;
class TCustomZezDonnee;
class TCommandeModification;
class TDictionnaireConvertisseurs;

// ---- What the elements ask of their base ----

// States of a stored base (bit N of its state word); the ones the stored elements test or set.
enum : int32_t {
    CEtatLectureDonnees = 0,
    CEtatEcriture = 1,
    CEtatCreationFichier = 2,
    CEtatEnvoiPartiel = 5,
    CEtatCreationForcee = 6,
    CEtatLectureFlux = 7,
    CEtatFluxNonRecu = 8,
    CEtatRelectureCorrigee = 9,
    CEtatCopieArchive = 10,
    CEtatDonneesPropres = 11,
    CEtatEcritureFichierPropre = 12,
    CEtatChargee = 13,
    CEtatCommandesRejouees = 14,
    CEtatNonRecue = 16,
    CEtatLectureACorriger = 17,
    CEtatRelectureNonRecue = 18,
    CEtatModificationsDefinitives = 24,
    // States above 31 have no bit: the stored tables are told, the base keeps nothing.
    CEtatMaximum = 255,
};

// Creation options of a stored base.
enum : uint8_t {
    COptionBaseDetachee = 1,      // bit 0: attached neither to its tables nor to its peers
    COptionGarderIdentifiant = 2, // bit 1: keep the identifier when the version rises
};

struct IInfosZezBase : virtual IInterface {
    QV_INTERFACE("{21D37BB4-E6E1-4725-A068-48BD8F5B9CF1}");
    virtual TRef<IInformationApplication> GetInformationApplication() = 0;
    virtual uint8_t GetProduitEntete() = 0;
    virtual TypeVersion GetVersionFichier() = 0;
    virtual TypeVersion GetVersion() = 0;
    virtual TypeVersion GetVersionApplication() = 0;
    virtual uint32_t GetEtats() = 0;
    virtual uint8_t GetOptions() = 0;
    // AEtat from 0 to 255.
    virtual void AjouterEtat(int32_t AEtat) = 0;
    virtual void EnleverEtat(int32_t AEtat) = 0;
    virtual uint32_t GetNumeroBase() = 0;
    virtual bool EstBaseRecue() = 0;
    virtual bool GetIndicateurIdentite() = 0;
    virtual bool GetIndicateurSecondaire() = 0;
    virtual void SetIndicateurIdentite(bool AValeur) = 0;
    virtual void SetIndicateurSecondaire(bool AValeur) = 0;

protected:
    ~IInfosZezBase() override = default;
};

// The work session of a base: opened when the base is modified, closed when it is saved.
struct ISessionDeTravail : virtual IInterface {
    QV_INTERFACE("{ABDCEADC-0EEF-4706-AD17-CE837023DE36}");
    virtual void Fermer() = 0;
    // The arguments are handed to the opening test of the session; the stored tables give none.
    virtual void Ouvrir(bool AForcer = false, bool AAvecControle = false, bool ASilencieux = false) = 0;
    virtual bool EstOuverte() = 0;

protected:
    ~ISessionDeTravail() override = default;
};

// Partial sending: while active, a stored table writes no article.
struct IZezEnvoiPartiel : virtual IInterface {
    QV_INTERFACE("{79809FF8-A5A9-47E5-A885-26BF29C359D1}");
    virtual void DebuterEnvoiPartiel() = 0;
    virtual void TerminerEnvoiPartiel() = 0;
    virtual bool GetEnvoiPartielActif() = 0;
    // Nothing when unchanged; true calls DebuterEnvoiPartiel, false TerminerEnvoiPartiel.
    virtual void SetEnvoiPartielActif(bool AActif) = 0;

protected:
    ~IZezEnvoiPartiel() override = default;
};

// ---- Article offsets (partial transfers) ----

struct TypeOffsetDArticle {
    uint32_t Ident = 0;
    uint32_t Offset = 0;
};

struct TypeOffsetsDArticle {
    std::string NomZezDonnees;
    uint32_t NombreArticlesParBloc = 0;
    int64_t PositionPremierArticle = 0;
    uint32_t OffsetApresDernier = 0;
    // Sorted by Ident.
    std::vector<TypeOffsetDArticle> Offsets;

    // Walks from APosition (clamped to the array) towards AIdent; true with APosition on the entry
    // holding it. False for an empty array, or where the walk stopped.
    bool ChercherIdentProche(uint32_t AIdent, int32_t& APosition) const;
};

struct TypeBlocArticles {
    int64_t Debut = 0;
    uint32_t IdentDebut = 0;
    uint32_t IdentFin = 0;
};

// The block-definitions recorder of the base cache, told the place of each article read or written.
struct IGestionDefinitionsBlocsZezXi : virtual IInterface {
    QV_INTERFACE("{25592FAF-0A41-4D42-B2B4-A5B2AB18A2E9}");
    virtual void SetActif(bool AActif) = 0;
    virtual void NoterArticle(TZezXi* AZezXi, int64_t APositionAvant, int64_t APositionApres, uint32_t AIdent,
                              int32_t ARang, uint32_t ANombreArticles) = 0;
    virtual void LireDefinitions(IFormatter& AFormateur) = 0;
    virtual void EcrireDefinitions(IFormatter& AFormateur) = 0;
    virtual std::vector<TypeBlocArticles> BlocsDeTable(const std::string& ANom) = 0;
    virtual bool OffsetsDeTable(const std::string& ANom, TypeOffsetsDArticle& AOffsets) = 0;

protected:
    ~IGestionDefinitionsBlocsZezXi() override = default;
};

// ---- Results ----

// A conversion that returns it drops the article being read, silently.
struct IAbandonLectureArticle : virtual IInterface {
    QV_INTERFACE("{4400596D-8305-4A5E-9609-E67E28546F7B}");
};

class TErreurAbandonLectureArticle : public TImplemente<TErreur, IAbandonLectureArticle> {
    QV_CLASSE_SERIALISABLE(TErreurAbandonLectureArticle, TErreur)
    explicit TErreurAbandonLectureArticle(std::string AMessage) : TImplemente(std::move(AMessage)) {}
    explicit TErreurAbandonLectureArticle(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}

protected:
    ~TErreurAbandonLectureArticle() override = default;
};

// AResultat becomes a TErreur of the formatted text when empty, then receives ASource as a child;
// nothing when ASource is empty. The text is therefore given once, every failure below it.
void AjouterResultatSous(const TRef<IResultat>& ASource, TRef<IResultat>& AResultat, std::string_view AFormat,
                         std::initializer_list<TArgFormat> AArgs = {});

// ---- Stored elements ----

inline constexpr uint32_t CMarqueurArticleEcrit = 1767141953u;    // "ArTi"
inline constexpr uint32_t CMarqueurArticleNonEcrit = 1665494593u; // "AnEc"

// A named element of a stored base. Writing and reading run their four steps and raise
// EExceptionSerializationZezDonnee / EExceptionDeserializationZezDonnee with the gathered result.
class TCustomZezDonnee : public TImplemente<TObjetSerialisable, IZezEnvoiPartiel> {
    QV_CLASSE_SERIALISABLE(TCustomZezDonnee, TObjetSerialisable)
public:
    // Fired by the destruction of the element, after the parts added by subclasses are released.
    struct TOnDelete {
        using Invocateur = TInvocateurMultiple<TCustomZezDonnee*>;
    };

    // AZezBase: the owning base (not owned), may be null for an element used alone.
    TCustomZezDonnee(TZezBase* AZezBase, std::string ANom);

    const std::string& Nom() const noexcept { return FNom; }
    TZezBase* ZezBase() const noexcept { return FZezBase; }
    IInfosZezBase* InfosZezBase() const noexcept { return FInfosZezBase; }
    const TypeVersion& Version() const noexcept { return FVersion; }
    TOnDelete::Invocateur& OnDelete() noexcept { return FOnDelete; }

    // Second phase of the creation (CreerZezDonnee): what needs the subclasses' virtuals.
    virtual void Initialiser() {}
    // The base lets the element go: it leaves what it is attached to (its table) so that the last
    // reference can free it.
    virtual void Detacher() {}

    // IZezEnvoiPartiel
    void DebuterEnvoiPartiel() override {}
    void TerminerEnvoiPartiel() override {}
    bool GetEnvoiPartielActif() override { return FEnvoiPartielActif; }
    void SetEnvoiPartielActif(bool AActif) override;

    virtual TRef<IResultat> LireEntete(IFormatter& AFormateur) = 0;
    virtual TRef<IResultat> LireDonnees(IFormatter& AFormateur, TypeClasseFormatSerialisation AContexte) = 0;
    virtual TRef<IResultat> AvantLecture() { return {}; }
    virtual TRef<IResultat> ApresLecture() { return {}; }
    virtual TRef<IResultat> EcrireEntete(IFormatter& AFormateur) = 0;
    virtual TRef<IResultat> EcrireDonnees(IFormatter& AFormateur,
                                          TypeClasseFormatSerialisation AContexte) = 0;
    virtual TRef<IResultat> AvantEcriture() { return {}; }
    virtual TRef<IResultat> ApresEcriture() { return {}; }
    virtual std::string NomClasseTable() { return {}; }
    // The command is ignored here.
    virtual TRef<IResultat> ExecuterCommande(TCommandeModification* ACommande);
    // The element as a stored table, null for the other elements (a cast on every command).
    virtual TZezXi* CommeZezXi() noexcept { return nullptr; }

    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TCustomZezDonnee() override;
    void SetVersion(TypeVersion AVersion) { FVersion = std::move(AVersion); }

private:
    TOnDelete::Invocateur FOnDelete;
    std::string FNom;
    TZezBase* FZezBase;
    IInfosZezBase* FInfosZezBase = nullptr; // the base owns its elements
    TypeVersion FVersion;
    bool FEnvoiPartielActif = false;
};

// Builds an element and runs its second phase.
template <class C, class... A> TRef<C> CreerZezDonnee(A&&... AArgs) {
    TRef<C> r = Creer<C>(std::forward<A>(AArgs)...);
    r->Initialiser();
    return r;
}

// ---- Stored records ----

struct TypeInfosArticle {
    TRef<IChiffreurBase> ChiffreurBase;
    // Every stored record is enciphered as a whole.
    bool PersistanceChiffree = false;
    TypeSensibiliteDonnees SensibiliteDonnees = SD_Normale;
};

// Allocates, resets, frees, reads and writes the stored records of one layout.
struct IGestionnaireEnregistrements : virtual IInterface {
    QV_INTERFACE("{58BB0D69-1DEA-40AD-BCA6-F6CBC90A232E}");
    // A new empty record; ANom names the allocation (traces).
    virtual void* AllouerEnregistrement(const std::string& ANom) = 0;
    virtual void LibererEnregistrement(void* AEnregistrement) noexcept = 0;
    // Back to the empty value: strings and arrays released.
    virtual void ReinitialiserEnregistrement(void* AEnregistrement) = 0;
    virtual void LireEnregistrement(void* AEnregistrement, IFormatter& AFormateur) = 0;
    virtual void EcrireEnregistrement(const void* AEnregistrement, IFormatter& AFormateur) = 0;

protected:
    ~IGestionnaireEnregistrements() override = default;
};

inline constexpr const char* STypeInterditStructure = "Type interdit dans une structure de ce genre";

namespace detail {
// Exception STypeInterditStructure when the type or a part of it at any depth is in AInterdits;
// Exception for a part that has no serialiser.
void VerifierTypeEnregistrement(const TDescriptionType* AType,
                                std::span<const TDescriptionType* const> AInterdits);
// One part of a record and its serialiser.
struct TPasSerialisation {
    ptrdiff_t Offset;
    TSerialiseur_ Serialiseur;
};
// The parts of a record of type AType in serialisation order, field by field from the description:
// a type with a serialiser attribute as one part, records field by field, static arrays place by
// place, the rest through the serialisers' catalogue, looked up once here. Exception for a part
// that has no serialiser.
std::vector<TPasSerialisation> PlanSerialisation(const TDescriptionType& AType);
} // namespace detail

// The automatic record handler of a stored record type S.
template <class S>
class TGestionnaireEnregistrementsAuto
    : public TImplemente<TObjetInterfacable, IGestionnaireEnregistrements> {
public:
    explicit TGestionnaireEnregistrementsAuto(std::span<const TDescriptionType* const> AInterdits) {
        detail::VerifierTypeEnregistrement(DescriptionType<S>(), AInterdits);
        FPlan = detail::PlanSerialisation(*DescriptionType<S>());
    }
    void* AllouerEnregistrement(const std::string&) override { return new S(); }
    void LibererEnregistrement(void* AEnregistrement) noexcept override {
        delete static_cast<S*>(AEnregistrement);
    }
    void ReinitialiserEnregistrement(void* AEnregistrement) override {
        *static_cast<S*>(AEnregistrement) = S{};
    }
    void LireEnregistrement(void* AEnregistrement, IFormatter& AFormateur) override {
        for (const detail::TPasSerialisation& p : FPlan)
            p.Serialiseur(mDeserialise, static_cast<char*>(AEnregistrement) + p.Offset, AFormateur);
    }
    void EcrireEnregistrement(const void* AEnregistrement, IFormatter& AFormateur) override {
        for (const detail::TPasSerialisation& p : FPlan)
            p.Serialiseur(mSerialise, const_cast<char*>(static_cast<const char*>(AEnregistrement)) + p.Offset,
                          AFormateur);
    }

protected:
    ~TGestionnaireEnregistrementsAuto() override = default;

private:
    // Every record of the layout is read and written by the same steps.
    std::vector<detail::TPasSerialisation> FPlan;
};

template <class S>
TRef<IGestionnaireEnregistrements>
CreerGestionnaireEnregistrementsAuto(std::span<const TDescriptionType* const> AInterdits) {
    return Creer<TGestionnaireEnregistrementsAuto<S>>(AInterdits);
}

// Stored forms of enciphered strings: records whose serialiser writes their bytes as a byte array.
inline std::vector<TDescriptionChamp> DecrireChamps(const TypeZezChaineChiffree*) {
    return {};
}
inline std::vector<TDescriptionChamp> DecrireChamps(const TypeZezChaineChiffreeSensible*) {
    return {};
}
class TSerialiseurZezChaineChiffree : public TSerializerDecl {
public:
    static TSerialiseur_ GetSerialiseur() noexcept { return &Serialiser; }
    static void Serialiser(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur);
};
template <> struct DefaultSerializer<TypeZezChaineChiffree> { using Classe = TSerialiseurZezChaineChiffree; };
template <> struct DefaultSerializer<TypeZezChaineChiffreeSensible> {
    using Classe = TSerialiseurZezChaineChiffree;
};

// ---- Stored tables ----

// A conversion creates (genre 0) or modifies (genre 1) an article.
enum : uint8_t {
    CGenreCreation = 0,
    CGenreModification = 1,
};

class TCustomZezTable : public TCustomZezDonnee {
    QV_CLASSE_SERIALISABLE(TCustomZezTable, TCustomZezDonnee)
public:
    TCustomZezTable(TZezBase* AZezBase, std::string ANom, TypeVersion AVersion,
                    TypeInfosArticle AInfosArticle);

    // Builds the record handler and the working record, and the private formatter when every record
    // is enciphered.
    void Initialiser() override;

    const TypeInfosArticle& InfosArticle() const noexcept { return FInfosArticle; }
    IGestionnaireEnregistrements* GestionnaireEnregistrements() const noexcept {
        return FGestionnaireEnregistrements.Get();
    }
    // Reused for every article read or written.
    void* EnregistrementTravail() const noexcept { return FEnregistrementTravail; }

    virtual TRef<IGestionnaireEnregistrements>
    CreerGestionnaireEnregistrements(const TypeInfosArticle& AInfos) = 0;
    // The types a stored record may not hold: by default the two in-memory enciphered strings.
    virtual std::vector<const TDescriptionType*> TypesChiffres();
    // AMemoire: none for a stored table without in-memory table. AStocke is the reading's or the
    // command's own record, used once: the conversion may take its values (std::move).
    virtual TRef<IResultat> ConvertirStockageVersMemoire(void* AStocke, void* AMemoire, uint8_t AGenre) = 0;
    virtual TRef<IResultat> ConvertirMemoireVersStockage(const void* AMemoire, void* AStocke, uint8_t AGenre,
                                                         uint32_t ANumero) = 0;
    virtual uint32_t NombreArticles() = 0;
    // Told before the base shows an added state, after it stopped showing a removed one.
    virtual void SurAjoutEtat(int32_t AEtat) { (void)AEtat; }
    virtual void SurRetraitEtat(int32_t AEtat) { (void)AEtat; }
    virtual void SurNouvelleBase() {}
    virtual TRef<IResultat> TraiterArticleLu(const std::string& ANomAllocation, uint32_t ANumero,
                                             void* AMemoire);

protected:
    ~TCustomZezTable() override;
    // The private stream and formatter of the enciphered records (null otherwise).
    TFluxMemoire* FluxPrive() const noexcept { return FFluxPrive.get(); }
    TBinaryFormatter* FormateurPrive() const noexcept { return FFormateurPrive.get(); }

private:
    TypeInfosArticle FInfosArticle;
    TRef<IGestionnaireEnregistrements> FGestionnaireEnregistrements;
    void* FEnregistrementTravail = nullptr;
    std::unique_ptr<TFluxMemoire> FFluxPrive;
    std::unique_ptr<TBinaryFormatter> FFormateurPrive;
};

// Something to do after an article has been read (a layout's conversion activates it).
class TActionPostLectureArticle {
public:
    explicit TActionPostLectureArticle(TBaseXi* ABaseXi) noexcept : FBaseXi(ABaseXi) {}
    virtual ~TActionPostLectureArticle() = default;
    TActionPostLectureArticle(const TActionPostLectureArticle&) = delete;
    TActionPostLectureArticle& operator=(const TActionPostLectureArticle&) = delete;

    void Init() noexcept { FActif = false; }
    void Activer() noexcept { FActif = true; }
    bool Actif() const noexcept { return FActif; }
    // No error when not active; an exception of Executer becomes an error
    // "Exception TActionPostLectureArticle.DoExecuter" followed by its message.
    TRef<IResultat> DoExecuter(uint32_t ANumero);

protected:
    virtual TRef<IResultat> Executer(uint32_t ANumero) = 0;
    TBaseXi* BaseXi() const noexcept { return FBaseXi; }

private:
    bool FActif = false;
    TBaseXi* FBaseXi;
};

// What a stored table is made with (the base's DeclarerZezXi fills it).
struct TParametresZezXi {
    TZezBase* ZezBase = nullptr;
    TBaseXi* BaseXi = nullptr;
    // None for an obsolete table: its records are read and dropped.
    TXiClientServeur_* Xi = nullptr;
    std::string Nom;
    ISessionDeTravail* SuiviModifications = nullptr;
    // The first base version that stores the table.
    TypeVersion VersionCreation;
    int32_t TailleMoyenneEnregistrement = 0;
    uint8_t Option = 0;
    TRef<IChiffreurBase> ChiffreurBase;
    bool PersistanceChiffree = false;
    TypeSensibiliteDonnees SensibiliteDonnees = SD_Normale;
};

inline constexpr const char* SLectureTableContenantArticles = "Lecture table contenant des articles %s";
inline constexpr const char* SErreurNombreArticlesEcrits = "Erreur nombre articles écrits";
inline constexpr const char* SArticleNonEcrit = "%s - Article non écrit";
inline constexpr const char* SCanaryArticleNonVerifie = "%s - Canary article non vérifié (décalage ?)";

class TZezXi : public TImplemente<TCustomZezTable, IPersistanceXiComplete>, public TZezXiVue {
    QV_CLASSE_SERIALISABLE(TZezXi, TCustomZezTable)
public:
    explicit TZezXi(const TParametresZezXi& AParametres);

    // Builds the record handler, then attaches the table's persistence (unless the base is detached).
    void Initialiser() override;
    void Detacher() override;

    TBaseXi* BaseXi() const noexcept { return FBaseXi; }
    TXiClientServeur_* Xi() const noexcept { return FXi; }
    TXiVue* GetXiVue() override { return FXi; }
    ISessionDeTravail* SuiviModifications() const noexcept { return FSuiviModifications.Get(); }
    std::vector<std::unique_ptr<TActionPostLectureArticle>>& ActionsPostLecture() noexcept {
        return FActionsPostLecture;
    }
    IGestionDefinitionsBlocsZezXi* ObservateurArticles() const noexcept { return FObservateurArticles.Get(); }
    void SetObservateurArticles(IGestionDefinitionsBlocsZezXi* AObservateur) {
        FObservateurArticles = AObservateur;
    }
    TDictionnaireConvertisseurs* Convertisseurs() const noexcept { return FConvertisseurs; }
    void SetConvertisseurs(TDictionnaireConvertisseurs* AConvertisseurs) noexcept {
        FConvertisseurs = AConvertisseurs;
    }
    uint32_t NombreArticlesStockes() const noexcept { return FNombreArticlesStockes; }
    int32_t NombreArticlesParBloc() const noexcept { return FNombreArticlesParBloc; }
    uint8_t Option() const noexcept { return FOption; }
    // max(16384 div (ATailleMoyenne + 4), 1).
    static int32_t CalculerNombreArticlesParBloc(int32_t ATailleMoyenne) noexcept;

    std::string NomClasseTable() override;
    uint32_t NombreArticles() override;
    TZezXi* CommeZezXi() noexcept override { return this; }

    // ---- Content of the DATA block ----
    TRef<IResultat> EcrireEntete(IFormatter& AFormateur) override;
    TRef<IResultat> LireEntete(IFormatter& AFormateur) override;
    TRef<IResultat> EcrireDonnees(IFormatter& AFormateur, TypeClasseFormatSerialisation AContexte) override;
    TRef<IResultat> LireDonnees(IFormatter& AFormateur, TypeClasseFormatSerialisation AContexte) override;
    TRef<IResultat> ApresLecture() override;
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

    // ---- IPersistanceXi ----
    // The record is the table's; the table gives the caller's record its new Ident.
    uint32_t Creer(const void* ARecord) override;
    void Modifier(uint32_t ANumero, const void* ARecord) override;
    void Supprimer(std::span<const uint32_t> ANumeros) override;
    std::string GetNom() override { return Nom(); }

    // ---- Article commands ("MA", "SB") ----
    // AStocke: a stored record of this layout; AGenre 0 creation, 1 modification, other: nothing.
    TRef<IResultat> AppliquerCommandeArticle(void* AStocke, uint8_t AGenre, uint32_t AIdent);
    TRef<IResultat> AppliquerCommandeSuppression(std::span<const uint32_t> ANumeros);
    // The article's Ident and stored form; Ident 0 and AStocke unchanged when there is no article.
    void CopierArticlePourCommande(uint32_t ANumero, uint32_t& AIdent, void* AStocke);
    // Before a modification command's conversion: puts into ARecord the values of the current
    // article AActuel that ConvertirStockageVersMemoire does not set, so that the article keeps them.
    // By default the whole article; a layout whose conversion sets every field copies nothing and
    // spares reading the article.
    virtual void GarderChampsNonConvertis(const void* AActuel, void* ARecord);
    // "MA" and "SB" apply themselves here (CommandesModification.cpp); other commands are ignored.
    TRef<IResultat> ExecuterCommande(TCommandeModification* ACommande) override;

    // ---- For the layouts ----
    void SignalerErreurDeserialisation(TRef<IResultat>& AResultat, const std::string& ATexte);
    void ErreurConversionSerialisation(TRef<IResultat>& AResultat, const std::string& ATexte);
    TypeChaineChiffree EnChaineChiffree(const TypeZezChaineChiffree& AValeur);
    TypeChaineChiffreeSensible EnChaineChiffreeSensible(const TypeZezChaineChiffreeSensible& AValeur,
                                                        bool AEcritSensible = true);
    // An enumeration of one-byte ordinals; AValeur within its bounds adds nothing.
    void VerifierValeurEnumeree(int64_t AValeur, const TInfoType* AType, TRef<IResultat>& AResultat);

    static uint32_t ConvertirIdentEnNumero(TXiClientServeur_* ACible, uint32_t AIdent, bool AObligatoire,
                                           TXiClientServeur_* ATableConvertie, TRef<IResultat>& AResultat,
                                           bool ADefautAutorise = false, uint32_t ADefaut = 0);
    static uint32_t ConvertirNumeroEnIdent(TXiClientServeur_* ACible, uint32_t ANumero, bool AObligatoire,
                                           TXiClientServeur_* ATableConvertie, TRef<IResultat>& AResultat,
                                           bool ADefautAutorise = false, uint32_t ADefaut = 0);

protected:
    // Article parameters of remote calls travel in the stored form.
    friend class TSerialisateurArticle;
    friend class TArticleZezXiSerialise;
    ~TZezXi() override;

    virtual void AvantCreation(const void* ARecord, uint32_t AIdent) { (void)ARecord, (void)AIdent; }
    virtual void ApresCreation(uint32_t ANumero) { (void)ANumero; }
    virtual void AvantModification(uint32_t ANumero, const void* ARecord) { (void)ANumero, (void)ARecord; }
    virtual void ApresModification(uint32_t ANumero) { (void)ANumero; }
    virtual void AvantSuppression(std::span<const uint32_t> ANumeros) { (void)ANumeros; }
    virtual void ApresSuppression(std::span<const uint32_t> ANumeros) { (void)ANumeros; }
    virtual void LireEnregistrement(IFormatter& AFormateur, TypeClasseFormatSerialisation AContexte,
                                    void* AEnregistrement);
    virtual void EcrireEnregistrement(IFormatter& AFormateur, TypeClasseFormatSerialisation AContexte,
                                      const void* AEnregistrement);
    virtual void EnregistrerCreation(uint32_t ANumero) = 0;
    virtual void EnregistrerModification(uint32_t ANumero) = 0;
    virtual void EnregistrerSuppression(std::span<const uint32_t> ANumeros) = 0;

private:
    TRef<IResultat> EcrireArticle(IFormatter& AFormateur, TypeClasseFormatSerialisation AContexte,
                                  uint32_t ANumero, int32_t ARang);
    TRef<IResultat> LireArticleDans(IFormatter& AFormateur, TypeClasseFormatSerialisation AContexte,
                                    int32_t ARang, void* AMemoire);
    bool EstLecture();
    bool BaseDetachee();
    friend class TRecordCommande;
    friend class TEnregistrementStockeCommande;

    // The in-memory scratch record of the article commands, kept from one command to the next so
    // that its strings keep their storage (made from the table's record type, freed with this
    // element); a command applied while it is taken gets a record of its own.
    void* FRecordCommande = nullptr;
    const TypeDescripteurArticle* FDescripteurRecordCommande = nullptr;
    bool FRecordCommandePris = false;
    // The same for the stored record an article command read from a stream is decoded into, with
    // the handler that made it.
    void* FStockeCommande = nullptr;
    TRef<IGestionnaireEnregistrements> FGestionnaireStockeCommande;
    bool FStockeCommandePris = false;

    TBaseXi* FBaseXi;
    TXiClientServeur_* FXi;
    TRef<ISessionDeTravail> FSuiviModifications;
    std::vector<std::unique_ptr<TActionPostLectureArticle>> FActionsPostLecture;
    TRef<IGestionDefinitionsBlocsZezXi> FObservateurArticles;
    TDictionnaireConvertisseurs* FConvertisseurs = nullptr;
    uint32_t FNombreArticlesStockes = 0;
    // The class name that each article read hands to TraiterArticleLu, made once per block.
    std::string FNomClasseLecture;
    int32_t FNombreArticlesParBloc;
    uint8_t FOption;
    bool FAttache = false;
};

// The stored record into which an article command read from a stream is decoded: the table's kept
// one when free (its strings keep their storage from one command to the next), else a new one;
// either comes empty and is given back at the end.
class TEnregistrementStockeCommande {
public:
    explicit TEnregistrementStockeCommande(TZezXi& AZezXi);
    ~TEnregistrementStockeCommande();
    TEnregistrementStockeCommande(const TEnregistrementStockeCommande&) = delete;
    TEnregistrementStockeCommande& operator=(const TEnregistrementStockeCommande&) = delete;
    void* Get() const noexcept { return FEnregistrement; }
    // Reads an article as TArticleZezXiSerialise writes it (UInt32 Ident, then the record) into the
    // record; answers the Ident.
    uint32_t Lire(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat);

private:
    TZezXi& FZezXi;
    // Borrowed from the element while its kept record is taken (it cannot change meanwhile);
    // counted for a record of its own.
    IGestionnaireEnregistrements* FGestionnaire;
    TRef<IGestionnaireEnregistrements> FGestionnairePropre;
    void* FEnregistrement = nullptr;
    bool FGarde = false;
};

// The persistence of a table that has no stored form in the base's version: it only hands out
// Idents.
class TPersistanceBidonPourIdentsAuto : public TImplemente<TObjetInterfacable, IPersistanceXiComplete> {
public:
    explicit TPersistanceBidonPourIdentsAuto(TXiClientServeur_* AXi) noexcept : FXi(AXi) {}

    uint32_t Creer(const void* ARecord) override;
    void Modifier(uint32_t ANumero, const void* ARecord) override;
    void Supprimer(std::span<const uint32_t> ANumeros) override;
    std::string GetNom() override;

protected:
    ~TPersistanceBidonPourIdentsAuto() override = default;

private:
    TXiClientServeur_* FXi;
};

} // namespace qv
