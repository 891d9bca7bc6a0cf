#include "CommunProduits/data/SelectionTableaux.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace qv {

// ---- By position ----

TGestionSelection::TGestionSelection(TEnsemble_Transactionnel* ASelection, TVueIndexTri* AIndex)
    : FSelection(ASelection), FIndex(AIndex) {}

bool TGestionSelection::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (AIID == IGestionSelection::IID) {
        *AObj = static_cast<IGestionSelection*>(this);
        _AddRef();
        return true;
    }
    return TObjetInterfacable::ObtenirInterface(AIID, AObj);
}

bool TGestionSelection::EstSelectionne(uint32_t ANumero) const {
    int32_t position;
    return FSelection->Find(ANumero, position);
}

std::vector<int32_t> TGestionSelection::GetLignesSelectionnees() {
    std::vector<int32_t> r;
    r.reserve(static_cast<size_t>(FSelection->Count()));
    for (int32_t i = 0; i < FSelection->Count(); ++i)
        if (const int32_t p = FIndex->PositionDeLArticle(FSelection->Items(i)); p != 0)
            r.push_back(p);
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

void TGestionSelection::SetLignesSelectionnees(std::span<const int32_t> ALignes) {
    FSelection->Clear();
    for (int32_t ligne : ALignes)
        if (const uint32_t a = FIndex->ArticleALaPosition(ligne); a != 0)
            FSelection->Add(a);
}

bool TGestionSelection::EstLigneSelectionnee(int32_t ALigne) {
    const uint32_t a = FIndex->ArticleALaPosition(ALigne);
    return a != 0 && EstSelectionne(a);
}

int32_t TGestionSelection::GetPremiereLigneSelectionnee() {
    if (FSelection->Count() == 0)
        return 0;
    const std::vector<uint32_t> ordonnes = GetArticlesSelectionnes();
    return ordonnes.empty() ? 0 : FIndex->PositionDeLArticle(ordonnes.front());
}

int32_t TGestionSelection::GetNombreSelectionnes() {
    return FSelection->Count();
}

void TGestionSelection::EpurerSelection() {
    for (int32_t i = FSelection->Count() - 1; i >= 0; --i)
        if (FIndex->PositionDeLArticle(FSelection->Items(i)) == 0)
            FSelection->Delete(i);
}

std::vector<uint32_t> TGestionSelection::GetArticlesSelectionnes() {
    const std::vector<uint32_t> numeros = FSelection->ToArray();
    return FIndex->TrierNumeros(numeros, false);
}

// ---- By external number ----

TGestionSelectionAvecNumeroArticleExterne::TGestionSelectionAvecNumeroArticleExterne(
    TCustomXi* AXi, const TInfoChamp* AChamp, TEnsemble_Transactionnel* ASelection, TVueIndexTri* AIndex)
    : TImplemente(ASelection, AIndex), FXi(AXi), FOffset(AChamp->Offset()) {}

uint32_t TGestionSelectionAvecNumeroArticleExterne::NumeroExterne(uint32_t ANumero) const {
    const auto* enregistrement = static_cast<const uint8_t*>(TCustomXi::GetPtrContenuArticle(FXi, ANumero));
    if (!enregistrement)
        return 0;
    uint32_t v;
    std::memcpy(&v, enregistrement + FOffset, sizeof v);
    return v;
}

uint32_t TGestionSelectionAvecNumeroArticleExterne::GetPremierNumeroExterne() {
    for (uint32_t a : GetArticlesSelectionnes())
        if (const uint32_t e = NumeroExterne(a); e != 0 || FAccepterNumeroZero)
            return e;
    return 0;
}

std::vector<uint32_t> TGestionSelectionAvecNumeroArticleExterne::GetNumerosExternes() {
    std::vector<uint32_t> r;
    r.reserve(static_cast<size_t>(FSelection->Count()));
    for (int32_t i = 0; i < FSelection->Count(); ++i)
        if (const uint32_t e = NumeroExterne(FSelection->Items(i)); e != 0 || FAccepterNumeroZero)
            r.push_back(e);
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

int32_t TGestionSelectionAvecNumeroArticleExterne::GetNombreNumerosExternes() {
    return static_cast<int32_t>(GetNumerosExternes().size());
}

void TGestionSelectionAvecNumeroArticleExterne::SetSelectionParNumerosExternes(
    std::span<const uint32_t> ANumeros) {
    if (ANumeros.size() == 1 && ANumeros[0] == 0)
        return;
    const std::unordered_set<uint32_t> cherches(ANumeros.begin(), ANumeros.end());
    FSelection->Clear();
    if (cherches.empty())
        return;
    for (uint32_t a : FIndex->ArticlesDansLOrdre())
        if (cherches.count(NumeroExterne(a)))
            FSelection->Add(a);
}

std::vector<uint32_t> TGestionSelectionAvecNumeroArticleExterne::GetNumerosExternesOrdonnes() {
    std::vector<uint32_t> r;
    std::unordered_set<uint32_t> vus;
    for (uint32_t a : GetArticlesSelectionnes())
        if (const uint32_t e = NumeroExterne(a); vus.insert(e).second)
            r.push_back(e);
    return r;
}

void TGestionSelectionAvecNumeroArticleExterne::SetAccepterNumeroZero(bool AAccepter) {
    FAccepterNumeroZero = AAccepter;
}

TRef<IGestionSelectionAvecNumeroArticleExterne>
CreerGestionSelectionSurChamp(std::string_view ANomChamp, TEnsemble_Transactionnel* ASelection,
                              TVueIndexTri* AIndex) {
    TCustomXi* xi = AIndex ? AIndex->GetXi() : nullptr;
    const TDescriptionType* type = xi ? xi->Descripteur().TypeInfo : nullptr;
    const TInfosChamps* infos =
        type && type->Kind == TypeKindChamp::tkRecord ? &xi->GetInfosChamps() : nullptr;
    const TInfoChamp* champ = infos ? infos->GetInfoChamp(ANomChamp) : nullptr;
    // Only a field of 4 bytes can be read as the external number.
    if (!champ || champ->Size() != static_cast<int32_t>(sizeof(uint32_t)) || champ->Offset() < 0)
        return nullptr;
    TRef<TGestionSelectionAvecNumeroArticleExterne> g =
        Creer<TGestionSelectionAvecNumeroArticleExterne>(xi, champ, ASelection, AIndex);
    return TRef<IGestionSelectionAvecNumeroArticleExterne>(g.Get());
}

} // namespace qv
