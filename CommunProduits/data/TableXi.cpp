#include "CommunProduits/data/TableXi.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/base/TriFusion.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>

namespace qv {

namespace {

// Shared by every table of the process; the list of bases sets it before creating a base.
std::atomic<uint32_t> GCompteurDecalageNumeros{0};

uint32_t DecalageNouvelleTable() {
    const TypeOptionDecalage option = OptionsLibrairies.xi.decalagenumeros;
    if (option == cDecalageAucun)
        return 0;
    uint32_t c = GCompteurDecalageNumeros.load(std::memory_order_relaxed);
    if (c == 0 || (c & 0xC0000000u) != 0) {
        c = 10000;
        if (option == cDecalageAleatoire) {
            std::random_device alea;
            c += 1000 * std::uniform_int_distribution<uint32_t>(0, 98)(alea);
        }
    }
    c += 1000;
    GCompteurDecalageNumeros.store(c, std::memory_order_relaxed);
    return c;
}

} // namespace

// ---- THookXi ----

bool THookXi::AccepteAjout(uint32_t, const void*) {
    return true;
}
void THookXi::ApresAjout(uint32_t) {}
bool THookXi::AccepteModification(uint32_t, const void*, const void*) {
    return true;
}
void THookXi::ApresModification(uint32_t) {}
bool THookXi::AccepteSuppression(std::span<const uint32_t>) {
    return true;
}
void THookXi::AvantSuppression(std::span<const uint32_t>) {}
void THookXi::ApresSuppression(std::span<const uint32_t>) {}
void THookXi::AvantVider() {}
void THookXi::DebutAjoutsEnBloc(uint32_t) {}
void THookXi::FinAjoutsEnBloc() {}
bool THookXi::CorrigerArticle(void*) {
    return false;
}
std::string THookXi::ToString() const {
    return NomClasse();
}

std::string TIndexXi::ToString() const {
    return NomClasse();
}

void TypeTransactionXi::Valider() {
    if (TCustomXi* xi = std::exchange(Xi, nullptr))
        xi->ValiderTransaction();
}

void TypeTransactionXi::Annuler() {
    if (TCustomXi* xi = std::exchange(Xi, nullptr))
        xi->AnnulerTransaction();
}

// ---- Creation index ----

uint32_t TIndexCreation_::NumeroDeRang(int32_t ARang) {
    const TCustomXi& xi = *FXi;
    if (ARang <= 0 || static_cast<uint32_t>(ARang) > xi.FNombreArticles)
        return 0;
    const TEnsembleTrous& trous = xi.FTableauTrous;
    const int32_t nbTrous = trous.Count();
    uint32_t r = static_cast<uint32_t>(ARang);
    if (nbTrous == 0)
        return r + xi.FTranslationNum;
    if (r >= trous.Items(nbTrous - 1))
        return r + static_cast<uint32_t>(nbTrous) + xi.FTranslationNum;
    if (nbTrous <= 7) {
        uint32_t candidat = r;
        for (int32_t i = 0; i < nbTrous && trous.Items(i) <= candidat; ++i)
            ++candidat;
        return candidat + xi.FTranslationNum;
    }
    // The slot s of rank r is the smallest with s - (holes <= s) = r: the k-th hole h_k (0-based)
    // lies below it exactly when h_k - k <= r.
    int32_t g = 0, d = nbTrous;
    while (g < d) {
        const int32_t m = g + (d - g) / 2;
        if (trous.Items(m) - static_cast<uint32_t>(m) <= r)
            g = m + 1;
        else
            d = m;
    }
    return r + static_cast<uint32_t>(g) + xi.FTranslationNum;
}

int32_t TIndexCreation_::RangDeNumero(uint32_t ANumero) {
    const TCustomXi& xi = *FXi;
    if (!xi.ArticleExiste(ANumero))
        return 0;
    const uint32_t s = ANumero - xi.FTranslationNum;
    int32_t position;
    xi.FTableauTrous.Find(s, position); // holes below s
    return static_cast<int32_t>(s) - position;
}

uint32_t TIndexCreation_::PremiereEntree(TypeEntreeIndex& AEntree) {
    AEntree.Position = 1;
    AEntree.Compteur = -1;
    AEntree.Curseur = {};
    AEntree.Numero = NumeroDeRang(1);
    return AEntree.Numero;
}

uint32_t TIndexCreation_::EntreeSuivante(TypeEntreeIndex& AEntree) {
    ++AEntree.Position;
    AEntree.Numero = NumeroDeRang(AEntree.Position);
    return AEntree.Numero;
}

std::vector<uint32_t> TIndexCreation_::GetNumeros() {
    return FXi->GetNumerosArticles();
}
int32_t TIndexCreation_::NombreEntrees() {
    return static_cast<int32_t>(FXi->FNombreArticles);
}

// ---- Transactions' records ----

void TInfosTransaction::MarquerCree(TArticleXi_* AArticle) {
    AArticle->Estampille = Base + 1;
    Crees.push_back(AArticle);
}

void TInfosTransaction::MarquerSauvegarde(TArticleXi_* AArticle, TArticleXi_* ASauvegarde) {
    ASauvegarde->Estampille = AArticle->Estampille;
    AArticle->Estampille = Base + 2;
    ASauvegarde->Sauvegarde = AArticle;
    Sauvegardes.push_back(ASauvegarde);
}

// ---- Table ----

uint32_t TCustomXi::CompteurDecalageNumeros() noexcept {
    return GCompteurDecalageNumeros.load(std::memory_order_relaxed);
}

void TCustomXi::SetCompteurDecalageNumeros(uint32_t AValeur) noexcept {
    GCompteurDecalageNumeros.store(AValeur, std::memory_order_relaxed);
}

TCustomXi::TCustomXi(const TypeDescripteurArticle& ADescripteur)
    : FTranslationNum(DecalageNouvelleTable()),
      FAllocBackups(*ADescripteur.ClasseArticle, 5, ADescripteur.Destructeur),
      FAllocArticles(*ADescripteur.ClasseArticle, 10, ADescripteur.Destructeur),
      FAllocTmp(ADescripteur.TailleContenu, 1), FDescripteur(ADescripteur) {
    FIndexCreation = Creer<TIndexCreation_>(this);
    FArticleVide = static_cast<TArticleXi_*>(
        ::operator new(static_cast<size_t>(ADescripteur.ClasseArticle->TailleInstance), std::align_val_t(8)));
    std::memset(static_cast<void*>(FArticleVide), 0,
                static_cast<size_t>(ADescripteur.ClasseArticle->TailleInstance));
    ADescripteur.ClasseArticle->Initialiser(FArticleVide);
}

TCustomXi::~TCustomXi() {
    while (FTransaction) {
        FDebutsEnAttente = 0;
        AnnulerTransaction();
    }
    FDebutsEnAttente = 0;
    FIndexCreation = nullptr;
    // Last to first; a hook that withdraws itself while being released finds itself gone already.
    while (!FHooks.empty()) {
        TRef<THookXi> h = std::move(FHooks.back());
        FHooks.pop_back();
    }
    FAllocArticles.Clear();
    FAllocBackups.Clear();
    FDescripteur.ClasseArticle->Detruire(FArticleVide);
    ::operator delete(static_cast<void*>(FArticleVide), std::align_val_t(8));
}

TArticleXi_* TCustomXi::ArticlePresent(uint32_t ANumero) const noexcept {
    // Unsigned: numbers at or below the offset wrap above the range.
    const uint32_t s = ANumero - FTranslationNum;
    if (ANumero <= FTranslationNum || s > NombreEmplacements())
        return nullptr;
    return FItems.Items(static_cast<int32_t>(s) - 1);
}

bool TCustomXi::ArticleExiste(uint32_t ANumero) const noexcept {
    return ArticlePresent(ANumero) != nullptr;
}

uint32_t TCustomXi::ProchainNumero() const noexcept {
    if (FTableauTrous.Count() == 0)
        return FNombreArticles + FTranslationNum + 1;
    return FTableauTrous.Items(0) + FTranslationNum;
}

void TCustomXi::Materialiser() {
    if (FDebutsEnAttente == 0)
        return;
    --FDebutsEnAttente;
    std::unique_ptr<TCopieXi> copie = CreerCopie();
    CopierEtat(*copie);
    const int32_t base = FTransaction ? FTransaction->Base + 4 : 4;
    auto infos = std::make_unique<TInfosTransaction>(std::move(copie), base);
    infos->EtatsHooks.reserve(FHooks.size());
    for (size_t i = 0, n = FHooks.size(); i < n; ++i)
        infos->EtatsHooks.push_back(FHooks[i]->DebutTransaction());
    FTableauTrous.InitTrans();
    FItems.InitTrans();
    FTransaction = infos.release();
    FDebutsEnAttente = 0;
}

void TCustomXi::CopierEtat(TCopieXi& ACopie) const {
    ACopie.Transaction = FTransaction;
    ACopie.DebutsEnAttente = FDebutsEnAttente;
    ACopie.NombreArticles = FNombreArticles;
    ACopie.TranslationNum = FTranslationNum;
}

void TCustomXi::RestaurerEtat(const TCopieXi& ACopie) {
    FTransaction = ACopie.Transaction;
    FDebutsEnAttente = ACopie.DebutsEnAttente;
    FNombreArticles = ACopie.NombreArticles;
    FTranslationNum = ACopie.TranslationNum;
}

uint32_t TCustomXi::AjouterArticle(const void* AContenu) {
    return Ajouter(AContenu, false);
}

uint32_t TCustomXi::AjouterArticleDeplace(void* AContenu) {
    return Ajouter(AContenu, true);
}

uint32_t TCustomXi::Ajouter(const void* AContenu, bool ADeplacer) {
    FHookEnErreur = nullptr;
    const uint32_t numero = ProchainNumero();
    for (size_t i = 0, n = FHooks.size(); i < n && i < FHooks.size(); ++i)
        if (!FHooks[i]->AccepteAjout(numero, AContenu)) {
            FHookEnErreur = FHooks[i].Get();
            FDerniereErreur = cResultatAjoutRefuse;
            return 0;
        }
    Materialiser();
    auto* article = static_cast<TArticleXi_*>(FAllocArticles.AllouerObjet());
    try {
        article->Numero = numero;
        if (ADeplacer && FDescripteur.Deplacer)
            FDescripteur.Deplacer(const_cast<void*>(AContenu), GetPtrContenu(article));
        else
            FDescripteur.Copier(AContenu, GetPtrContenu(article));
        // The hole is taken only now: a failed copy leaves it free for the next addition.
        if (FTableauTrous.Count() > 0)
            FTableauTrous.Delete(0);
    } catch (...) {
        FAllocArticles.DetruireObjet(article);
        throw;
    }
    if (FTransaction)
        FTransaction->MarquerCree(article);
    const int32_t position = static_cast<int32_t>(numero - FTranslationNum) - 1;
    if (position < FItems.Count())
        FItems.SetItems(position, article);
    else
        FItems.Add(article);
    ++FNombreArticles;
    for (size_t i = 0, n = FHooks.size(); i < n && i < FHooks.size(); ++i)
        FHooks[i]->ApresAjout(numero);
    FDerniereErreur = cResultatArticleAjoute;
    return numero;
}

void TCustomXi::DebuterAjoutsEnBloc(uint32_t ANombre) {
    if (ANombre == 0)
        return;
    // A count read from outside reserves address space, not touched memory; refused, the slots
    // and cells grow as articles come.
    const uint64_t emplacements = uint64_t{NombreEmplacements()} + ANombre;
    try {
        FItems.Reserver(static_cast<int32_t>(std::min<uint64_t>(emplacements, INT32_MAX)));
    } catch (const std::bad_alloc&) {
    }
    (void)FAllocArticles.Reserver(static_cast<int32_t>(std::min<uint32_t>(ANombre, INT32_MAX)));
    // The levels' journals follow changes one by one.
    if (TransactionOuverte())
        return;
    for (size_t i = 0, n = FHooks.size(); i < n && i < FHooks.size(); ++i)
        FHooks[i]->DebutAjoutsEnBloc(ANombre);
}

void TCustomXi::TerminerAjoutsEnBloc() {
    for (size_t i = 0, n = FHooks.size(); i < n && i < FHooks.size(); ++i)
        FHooks[i]->FinAjoutsEnBloc();
}

bool TCustomXi::ModifierArticle(uint32_t ANumero, const void* AContenu) {
    return Modifier(ANumero, AContenu, false);
}

bool TCustomXi::ModifierArticleDeplace(uint32_t ANumero, void* AContenu) {
    return Modifier(ANumero, AContenu, true);
}

bool TCustomXi::Modifier(uint32_t ANumero, const void* AContenu, bool ADeplacer) {
    FHookEnErreur = nullptr;
    TArticleXi_* article = ArticlePresent(ANumero);
    if (!article) {
        FDerniereErreur = cResultatModificationAbsent;
        return false;
    }
    for (size_t i = 0, n = FHooks.size(); i < n && i < FHooks.size(); ++i)
        if (!FHooks[i]->AccepteModification(ANumero, GetPtrContenu(article), AContenu)) {
            FHookEnErreur = FHooks[i].Get();
            FDerniereErreur = cResultatModificationRefusee;
            return false;
        }
    Materialiser();
    if (FTransaction && !FTransaction->EstCreeOuSauvegarde(article)) {
        auto* sauvegarde = static_cast<TArticleXi_*>(FAllocBackups.AllouerObjet());
        try {
            FDescripteur.Copier(GetPtrContenu(article), GetPtrContenu(sauvegarde));
        } catch (...) {
            FAllocBackups.DetruireObjet(sauvegarde);
            throw;
        }
        FTransaction->MarquerSauvegarde(article, sauvegarde);
    }
    // AContenu may be the article's own record (a caller writing through GetPtrContenu).
    if (AContenu == GetPtrContenu(article))
        ;
    else if (ADeplacer && FDescripteur.Deplacer)
        FDescripteur.Deplacer(const_cast<void*>(AContenu), GetPtrContenu(article));
    else
        FDescripteur.Copier(AContenu, GetPtrContenu(article));
    for (size_t i = 0, n = FHooks.size(); i < n && i < FHooks.size(); ++i)
        FHooks[i]->ApresModification(ANumero);
    FDerniereErreur = cResultatSucces;
    return true;
}

void TCustomXi::SupprimerDesCrees(TInfosTransaction& ATransaction, TArticleXi_* AArticle) noexcept {
    // The newest creations are the likeliest to be deleted again: search from the end.
    auto& crees = ATransaction.Crees;
    for (size_t i = crees.size(); i-- > 0;)
        if (crees[i] == AArticle) {
            crees.erase(crees.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void TCustomXi::LibererOuGarder(TArticleXi_* AArticle) {
    if (!FTransaction) {
        LibererArticleXi(AArticle);
    } else if (FTransaction->EstCree(AArticle)) {
        SupprimerDesCrees(*FTransaction, AArticle);
        LibererArticleXi(AArticle);
    } else {
        FTransaction->Supprimes.push_back(AArticle);
    }
}

bool TCustomXi::SupprimerArticles(std::span<const uint32_t> ANumeros) {
    FDerniereErreur = cResultatSucces;
    FHookEnErreur = nullptr;
    for (uint32_t n : ANumeros)
        if (!ArticlePresent(n)) {
            FDerniereErreur = cResultatSuppressionAbsent;
            return false;
        }
    // A number named twice would empty its slot twice.
    std::vector<uint32_t> uniques;
    if (ANumeros.size() > 1) {
        std::vector<uint32_t> tries(ANumeros.begin(), ANumeros.end());
        std::sort(tries.begin(), tries.end());
        if (std::adjacent_find(tries.begin(), tries.end()) != tries.end()) {
            for (uint32_t n : ANumeros)
                if (std::find(uniques.begin(), uniques.end(), n) == uniques.end())
                    uniques.push_back(n);
            ANumeros = uniques;
        }
    }
    for (size_t i = 0, n = FHooks.size(); i < n && i < FHooks.size(); ++i)
        if (!FHooks[i]->AccepteSuppression(ANumeros)) {
            FHookEnErreur = FHooks[i].Get();
            FDerniereErreur = cResultatSuppressionRefusee;
            return false;
        }
    Materialiser();
    for (size_t i = 0, n = FHooks.size(); i < n && i < FHooks.size(); ++i)
        FHooks[i]->AvantSuppression(ANumeros);
    const int32_t c = static_cast<int32_t>(FNombreArticles);
    for (uint32_t numero : ANumeros) {
        const uint32_t d = FIndexCreation->NumeroDeRang(c);
        const uint32_t slot = numero - FTranslationNum;
        if (numero < d) {
            FTableauTrous.Add(slot);
        } else if (numero == d) {
            // The highest article goes: the holes right below it are forgotten.
            const uint32_t s = c > 1 ? FIndexCreation->NumeroDeRang(c - 1) - FTranslationNum : 0;
            while (FTableauTrous.Count() > 0 && FTableauTrous.Items(FTableauTrous.Count() - 1) > s)
                FTableauTrous.Delete(FTableauTrous.Count() - 1);
        }
        TArticleXi_* article = FItems.Exchange(static_cast<int32_t>(slot) - 1, nullptr);
        LibererOuGarder(article);
    }
    FNombreArticles -= static_cast<uint32_t>(ANumeros.size());
    for (size_t i = 0, n = FHooks.size(); i < n && i < FHooks.size(); ++i)
        FHooks[i]->ApresSuppression(ANumeros);
    return true;
}

void TCustomXi::Vider() {
    Materialiser();
    for (size_t i = 0, n = FHooks.size(); i < n && i < FHooks.size(); ++i)
        FHooks[i]->AvantVider();
    if (FTransaction) {
        FTransaction->Crees.clear();
        for (int32_t i = 0, n = FItems.Count(); i < n; ++i) {
            TArticleXi_* article = FItems.Items(i);
            if (!article)
                continue;
            if (FTransaction->EstCree(article))
                LibererArticleXi(article);
            else
                FTransaction->Supprimes.push_back(article);
        }
    } else {
        FAllocArticles.Clear();
    }
    FTableauTrous.Clear();
    FItems.Clear();
    FNombreArticles = 0;
}

// ---- Transactions ----

TypeTransactionXi TCustomXi::DebuterTransaction() {
    ++FDebutsEnAttente;
    return {this};
}

void TCustomXi::ValiderInfos(TInfosTransaction& AT, TInfosTransaction* AEnglobante) {
    for (TArticleXi_* sauvegarde : AT.Sauvegardes) {
        TArticleXi_* vivant = sauvegarde->Sauvegarde;
        vivant->Estampille = sauvegarde->Estampille;
        if (!AEnglobante || AEnglobante->EstCreeOuSauvegarde(vivant)) {
            FAllocBackups.DetruireObjet(sauvegarde);
        } else {
            // The enclosing level keeps the oldest record.
            AEnglobante->Sauvegardes.push_back(sauvegarde);
            vivant->Estampille = AEnglobante->Base + 2;
        }
    }
    for (TArticleXi_* article : AT.Supprimes) {
        if (!AEnglobante) {
            LibererArticleXi(article);
        } else if (AEnglobante->EstCree(article)) {
            SupprimerDesCrees(*AEnglobante, article);
            LibererArticleXi(article);
        } else {
            AEnglobante->Supprimes.push_back(article);
        }
    }
    for (TArticleXi_* article : AT.Crees) {
        if (AEnglobante)
            AEnglobante->MarquerCree(article);
        else
            article->Estampille = -2;
    }
}

void TCustomXi::ValiderTransaction() {
    if (FDebutsEnAttente > 0) {
        --FDebutsEnAttente;
        return;
    }
    if (!FTransaction)
        throw EListError("ValiderTransaction sans transaction ouverte");
    std::unique_ptr<TInfosTransaction> t(FTransaction);
    TCopieXi& k = *t->Copie;
    if (k.DebutsEnAttente > 0) {
        // This level shared the snapshot of an enclosing level begun before it without changes.
        --k.DebutsEnAttente;
        t.release();
        return;
    }
    ValiderInfos(*t, k.Transaction);
    FTransaction = k.Transaction;
    FTableauTrous.Commit();
    FItems.Commit();
    for (size_t i = 0, n = std::min(FHooks.size(), t->EtatsHooks.size()); i < n; ++i) {
        FHooks[i]->ValidationTransaction(t->EtatsHooks[i].get());
        t->EtatsHooks[i].reset();
    }
}

void TCustomXi::AnnulerTransaction() {
    if (FDebutsEnAttente > 0) {
        --FDebutsEnAttente;
        return;
    }
    if (!FTransaction)
        throw EListError("AnnulerTransaction sans transaction ouverte");
    std::unique_ptr<TInfosTransaction> t(FTransaction);
    // Records first: the hooks roll back over the records of the snapshot.
    for (TArticleXi_* sauvegarde : t->Sauvegardes) {
        TArticleXi_* vivant = sauvegarde->Sauvegarde;
        FDescripteur.Copier(GetPtrContenu(sauvegarde), GetPtrContenu(vivant));
        vivant->Estampille = sauvegarde->Estampille;
        FAllocBackups.DetruireObjet(sauvegarde);
    }
    t->Sauvegardes.clear();
    for (size_t i = 0, n = std::min(FHooks.size(), t->EtatsHooks.size()); i < n; ++i) {
        FHooks[i]->AnnulationTransaction(t->EtatsHooks[i].get());
        t->EtatsHooks[i].reset();
    }
    FTableauTrous.Rollback();
    RestaurerEtat(*t->Copie);
    FItems.Rollback();
    // Created articles go back only now that no slot and no hook refers to them.
    for (TArticleXi_* article : t->Crees)
        LibererArticleXi(article);
}

// ---- Reading ----

bool TCustomXi::LireArticle(uint32_t ANumero, void* ABuffer) const {
    if (const TArticleXi_* article = ArticlePresent(ANumero)) {
        FDescripteur.Copier(GetPtrContenu(article), ABuffer);
        return true;
    }
    FDescripteur.Copier(GetPtrContenu(FArticleVide), ABuffer);
    return false;
}

TArticleXi_* TCustomXi::GetArticleXi(uint32_t ANumero, int32_t AMode) const {
    if (TArticleXi_* article = ArticlePresent(ANumero))
        return article;
    switch (AMode) {
    case 0:
        return nullptr;
    case 1:
        throw EExceptionArticleInexistant(this, ANumero);
    default:
        return FArticleVide;
    }
}

void* TCustomXi::GetPtrContenuArticle(const TCustomXi* AXi, uint32_t ANumero) noexcept {
    if (!AXi)
        return nullptr;
    TArticleXi_* article = AXi->ArticlePresent(ANumero);
    return article ? AXi->GetPtrContenu(article) : nullptr;
}

void TCustomXi::VerifierArticleExiste(const TCustomXi* AXi, uint32_t ANumero, bool AZeroAutorise) {
    if (ANumero == 0 && AZeroAutorise)
        return;
    if (!AXi || !AXi->ArticleExiste(ANumero))
        throw EExceptionArticleInexistant(AXi, ANumero);
}

std::vector<uint32_t> TCustomXi::GetNumerosArticles() const {
    std::vector<uint32_t> r;
    r.reserve(FNombreArticles);
    const int32_t n = static_cast<int32_t>(NombreEmplacements());
    for (int32_t i = 0; i < n; ++i)
        if (FItems.Items(i))
            r.push_back(static_cast<uint32_t>(i) + 1 + FTranslationNum);
    return r;
}

std::vector<uint32_t> TCustomXi::FiltrerNumerosExistants(std::span<const uint32_t> ANumeros) const {
    std::vector<uint32_t> r;
    for (uint32_t n : ANumeros)
        if (ArticlePresent(n))
            r.push_back(n);
    return r;
}

TCustomXi::TEnumerateurNumeros TCustomXi::TNumeros::begin() const noexcept {
    TEnumerateurNumeros e(Xi, Xi->FTranslationNum);
    ++e;
    return e;
}

TCustomXi::TEnumerateurNumeros& TCustomXi::TEnumerateurNumeros::operator++() noexcept {
    const uint32_t fin = FXi->FTranslationNum + FXi->NombreEmplacements();
    uint32_t n = FNumero;
    do {
        ++n;
    } while (n <= fin && !FXi->ArticlePresent(n));
    FNumero = n <= fin ? n : 0;
    return *this;
}

// ---- Hooks ----

void TCustomXi::AjouterHook(THookXi* AHook) {
    // Hooks made with new (indexes register themselves while being built) are the table's from
    // here: its reference frees them.
    if (!AHook->ConstructionTerminee())
        AHook->AfterConstruction();
    FHooks.emplace_back(AHook);
}

void TCustomXi::RetirerHook(THookXi* AHook) {
    for (size_t i = FHooks.size(); i-- > 0;)
        if (FHooks[i].Get() == AHook) {
            // The open levels match saved states to hooks by position: the hook's own goes too.
            for (TInfosTransaction* t = FTransaction; t; t = t->Copie->Transaction)
                if (i < t->EtatsHooks.size())
                    t->EtatsHooks.erase(t->EtatsHooks.begin() + static_cast<std::ptrdiff_t>(i));
            TRef<THookXi> h = std::move(FHooks[i]);
            FHooks.erase(FHooks.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

std::vector<THookXi*> TCustomXi::HooksRefusantAjout(const void* AContenu) const {
    std::vector<THookXi*> r;
    const uint32_t numero = ProchainNumero();
    for (size_t i = 0, n = FHooks.size(); i < n && i < FHooks.size(); ++i)
        if (!FHooks[i]->AccepteAjout(numero, AContenu))
            r.push_back(FHooks[i].Get());
    return r;
}

// ---- Policy and records ----

bool TCustomXi::AutoriseModification(uint32_t) {
    return true;
}
bool TCustomXi::AutoriseSuppression(uint32_t) {
    return true;
}
bool TCustomXi::AutoriseCreation() {
    return true;
}
void TCustomXi::InitialiserContenu(void*) {}

bool TCustomXi::VerifierValeursChamps(const void* AContenu, std::span<TInfoChamp* const> AChamps,
                                      int32_t AIndiceMax, int32_t AMaximum) {
    int32_t nombre = std::min(AIndiceMax + 1, static_cast<int32_t>(AChamps.size()));
    if (AMaximum >= 1 && AMaximum < nombre)
        nombre = AMaximum;
    for (int32_t i = 0; i < nombre; ++i)
        if (AChamps[static_cast<size_t>(i)] && !AChamps[static_cast<size_t>(i)]->CheckValue(AContenu))
            return false;
    return true;
}

void* TCustomXi::AllouerArticle(bool) {
    // Always constructed: a record with strings is unusable before.
    void* c = FAllocTmp.Allouer();
    std::memset(c, 0, static_cast<size_t>(FDescripteur.TailleContenu));
    try {
        FDescripteur.Construire(c);
    } catch (...) {
        FAllocTmp.Liberer(c);
        throw;
    }
    return c;
}

void TCustomXi::LibererArticle(void* AContenu, bool) noexcept {
    if (!AContenu)
        return;
    FDescripteur.Detruire(AContenu);
    FAllocTmp.Liberer(AContenu);
}

// ---- Fields ----

const TInfosChamps& TCustomXi::GetInfosChamps() const {
    if (!FInfosChamps) {
        if (!FDescripteur.TypeInfo || FDescripteur.TypeInfo->Kind != TypeKindChamp::tkRecord)
            throw EExceptionErreurCreationIndex("Le type d'article ne déclare pas ses champs");
        auto infos = std::make_unique<TInfosChamps>();
        DecrireType(*infos, *FDescripteur.TypeInfo, "", 0, nullptr);
        FInfosChamps = std::move(infos);
    }
    return *FInfosChamps;
}

std::vector<std::string> TCustomXi::GetNomsChamps() const {
    return GetInfosChamps().GetNomChamps();
}

std::unique_ptr<TComparateurChamps>
TCustomXi::CreerComparateurChamps(const std::vector<std::string>& AChamps) const {
    auto c = std::make_unique<TComparateurChamps>();
    c->CreerDepuisChamps(AChamps, &GetInfosChamps());
    return c;
}

const std::vector<TDescriptionChamp>& TCustomXi::GetChampsRtti() const {
    static const std::vector<TDescriptionChamp> aucun;
    return FDescripteur.TypeInfo ? FDescripteur.TypeInfo->Champs : aucun;
}

TSerialiseur_ TCustomXi::GetSerialiseur() const {
    return TInfosGlobalesSerialiseurs::GetSerialiseur(FDescripteur.InfoTypeChamp,
                                                      static_cast<size_t>(FDescripteur.TailleContenu));
}

// ---- Sorting ----

std::vector<uint32_t> TCustomXi::TrierNumerosParComparateur(std::span<const uint32_t> ANumeros,
                                                            const TComparaisonContenus& AComparaison,
                                                            const TFiltreArticle& AFiltre,
                                                            bool ASansRepetition) const {
    std::vector<TArticleXi_*> articles;
    articles.reserve(ANumeros.size());
    for (uint32_t n : ANumeros)
        if (TArticleXi_* a = ArticlePresent(n))
            if (!AFiltre || AFiltre(n, GetPtrContenu(a)))
                articles.push_back(a);
    if (articles.size() >= 2) {
        const int32_t nb = static_cast<int32_t>(articles.size());
        TrierFusion(articles.data(), nb, 0, nb, [&](TArticleXi_* A, TArticleXi_* B) -> int32_t {
            const int32_t c = AComparaison(GetPtrContenu(A), GetPtrContenu(B));
            if (c != 0)
                return c;
            return A->Numero < B->Numero ? -1 : (A->Numero > B->Numero ? 1 : 0);
        });
    }
    std::vector<uint32_t> r;
    r.reserve(articles.size());
    for (TArticleXi_* a : articles)
        if (!ASansRepetition || r.empty() || r.back() != a->Numero)
            r.push_back(a->Numero);
    return r;
}

// ---- Debugging texts ----

std::vector<std::string> TDbgXi::TestNumeroArticle(const TCustomXi* AXi, uint32_t ANumero) {
    const uint32_t s = ANumero - AXi->TranslationNum();
    if (ANumero <= AXi->TranslationNum() || s > AXi->NombreEmplacements())
        return {Formater("Test NumeroArticle KO : AXi.FTranslationNum = %d - AXi.FNombreArticles %d - "
                         "AXi.FTableauTrous.Count %d",
                         {int64_t(AXi->TranslationNum()), int64_t(AXi->NombreArticles()),
                          int64_t(AXi->TableauTrous().Count())})};
    const bool assigne = AXi->Items().Items(static_cast<int32_t>(s) - 1) != nullptr;
    std::string ligne = Formater("Test NumeroArticle OK : FItems Assigné ? = %d", {int64_t(assigne ? 1 : 0)});
    if (assigne)
        ligne += "\r\nTest Assigned AXi.GetPtrContenu(LArticleXi) = 1";
    return {ligne};
}

void* TDbgXi::DebugGetPtrContenuArticle(const TCustomXi* AXi, uint32_t ANumero,
                                        std::vector<std::string>& ALignes) {
    ALignes.push_back("DebugGetPtrContenuArticle_");
    if (!AXi) {
        ALignes.push_back("AXi = NIL");
        return nullptr;
    }
    void* contenu = TCustomXi::GetPtrContenuArticle(AXi, ANumero);
    if (!contenu) {
        ALignes.push_back("[DebugGetPtrContenuArticle_] LArticleXi = NIL");
        for (std::string& l : TestNumeroArticle(AXi, ANumero))
            ALignes.push_back(std::move(l));
    }
    return contenu;
}

std::vector<std::string> TDbgXi::TraceContenu(const TCustomXi* AXi,
                                              const std::function<std::string(const void*)>& ATexteContenu) {
    std::vector<std::string> r{"Trace du contenu de la table"};
    const uint32_t n = AXi->NombreEmplacements();
    for (uint32_t s = 1; s <= n; ++s) {
        const int64_t numero = int64_t(s) + AXi->TranslationNum();
        if (const TArticleXi_* a = AXi->Items().Items(static_cast<int32_t>(s) - 1))
            r.push_back(Formater("Numero %d = %s", {numero, ATexteContenu(AXi->GetPtrContenu(a))}));
        else
            r.push_back(Formater("Numero %d = NIL", {numero}));
    }
    return r;
}

namespace {
void AjouterElementListe(std::string& AListe, std::string_view AElement) {
    for (char c : AElement) {
        if (c == ';' || c == '\\')
            AListe += '\\';
        AListe += c;
    }
    AListe += ';';
}
} // namespace

std::string TDbgXi::NomsChamps(const TCustomXi* AXi) {
    std::string r;
    for (const std::string& nom : AXi->GetNomsChamps())
        AjouterElementListe(r, nom);
    return r;
}

std::string TDbgXi::ContenuArticles(TCustomXi* AXi, TIndexXi* AIndex, int32_t ARang, int32_t ANombre) {
    TIndexXi* index = AIndex ? AIndex : AXi->IndexCreation();
    const TInfosChamps& infos = AXi->GetInfosChamps();
    const std::vector<TInfoChamp*> champs = infos.GetListeChamps();
    std::string r;
    for (int32_t rang = ARang; rang < ARang + ANombre; ++rang) {
        const uint32_t numero = index->NumeroDeRang(rang);
        AjouterElementListe(r, std::to_string(numero));
        const void* contenu = TCustomXi::GetPtrContenuArticle(AXi, numero);
        if (!contenu) {
            AjouterElementListe(r, "Article inexistant");
            continue;
        }
        for (const TInfoChamp* champ : champs)
            AjouterElementListe(r, champ->StrContenuChamp(contenu));
    }
    return r;
}

} // namespace qv
