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

// Whether a class may stand for the target class when values are translated.
using TAccepteurClasse = std::function<bool(TClassXiCS AClasseSource, TClassXiCS AClasseCible)>;
// Gives the value to write into a reference field when articles are copied from another base:
// field name, target table, target number, by Ident, null allowed, class acceptor.
using TTraducteurValeurReference =
    std::function<uint32_t(const std::string& ANomChamp, TXiClientServeur_* ATable, uint32_t ANumero,
                           bool AParIdent, bool ANullAutorise, const TAccepteurClasse& AAccepteur)>;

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

} // namespace qv
