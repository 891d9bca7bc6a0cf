#pragma once
// The client-server table: the table class of every data table of a base. On top of the in-memory
// table it gives each article a stable Ident (field "Ident", Cardinal, uniquely indexed), checks the
// references between tables on every creation, modification and deletion, and hands its changes to
// the stored table attached to it, or performs them in memory when there is none.
//
//   struct TEleve { uint32_t Ident = 0; std::string Nom; uint32_t Classe = 0; };
//   QV_CHAMPS(TEleve, QV_CHAMP(Ident), QV_CHAMP(Nom), QV_CHAMP(Classe));
//   class TXiEleve : public TXiClientServeur_ {
//       QV_CLASSE_XI(TXiEleve, TXiClientServeur_)
//       TXiEleve() : TXiClientServeur_(DescripteurArticle<TEleve>()) {}
//       void DeclarerReferences() override { DeclarerReference("Classe", FClasses, true); }
//   };
//   TEleve e{0, "Martin", 0};
//   uint32_t n = eleves->Creer(&e);        // e.Ident receives the new Ident
//
// The write operations run every check before anything changes and raise an exception of the
// EOperationImpossibleCS family when they refuse. The base that owns the table gives it its cipher,
// extension dictionary and kind map through the setters below; the table knows nothing else of it.
#include "CommunProduits/base/Classe.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/ResultatOperationTableau.h"
#include "CommunProduits/data/ChiffrementBase.h"
#include "CommunProduits/data/IndexXi.h"
#include "CommunProduits/data/PersistanceXi.h"
#include "CommunProduits/data/TableXi.h"
#include "CommunProduits/security/ChaineChiffree.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qv {

class TDictionnaireExtensions;
class TAssocParGenreValeurEtTable;
class TReferencement;
class TXiClientServeur_;

// ---- Translation of references ----

// Whether a class may stand for the target class when values are translated.
using TAccepteurClasse = std::function<bool(TClasse AClasseSource, TClasse AClasseCible)>;
// Gives the value to write into a reference field when articles are copied from another base:
// field name, target table, target number, by Ident, null allowed, class acceptor.
using TTraducteurValeurReference =
    std::function<uint32_t(const std::string& ANomChamp, TXiClientServeur_* ATable, uint32_t ANumero,
                           bool AParIdent, bool ANullAutorise, const TAccepteurClasse& AAccepteur)>;

// ---- Idents ----

inline constexpr uint32_t CPremierIdentLocal = 4294767296u; // FFFCF2C0
inline constexpr uint32_t CDernierIdentLocal = 4294967295u;

// ---- Class references ----

// The class of a client-server table: the key by which a base finds its tables.
using TClassXiCS = TClasse;

// Gives a table class its class descriptor (its parent's as parent) and its name in messages.
#define QV_CLASSE_XI(C, PARENT)                                                                              \
public:                                                                                                      \
    static const ::qv::TInfoClasse& InfoClasse() noexcept {                                                  \
        static const ::qv::TInfoClasse info{#C, &PARENT::InfoClasse()};                                      \
        return info;                                                                                         \
    }                                                                                                        \
    ::qv::TClassXiCS ClasseXi() const noexcept override {                                                    \
        return &InfoClasse();                                                                                \
    }                                                                                                        \
    const char* NomClasse() const noexcept override {                                                        \
        return #C;                                                                                           \
    }                                                                                                        \
                                                                                                             \
private:

// ---- Exceptions ----

inline constexpr const char* SErreurReferencement = "Erreur de référencement";
inline constexpr const char* SSuppressionArticleReference = "Tentative de suppression d'un article référencé";
inline constexpr const char* SModificationArticleImpossible = "Erreur : modification de l'article impossible";
inline constexpr const char* SCreationArticleImpossible = "Erreur : création de l'article impossible";
inline constexpr const char* SSuppressionArticleRefusee = "Erreur : suppression de l'article impossible";
inline constexpr const char* SModificationChampProtege = "Tentative de modification d'un champ protégé";
inline constexpr const char* SReferenceChampInvalide = "Reference champ invalide : ";
inline constexpr const char* SReferencementNonDeclare = "Referencement non declare sur champ : ";
inline constexpr const char* SIdentsEpuises =
    "Erreur : création de l'article impossible, plus aucun ident disponible dans la table %s";

// The refusals of the client-server operations.
QV_DECLARER_EXCEPTION(EOperationImpossibleCS, Exception);

// The references are those of the table; not owned.
class EExceptionReferencementInvalide : public EOperationImpossibleCS {
public:
    // "Erreur de référencement", with the debug option followed by " :" and each reference's text.
    explicit EExceptionReferencementInvalide(std::vector<TReferencement*> AReferencements);
    const char* NomClasse() const noexcept override { return "EExceptionReferencementInvalide"; }
    const std::vector<TReferencement*>& Referencements() const noexcept { return FReferencements; }

private:
    std::vector<TReferencement*> FReferencements;
};

class EExceptionReferencementArticleSurSuppression : public EOperationImpossibleCS {
public:
    // With the debug option the references that designate the article are listed in the message
    // (with the referencing numbers) and kept; otherwise none is kept.
    EExceptionReferencementArticleSurSuppression(TXiClientServeur_* ATable, uint32_t ANumeroArticle);
    const char* NomClasse() const noexcept override { return "EExceptionReferencementArticleSurSuppression"; }
    const std::vector<TReferencement*>& Referencements() const noexcept { return FReferencements; }
    TXiClientServeur_* Table() const noexcept { return FTable; }
    uint32_t NumeroArticle() const noexcept { return FNumeroArticle; }

private:
    std::vector<TReferencement*> FReferencements;
    TXiClientServeur_* FTable;
    uint32_t FNumeroArticle;
};

class EExceptionModificationImpossible : public EOperationImpossibleCS {
public:
    EExceptionModificationImpossible() : EOperationImpossibleCS(SModificationArticleImpossible) {}
    const char* NomClasse() const noexcept override { return "EExceptionModificationImpossible"; }
};

// A hook refused the deletion: nothing was deleted.
class EExceptionSuppressionImpossible : public EOperationImpossibleCS {
public:
    EExceptionSuppressionImpossible() : EOperationImpossibleCS(SSuppressionArticleRefusee) {}
    const char* NomClasse() const noexcept override { return "EExceptionSuppressionImpossible"; }
};

class EExceptionCreationImpossible : public EOperationImpossibleCS {
public:
    // With the debug option followed by "\n\r" and the table's class name.
    explicit EExceptionCreationImpossible(const TXiClientServeur_* ATable);
    const char* NomClasse() const noexcept override { return "EExceptionCreationImpossible"; }
};

// The Ident counter reached the local Idents: no more creation in this table.
class EExceptionIdentsEpuises : public EOperationImpossibleCS {
public:
    explicit EExceptionIdentsEpuises(const TXiClientServeur_* ATable);
    const char* NomClasse() const noexcept override { return "EExceptionIdentsEpuises"; }
};

// Not a refusal of the family: a caller changed what it may not.
class EExceptionModificationIdent : public Exception {
public:
    EExceptionModificationIdent() : Exception(std::string(SModificationChampProtege) + " (ident)") {}
    const char* NomClasse() const noexcept override { return "EExceptionModificationIdent"; }
};

// ---- Encrypted string comparer ----

enum TypeSensibiliteDonnees : uint8_t { SD_Normale = 0, SD_Sensible = 1 };

// Compares encrypted strings with the table's current cipher of the given sensitivity.
class TComparateurChaineChiffreeXi : public TComparateurChaineChiffree_ {
public:
    // The table owns the field descriptions that hold this comparer: not counted.
    TComparateurChaineChiffreeXi(TXiClientServeur_* AXi, TypeSensibiliteDonnees ASensibilite) noexcept
        : FXi(AXi), FSensibiliteDonnees(ASensibilite) {}

protected:
    ~TComparateurChaineChiffreeXi() override = default;
    TRef<IChiffreur> GetChiffreur() override;

private:
    TXiClientServeur_* FXi;
    TypeSensibiliteDonnees FSensibiliteDonnees;
};

// ---- The table ----

enum TypeOptionModificationVerifiee : uint8_t {
    omvReferencesModifieesVerifiees = 1,
    omvIdentNonCompare = 2,
    // The record is a scratch one: the article takes its values (ModifierArticleDeplace).
    omvRecordDeplace = 4,
};
// A set of TypeOptionModificationVerifiee bits.
using TypeOptionsModificationVerifiee = uint8_t;

// A target of a reference: a table and an article number there.
struct TypeCibleReferencee {
    TXiClientServeur_* Table = nullptr;
    uint32_t Numero = 0;
    bool operator==(const TypeCibleReferencee&) const = default;
};

class TXiClientServeur_ : public TImplemente<TCustomXi, IXiClientServeur>, public TIdentsXi {
public:
    // Creates the Ident index of a table whose record has an Ident field (unique or not); the
    // index registers itself on the table.
    using TCreateurIndexParIdent = TIndexComparaison_* (*)(TXiClientServeur_* AXi, bool AUnique);

    // C++ constructors cannot reach a derived class's overrides, so the mode of the Ident index
    // (modeNonIndexe, modeUnique, modeNonUnique) and the maker of that index (the typed tables give
    // theirs) are arguments rather than virtuals.
    explicit TXiClientServeur_(const TypeDescripteurArticle& ADescripteur,
                               TypeModeIndexation AModeIndexParIdent = modeUnique,
                               TCreateurIndexParIdent ACreateurIndexParIdent = &CreerIndexParIdentNonType);
    ~TXiClientServeur_() override;

    static const TInfoClasse& InfoClasse() noexcept;
    virtual TClassXiCS ClasseXi() const noexcept { return &InfoClasse(); }
    const char* NomClasse() const noexcept override { return "TXiClientServeur_"; }

    // ---- Verified write operations ----
    // ARecord receives the new Ident. EExceptionReferencementInvalide, EExceptionCreationImpossible,
    // EExceptionIdentsEpuises; the stored table's exceptions pass through.
    uint32_t Creer(void* ARecord);
    // EExceptionArticleInexistant, EExceptionReferencementInvalide, EExceptionModificationIdent,
    // EExceptionModificationImpossible.
    void Modifier(uint32_t ANumero, const void* ARecord);
    // EExceptionReferencementArticleSurSuppression. In memory an absent number deletes nothing and
    // raises nothing.
    void Supprimer(std::span<const uint32_t> ANumeros);
    void Supprimer(uint32_t ANumero) { Supprimer(std::span<const uint32_t>(&ANumero, 1)); }

    // A modification that may change no reference field (unless allowed and valid) and not the Ident
    // (unless told not to compare it); false without change when it may not.
    bool ModifierArticleVerifie(uint32_t ANumero, const void* ARecord,
                                TypeOptionsModificationVerifiee AOptions);
    // ModifierArticleVerifie with no option.
    bool ModifierArticle(uint32_t ANumero, const void* ARecord) override;
    bool VerifierValeursChamps(const void* AContenu, std::span<TInfoChamp* const> AChamps, int32_t AIndiceMax,
                               int32_t AMaximum) override;

    // ---- Checks (nothing changes) ----
    void VerifierReferences(const void* ARecord);
    std::vector<TReferencement*> ReferencementsInvalides(const void* ARecord);
    void VerifierModification(uint32_t ANumero, const void* ARecord);
    void VerifierSuppression(std::span<const uint32_t> ANumeros);

    // ---- Idents ----
    bool GereIdents() const noexcept { return FIndexParIdent_ != nullptr; }
    TIndexComparaison_* IndexParIdent() const noexcept { return FIndexParIdent_; }
    const TInfoChamp* ChampIdent() const noexcept { return FChampIdent; }
    int32_t OffsetIdent() const noexcept { return FOffsetIdent; }
    TypeModeIndexation ModeIndexParIdent() const noexcept { return FModeIndexParIdent; }

    // 0 when none or when the table manages no Ident.
    uint32_t ChercherNumeroParIdent(uint32_t AIdent);
    bool ChercherNumeroParIdent(uint32_t AIdent, uint32_t& ANumero) override;
    // 0 when absent or when the table manages no Ident.
    uint32_t GetIdent(uint32_t ANumero) override;
    std::vector<uint32_t> GetIdents(std::span<const uint32_t> ANumeros);
    uint32_t IdentDeContenu(const void* ARecord) const noexcept;
    void AffecterIdent(void* ARecord, uint32_t AIdent) const noexcept;
    // 0 for 0; EExceptionArticleInexistant when nothing has it.
    uint32_t NumeroDIdentExistant(uint32_t AIdent);
    uint32_t IdentDeNumeroExistant(uint32_t ANumero);
    // The last Ident given plus one, kept. EExceptionIdentsEpuises rather than give a local Ident.
    uint32_t ProchainIdent();
    // The Ident the next creation gives, the counter unchanged; EExceptionIdentsEpuises once the
    // counter reached the last non-local Ident (or holds a local one). Every creation takes its
    // Ident through this rule.
    uint32_t IdentSuivant() const;
    uint32_t DernierIdent() const noexcept { return FDernierIdent; }
    void SetDernierIdent(uint32_t AIdent);
    std::vector<uint32_t> NumerosDansOrdreIdent();
    // From AIdent downwards, the first value no article has.
    uint32_t IdentLibreDepuis(uint32_t AIdent);
    uint32_t IdentLocalLibre() { return IdentLibreDepuis(CDernierIdentLocal); }
    static constexpr bool EstIdentLocal(uint32_t AIdent) noexcept { return AIdent >= CPremierIdentLocal; }
    static constexpr bool EstIdentNonLocal(uint32_t AIdent) noexcept { return AIdent < CPremierIdentLocal; }

    // ---- Persistence ----
    TRef<IPersistanceXiComplete> GetPersistance() const { return FPersistance; }
    // Null detaches.
    void SetPersistance(TRef<IPersistanceXiComplete> APersistance) { FPersistance = std::move(APersistance); }
    TRef<IPersistanceXi> GetPersistanceXi() override { return FPersistance; }

    // ---- What the base gives (not owned) ----
    void SetChiffreurBase(TRef<IChiffreurBase> AChiffreur) { FChiffreurBase = std::move(AChiffreur); }
    const TRef<IChiffreurBase>& GetChiffreurBase() const noexcept { return FChiffreurBase; }
    virtual void SetExtensions(TDictionnaireExtensions* AExtensions) { FExtensions = AExtensions; }
    TDictionnaireExtensions* GetExtensions() const noexcept { return FExtensions; }
    void SetAssocGenres(TAssocParGenreValeurEtTable* AAssoc) noexcept { FAssocGenres = AAssoc; }
    TAssocParGenreValeurEtTable* GetAssocGenres() const noexcept { return FAssocGenres; }

    // ---- Ciphers ----
    // Null without base cipher or when it provides none.
    TRef<IFournisseurChiffreurs> GetFournisseurChiffreurs() const;
    // The base's writing cipher of that number.
    TRef<IChiffreur> GetChiffreur(TypeSensibiliteDonnees ASensibilite) const;
    // "Chiffreur non assigné" without provider.
    TypeChaineChiffree EnChaineChiffree(std::string_view AClair) const;
    std::string EnChaineEnClair(const TypeChaineChiffree& AValeur) const;
    TypeChaineChiffreeSensible EnChaineChiffreeSensible(std::string_view AClair) const;
    std::string EnChaineEnClairSensible(const TypeChaineChiffreeSensible& AValeur) const;

    // ---- References ----
    // Each table class declares its references here, once the base's tables and kind map exist.
    virtual void DeclarerReferences() {}
    // Releases the forbidden targets of every declared reference; table classes call it first,
    // then narrow the kinds of their references by kind.
    virtual void LibererValeursInterdites();

    // Every field that AChamp names (with "[*]": each place of an array) designates, by number, an
    // article of ACible; a name that matches no field declares nothing.
    void DeclarerReference(const std::string& AChamp, TXiClientServeur_* ACible, bool ANullAutorise);
    void DeclarerReferenceParIdent(const std::string& AChamp, TXiClientServeur_* ACible, bool ANullAutorise);
    // Takes the reference (counted), then registers it with its targets.
    void AjouterReferencement(TReferencement* AReferencement);
    void AjouterReferencant(TReferencement* AReferencement);
    // One occurrence; nothing when absent.
    void RetirerReferencant(TReferencement* AReferencement);
    std::vector<TReferencement*> Referencements() const;
    std::vector<TReferencement*> Referencants() const;

    // True when an article other than ANumero itself designates it.
    bool EstReference(uint32_t ANumero);
    bool EstReferencePar(uint32_t ANumero, TXiClientServeur_* ASource);
    int32_t NombreReferencants(uint32_t ANumero);
    std::vector<uint32_t> ListeNumerosReferencants(uint32_t ANumero, TXiClientServeur_* ASource);
    std::vector<TXiClientServeur_*> TablesReferencantes() const;
    // Through AGenre's tables in the base's kind map, as they are now: every field that AChamp names
    // designates, by number, an article of the table of the kind held in the Byte field AChampGenre.
    // Exception "Reference champ invalide : " when the record has no one-byte field AChampGenre.
    void DeclarerReferenceParGenre(const TInfoType& AGenre, const std::string& AChamp,
                                   const std::string& AChampGenre, bool ANullAutorise);
    // Restricts the reference by kind on AChamp to the kinds listed (the others are refused from
    // then on, for good). Exception "Reference champ invalide : " for a field the record does not
    // have, "Referencement non declare sur champ : " for a field without reference; EInvalidCast when
    // the reference is not by kind.
    void DeclarerGenresAutorises(const std::string& AChamp, std::span<const uint8_t> AGenres);

    // The (table, number) pairs that present article ANumero designates, in declaration order,
    // leaving out those without table or with number 0. EExceptionArticleInexistant when absent.
    std::vector<TypeCibleReferencee> CiblesReferencees(uint32_t ANumero);
    // The first reference declared on AChamp: its target for ARecord and true; null, 0 and false
    // when the field has none.
    bool CibleDeChamp(const TInfoChamp* AChamp, const void* ARecord, TXiClientServeur_*& ATable,
                      uint32_t& ANumero);
    // The first target table of the declared references whose class is exactly AClasse.
    bool TableCibleDeClasse(TClassXiCS AClasse, TXiClientServeur_*& ATable);
    // The fields of the declared self-references.
    std::vector<TInfoChamp*> ChampsAutoReferences();
    // The first uniform unique index other than the Ident index, null when none; the second form
    // also skips the indexes without key fields and those with a key field of a self-reference.
    TIndexComparaison_* IndexUniqueHorsIdent() const;
    TIndexComparaison_* IndexUniqueSansAutoReference();
    // Rewrites every reference field of ARecord with ATraducteur, in declaration order; with
    // AVerifierAvant, VerifierReferences first.
    void TraduireReferences(void* ARecord, const TTraducteurValeurReference& ATraducteur,
                            bool AVerifierAvant);

    // An index serving a search on these fields: an existing one or a new internal one.
    TIndexComparaison_* IndexDeRecherche(const std::vector<TInfoChamp*>& AChamps);

    // The Ident index of the untyped tables.
    static TIndexComparaison_* CreerIndexParIdentNonType(TXiClientServeur_* AXi, bool AUnique);
    // An Ident index of class I (TIndexComparaison_ or a typed one): the Cardinal field "Ident" in
    // unsigned order, its value being the tree's exact key prefix, so that neither a look-up by
    // Ident nor an insertion reads a record. Null when the table has no Ident field.
    template <class I> static TIndexComparaison_* CreerIndexParIdentDe(TXiClientServeur_* AXi, bool AUnique) {
        if (!AXi || !AXi->FChampIdent)
            return nullptr;
        TCleIdent cle = AXi->CleIdent();
        return new I(AXi, std::move(cle.Champs), std::move(cle.Comparaison), std::move(cle.Texte),
                     ModeIndexDeclare(AUnique), nullptr, cle.Prefixe);
    }

    // ---- Debugging ----
    std::string DebugNumeroEnIdent(uint32_t ANumero);

protected:
    struct TCopieXiCS : TCopieXi {
        uint32_t DernierIdent = 0;
    };
    std::unique_ptr<TCopieXi> CreerCopie() const override { return std::make_unique<TCopieXiCS>(); }
    void CopierEtat(TCopieXi& ACopie) const override;
    void RestaurerEtat(const TCopieXi& ACopie) override;

private:
    // The parts of the Ident index.
    struct TCleIdent {
        std::vector<TInfoChamp*> Champs;
        TComparateurContenu_ Comparaison;
        std::unique_ptr<TObjetPossedeIndex> Texte;
        TPrefixeCle Prefixe;
    };
    TCleIdent CleIdent() const;
    void DeclarerReferenceSimple(const std::string& AChamp, TXiClientServeur_* ACible, bool ANullAutorise,
                                 bool AParIdent);

    int32_t FOffsetIdent = -1;
    uint32_t FDernierIdent = 0;
    TIndexComparaison_* FIndexParIdent_ = nullptr; // a hook: owned by the table
    TypeModeIndexation FModeIndexParIdent;
    TAssocParGenreValeurEtTable* FAssocGenres = nullptr;
    // Declared on this table; counted so that the tables they designate can outlive this one.
    std::vector<TRef<TReferencement>> FReferencements;
    // Declared on any table of the base and designating this one.
    std::vector<TRef<TReferencement>> FReferencants;
    TDictionnaireExtensions* FExtensions = nullptr;
    TRef<IChiffreurBase> FChiffreurBase;
    TRef<IPersistanceXiComplete> FPersistance;
    const TInfoChamp* FChampIdent = nullptr;
};

} // namespace qv
