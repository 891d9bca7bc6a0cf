#include "CommunProduits/data/EnsembleTrous.h"

#include <algorithm>
#include <cstring>

namespace qv {

TEnsembleTrous::~TEnsembleTrous() = default;

size_t TEnsembleTrous::BlocDeRang(int32_t APosition) const noexcept {
    return static_cast<size_t>(std::upper_bound(FDebuts.begin(), FDebuts.end(), APosition) - FDebuts.begin()) - 1;
}

size_t TEnsembleTrous::BlocDeValeur(uint32_t AValeur) const noexcept {
    size_t g = 0, d = FBlocs.size();
    while (g < d) {
        const size_t m = g + (d - g) / 2;
        const TBloc& b = *FBlocs[m];
        if (b.V[b.N - 1] < AValeur)
            g = m + 1;
        else
            d = m;
    }
    return g;
}

uint32_t TEnsembleTrous::Items(int32_t APosition) const noexcept {
    const size_t b = BlocDeRang(APosition);
    return FBlocs[b]->V[APosition - FDebuts[b]];
}

bool TEnsembleTrous::Find(uint32_t AValeur, int32_t& APosition) const noexcept {
    const size_t b = BlocDeValeur(AValeur);
    if (b == FBlocs.size()) {
        APosition = FCount;
        return false;
    }
    const TBloc& bloc = *FBlocs[b];
    const uint32_t* p = std::lower_bound(bloc.V, bloc.V + bloc.N, AValeur);
    APosition = FDebuts[b] + static_cast<int32_t>(p - bloc.V);
    return *p == AValeur;
}

void TEnsembleTrous::DecalerDebuts(size_t ADepuis, int32_t ADelta) noexcept {
    for (size_t i = ADepuis, n = FDebuts.size(); i < n; ++i)
        FDebuts[i] += ADelta;
}

void TEnsembleTrous::Inserer(uint32_t AValeur, size_t ABloc, int32_t AIndice) {
    auto nouveauBloc = [this] {
        std::unique_ptr<TBloc> b = FBlocLibre ? std::move(FBlocLibre) : std::make_unique<TBloc>();
        b->N = 0;
        return b;
    };
    if (FBlocs.empty()) {
        FBlocs.reserve(1);
        FDebuts.reserve(1);
        FBlocs.push_back(nouveauBloc());
        FDebuts.push_back(0);
        ABloc = 0;
        AIndice = 0;
    } else if (ABloc == FBlocs.size()) {
        ABloc = FBlocs.size() - 1;
        AIndice = FBlocs[ABloc]->N;
    }
    if (FBlocs[ABloc]->N == CCapaciteBloc) {
        TBloc& plein = *FBlocs[ABloc];
        // Numbers freed in ascending order fill block after block; elsewhere the block splits in two.
        const int32_t reste = ABloc + 1 == FBlocs.size() && AIndice == CCapaciteBloc ? CCapaciteBloc
                                                                                     : CCapaciteBloc / 2;
        std::unique_ptr<TBloc> suite = nouveauBloc();
        FBlocs.reserve(FBlocs.size() + 1);
        FDebuts.reserve(FDebuts.size() + 1);
        suite->N = CCapaciteBloc - reste;
        std::memcpy(suite->V, plein.V + reste, static_cast<size_t>(suite->N) * sizeof(uint32_t));
        plein.N = reste;
        const auto apres = static_cast<std::ptrdiff_t>(ABloc) + 1;
        FBlocs.insert(FBlocs.begin() + apres, std::move(suite));
        FDebuts.insert(FDebuts.begin() + apres, FDebuts[ABloc] + reste);
        if (AIndice >= reste && !(AIndice == reste && reste < CCapaciteBloc)) {
            ++ABloc;
            AIndice -= reste;
        }
    }
    TBloc& bloc = *FBlocs[ABloc];
    std::memmove(bloc.V + AIndice + 1, bloc.V + AIndice,
                 static_cast<size_t>(bloc.N - AIndice) * sizeof(uint32_t));
    bloc.V[AIndice] = AValeur;
    ++bloc.N;
    ++FCount;
    DecalerDebuts(ABloc + 1, 1);
}

uint32_t TEnsembleTrous::Retirer(size_t ABloc, int32_t AIndice) {
    TBloc& bloc = *FBlocs[ABloc];
    const uint32_t valeur = bloc.V[AIndice];
    std::memmove(bloc.V + AIndice, bloc.V + AIndice + 1,
                 static_cast<size_t>(bloc.N - AIndice - 1) * sizeof(uint32_t));
    --bloc.N;
    --FCount;
    if (bloc.N == 0) {
        const auto position = static_cast<std::ptrdiff_t>(ABloc);
        if (!FBlocLibre)
            FBlocLibre = std::move(FBlocs[ABloc]);
        FBlocs.erase(FBlocs.begin() + position);
        FDebuts.erase(FDebuts.begin() + position);
        DecalerDebuts(ABloc, -1);
    } else {
        DecalerDebuts(ABloc + 1, -1);
    }
    return valeur;
}

void TEnsembleTrous::Journaliser(TypeOp AGenre, uint32_t AValeur) {
    if (!FNiveaux.empty())
        FJournal.push_back({AGenre, AValeur});
}

bool TEnsembleTrous::Add(uint32_t AValeur) {
    const size_t b = BlocDeValeur(AValeur);
    int32_t indice = 0;
    if (b < FBlocs.size()) {
        const TBloc& bloc = *FBlocs[b];
        const uint32_t* p = std::lower_bound(bloc.V, bloc.V + bloc.N, AValeur);
        if (*p == AValeur)
            return false;
        indice = static_cast<int32_t>(p - bloc.V);
    }
    // Journaled first: a failed insertion takes its entry back.
    Journaliser(TypeOp::Ajout, AValeur);
    try {
        Inserer(AValeur, b, indice);
    } catch (...) {
        if (!FNiveaux.empty())
            FJournal.pop_back();
        throw;
    }
    return true;
}

uint32_t TEnsembleTrous::Delete(int32_t APosition) {
    const size_t b = BlocDeRang(APosition);
    Journaliser(TypeOp::Retrait, FBlocs[b]->V[APosition - FDebuts[b]]);
    return Retirer(b, APosition - FDebuts[b]);
}

bool TEnsembleTrous::Remove(uint32_t AValeur) {
    int32_t p;
    if (!Find(AValeur, p))
        return false;
    Delete(p);
    return true;
}

void TEnsembleTrous::ViderSansJournal() noexcept {
    if (!FBlocs.empty() && !FBlocLibre)
        FBlocLibre = std::move(FBlocs.front());
    FBlocs.clear();
    FDebuts.clear();
    FCount = 0;
}

void TEnsembleTrous::Clear() {
    if (!FNiveaux.empty()) {
        FContenusVides.push_back(ToArray());
        try {
            Journaliser(TypeOp::Vidage, static_cast<uint32_t>(FContenusVides.size() - 1));
        } catch (...) {
            FContenusVides.pop_back();
            throw;
        }
    }
    ViderSansJournal();
}

std::vector<uint32_t> TEnsembleTrous::ToArray() const {
    std::vector<uint32_t> r;
    r.reserve(static_cast<size_t>(FCount));
    for (const auto& b : FBlocs)
        r.insert(r.end(), b->V, b->V + b->N);
    return r;
}

void TEnsembleTrous::InitTrans() {
    FNiveaux.push_back(FJournal.size());
}

void TEnsembleTrous::Commit() {
    if (FNiveaux.empty())
        return;
    FNiveaux.pop_back();
    // The enclosing level takes the changes over; the outermost has nothing left to undo.
    if (FNiveaux.empty()) {
        FJournal.clear();
        FContenusVides.clear();
    }
}

void TEnsembleTrous::Rollback() {
    if (FNiveaux.empty())
        return;
    const size_t debut = FNiveaux.back();
    while (FJournal.size() > debut) {
        const TOp op = FJournal.back();
        FJournal.pop_back();
        switch (op.Genre) {
        case TypeOp::Ajout: {
            int32_t p;
            if (Find(op.Valeur, p)) {
                const size_t b = BlocDeRang(p);
                Retirer(b, p - FDebuts[b]);
            }
            break;
        }
        case TypeOp::Retrait: {
            int32_t p;
            if (!Find(op.Valeur, p)) {
                const size_t b = BlocDeValeur(op.Valeur);
                const int32_t indice = b < FBlocs.size() ? p - FDebuts[b] : 0;
                Inserer(op.Valeur, b, indice);
            }
            break;
        }
        case TypeOp::Vidage: {
            // Everything after the emptying is undone already: the set is empty again.
            std::vector<uint32_t> contenu = std::move(FContenusVides[op.Valeur]);
            FContenusVides.pop_back();
            ViderSansJournal();
            for (uint32_t v : contenu)
                Inserer(v, FBlocs.size(), 0);
            break;
        }
        }
    }
    FNiveaux.pop_back();
    if (FNiveaux.empty())
        FContenusVides.clear();
}

} // namespace qv
