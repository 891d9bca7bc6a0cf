#pragma once
// Small pieces around the stored base:
// - the block definitions of a written base: while the base file is written, each stored table
//   reports where every article lands; the recorder groups the articles of each table into blocks
//   of NombreArticlesParBloc and keeps, per block, its first and last Ident and the position of its
//   first article. The base cache saves them beside its cached file and reloads them to cut the
//   skeleton of that file along the article blocks;
// - the providers through which web code reaches the in-memory base of a rank of the list of
//   bases, or a base set directly;
// - the exceptions of remote file management;
// - interfaces of stored bases that are implemented elsewhere (conversion, patches, reading-error
//   journal, controls around reading and writing).
//
//   TRef<TGestionDefinitionBlocsZezXi> defs = Creer<TGestionDefinitionBlocsZezXi>();
//   base.AffecterFormateurTables(defs.Get());   // then write the base
//   defs->EcrireDefinitions(formateur);         // "Bloc", then per table: name, count, blocks
//
// Main thread only.
#include "CommunProduits/base/ExceptionSerialisable.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/Progression.h"
#include "CommunProduits/base/Resultat.h"
#include "CommunProduits/base/Version.h"
#include "CommunProduits/data/ListeBases.h"
#include "CommunProduits/data/XiType.h"
#include "CommunProduits/data/ZezXi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// ---- Block definitions ----

struct TypeArticleDefinitionBlocZezXi {
    std::string NomZezDonnees;
    uint32_t IdentDebut = 0;
    // 0 while the block is open.
    uint32_t IdentFin = 0;
    // Position in the file of the first article's marker.
    int64_t PositionDebutArticle = 0;
};
QV_CHAMPS(TypeArticleDefinitionBlocZezXi, QV_CHAMP(NomZezDonnees), QV_CHAMP(IdentDebut), QV_CHAMP(IdentFin),
          QV_CHAMP(PositionDebutArticle));

// The definitions, sorted on NomZezDonnees then IdentDebut.
class TXiDefinitionBloc : public TXi<TypeArticleDefinitionBlocZezXi> {
public:
    TXiDefinitionBloc();
    const char* NomClasse() const noexcept override { return "TXiDefinitionBloc"; }
    // Every record in sort order.
    std::vector<TypeArticleDefinitionBlocZezXi> ArticlesTries();

private:
    TIndexComparaison<TypeArticleDefinitionBlocZezXi>* FIndexTri; // owned by the table
};

// The four bytes "Bloc" read as one UInt32.
inline constexpr uint32_t CMarqueurDefinitionsBlocs =
    uint32_t('B') | uint32_t('l') << 8 | uint32_t('o') << 16 | uint32_t('c') << 24;
inline constexpr const char* SFluxDefinitionsInvalide = "Problème canary- Flux invalide";

class TGestionDefinitionBlocsZezXi : public TImplemente<TObjetInterfacable, IGestionDefinitionsBlocsZezXi> {
public:
    TGestionDefinitionBlocsZezXi();

    void SetActif(bool AActif) override { FActif = AActif; }
    bool Actif() const noexcept { return FActif; }
    // Opens a block on the first article of each run of NombreArticlesParBloc and closes it on the
    // run's last article or on the table's last one. Nothing while inactive.
    void NoterArticle(TZezXi* AZezXi, int64_t APositionAvant, int64_t APositionApres, uint32_t AIdent,
                      int32_t ARang, uint32_t ANombreArticles) override;
    // EExceptionLectureStream (SFluxDefinitionsInvalide) for a stream without the marker or with a
    // negative block count; the definitions are then empty.
    void LireDefinitions(IFormatter& AFormateur) override;
    void EcrireDefinitions(IFormatter& AFormateur) override;
    // In increasing IdentDebut.
    std::vector<TypeBlocArticles> BlocsDeTable(const std::string& ANom) override;
    // This recorder keeps no per-article offsets.
    bool OffsetsDeTable(const std::string&, TypeOffsetsDArticle&) override { return false; }

    TXiDefinitionBloc& Definitions() noexcept { return *FDefinitions; }

protected:
    ~TGestionDefinitionBlocsZezXi() override = default;

private:
    TRef<TXiDefinitionBloc> FDefinitions;
    uint32_t FNumeroBlocOuvert = 0;
    bool FActif = true;
};

// ---- Product-base providers ----

struct IFournisseurBaseProduit : virtual IInterface {
    QV_INTERFACE("{96B87AD9-221F-4225-9D3C-F5E9A8BA5C47}");
    // Null when there is none.
    virtual TBaseXi* BaseProduit() = 0;

protected:
    ~IFournisseurBaseProduit() override = default;
};

struct IFournisseurBaseProduitEcriture : virtual IInterface {
    QV_INTERFACE("{47BF3D7D-5D33-4144-A215-0F4496AD83AC}");
    virtual void SetBaseProduit(TBaseXi* ABase) = 0;

protected:
    ~IFournisseurBaseProduitEcriture() override = default;
};

struct IFournisseursBaseProduit : virtual IInterface {
    QV_INTERFACE("{FCCFE603-D5D1-4083-B967-7CFD66D7800A}");
    virtual TRef<IFournisseurBaseProduit> FournisseurDeRang(uint32_t ARang) = 0;

protected:
    ~IFournisseursBaseProduit() override = default;
};

// Hands out the base it was given (not owned).
class TFournisseurBaseProduitBasique : public TImplemente<TObjetInterfacable, IFournisseurBaseProduit> {
public:
    explicit TFournisseurBaseProduitBasique(TBaseXi* ABase) noexcept : FBase(ABase) {}
    TBaseXi* BaseProduit() override { return FBase; }

protected:
    ~TFournisseurBaseProduitBasique() override = default;
    TBaseXi* FBase;
};

// Created empty; the base is set later.
class TFournisseurBaseProduitBasiqueRW
    : public TImplemente<TFournisseurBaseProduitBasique, IFournisseurBaseProduitEcriture> {
public:
    TFournisseurBaseProduitBasiqueRW() noexcept : TImplemente(nullptr) {}
    void SetBaseProduit(TBaseXi* ABase) override { FBase = ABase; }

protected:
    ~TFournisseurBaseProduitBasiqueRW() override = default;
};

// The in-memory base of one rank of a list of bases, while the list holds one there.
class TFournisseurBaseProduitZezBase : public TImplemente<TObjetInterfacable, IFournisseurBaseProduit> {
public:
    TFournisseurBaseProduitZezBase(TRef<IListeZezBases> AListe, uint32_t ARang) noexcept
        : FListe(std::move(AListe)), FRang(ARang) {}
    // Null for a free rank; never raises.
    TBaseXi* BaseProduit() override;

protected:
    ~TFournisseurBaseProduitZezBase() override = default;

private:
    TRef<IListeZezBases> FListe;
    uint32_t FRang;
};

class TFournisseursBaseProduitZezBase : public TImplemente<TObjetInterfacable, IFournisseursBaseProduit> {
public:
    explicit TFournisseursBaseProduitZezBase(TRef<IListeZezBases> AListe) noexcept
        : FListe(std::move(AListe)) {}
    TRef<IFournisseurBaseProduit> FournisseurDeRang(uint32_t ARang) override;

protected:
    ~TFournisseursBaseProduitZezBase() override = default;

private:
    TRef<IListeZezBases> FListe;
};

// ---- Remote file management ----

// Crosses to a peer: the message, then the title.
class EExceptionGestionFichierADistance : public EExceptionSerialisable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EExceptionGestionFichierADistance, EExceptionSerialisable)
    explicit EExceptionGestionFichierADistance(std::string AMessage)
        : EExceptionSerialisable(std::move(AMessage)) {}
    EExceptionGestionFichierADistance(std::string AMessage, std::string ATitre)
        : EExceptionSerialisable(std::move(AMessage)), FTitre(std::move(ATitre)) {}

    const std::string& Titre() const noexcept { return FTitre; }
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
    std::string FTitre;
};

// A remote file operation that asks the user to save under another name.
class EExceptionGFADDemandeEnregistrerSous : public EExceptionGestionFichierADistance {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EExceptionGFADDemandeEnregistrerSous, EExceptionGestionFichierADistance)
    using EExceptionGestionFichierADistance::EExceptionGestionFichierADistance;
};

// Declares the two exceptions to the meta-information registry. Safe to call again.
void DeclarerClassesDefinitionsBlocs_Data();

// ---- Interfaces of stored bases implemented elsewhere ----

// Converts a base file that this program cannot read directly.
struct ICompactageZezBase : virtual IInterface {
    QV_INTERFACE("{A6008EB0-EE06-45D2-81F9-82B29ADEDB32}");
    // True on success; EExceptionAbandonLecture otherwise.
    virtual bool ConvertirBase(const std::string& ANomFichier,
                               IInformationApplication* AInformationApplication, uint8_t AProduit,
                               const TypeVersion& AVersion, IProgression* AProgression) = 0;

protected:
    ~ICompactageZezBase() override = default;
};

// Runs the product's corrective patches after a reading.
struct IListePatcheursZezBase : virtual IInterface {
    QV_INTERFACE("{BD5E26DF-2A99-4072-BA44-994F44BDC297}");
    // ASurConversion: the base is being converted from an older version. Null when no patch reported.
    virtual TRef<IResultat> AppliquerPatchs(bool ASurConversion) = 0;

protected:
    ~IListePatcheursZezBase() override = default;
};

// Told the result of every reading and writing of a base.
struct IDebugZezBase : virtual IInterface {
    QV_INTERFACE("{CB153ED6-8FE5-4E19-A6D1-CD8DE7C39F49}");
    virtual void SignalerErreursLecture(const TRef<IResultat>& AResultat) = 0;
    // The last text, which is emptied.
    virtual std::string DerniereErreur() = 0;

protected:
    ~IDebugZezBase() override = default;
};

// Run by the stored base after each reading; raises to refuse the base.
struct IControleurPostLecture : virtual IInterface {
    QV_INTERFACE("{88B25841-16C4-4B25-97F2-4F844B9AF5A0}");
    virtual void Controler(TZezBase* ABase) = 0;

protected:
    ~IControleurPostLecture() override = default;
};

// Run by the stored base before each writing; raises to refuse the writing.
struct IControleurPreEcriture : virtual IInterface {
    QV_INTERFACE("{5ABCBE2A-4EA4-4E68-812D-91A7534CD677}");
    virtual void Controler(TZezBase* ABase) = 0;

protected:
    ~IControleurPreEcriture() override = default;
};

} // namespace qv
