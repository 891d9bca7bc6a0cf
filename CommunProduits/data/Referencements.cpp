#include "CommunProduits/data/Referencements.h"

#include "CommunProduits/data/AssociationsGenresXi.h"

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

// ---- TReferencementParGenre ----

TReferencementParGenre::TReferencementParGenre(TXiClientServeur_* AOwner, const TInfoType& AGenre,
                                               TInfoChamp* AChamp, TInfoChamp* AChampGenre,
                                               bool ANullAutorise)
    : TImplReferencement(AOwner, AChamp, ANullAutorise, false), FChampGenre(AChampGenre),
      FTypeInfoChampGenre(&AGenre) {
    FIndexRecherche_ = AOwner->IndexDeRecherche({AChampGenre, AChamp});
    FNbChamps = 2;
    if (const TAssocParGenreValeurEtTable* assoc = AOwner->GetAssocGenres())
        if (const std::vector<TXiClientServeur_*>* tables = assoc->Tables(AGenre))
            FTables = *tables;
    // Kinds are bytes.
    if (FTables.size() > 256)
        FTables.resize(256);
    FMaxValGenre = static_cast<int32_t>(FTables.size());
    FValsInterdites.resize(FTables.size());
    FAutorises.assign(FTables.size(), true);
    FInscrits.assign(FTables.size(), false);
}

TRef<TReferencementParGenre> TReferencementParGenre::Create(TXiClientServeur_* AOwner,
                                                            const TInfoType& AGenre, TInfoChamp* AChamp,
                                                            TInfoChamp* AChampGenre, bool ANullAutorise) {
    return Creer<TReferencementParGenre>(AOwner, AGenre, AChamp, AChampGenre, ANullAutorise);
}

TXiClientServeur_* TReferencementParGenre::TableCible(const void* ARecord) {
    const uint8_t k = Genre(ARecord);
    return Autorise(k) ? FTables[k] : nullptr;
}

void TReferencementParGenre::TraduireValeur(void* ARecord, const TTraducteurValeurReference& ATraducteur) {
    FAvecTransfo = false;
    TImplReferencement::TraduireValeur(ARecord, ATraducteur);
    if (FAvecTransfo)
        *(static_cast<uint8_t*>(ARecord) + FChampGenre->Offset()) = FGenreCibleTransfo;
}

bool TReferencementParGenre::AccepteClasseCible(TClassXiCS AClasseSource, TClassXiCS AClasseCible) {
    FGenreCibleTransfo = 0;
    if (AClasseSource == AClasseCible)
        return true;
    for (int32_t k = 0; k < FMaxValGenre; ++k)
        if (FAutorises[k] && FTables[k] && FTables[k]->ClasseXi() == AClasseCible) {
            FGenreCibleTransfo = static_cast<uint8_t>(k);
            FAvecTransfo = true;
            return true;
        }
    return false;
}

bool TReferencementParGenre::EstAutoReference() {
    if (!FOwner)
        return false;
    for (int32_t k = 0; k < FMaxValGenre; ++k)
        if (FAutorises[k] && FTables[k] == FOwner)
            return true;
    return false;
}

void TReferencementParGenre::DeclarerAupresDesCibles() {
    // Allowed or not: a restriction comes later and withdraws what it refuses.
    for (int32_t k = 0; k < FMaxValGenre; ++k)
        if (FTables[k]) {
            FTables[k]->AjouterReferencant(this);
            FInscrits[k] = true;
        }
}

std::vector<TXiClientServeur_*> TReferencementParGenre::TablesCibles() {
    std::vector<TXiClientServeur_*> r;
    for (int32_t k = 0; k < FMaxValGenre; ++k)
        if (FAutorises[k])
            r.push_back(FTables[k]);
    return r;
}

void TReferencementParGenre::LibererValeursInterdites() {
    for (std::unique_ptr<TListeValInterdites>& l : FValsInterdites)
        l.reset();
}

std::vector<uint32_t> TReferencementParGenre::ListeNumerosReferencant(TXiClientServeur_* ATable,
                                                                      uint32_t ANumero,
                                                                      bool AIgnorerAutoReference) {
    // 0 designates nothing (see TReferencementSimple).
    if (!FOwner || !ATable || ANumero == 0)
        return {};
    const uint32_t exclu = AIgnorerAutoReference && ATable == FOwner ? ANumero : 0;
    std::vector<uint32_t> r;
    void* recherche = nullptr;
    try {
        for (int32_t k = 0; k < FMaxValGenre; ++k) {
            if (!FAutorises[k] || FTables[k] != ATable)
                continue;
            if (!recherche) {
                recherche = FOwner->AllouerArticle();
                FChamp->SetCardinal(recherche, ANumero);
            }
            *(static_cast<uint8_t*>(recherche) + FChampGenre->Offset()) = static_cast<uint8_t>(k);
            for (uint32_t n : FIndexRecherche_->ChercherNumeros(recherche, FNbChamps))
                if (n != exclu)
                    r.push_back(n);
        }
    } catch (...) {
        if (recherche)
            FOwner->LibererArticle(recherche);
        throw;
    }
    if (recherche)
        FOwner->LibererArticle(recherche);
    return r;
}

const TListeValInterdites* TReferencementParGenre::ValeursInterdites(const void* ARecord) {
    const uint8_t k = Genre(ARecord);
    return k < FMaxValGenre ? FValsInterdites[k].get() : nullptr;
}

void TReferencementParGenre::OublierTable(TXiClientServeur_* ATable) noexcept {
    for (size_t k = 0; k < FTables.size(); ++k)
        if (FTables[k] == ATable) {
            FTables[k] = nullptr;
            FInscrits[k] = false;
        }
}

void TReferencementParGenre::DeclarerGenresAutorises(std::span<const uint8_t> AGenres) {
    FAutorises.assign(FTables.size(), false);
    for (uint8_t k : AGenres)
        if (k < FMaxValGenre)
            FAutorises[k] = true;
    for (int32_t k = 0; k < FMaxValGenre; ++k)
        if (!FAutorises[k] && FInscrits[k] && FTables[k]) {
            FTables[k]->RetirerReferencant(this);
            FInscrits[k] = false;
        }
}

void TReferencementParGenre::AjouterValeurInterdite(uint8_t AGenre, uint32_t ANumero) {
    if (AGenre >= FMaxValGenre)
        return;
    auto entree = std::make_unique<TListeValInterdites>();
    entree->FValeur = ANumero;
    entree->FNext = std::move(FValsInterdites[AGenre]);
    FValsInterdites[AGenre] = std::move(entree);
}

} // namespace qv
