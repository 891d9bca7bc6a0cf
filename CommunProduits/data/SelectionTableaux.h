#pragma once
// The selection of a list shown to users. The list is a display table over an in-memory table:
// the selection is kept as a set of article numbers, while the screen and the requests speak of
// row positions in the list's sort index (1-based; 0: not in the index) or of an external number
// held in a field of each record. The managers translate between the three; since the selection
// holds article numbers it survives re-sorting.
//
//   TGestionSelection g(&selection, &index);     // both borrowed
//   g.SetLignesSelectionnees({{2, 5}});
//   g.GetArticlesSelectionnes();                  // their article numbers in index order
//
// The selection set belongs to the caller: clearing and removing go through its rollback journal
// when it has one. The managers have no lock: they belong to the thread that owns the display table.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/data/CollectionsTransactionnelles.h"
#include "CommunProduits/data/InfosChamps.h"
#include "CommunProduits/data/TableXi.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The sort index of a display table over its in-memory table, as the selection managers use it.
class TVueIndexTri {
public:
    virtual ~TVueIndexTri() = default;
    // The indexed table.
    virtual TCustomXi* GetXi() = 0;
    // The article at a 1-based position; 0 outside 1 .. count.
    virtual uint32_t ArticleALaPosition(int32_t APosition) = 0;
    // Every article of the index in index order.
    virtual std::vector<uint32_t> ArticlesDansLOrdre() = 0;
    // The 1-based position of the article; 0 when the index does not hold it.
    virtual int32_t PositionDeLArticle(uint32_t ANumero) = 0;
    // The numbers in index order, without those the index excludes.
    virtual std::vector<uint32_t> TrierNumeros(std::span<const uint32_t> ANumeros,
                                               bool ASupprimerRepetitions) = 0;
};

// ---- Selection managers ----

struct IGestionSelection : virtual IInterface {
    QV_INTERFACE("{894F9D83-AD49-463D-868F-0903B4E28B06}");
    // The positions of the selected articles, ascending, without those not in the index.
    virtual std::vector<int32_t> GetLignesSelectionnees() = 0;
    // Clears the selection, then selects the article at each position; positions outside 1 ..
    // count are ignored.
    virtual void SetLignesSelectionnees(std::span<const int32_t> ALignes) = 0;
    virtual bool EstLigneSelectionnee(int32_t ALigne) = 0;
    // 0 when nothing selected is in the index.
    virtual int32_t GetPremiereLigneSelectionnee() = 0;
    virtual int32_t GetNombreSelectionnes() = 0;
    // Drops the articles that the index no longer holds.
    virtual void EpurerSelection() = 0;
    // The selected article numbers in index order, without those the index excludes.
    virtual std::vector<uint32_t> GetArticlesSelectionnes() = 0;
};

struct IGestionSelectionAvecNumeroArticleExterne : virtual IGestionSelection {
    QV_INTERFACE("{523D5C5E-B180-48CC-BD2C-2F96D3EAA051}");
    // In index order, the first external number that is not 0 (or the first at all when 0 is
    // accepted); 0 when none.
    virtual uint32_t GetPremierNumeroExterne() = 0;
    // The distinct external numbers of the selection, ascending; 0 only when accepted.
    virtual std::vector<uint32_t> GetNumerosExternes() = 0;
    virtual int32_t GetNombreNumerosExternes() = 0;
    // The single value 0 changes nothing; any other array (the empty one too) replaces the
    // selection by the articles of the index whose external number it holds.
    virtual void SetSelectionParNumerosExternes(std::span<const uint32_t> ANumeros) = 0;
    // The external numbers of the selected articles in index order, each once (0 included).
    virtual std::vector<uint32_t> GetNumerosExternesOrdonnes() = 0;
    virtual void SetAccepterNumeroZero(bool AAccepter) = 0;
};

// IGestionSelection is a virtual base here so that the derived manager's interface shares it.
class TGestionSelection : public TObjetInterfacable, public virtual IGestionSelection {
public:
    TGestionSelection(TEnsemble_Transactionnel* ASelection, TVueIndexTri* AIndex);

    int32_t QueryInterface(const TGuid& AIID, void** AObj) override {
        return TObjetInterfacable::QueryInterface(AIID, AObj);
    }
    int32_t _AddRef() override { return TObjetInterfacable::_AddRef(); }
    int32_t _Release() override { return TObjetInterfacable::_Release(); }
    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;

    std::vector<int32_t> GetLignesSelectionnees() override;
    void SetLignesSelectionnees(std::span<const int32_t> ALignes) override;
    bool EstLigneSelectionnee(int32_t ALigne) override;
    int32_t GetPremiereLigneSelectionnee() override;
    int32_t GetNombreSelectionnes() override;
    void EpurerSelection() override;
    std::vector<uint32_t> GetArticlesSelectionnes() override;

protected:
    ~TGestionSelection() override = default;
    bool EstSelectionne(uint32_t ANumero) const;

    TEnsemble_Transactionnel* FSelection;
    TVueIndexTri* FIndex;
};

class TGestionSelectionAvecNumeroArticleExterne
    : public TImplemente<TGestionSelection, IGestionSelectionAvecNumeroArticleExterne> {
public:
    // AChamp: a field of 4 bytes of the table's record type (kept: the table's descriptions live as
    // long as the table).
    TGestionSelectionAvecNumeroArticleExterne(TCustomXi* AXi, const TInfoChamp* AChamp,
                                              TEnsemble_Transactionnel* ASelection, TVueIndexTri* AIndex);

    uint32_t GetPremierNumeroExterne() override;
    std::vector<uint32_t> GetNumerosExternes() override;
    int32_t GetNombreNumerosExternes() override;
    void SetSelectionParNumerosExternes(std::span<const uint32_t> ANumeros) override;
    std::vector<uint32_t> GetNumerosExternesOrdonnes() override;
    void SetAccepterNumeroZero(bool AAccepter) override;

    // The field's value in the article's record; 0 when the table has no such article.
    uint32_t NumeroExterne(uint32_t ANumero) const;

protected:
    ~TGestionSelectionAvecNumeroArticleExterne() override = default;

private:
    TCustomXi* FXi;
    int32_t FOffset;
    bool FAccepterNumeroZero = false;
};

// A manager over the field of that name of the index's table; none when the table has no such field
// of 4 bytes.
TRef<IGestionSelectionAvecNumeroArticleExterne>
CreerGestionSelectionSurChamp(std::string_view ANomChamp, TEnsemble_Transactionnel* ASelection,
                              TVueIndexTri* AIndex);

} // namespace qv
