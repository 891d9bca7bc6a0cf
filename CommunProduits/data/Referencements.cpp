#include "CommunProduits/data/Referencements.h"

namespace qv {

std::string TReferencement::ToStringAvecNumeros(std::span<const uint32_t> ANumeros) const {
    std::string r = ToString() + "[";
    for (size_t i = 0; i < ANumeros.size(); ++i) {
        if (i)
            r += ", ";
        r += std::to_string(ANumeros[i]);
    }
    return r + "]";
}

// ---- TImplReferencement ----

TImplReferencement::TImplReferencement(TXiClientServeur_* AOwner, TInfoChamp* AChamp, bool ANullAutorise,
                                       bool AParIdent)
    : TReferencement(AOwner, AChamp), FNullAutorise(ANullAutorise), FParIdent(AParIdent) {}

bool TImplReferencement::EstValide(const void* ARecord, bool ATolererInterdites) {
    const bool genreValide = GenreValide(ARecord);
    FErreurGenre = !genreValide;
    if (!genreValide)
        return false;
    TXiClientServeur_* cible = TableCible(ARecord);
    if (!cible)
        return true;
    const uint32_t v = Valeur(ARecord);
    if (v == 0)
        return FNullAutorise;
    const uint32_t n = FParIdent ? cible->ChercherNumeroParIdent(v) : v;
    bool valide = FParIdent ? n != 0 : cible->ArticleExiste(n);
    if (valide && !ATolererInterdites)
        for (const TListeValInterdites* i = ValeursInterdites(ARecord); i; i = i->FNext.get())
            if (i->FValeur == n) {
                valide = false;
                break;
            }
    return valide;
}

void TImplReferencement::TraduireValeur(void* ARecord, const TTraducteurValeurReference& ATraducteur) {
    TXiClientServeur_* cible = TableCible(ARecord);
    if (!cible)
        return;
    uint32_t n = Valeur(ARecord);
    if (FParIdent)
        n = cible->ChercherNumeroParIdent(n);
    const TAccepteurClasse accepteur = [this](TClassXiCS ASource, TClassXiCS ACible) {
        return AccepteClasseCible(ASource, ACible);
    };
    FChamp->SetCardinal(ARecord,
                        ATraducteur(FChamp->NomChamp(), cible, n, FParIdent, FNullAutorise, accepteur));
}

std::string TImplReferencement::ToString() const {
    std::string r = FOwner ? FOwner->NomClasse() : "NIL";
    r += " : ";
    if (FParIdent || FNullAutorise) {
        r += "(";
        if (FParIdent)
            r += "par_ident";
        if (FParIdent && FNullAutorise)
            r += ", ";
        if (FNullAutorise)
            r += "null_ok";
        r += ") ";
    }
    return r + FChamp->NomChamp() + " -> " + DescriptionCible();
}

// ---- TReferencementSimple ----

TReferencementSimple::TReferencementSimple(TXiClientServeur_* AOwner, TInfoChamp* AChamp,
                                           TXiClientServeur_* ACible, bool ANullAutorise, bool AParIdent)
    : TImplReferencement(AOwner, AChamp, ANullAutorise, AParIdent), FTableDest(ACible) {
    FIndexRecherche_ = AOwner->IndexDeRecherche({AChamp});
    FNbChamps = 1;
}

TRef<TReferencementSimple> TReferencementSimple::Create(TXiClientServeur_* AOwner, TInfoChamp* AChamp,
                                                        TXiClientServeur_* ACible, bool ANullAutorise) {
    return Creer<TReferencementSimple>(AOwner, AChamp, ACible, ANullAutorise, false);
}

TRef<TReferencementSimple> TReferencementSimple::CreateParIdent(TXiClientServeur_* AOwner, TInfoChamp* AChamp,
                                                                TXiClientServeur_* ACible,
                                                                bool ANullAutorise) {
    return Creer<TReferencementSimple>(AOwner, AChamp, ACible, ANullAutorise, true);
}

uint32_t TReferencementSimple::NumeroCible(const void* ARecord) {
    const uint32_t v = Valeur(ARecord);
    if (!FParIdent)
        return v;
    return FTableDest ? FTableDest->ChercherNumeroParIdent(v) : 0;
}

void TReferencementSimple::DeclarerAupresDesCibles() {
    if (FTableDest)
        FTableDest->AjouterReferencant(this);
}

std::vector<uint32_t> TReferencementSimple::ListeNumerosReferencant(TXiClientServeur_* ATable,
                                                                    uint32_t ANumero,
                                                                    bool AIgnorerAutoReference) {
    if (!FOwner || !ATable || ATable != FTableDest)
        return {};
    const uint32_t exclu = AIgnorerAutoReference && ATable == FOwner ? ANumero : 0;
    const uint32_t cle = FParIdent ? ATable->GetIdent(ANumero) : ANumero;
    // 0 designates nothing: the articles whose field is empty designate neither article 0 nor an
    // article without Ident (an absent one among them).
    if (cle == 0)
        return {};
    void* recherche = FOwner->AllouerArticle();
    std::vector<uint32_t> r;
    try {
        FChamp->SetCardinal(recherche, cle);
        for (uint32_t n : FIndexRecherche_->ChercherNumeros(recherche, FNbChamps))
            if (n != exclu)
                r.push_back(n);
    } catch (...) {
        FOwner->LibererArticle(recherche);
        throw;
    }
    FOwner->LibererArticle(recherche);
    return r;
}

std::string TReferencementSimple::DescriptionCible() const {
    return FTableDest ? FTableDest->NomClasse() : "NIL";
}

void TReferencementSimple::OublierTable(TXiClientServeur_* ATable) noexcept {
    if (FTableDest == ATable)
        FTableDest = nullptr;
}

void TReferencementSimple::AjouterValeurInterdite(uint32_t ANumero) {
    auto entree = std::make_unique<TListeValInterdites>();
    entree->FValeur = ANumero;
    entree->FNext = std::move(FValsInterdites);
    FValsInterdites = std::move(entree);
}

} // namespace qv
