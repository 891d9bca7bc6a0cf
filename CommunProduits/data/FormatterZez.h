#pragma once
// The formatters of the stored bases and the registry that picks one for a file.
//
// A formatter class is a binary formatter bound to one base file, with the operations that read and
// write the blocks of a base stream and a few class-level values (encoding, product code, which
// files it accepts) kept in its class descriptor. A registry names the class that writes a kind of
// base and lists, in order, the classes that may read it; the reading class of a file is the first
// that accepts the file's first two bytes:
//
//   class TMonFormat : public TZezFormatter {
//       QV_CLASSE_ZEZ_FORMATTER(TMonFormat, TZezFormatter)
//       using TZezFormatter::TZezFormatter;
//       static TypeProduitVantrel ProduitFormat() noexcept { return pvKalendra; }
//       static bool AccepteFichier(uint16_t AMot, const std::string&, IFormatter&) { return AMot == 2120; }
//       int32_t LireVersionFichier(...) override;
//   };
//   class TMaListe : public TListeZezFormatterClass {
//       using TListeZezFormatterClass::TListeZezFormatterClass;
//       void DeclarerClasses() override {
//           DefinirClasseEcriture(&TMonFormat::InfoClasse());
//           AjouterClasseLecture(&TMonFormat::InfoClasse());
//       }
//   };
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/ProduitVantrel.h"
#include "CommunProduits/base/Resultat.h"
#include "CommunProduits/base/Version.h"
#include "CommunProduits/data/ChiffrementBase.h"
#include "CommunProduits/data/InterfaceFichierZezBase.h"
#include "CommunProduits/data/SourceClesAsymetrique.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TZezFormatter;
class TCustomZezDonnee;
class TCommandeModification;

using TSourceClesZez = TRef<IGestionChiffrementAsymSecretChiffrementSymetrique>;
using TGestionSecretLue = TRef<IGestionSecretChiffrementSymetrique>;

// Descriptor of a formatter class: its class-level operations and its two constructors (null for an
// abstract class).
struct TInfoClasseZezFormatter : TInfoClasse {
    const TEncodage& (*Encodage)() = nullptr;
    // The file's first word (0 for a file shorter than 2 bytes), its extension with the dot and a
    // formatter over it, whose position the class leaves where it found it.
    bool (*AccepteFichier)(uint16_t AMot, const std::string& AExtension, IFormatter& AFormateur) = nullptr;
    TypeProduitVantrel (*ProduitFormat)() = nullptr;
    std::unique_ptr<TZezFormatter> (*CreerSurFichier)(IFichierZezBase& AFichier,
                                                      TSourceClesZez ASource) = nullptr;
    std::unique_ptr<TZezFormatter> (*CreerSurFormateur)(IFormatter& AFormateur,
                                                        TSourceClesZez ASource) = nullptr;

    bool EstAbstraite() const noexcept { return !CreerSurFormateur; }
};
using TZezFormatterClass = const TInfoClasseZezFormatter*;

namespace detail {
template <class C>
std::unique_ptr<TZezFormatter> CreerZezFormatterSurFichier(IFichierZezBase& AFichier,
                                                           TSourceClesZez ASource) {
    auto r = std::make_unique<C>(C::Encodage(), AFichier, std::move(ASource));
    r->AfterConstruction();
    return r;
}
template <class C>
std::unique_ptr<TZezFormatter> CreerZezFormatterSurFormateur(IFormatter& AFormateur, TSourceClesZez ASource) {
    auto r = std::make_unique<C>(AFormateur, std::move(ASource));
    r->AfterConstruction();
    return r;
}
} // namespace detail

// Declares a concrete formatter class C derived from PARENT: C (or an ancestor) gives the static
// Encodage, AccepteFichier and ProduitFormat, and the two constructors of TZezFormatter.
#define QV_CLASSE_ZEZ_FORMATTER(C, PARENT)                                                                   \
public:                                                                                                      \
    static const ::qv::TInfoClasseZezFormatter& InfoClasse() noexcept {                                      \
        static const ::qv::TInfoClasseZezFormatter info{{#C, &PARENT::InfoClasse(), nullptr},                \
                                                        &C::Encodage,                                        \
                                                        &C::AccepteFichier,                                  \
                                                        &C::ProduitFormat,                                   \
                                                        &::qv::detail::CreerZezFormatterSurFichier<C>,       \
                                                        &::qv::detail::CreerZezFormatterSurFormateur<C>};    \
        return info;                                                                                         \
    }                                                                                                        \
    ::qv::TZezFormatterClass ClasseFormatter() const noexcept override {                                     \
        return &InfoClasse();                                                                                \
    }

// The same for a class that is never created itself (no product code of its own).
#define QV_CLASSE_ZEZ_FORMATTER_ABSTRAITE(C, PARENT)                                                         \
public:                                                                                                      \
    static const ::qv::TInfoClasseZezFormatter& InfoClasse() noexcept {                                      \
        static const ::qv::TInfoClasseZezFormatter info{{#C, &PARENT::InfoClasse(), nullptr},                \
                                                        &C::Encodage,                                        \
                                                        &C::AccepteFichier,                                  \
                                                        nullptr,                                             \
                                                        nullptr,                                             \
                                                        nullptr};                                            \
        return info;                                                                                         \
    }                                                                                                        \
    ::qv::TZezFormatterClass ClasseFormatter() const noexcept override {                                     \
        return &InfoClasse();                                                                                \
    }

// The block operations of a base stream, in the order the formats implement them.
struct IZezFormatter : virtual IFormatter {
    QV_INTERFACE("{C7CE68D5-9BC1-43B9-AD49-890A4CF81D71}");
    virtual TRef<IResultat> LireEntete(uint8_t AModeRenouvellement) = 0;
    virtual bool EstDebutZezDonnee() = 0;
    // AZezDonnee: the base's stored element that was read (not owned), null for none.
    virtual TRef<IResultat> LireZezDonnee(TCustomZezDonnee*& AZezDonnee) = 0;
    virtual bool EstDebutCommande() = 0;
    // ACommande: the command read, which the caller takes over; null for none.
    virtual TRef<IResultat> LireCommande(TCommandeModification*& ACommande) = 0;
    virtual TRef<IResultat> EcrireEntete(uint8_t AModeCle, double ADate) = 0;
    virtual TRef<IResultat> EcrireZezDonnee(TCustomZezDonnee* AZezDonnee) = 0;
    virtual TRef<IResultat> EcrireCommande(TCommandeModification* ACommande) = 0;

protected:
    ~IZezFormatter() override = default;
};

// The storage name that an element had in a base of an older version, as this version names it.
struct IZezTranslateurNomZezDonnee : virtual IInterface {
    QV_INTERFACE("{AB69B256-2F5A-4B71-80F4-A321DA8A1CF4}");
    virtual std::string TraduireNomZezDonnee(const std::string& ANom, const TypeVersion& AVersionBase) = 0;

protected:
    ~IZezTranslateurNomZezDonnee() override = default;
};

inline constexpr const char* SFichierZezBaseFerme = "Le fichier de la base n'est pas ouvert";

// Base of the formatter classes: every block operation answers nothing here. The stream is never
// owned: it is the base file's network file's, or another formatter's.
class TZezFormatter : public TBinaryFormatter, public IZezFormatter, public IZezTranslateurNomZezDonnee {
public:
    static const TInfoClasseZezFormatter& InfoClasse() noexcept;
    virtual TZezFormatterClass ClasseFormatter() const noexcept { return &InfoClasse(); }

    static const TEncodage& Encodage() noexcept { return TEncodage::UTF8(); }
    static bool AccepteFichier(uint16_t AMot, const std::string& AExtension, IFormatter& AFormateur) {
        (void)AMot, (void)AExtension, (void)AFormateur;
        return false;
    }

    // Over the stream of AFichier's network file, which is told AEncodage first (the class's
    // Encodage when made through the descriptor). Exception SFichierZezBaseFerme without one.
    TZezFormatter(const TEncodage& AEncodage, IFichierZezBase& AFichier, TSourceClesZez ASource);
    // Over AAutre's stream, at its position, with its encoding; no base file.
    TZezFormatter(IFormatter& AAutre, TSourceClesZez ASource);

    const char* NomClasse() const noexcept override { return ClasseFormatter()->Nom.data(); }
    int32_t QueryInterface(const TGuid& AIID, void** AObj) override {
        return TBinaryFormatter::QueryInterface(AIID, AObj);
    }
    int32_t _AddRef() override { return TBinaryFormatter::_AddRef(); }
    int32_t _Release() override { return TBinaryFormatter::_Release(); }
    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;

    // Null when the formatter was made from another formatter.
    IFichierZezBase* GetFichierZezBase() const noexcept { return FFichierZezBase; }
    const TSourceClesZez& GetSourceCles() const noexcept { return FSourceCles; }
    TypeProduitVantrel ProduitFormat() const { return ClasseFormatter()->ProduitFormat(); }

    TRef<IResultat> LireEntete(uint8_t AModeRenouvellement) override;
    bool EstDebutZezDonnee() override { return false; }
    TRef<IResultat> LireZezDonnee(TCustomZezDonnee*& AZezDonnee) override;
    bool EstDebutCommande() override { return false; }
    TRef<IResultat> LireCommande(TCommandeModification*& ACommande) override;
    TRef<IResultat> EcrireEntete(uint8_t AModeCle, double ADate) override;
    TRef<IResultat> EcrireZezDonnee(TCustomZezDonnee* AZezDonnee) override;
    TRef<IResultat> EcrireCommande(TCommandeModification* ACommande) override;
    std::string TraduireNomZezDonnee(const std::string& ANom, const TypeVersion& AVersionBase) override;
    // While on, LireCommande may hand out again a command object of the same class that nobody
    // holds any more instead of a new one; turning it off lets the kept objects go. For a reader
    // that drops each command before reading the next. Nothing here.
    virtual void ReutiliserCommandes(bool AActif) { (void)AActif; }

    // Reads the version of the base from the current position without loading it: a code (1 for a
    // file this format identified), the base's version and the key manager of its stream. AOption is
    // the format's own.
    virtual int32_t LireVersionFichier(uint8_t AMode, TypeVersion& AVersion, int32_t AOption,
                                       TGestionSecretLue& AGestionSecret) = 0;

private:
    IFichierZezBase* FFichierZezBase = nullptr; // the base file owns its formatters
    TSourceClesZez FSourceCles;
};

// Answers of the version tests.
inline constexpr int32_t CVersionFichierAbsent = -3;    // no file of that name
inline constexpr int32_t CVersionFichierIllisible = -2; // opening or testing failed
inline constexpr int32_t CVersionFormatInconnu = -1;    // no reading class, or no version read
inline constexpr int32_t CVersionFichierIdentifie = 1;

struct IListeZezFormatterClass : virtual IInterface {
    QV_INTERFACE("{2010B855-F1C3-4C45-8AEF-4FFC27F847D0}");
    virtual TZezFormatterClass ClasseEcriture() = 0;
    // The reading class of the base file's network file; null for none (or a closed file).
    virtual TZezFormatterClass ChercherClasseLecture(IFichierZezBase& AFichier) = 0;
    virtual TZezFormatterClass ChercherClasseLectureFormateur(IFormatter& AFormateur,
                                                              const std::string& AExtension) = 0;
    // Without loading the file: CVersionFichierAbsent, CVersionFichierIllisible, or the answer of
    // TesterVersionFormateur over the file opened for reading with every sharing allowed.
    virtual int32_t TesterVersionFichier(uint8_t AMode, const std::string& ANomFichier,
                                         TZezFormatterClass& AClasse, TypeVersion& AVersion, int32_t AOption,
                                         TGestionSecretLue& AGestionSecret) = 0;
    // The reading class's LireVersionFichier from the formatter's position, which is kept;
    // CVersionFormatInconnu without a reading class, and for an identified file whose version is
    // empty or starts with 0.
    virtual int32_t TesterVersionFormateur(uint8_t AMode, IFormatter& AFormateur,
                                           const std::string& AExtension, TZezFormatterClass& AClasse,
                                           TypeVersion& AVersion, int32_t AOption,
                                           TGestionSecretLue& AGestionSecret) = 0;
    virtual TSourceClesZez SourceCles() = 0;

protected:
    ~IListeZezFormatterClass() override = default;
};

// The formatter classes of one kind of base, declared by DeclarerClasses before the first use.
class TListeZezFormatterClass : public TImplemente<TObjetInterfacable, IListeZezFormatterClass> {
public:
    explicit TListeZezFormatterClass(TSourceClesZez ASource) : FSourceCles(std::move(ASource)) {}

    TZezFormatterClass ClasseEcriture() override;
    TZezFormatterClass ChercherClasseLecture(IFichierZezBase& AFichier) override;
    TZezFormatterClass ChercherClasseLectureFormateur(IFormatter& AFormateur,
                                                      const std::string& AExtension) override;
    int32_t TesterVersionFichier(uint8_t AMode, const std::string& ANomFichier, TZezFormatterClass& AClasse,
                                 TypeVersion& AVersion, int32_t AOption,
                                 TGestionSecretLue& AGestionSecret) override;
    int32_t TesterVersionFormateur(uint8_t AMode, IFormatter& AFormateur, const std::string& AExtension,
                                   TZezFormatterClass& AClasse, TypeVersion& AVersion, int32_t AOption,
                                   TGestionSecretLue& AGestionSecret) override;
    TSourceClesZez SourceCles() override { return FSourceCles; }

    const std::vector<TZezFormatterClass>& ClassesLecture();

protected:
    ~TListeZezFormatterClass() override = default;
    // Each kind of base declares its classes here; the base class declares none.
    virtual void DeclarerClasses() {}
    void DefinirClasseEcriture(TZezFormatterClass AClasse) noexcept { FClasseEcriture = AClasse; }
    void AjouterClasseLecture(TZezFormatterClass AClasse) { FClassesLecture.push_back(AClasse); }

private:
    void Preparer();

    TSourceClesZez FSourceCles;
    TZezFormatterClass FClasseEcriture = nullptr;
    std::vector<TZezFormatterClass> FClassesLecture;
    bool FClassesDeclarees = false;
};

} // namespace qv
