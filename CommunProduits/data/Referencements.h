#pragma once
// References between client-server tables: a Cardinal field of a table's record that designates an
// article of another table (or of the same one), by article number or by Ident. The owner table
// declares each reference once and checks it on every change; the designated table keeps the
// reference among its referencing ones, so that a deletion finds who still designates an article.
//
// Both the owner and the designated tables hold the reference (counted): when one of them goes
// first, the reference forgets it, so the other never reaches a freed table.
#include "CommunProduits/data/XiClientServeur.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qv {

// One entry of a list of forbidden targets.
struct TListeValInterdites {
    uint32_t FValeur = 0;
    std::unique_ptr<TListeValInterdites> FNext;
};

class TReferencement : public TObjetInterfacable {
public:
    TReferencement(TXiClientServeur_* AOwner, TInfoChamp* AChamp) noexcept : FChamp(AChamp), FOwner(AOwner) {}

    virtual bool EstValide(const void* ARecord, bool ATolererInterdites) = 0;
    virtual bool GenreValide(const void* ARecord) = 0;
    virtual TXiClientServeur_* TableCible(const void* ARecord) = 0;
    virtual uint32_t NumeroCible(const void* ARecord) = 0;
    virtual void TraduireValeur(void* ARecord, const TTraducteurValeurReference& ATraducteur) = 0;
    virtual bool AccepteClasseCible(TClassXiCS AClasseSource, TClassXiCS AClasseCible) = 0;
    virtual bool EstAutoReference() = 0;
    virtual void DeclarerAupresDesCibles() = 0;
    virtual bool MemeValeur(const void* ARecordA, const void* ARecordB) = 0;
    virtual std::vector<TXiClientServeur_*> TablesCibles() = 0;
    virtual void LibererValeursInterdites() = 0;
    // The numbers of the owner's articles whose field designates article ANumero of ATable.
    virtual std::vector<uint32_t> ListeNumerosReferencant(TXiClientServeur_* ATable, uint32_t ANumero,
                                                          bool AIgnorerAutoReference) = 0;

    // The owner's class name (or "NIL"), " : ", the options, the field's name, " -> " and the target.
    virtual std::string ToString() const = 0;
    // ToString followed by the numbers between brackets.
    std::string ToStringAvecNumeros(std::span<const uint32_t> ANumeros) const;

    TInfoChamp* Champ() const noexcept { return FChamp; }
    TXiClientServeur_* Owner() const noexcept { return FOwner; }

    // Lifetime: the owner table is gone / a designated table is gone.
    void OublierOwner() noexcept { FOwner = nullptr; }
    virtual void OublierTable(TXiClientServeur_* ATable) noexcept = 0;

protected:
    ~TReferencement() override = default;

    TInfoChamp* FChamp;
    TXiClientServeur_* FOwner;
};

class TImplReferencement : public TReferencement {
public:
    TImplReferencement(TXiClientServeur_* AOwner, TInfoChamp* AChamp, bool ANullAutorise, bool AParIdent);

    bool EstValide(const void* ARecord, bool ATolererInterdites) override;
    void TraduireValeur(void* ARecord, const TTraducteurValeurReference& ATraducteur) override;
    std::string ToString() const override;

    // The first entry of the forbidden targets for the record, or none.
    virtual const TListeValInterdites* ValeursInterdites(const void* ARecord) = 0;
    virtual std::string DescriptionCible() const = 0;

    bool ErreurGenre() const noexcept { return FErreurGenre; }
    bool NullAutorise() const noexcept { return FNullAutorise; }
    bool ParIdent() const noexcept { return FParIdent; }
    TIndexComparaison_* IndexRecherche() const noexcept { return FIndexRecherche_; }

protected:
    ~TImplReferencement() override = default;
    uint32_t Valeur(const void* ARecord) const noexcept { return FChamp->GetCardinal(ARecord); }

    bool FErreurGenre = false;
    bool FNullAutorise;
    bool FParIdent;
    TIndexComparaison_* FIndexRecherche_ = nullptr; // owned by the owner table
    int32_t FNbChamps = 1;
};

class TReferencementSimple : public TImplReferencement {
public:
    // By article number / by Ident.
    static TRef<TReferencementSimple> Create(TXiClientServeur_* AOwner, TInfoChamp* AChamp,
                                             TXiClientServeur_* ACible, bool ANullAutorise);
    static TRef<TReferencementSimple> CreateParIdent(TXiClientServeur_* AOwner, TInfoChamp* AChamp,
                                                     TXiClientServeur_* ACible, bool ANullAutorise);

    const char* NomClasse() const noexcept override { return "TReferencementSimple"; }

    bool GenreValide(const void*) override { return true; }
    TXiClientServeur_* TableCible(const void*) override { return FTableDest; }
    uint32_t NumeroCible(const void* ARecord) override;
    bool AccepteClasseCible(TClassXiCS AClasseSource, TClassXiCS AClasseCible) override {
        return AClasseSource == AClasseCible;
    }
    bool EstAutoReference() override { return FOwner && FTableDest == FOwner; }
    void DeclarerAupresDesCibles() override;
    bool MemeValeur(const void* ARecordA, const void* ARecordB) override {
        return Valeur(ARecordA) == Valeur(ARecordB);
    }
    std::vector<TXiClientServeur_*> TablesCibles() override { return {FTableDest}; }
    void LibererValeursInterdites() override { FValsInterdites.reset(); }
    std::vector<uint32_t> ListeNumerosReferencant(TXiClientServeur_* ATable, uint32_t ANumero,
                                                  bool AIgnorerAutoReference) override;
    const TListeValInterdites* ValeursInterdites(const void*) override { return FValsInterdites.get(); }
    std::string DescriptionCible() const override;
    void OublierTable(TXiClientServeur_* ATable) noexcept override;

    // Forbids a target number until the forbidden targets are released.
    void AjouterValeurInterdite(uint32_t ANumero);

    TReferencementSimple(TXiClientServeur_* AOwner, TInfoChamp* AChamp, TXiClientServeur_* ACible,
                         bool ANullAutorise, bool AParIdent);

protected:
    ~TReferencementSimple() override = default;

private:
    TXiClientServeur_* FTableDest;
    std::unique_ptr<TListeValInterdites> FValsInterdites;
};

// A Cardinal field that designates, by article number, an article of the table that the base's kind
// map gives for the kind held in a Byte field beside it. The tables of the kinds are those of the
// map when the reference is created.
class TReferencementParGenre : public TImplReferencement {
public:
    static TRef<TReferencementParGenre> Create(TXiClientServeur_* AOwner, const TInfoType& AGenre,
                                               TInfoChamp* AChamp, TInfoChamp* AChampGenre,
                                               bool ANullAutorise);

    const char* NomClasse() const noexcept override { return "TReferencementParGenre"; }

    bool GenreValide(const void* ARecord) override { return Autorise(Genre(ARecord)); }
    TXiClientServeur_* TableCible(const void* ARecord) override;
    uint32_t NumeroCible(const void* ARecord) override { return Valeur(ARecord); }
    void TraduireValeur(void* ARecord, const TTraducteurValeurReference& ATraducteur) override;
    bool AccepteClasseCible(TClassXiCS AClasseSource, TClassXiCS AClasseCible) override;
    bool EstAutoReference() override;
    void DeclarerAupresDesCibles() override;
    bool MemeValeur(const void* ARecordA, const void* ARecordB) override {
        return Valeur(ARecordA) == Valeur(ARecordB) && Genre(ARecordA) == Genre(ARecordB);
    }
    std::vector<TXiClientServeur_*> TablesCibles() override;
    void LibererValeursInterdites() override;
    std::vector<uint32_t> ListeNumerosReferencant(TXiClientServeur_* ATable, uint32_t ANumero,
                                                  bool AIgnorerAutoReference) override;
    const TListeValInterdites* ValeursInterdites(const void* ARecord) override;
    std::string DescriptionCible() const override { return "Table du genre " + FChampGenre->NomChamp(); }
    void OublierTable(TXiClientServeur_* ATable) noexcept override;

    // Only the listed kinds (below the number of kinds) are allowed from then on; the tables of the
    // other kinds forget the reference. A kind allowed again later is not registered again.
    void DeclarerGenresAutorises(std::span<const uint8_t> AGenres);
    // Forbids a target number for one kind until the forbidden targets are released.
    void AjouterValeurInterdite(uint8_t AGenre, uint32_t ANumero);

    TInfoChamp* ChampGenre() const noexcept { return FChampGenre; }
    const TInfoType* TypeInfoChampGenre() const noexcept { return FTypeInfoChampGenre; }
    int32_t MaxValGenre() const noexcept { return FMaxValGenre; }
    bool GenreAutorise(uint8_t AGenre) const noexcept { return Autorise(AGenre); }

    TReferencementParGenre(TXiClientServeur_* AOwner, const TInfoType& AGenre, TInfoChamp* AChamp,
                           TInfoChamp* AChampGenre, bool ANullAutorise);

protected:
    ~TReferencementParGenre() override = default;

private:
    uint8_t Genre(const void* ARecord) const noexcept {
        return *(static_cast<const uint8_t*>(ARecord) + FChampGenre->Offset());
    }
    bool Autorise(uint8_t AGenre) const noexcept { return AGenre < FMaxValGenre && FAutorises[AGenre]; }

    int32_t FMaxValGenre = 0;
    uint8_t FGenreCibleTransfo = 0;
    bool FAvecTransfo = false;
    TInfoChamp* FChampGenre;
    const TInfoType* FTypeInfoChampGenre;
    std::vector<TXiClientServeur_*> FTables;
    std::vector<bool> FAutorises;
    std::vector<std::unique_ptr<TListeValInterdites>> FValsInterdites;
    // The kinds whose table holds this reference among its referencing ones: a later restriction
    // withdraws only what was registered, so that a table serving an allowed kind keeps it.
    std::vector<bool> FInscrits;
};

} // namespace qv
