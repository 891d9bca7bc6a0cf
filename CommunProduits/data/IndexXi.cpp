#include "CommunProduits/data/IndexXi.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/base/TriFusion.h"

#include <algorithm>

namespace qv {

namespace {

constexpr int32_t CDegreIndex = 32;

using TFonctionMode = TypeModeIndexation (*)(const void*);

bool EstFonction(const TProcModeIndex_& AProc, TFonctionMode AFonction) noexcept {
    const TFonctionMode* f = AProc.target<TFonctionMode>();
    return f && *f == AFonction;
}

template <class T> int32_t Signe(T A, T B) noexcept {
    return A < B ? -1 : (B < A ? 1 : 0);
}

} // namespace

// ---- Mode procedures ----

TypeModeIndexation TAuxDeclIndex::DeclIndexUnique(const void*) {
    return modeUnique;
}
TypeModeIndexation TAuxDeclIndex::DeclIndexNonUnique(const void*) {
    return modeNonUnique;
}

bool TAuxDeclIndex::EstDeclIndexUnique(const TProcModeIndex_& AProc) noexcept {
    return EstFonction(AProc, &TAuxDeclIndex::DeclIndexUnique);
}

bool TAuxDeclIndex::EstDeclIndexNonUnique(const TProcModeIndex_& AProc) noexcept {
    return EstFonction(AProc, &TAuxDeclIndex::DeclIndexNonUnique);
}

TProcModeIndex_ ModeIndexDeclare(bool AUnique) {
    return TProcModeIndex_(AUnique ? &TAuxDeclIndex::DeclIndexUnique : &TAuxDeclIndex::DeclIndexNonUnique);
}

TFiltreChampBool::TFiltreChampBool(const TInfoChamp* AChampBool, TypeModeIndexation AValFalse,
                                   TypeModeIndexation AValTrue)
    : FOffset(AChampBool ? AChampBool->Offset() : 0), FValFalse(AValFalse), FValTrue(AValTrue) {
    if (!AChampBool || !AChampBool->TypeInfo() || AChampBool->TypeInfo()->InfoChamp != &InfoTypeChamp<bool>())
        throw EExceptionErreurCreationIndex(Formater("Le champ %s n'est pas un champ booléen",
                                                     {AChampBool ? AChampBool->NomChamp() : "(nil)"}));
}

TProcModeIndex_ TFiltreChampBool::Procedure() const {
    return [this](const void* AContenu) { return Filtrer(AContenu); };
}

// ---- Comparison index: construction ----

TIndexComparaison_::TIndexComparaison_(TCustomXi* AXi, std::unique_ptr<TComparateurChamps> AComparateur,
                                       TProcModeIndex_ AProcMode,
                                       std::unique_ptr<TObjetPossedeIndex> AObjetMode)
    : TIndexXi(AXi),
      FListe(CDegreIndex, NodeComparer::De<TIndexComparaison_, &TIndexComparaison_::ComparerNumeros>(this)),
      FComparateurChamps(std::move(AComparateur)), FEnAttente(CDegreIndex) {
    if (!FComparateurChamps)
        throw EExceptionErreurCreationIndex("Index sans comparateur");
    FChampsCle = FComparateurChamps->GetChamps();
    Initialiser(std::move(AProcMode), std::move(AObjetMode));
}

TIndexComparaison_::TIndexComparaison_(TCustomXi* AXi, std::vector<TInfoChamp*> AChampsCle,
                                       TComparateurContenu_ AComparaison,
                                       std::unique_ptr<TObjetPossedeIndex> AObjetComparateur,
                                       TProcModeIndex_ AProcMode,
                                       std::unique_ptr<TObjetPossedeIndex> AObjetMode, TPrefixeCle APrefixe)
    : TIndexXi(AXi), FPrefixe(APrefixe),
      FListe(CDegreIndex,
             APrefixe ? NodeComparer::AvecPrefixe<TIndexComparaison_, &TIndexComparaison_::ComparerNumeros,
                                                  &TIndexComparaison_::PrefixeNumero>(this)
                      : NodeComparer::De<TIndexComparaison_, &TIndexComparaison_::ComparerNumeros>(this)),
      FChampsCle(std::move(AChampsCle)), FComparaison(std::move(AComparaison)),
      FObjetComparateur(std::move(AObjetComparateur)), FEnAttente(CDegreIndex) {
    if (!FComparaison)
        throw EExceptionErreurCreationIndex("Index sans comparateur");
    Initialiser(std::move(AProcMode), std::move(AObjetMode));
}

TIndexComparaison_::~TIndexComparaison_() = default;

TIndexComparaison_* TIndexComparaison_::Create(TCustomXi* AXi,
                                               std::unique_ptr<TComparateurChamps> AComparateur,
                                               TProcModeIndex_ AProcMode,
                                               std::unique_ptr<TObjetPossedeIndex> AObjetMode) {
    return new TIndexComparaison_(AXi, std::move(AComparateur), std::move(AProcMode), std::move(AObjetMode));
}

TIndexComparaison_* TIndexComparaison_::CreateAvecComparateur(
    TCustomXi* AXi, std::vector<TInfoChamp*> AChampsCle, TComparateurContenu_ AComparaison,
    std::unique_ptr<TObjetPossedeIndex> AObjetComparateur, TProcModeIndex_ AProcMode,
    std::unique_ptr<TObjetPossedeIndex> AObjetMode) {
    return new TIndexComparaison_(AXi, std::move(AChampsCle), std::move(AComparaison),
                                  std::move(AObjetComparateur), std::move(AProcMode), std::move(AObjetMode));
}

void TIndexComparaison_::Initialiser(TProcModeIndex_ AProcMode,
                                     std::unique_ptr<TObjetPossedeIndex> AObjetMode) {
    if (!FXi)
        throw EExceptionErreurCreationIndex("Index sans table");
    if (!AProcMode)
        throw EExceptionErreurCreationIndex("Index sans procédure de mode");
    FObjetMode = std::move(AObjetMode);
    FProcMode = std::move(AProcMode);
    FConstante = TAuxDeclIndex::EstDeclIndexUnique(FProcMode)      ? modeUnique
                 : TAuxDeclIndex::EstDeclIndexNonUnique(FProcMode) ? modeNonUnique
                                                                   : modeNonIndexe;
    SuivreHachage();
    // Filled and checked before registering: an index that fails here is not left in the table.
    Remplir();
    VerifierSiDemande();
    FXi->AjouterHook(this);
    // Created inside materialised levels: the table hands their end to the hooks by position, so
    // take the place that is ours when it is free. Those levels were not journaled here.
    const size_t nbHooks = static_cast<size_t>(FXi->NombreHooks());
    for (TInfosTransaction* t = FXi->TransactionCourante(); t;
         t = t->Copie ? t->Copie->Transaction : nullptr) {
        if (t->EtatsHooks.size() + 1 == nbHooks)
            t->EtatsHooks.emplace_back();
        ++FNiveauxAnterieurs;
    }
}

void TIndexComparaison_::SuivreHachage() {
    if (FConstante == modeUnique && CleParPrefixeExact())
        FListe.ActiverHachage(FPrefixe.Exact);
    else
        FListe.DesactiverHachage();
}

bool TIndexComparaison_::ChercherParHachage(const void* ACle, int32_t ANiveau, const TPrefixe* ADecisif,
                                            uint32_t& ANumero) {
    if (!ADecisif || !FListe.PreparerHachage())
        return false;
    ANumero = FListe.ChercherParHachage(*ADecisif, [&](uint32_t ACandidat) {
        const void* c = TCustomXi::GetPtrContenuArticle(FXi, ACandidat);
        return c && ComparerCle(c, ACle, ANiveau) == 0;
    });
    return true;
}

void TIndexComparaison_::Remplir() {
    for (uint32_t n : FXi->Numeros())
        if (ModeDe(Contenu(n)) != modeNonIndexe)
            InsererParRecherche(n);
}

void TIndexComparaison_::Reconstruire() {
    FAReconstruire = false;
    FEnAttente.Clear();
    FListe.Clear();
    Remplir();
}

void TIndexComparaison_::VerifierSiDemande() {
    if (OptionsLibrairies.xi.verifindexes)
        VerifierTri();
}

std::string TIndexComparaison_::ToString() const {
    std::string r = NomClasse();
    if (FComparateurChamps)
        r += " " + FComparateurChamps->ToString();
    else if (FObjetComparateur)
        r += " " + FObjetComparateur->ToString();
    return r;
}

std::string TIndexComparaisonInterne_::ToString() const {
    return "IndexReferencement : " + TIndexComparaison_::ToString();
}

// ---- Order ----

std::vector<TIndexComparaison_::TEntreeTri>
TIndexComparaison_::EntreesTriees(std::span<const uint32_t> ANumeros, bool AAbsentsIgnores) const {
    std::vector<TEntreeTri> entrees;
    entrees.reserve(ANumeros.size());
    for (uint32_t n : ANumeros) {
        const void* c = AAbsentsIgnores ? TCustomXi::GetPtrContenuArticle(FXi, n) : Contenu(n);
        if (!c)
            continue;
        const TypeModeIndexation m = ModeDe(c);
        if (m != modeNonIndexe)
            entrees.push_back({c, n, m});
    }
    if (entrees.size() >= 2) {
        const int32_t t = static_cast<int32_t>(entrees.size());
        TrierFusion(entrees.data(), t, 0, t,
                    [this](const TEntreeTri& A, const TEntreeTri& B) { return ComparerOrdre(A, B); });
    }
    return entrees;
}

const void* TIndexComparaison_::Contenu(uint32_t ANumero) const {
    const void* c = TCustomXi::GetPtrContenuArticle(FXi, ANumero);
    if (!c)
        throw EExceptionArticleInexistant(FXi, ANumero);
    return c;
}

int32_t TIndexComparaison_::ComparerOrdre(const TEntreeTri& A, const TEntreeTri& B) const {
    const int32_t c = ComparerCle(A.Contenu, B.Contenu, 0);
    if (c != 0)
        return c;
    if (A.Mode != B.Mode)
        return A.Mode < B.Mode ? -1 : 1;
    return Signe(A.Numero, B.Numero);
}

int32_t TIndexComparaison_::ComparerNumeros(uint32_t A, uint32_t B) {
    if (B == 0)
        return ComparerACible(A);
    if (A == 0)
        return -Signe(ComparerACible(B), 0);
    const void* ca = Contenu(A);
    const void* cb = Contenu(B);
    return ComparerOrdre({ca, A, ModeDe(ca)}, {cb, B, ModeDe(cb)});
}

TPrefixe TIndexComparaison_::PrefixeNumero(uint32_t ANumero) {
    return ANumero == 0 ? FCible.Prefixe : FPrefixe(Contenu(ANumero));
}

int32_t TIndexComparaison_::ComparerACible(uint32_t AStocke) {
    // Keys told by their prefixes are equal here: the record is read only for a mode that depends
    // on it.
    const void* c = FCible.CleParPrefixe ? nullptr : Contenu(AStocke);
    if (FCible.Genre == cibleCle) {
        const int32_t r = c ? ComparerCle(c, FCible.Contenu, FCible.Niveau) : 0;
        if (r != 0)
            return r;
        // Left on equality: the search stops before the first equal entry.
        FCible.Egal = true;
        return 1;
    }
    const int32_t r = c ? ComparerCle(c, FCible.Contenu, 0) : 0;
    if (r != 0)
        return r;
    const TypeModeIndexation m = c || FConstante != modeNonIndexe ? ModeDe(c) : ModeDe(Contenu(AStocke));
    if (m != FCible.Mode)
        return m < FCible.Mode ? -1 : 1;
    if (FCible.Genre == cibleDoublon && m == modeUnique && AStocke != FCible.Numero)
        FCible.Egal = true;
    return Signe(AStocke, FCible.Numero);
}

bool TIndexComparaison_::PrefixeDecisif(const void* ACle, int32_t ANiveau, TPrefixe& APrefixe) const {
    if (!FPrefixe || !FPrefixe.Exact || !(FPrefixe.CleEntiere || ANiveau == 1))
        return false;
    APrefixe = FPrefixe(ACle);
    return FPrefixe.Exact(APrefixe);
}

int32_t TIndexComparaison_::ComparerEntree(const LeafNodeRef& ARef, const void* ACle, int32_t ANiveau,
                                           const TPrefixe* APrefixe) const {
    if (!APrefixe)
        return ComparerCle(Contenu(ARef.Value()), ACle, ANiveau);
    const TPrefixe p = FListe.Prefixe(ARef.node, ARef.index);
    return p < *APrefixe ? -1 : (*APrefixe < p ? 1 : 0);
}

LeafNodeRef TIndexComparaison_::ChercherCible(TCible& ACible) {
    FCible = ACible;
    FCible.Egal = false;
    if (FPrefixe) {
        FCible.Prefixe = FPrefixe(FCible.Contenu);
        const int32_t niveau = FCible.Genre == cibleCle ? FCible.Niveau : 0;
        FCible.CleParPrefixe =
            FPrefixe.Exact && (FPrefixe.CleEntiere || niveau == 1) && FPrefixe.Exact(FCible.Prefixe);
    } else {
        FCible.CleParPrefixe = false;
    }
    const LeafNodeRef r = FListe.FindNodeRef(0);
    ACible.Egal = FCible.Egal;
    FCible = {};
    return r;
}

LeafNodeRef TIndexComparaison_::BorneInferieure(const void* ACle, int32_t ANiveau, const TPrefixe* APrefixe) {
    if (APrefixe) {
        // A decisive prefix orders the key against every entry: the first entry whose prefix is
        // not below it is the first whose key is not below the key; no record is read.
        LeafNodeRef r = FListe.BorneInferieurePrefixe(*APrefixe);
        r.NextRealRef();
        return r;
    }
    TCible cible;
    cible.Contenu = ACle;
    cible.Niveau = ANiveau;
    cible.Genre = cibleCle;
    LeafNodeRef r = ChercherCible(cible);
    r.NextRealRef();
    while (r.IsValid() && ComparerEntree(r, ACle, ANiveau, APrefixe) < 0)
        r.Next();
    return r;
}

// ---- Tree changes ----

void TIndexComparaison_::InsererParRecherche(uint32_t ANumero) {
    const LeafNodeRef r = FListe.FindNodeRef(ANumero);
    if (!r.found)
        FListe.InsertAt(ANumero, r);
}

void TIndexComparaison_::InsererAuRang(uint32_t ANumero, int32_t ARang, bool AApres) {
    FListe.InsertAt(ANumero, FListe.FindNThRefForInsert(ARang, AApres));
}

void TIndexComparaison_::RetirerAuRang(uint32_t ANumero, int32_t ARang) {
    const LeafNodeRef r = FListe.FindNThElementNodeRef(ARang);
    if (r.IsValid() && r.Value() == ANumero)
        FListe.RemoveAt(ANumero, r);
    else
        RetirerParBalayage(ANumero);
}

bool TIndexComparaison_::RetirerParBalayage(uint32_t ANumero) {
    for (LeafNodeRef r = FListe.FindNThElementNodeRef(1); r.IsValid(); r.Next())
        if (r.Value() == ANumero) {
            FListe.RemoveAt(ANumero, r);
            return true;
        }
    return false;
}

int32_t TIndexComparaison_::RangDansListe(uint32_t ANumero) {
    const LeafNodeRef r = FListe.FindNodeRef(ANumero);
    return r.found ? FListe.GetOrder(r) : 0;
}

void TIndexComparaison_::PlacerEnAttente() {
    SiAReconstruire();
    const int32_t nb = FEnAttente.Count();
    if (nb == 0)
        return;
    const bool verifier = OptionsLibrairies.xi.verifindexes;
    if (verifier)
        VerifierTri();
    if (nb == 1) {
        const uint32_t n = FEnAttente.GetMin();
        FEnAttente.Clear();
        if (ModeDe(Contenu(n)) != modeNonIndexe)
            InsererParRecherche(n);
    } else {
        const std::vector<TEntreeTri> entrees = EntreesTriees(FEnAttente.GetItems(), false);
        FEnAttente.Clear();
        // Sorted: once one lands at the end, the rest follow it.
        bool aLaFin = FListe.Count() == 0;
        for (const TEntreeTri& e : entrees) {
            if (aLaFin) {
                FListe.InsertAt(e.Numero, FListe.FindLastRefForInsert());
                continue;
            }
            const LeafNodeRef r = FListe.FindNodeRef(e.Numero);
            if (r.found)
                continue;
            aLaFin = r.IsMaxElem() || (r.node->pRight == nullptr && r.index >= r.node->keysCount);
            FListe.InsertAt(e.Numero, r);
        }
    }
    if (verifier)
        VerifierTri();
}

// ---- Hook ----

void TIndexComparaison_::DebutAjoutsEnBloc(uint32_t ANombre) {
    SiAReconstruire();
    if (FListe.Count() > 0 || FEnAttente.Count() > 0 || FListe.EnTransaction() || FEnAttente.EnTransaction())
        return;
    if (FConstante == modeNonUnique || (FConstante == modeUnique && CleParPrefixeExact())) {
        FEnBloc = true;
        FBlocUnique = FConstante == modeUnique;
        FBlocAccepte = 0;
        // Room for the run at once, on huge pages when big: growing by copies would touch every
        // page several times. A count read from outside may be refused; the vectors then grow.
        try {
            FBlocNumeros.reserve(ANombre);
            ConseillerGrandesPages(FBlocNumeros.data(), FBlocNumeros.capacity() * sizeof(uint32_t));
            if (FBlocUnique) {
                FBlocPrefixes.reserve(ANombre);
                ConseillerGrandesPages(FBlocPrefixes.data(), FBlocPrefixes.capacity() * sizeof(TPrefixe));
            }
        } catch (const std::bad_alloc&) {
        }
    }
}

void TIndexComparaison_::FinAjoutsEnBloc() {
    if (FEnBloc)
        TerminerBloc();
}

void TIndexComparaison_::TerminerBloc() {
    FEnBloc = false;
    FBlocAccepte = 0;
    std::vector<uint32_t> numeros = std::move(FBlocNumeros);
    std::vector<TPrefixe> prefixes = std::move(FBlocPrefixes);
    FBlocNumeros.clear();
    FBlocPrefixes.clear();
    if (numeros.empty())
        return;
    if (FBlocUnique) {
        FListe.AjouterTries(numeros, prefixes);
        VerifierSiDemande();
    } else {
        // The pending set is in number order; numbers come ascending unless holes were reused.
        if (!std::is_sorted(numeros.begin(), numeros.end()))
            std::sort(numeros.begin(), numeros.end());
        FEnAttente.AjouterTries(numeros);
    }
}

bool TIndexComparaison_::AccepteAjout(uint32_t ANumero, const void* AContenu) {
    if (FEnBloc && !FBlocUnique) {
        FModeEnCours = modeNonUnique;
        FInsertion.Numero = 0;
        return true;
    }
    if (FEnBloc) {
        // Every gathered key is below the last one: above it there is no duplicate, equal to it is
        // one; below it, the tree is built and searched.
        const TPrefixe p = FPrefixe(AContenu);
        if (FPrefixe.Exact(p) && (FBlocPrefixes.empty() || !(p < FBlocPrefixes.back()))) {
            FModeEnCours = modeUnique;
            FInsertion.Numero = 0;
            if (!FBlocPrefixes.empty() && p == FBlocPrefixes.back()) {
                FBlocAccepte = 0;
                return false;
            }
            FBlocAccepte = ANumero;
            FBlocPrefixeAccepte = p;
            return true;
        }
    }
    SiAReconstruire();
    FModeEnCours = ModeDe(AContenu);
    FInsertion.Numero = 0;
    if (FModeEnCours != modeUnique)
        return true;
    PlacerEnAttente();
    LeafNodeRef r;
    TPrefixe p;
    FInsertion.AvecPrefixe = FConstante == modeUnique && CleParPrefixeExact() && FPrefixe.Exact(p = FPrefixe(AContenu));
    if (FInsertion.AvecPrefixe) {
        // Every entry is unique and told by its prefix: an equal prefix is the duplicate, and the
        // place of the first greater one is the insertion place; past the last one (keys added in
        // order, as a reading does) that place is known at once.
        r = FListe.FindLastRefForInsert();
        if (r.index > 0 && !(FListe.Prefixe(r.node, r.index - 1) < p))
            r = FListe.BorneInferieurePrefixe(p);
        LeafNodeRef suivant = r;
        suivant.NextRealRef();
        if (suivant.IsValid() && FListe.Prefixe(suivant.node, suivant.index) == p)
            return false;
    } else {
        TCible cible;
        cible.Contenu = AContenu;
        cible.Numero = ANumero;
        cible.Mode = modeUnique;
        cible.Genre = cibleDoublon;
        r = ChercherCible(cible);
        if (cible.Egal)
            return false;
    }
    FInsertion.Curseur = r;
    FInsertion.Numero = ANumero;
    FInsertion.Compteur = FListe.Compteur();
    FInsertion.Prefixe = p;
    return true;
}

void TIndexComparaison_::ApresAjout(uint32_t ANumero) {
    if (FEnBloc && !FBlocUnique) {
        FBlocNumeros.push_back(ANumero);
        return;
    }
    if (FEnBloc && FBlocAccepte == ANumero && ANumero != 0) {
        FBlocNumeros.push_back(ANumero);
        FBlocPrefixes.push_back(FBlocPrefixeAccepte);
        FBlocAccepte = 0;
        return;
    }
    SiAReconstruire();
    // The record is in place now: its mode is read again rather than trusted from the last
    // acceptance (HooksRefusantAjout also asks).
    const TypeModeIndexation mode = FConstante != modeNonIndexe ? FConstante : ModeDe(Contenu(ANumero));
    if (mode == modeUnique) {
        if (FInsertion.Numero == ANumero && FInsertion.Compteur == FListe.Compteur() && FInsertion.AvecPrefixe)
            FListe.InsertAt(ANumero, FInsertion.Curseur, FInsertion.Prefixe);
        else if (FInsertion.Numero == ANumero && FInsertion.Compteur == FListe.Compteur())
            FListe.InsertAt(ANumero, FInsertion.Curseur);
        else
            InsererParRecherche(ANumero);
        FInsertion.Numero = 0;
        VerifierSiDemande();
    } else if (mode == modeNonUnique) {
        FEnAttente.Add(ANumero);
    }
}

bool TIndexComparaison_::AccepteModification(uint32_t ANumero, const void* AContenuActuel,
                                             const void* ANouveauContenu) {
    SiAReconstruire();
    FPlan = 0;
    FModeEnCours = ModeDe(ANouveauContenu);
    const TypeModeIndexation ancien = ModeDe(AContenuActuel);
    if (FModeEnCours == ancien &&
        (ancien == modeNonIndexe || ComparerCle(AContenuActuel, ANouveauContenu, 0) == 0))
        return true;
    // Placing moves entries: it comes before the old entry's rank is taken, and takes a pending
    // old entry into the tree (plan 3 then).
    if (FModeEnCours == modeUnique)
        PlacerEnAttente();
    uint8_t plan;
    if (ancien == modeNonIndexe) {
        plan = 2;
    } else if (ancien == modeNonUnique && FEnAttente.Contains(ANumero)) {
        plan = 1;
    } else {
        FRangAncien = RangDansListe(ANumero);
        plan = FRangAncien > 0 ? 3 : 2;
    }
    if (FModeEnCours == modeUnique) {
        TCible cible;
        cible.Contenu = ANouveauContenu;
        cible.Numero = ANumero;
        cible.Mode = modeUnique;
        cible.Genre = cibleDoublon;
        const LeafNodeRef r = ChercherCible(cible);
        if (cible.Egal)
            return false;
        FRangNouveau = FListe.GetOrder(r);
        FCoteNouveau = r.index >= r.node->keysCount;
    }
    FPlan = plan;
    FCompteurModification = FListe.Compteur();
    return true;
}

void TIndexComparaison_::ApresModification(uint32_t ANumero) {
    SiAReconstruire();
    uint8_t plan = std::exchange(FPlan, 0);
    if (plan == 0)
        return;
    const TypeModeIndexation mode = FModeEnCours;
    // Ranks hold only while the tree is as the acceptance left it; otherwise the old entry is
    // looked for along the leaves (its record has changed) and the new one searched for.
    const bool rangsValides = FCompteurModification == FListe.Compteur();
    if (plan == 1) {
        if (mode == modeNonUnique)
            return;
        FEnAttente.Remove(ANumero);
        plan = 2;
    }
    if (plan == 2) {
        if (mode == modeUnique) {
            if (rangsValides)
                InsererAuRang(ANumero, FRangNouveau, FCoteNouveau);
            else
                InsererParRecherche(ANumero);
        } else if (mode == modeNonUnique) {
            FEnAttente.Add(ANumero);
        }
    } else {
        if (mode == modeUnique) {
            if (rangsValides) {
                const int32_t rang = FRangAncien < FRangNouveau ? FRangNouveau - 1 : FRangNouveau;
                RetirerAuRang(ANumero, FRangAncien);
                InsererAuRang(ANumero, rang, FCoteNouveau);
            } else {
                RetirerParBalayage(ANumero);
                InsererParRecherche(ANumero);
            }
            return;
        }
        if (rangsValides)
            RetirerAuRang(ANumero, FRangAncien);
        else
            RetirerParBalayage(ANumero);
        if (mode == modeNonUnique)
            FEnAttente.Add(ANumero);
    }
    if (mode == modeUnique)
        VerifierSiDemande();
}

void TIndexComparaison_::AvantSuppression(std::span<const uint32_t> ANumeros) {
    SiAReconstruire();
    for (uint32_t n : ANumeros)
        if (!FEnAttente.Remove(n))
            FListe.Remove(n);
}

void TIndexComparaison_::AvantVider() {
    // An index waiting to be rebuilt is as right as any once emptied; so is one gathering entries.
    FAReconstruire = false;
    FEnBloc = false;
    FBlocAccepte = 0;
    FBlocNumeros.clear();
    FBlocPrefixes.clear();
    FEnAttente.Clear();
    FListe.Clear();
}

std::unique_ptr<TEtatHook> TIndexComparaison_::DebutTransaction() {
    SiAReconstruire();
    ++FNiveauxOuverts;
    FListe.InitTrans();
    FEnAttente.InitTrans();
    return nullptr;
}

void TIndexComparaison_::AnnulationTransaction(TEtatHook*) {
    if (FNiveauxOuverts > 0) {
        --FNiveauxOuverts;
        FEnAttente.Rollback();
        FListe.Rollback();
        return;
    }
    // A level older than the index: its entries may name articles that this rollback removes.
    if (FNiveauxAnterieurs > 0)
        --FNiveauxAnterieurs;
    FAReconstruire = true;
}

void TIndexComparaison_::ValidationTransaction(TEtatHook*) {
    if (FNiveauxOuverts > 0) {
        --FNiveauxOuverts;
        FListe.Commit();
        FEnAttente.Commit();
    } else if (FNiveauxAnterieurs > 0) {
        --FNiveauxAnterieurs;
    }
}

bool TIndexComparaison_::CorrigerArticle(void* AContenu) {
    const TInfoChamp* champ = nullptr;
    for (const TInfoChamp* c : FChampsCle)
        if (c && c->TypeKind() == TypeKindChamp::tkUString) {
            champ = c;
            break;
        }
    if (!champ || !AContenu)
        return false;
    auto* texte = reinterpret_cast<std::string*>(static_cast<char*>(AContenu) + champ->Offset());
    for (int32_t essai = 0; essai < 5; ++essai) {
        *texte = AjouterSuffixeDoublon(*texte);
        if (ChercherNumero(AContenu, 0) == 0)
            return true;
    }
    return false;
}

// ---- Searches ----

uint32_t TIndexComparaison_::ChercherNumero(const void* ACle, int32_t ANiveau) {
    PlacerEnAttente();
    TPrefixe p;
    const TPrefixe* decisif = PrefixeDecisif(ACle, ANiveau, p) ? &p : nullptr;
    uint32_t n;
    if (ChercherParHachage(ACle, ANiveau, decisif, n))
        return n;
    const LeafNodeRef r = BorneInferieure(ACle, ANiveau, decisif);
    if (r.IsValid() && ComparerEntree(r, ACle, ANiveau, decisif) == 0)
        return r.Value();
    return 0;
}

uint32_t TIndexComparaison_::ChercherNumeroParPrefixe(const TPrefixe& APrefixe) {
    if (!CleParPrefixeExact() || !FPrefixe.Exact(APrefixe))
        throw ENotSupportedException("ChercherNumeroParPrefixe : la clé de l'index n'est pas son préfixe");
    PlacerEnAttente();
    if (!FReponsesPrefixe)
        FReponsesPrefixe = std::make_unique<TReponsePrefixe[]>(CReponsesPrefixe);
    TReponsePrefixe& reponse = FReponsesPrefixe[(APrefixe.Haut ^ APrefixe.Bas) % CReponsesPrefixe];
    const int64_t compteur = FListe.Compteur();
    if (reponse.Compteur == compteur && reponse.Prefixe == APrefixe)
        return reponse.Numero;
    uint32_t numero;
    if (FListe.PreparerHachage()) {
        numero = FListe.ChercherParHachage(APrefixe, [&](uint32_t ACandidat) {
            const void* c = TCustomXi::GetPtrContenuArticle(FXi, ACandidat);
            return c && FPrefixe(c) == APrefixe;
        });
    } else {
        LeafNodeRef r = FListe.BorneInferieurePrefixe(APrefixe);
        r.NextRealRef();
        numero = r.IsValid() && FListe.Prefixe(r.node, r.index) == APrefixe ? r.Value() : 0;
    }
    reponse = {APrefixe, compteur, numero};
    return numero;
}

std::vector<uint32_t> TIndexComparaison_::ChercherNumeros(const void* ACle, int32_t ANiveau) {
    PlacerEnAttente();
    std::vector<uint32_t> r;
    TPrefixe p;
    const TPrefixe* decisif = PrefixeDecisif(ACle, ANiveau, p) ? &p : nullptr;
    if (uint32_t n; ChercherParHachage(ACle, ANiveau, decisif, n)) {
        if (n != 0)
            r.push_back(n);
        return r;
    }
    for (LeafNodeRef c = BorneInferieure(ACle, ANiveau, decisif);
         c.IsValid() && ComparerEntree(c, ACle, ANiveau, decisif) == 0; c.Next())
        r.push_back(c.Value());
    return r;
}

std::vector<TArticleXi_*> TIndexComparaison_::ChercherArticles(const void* ACle, int32_t ANiveau) {
    std::vector<TArticleXi_*> r;
    for (uint32_t n : ChercherNumeros(ACle, ANiveau))
        r.push_back(FXi->GetArticleXi(n, 1));
    return r;
}

int32_t TIndexComparaison_::NombreArticlesCle(const void* ACle, int32_t ANiveau) {
    PlacerEnAttente();
    int32_t nb = 0;
    TPrefixe p;
    const TPrefixe* decisif = PrefixeDecisif(ACle, ANiveau, p) ? &p : nullptr;
    if (uint32_t n; ChercherParHachage(ACle, ANiveau, decisif, n))
        return n != 0 ? 1 : 0;
    for (LeafNodeRef c = BorneInferieure(ACle, ANiveau, decisif);
         c.IsValid() && ComparerEntree(c, ACle, ANiveau, decisif) == 0; c.Next())
        ++nb;
    return nb;
}

std::vector<uint32_t> TIndexComparaison_::TrierNumeros(std::span<const uint32_t> ANumeros,
                                                       bool ASansRepetition) const {
    const std::vector<TEntreeTri> entrees = EntreesTriees(ANumeros, true);
    std::vector<uint32_t> r;
    r.reserve(entrees.size());
    for (const TEntreeTri& e : entrees)
        if (!ASansRepetition || r.empty() || r.back() != e.Numero)
            r.push_back(e.Numero);
    return r;
}

// ---- Ranks and navigation ----

uint32_t TIndexComparaison_::PremiereEntree(TypeEntreeIndex& AEntree) {
    PlacerEnAttente();
    AEntree.Position = 1;
    AEntree.Compteur = FListe.Compteur();
    AEntree.Curseur = FListe.FindNThElementNodeRef(1);
    AEntree.Numero = AEntree.Curseur.IsValid() ? AEntree.Curseur.Value() : 0;
    return AEntree.Numero;
}

uint32_t TIndexComparaison_::EntreeSuivante(TypeEntreeIndex& AEntree) {
    PlacerEnAttente();
    ++AEntree.Position;
    if (AEntree.Position > FListe.Count()) {
        AEntree.Numero = 0;
        return 0;
    }
    if (AEntree.Compteur != FListe.Compteur()) {
        AEntree.Compteur = FListe.Compteur();
        AEntree.Curseur = FListe.FindNThElementNodeRef(AEntree.Position - 1);
        if (AEntree.Curseur.Value() != AEntree.Numero) {
            // The article returned last moved: resume right after it when it moved on, end when
            // it went back or away (its followers may already have been returned).
            const int32_t rang = RangDeNumero(AEntree.Numero);
            if (rang == 0 || rang <= AEntree.Position - 1) {
                AEntree.Numero = 0;
                return 0;
            }
            AEntree.Curseur = FListe.FindNThElementNodeRef(rang);
            AEntree.Position = rang + 1;
        }
    }
    if (!AEntree.Curseur.Next()) {
        AEntree.Numero = 0;
        return 0;
    }
    AEntree.Numero = AEntree.Curseur.Value();
    return AEntree.Numero;
}

uint32_t TIndexComparaison_::NumeroDeRang(int32_t ARang) {
    PlacerEnAttente();
    return FListe.FindNThElement(ARang);
}

int32_t TIndexComparaison_::RangDeNumero(uint32_t ANumero) {
    PlacerEnAttente();
    const int64_t compteur = FListe.Compteur();
    if (ANumero != 0 && FCacheRang.Numero != 0 && FCacheRang.Compteur == compteur) {
        if (ANumero == FCacheRang.Numero)
            return FCacheRang.Rang;
        LeafNodeRef suivant = FCacheRang.Curseur;
        if (suivant.Next() && suivant.Value() == ANumero) {
            FCacheRang.Curseur = suivant;
            FCacheRang.Numero = ANumero;
            return ++FCacheRang.Rang;
        }
    }
    FCacheRang = {};
    if (!FXi->ArticleExiste(ANumero))
        return 0;
    const LeafNodeRef r = FListe.FindNodeRef(ANumero);
    if (!r.found)
        return 0;
    FCacheRang.Rang = FListe.GetOrder(r);
    FCacheRang.Curseur = r;
    FCacheRang.Numero = ANumero;
    FCacheRang.Compteur = compteur;
    return FCacheRang.Rang;
}

std::vector<uint32_t> TIndexComparaison_::GetNumeros() {
    PlacerEnAttente();
    return FListe.GetItems();
}

int32_t TIndexComparaison_::NombreEntrees() {
    PlacerEnAttente();
    return FListe.Count();
}

bool TIndexComparaison_::PositionnerSurCle(const void* ACle, int32_t ANiveau, TypeEntreeIndex& AEntree) {
    PlacerEnAttente();
    TPrefixe p;
    const TPrefixe* decisif = PrefixeDecisif(ACle, ANiveau, p) ? &p : nullptr;
    const LeafNodeRef r = BorneInferieure(ACle, ANiveau, decisif);
    AEntree.Compteur = FListe.Compteur();
    AEntree.Curseur = r;
    if (!r.IsValid()) {
        AEntree.Position = FListe.Count() + 1;
        AEntree.Numero = 0;
        return false;
    }
    AEntree.Position = FListe.GetOrder(r);
    AEntree.Numero = r.Value();
    return ComparerEntree(r, ACle, ANiveau, decisif) == 0;
}

// ---- Checks ----

void TIndexComparaison_::VerifierTri() {
    SiAReconstruire();
    const std::vector<uint32_t> numeros = FListe.GetItems();
    for (size_t i = 1; i < numeros.size(); ++i) {
        const uint32_t a = numeros[i - 1], b = numeros[i];
        const void* ca = Contenu(a);
        const void* cb = Contenu(b);
        const int32_t c = ComparerCle(ca, cb, 0);
        if (c > 0)
            throw Exception(SErreurTri);
        if (c < 0)
            continue;
        const TypeModeIndexation ma = ModeDe(ca), mb = ModeDe(cb);
        if (ma > mb)
            throw Exception(SErreurTriMode);
        if (ma == mb && ma == modeUnique)
            throw Exception(SErreurTriDoublon);
        if (ma == mb && ma == modeNonUnique && a >= b)
            throw Exception(SErreurTriNumeros);
    }
}

TypeTableauDoublons TIndexComparaison_::ListeDoublons() {
    PlacerEnAttente();
    TypeTableauDoublons r;
    const std::vector<uint32_t> numeros = FListe.GetItems();
    size_t debut = 0;
    while (debut < numeros.size()) {
        const void* c = Contenu(numeros[debut]);
        size_t fin = debut + 1;
        while (fin < numeros.size() && ComparerCle(c, Contenu(numeros[fin]), 0) == 0)
            ++fin;
        if (fin - debut >= 2)
            r.emplace_back(numeros.begin() + static_cast<std::ptrdiff_t>(debut),
                           numeros.begin() + static_cast<std::ptrdiff_t>(fin));
        debut = fin;
    }
    return r;
}

void TIndexComparaison_::ChangerModeIndex(TProcModeIndex_ AProcMode) {
    if (!AProcMode)
        throw EExceptionErreurCreationIndex("Index sans procédure de mode");
    FProcMode = std::move(AProcMode);
    FConstante = TAuxDeclIndex::EstDeclIndexUnique(FProcMode)      ? modeUnique
                 : TAuxDeclIndex::EstDeclIndexNonUnique(FProcMode) ? modeNonUnique
                                                                   : modeNonIndexe;
    SuivreHachage();
    PlacerEnAttente();
}

// ---- Cursor ----

void TIterateurIndexXi::Initialiser(TIndexXi* AIndex) {
    Index = AIndex;
    Xi = AIndex->Xi();
    Entree = {};
    AIndex->PremiereEntree(Entree);
    Etat = 0;
}

bool TIterateurIndexXi::InitialiserSurCle(TIndexComparaison_* AIndex, const void* ACle, int32_t ANiveau) {
    Index = AIndex;
    Xi = AIndex->Xi();
    Entree = {};
    const bool egal = AIndex->PositionnerSurCle(ACle, ANiveau, Entree);
    Etat = 0;
    return egal;
}

bool TIterateurIndexXi::MoveNext() {
    switch (Etat) {
    case 0:
        if (Entree.Numero == 0 || !Xi->ArticleExiste(Entree.Numero)) {
            Etat = 2;
            return false;
        }
        Etat = 1;
        return true;
    case 1:
        if (Index->EntreeSuivante(Entree) == 0) {
            Etat = 2;
            return false;
        }
        return true;
    default:
        return false;
    }
}

bool TIterateurIndexXi::Suivant(void* AContenu) {
    if (!MoveNext())
        return false;
    Xi->LireArticle(Entree.Numero, AContenu);
    return true;
}

bool TIterateurIndexXi::CourantEgalCle(const void* ACle, int32_t ANiveau) const {
    const void* c = ContenuCourant();
    if (!c)
        return false;
    if (const auto* index = dynamic_cast<const TIndexComparaison_*>(Index))
        return index->ComparerCle(c, ACle, ANiveau) == 0;
    return true;
}

// ---- Operations of the table for its indexes ----

TModeIndexAdapte CreerModeIndex(const TCustomXi* AXi, const std::string& AChampBool, bool AUnique) {
    TModeIndexAdapte r;
    if (AChampBool.empty()) {
        r.ProcMode = ModeIndexDeclare(AUnique);
        return r;
    }
    const bool inverse = AChampBool[0] == '!';
    const std::string nom = inverse ? AChampBool.substr(1) : AChampBool;
    const TInfoChamp* champ = AXi->GetInfosChamps().GetInfoChamp(nom);
    if (!champ)
        throw EExceptionErreurCreationIndex(Formater("Champ inconnu : %s", {nom}));
    const TypeModeIndexation indexe = AUnique ? modeUnique : modeNonUnique;
    auto filtre = inverse ? std::make_unique<TFiltreChampBool>(champ, indexe, modeNonIndexe)
                          : std::make_unique<TFiltreChampBool>(champ, modeNonIndexe, indexe);
    r.ProcMode = filtre->Procedure();
    r.ObjetMode = std::move(filtre);
    return r;
}

void RendreIndexNonUnique(TCustomXi*, TIndexComparaison_* AIndex) {
    if (!TAuxDeclIndex::EstDeclIndexUnique(AIndex->ProcMode()))
        throw Exception(SIndexNonUniforme);
    AIndex->ChangerModeIndex(&TAuxDeclIndex::DeclIndexNonUnique);
}

void RendreIndexUnique(TCustomXi*, TIndexComparaison_* AIndex, const TProcDoublons& AProcDoublons) {
    // A filtered index holds only part of the articles: a constant mode would claim the others.
    if (!AIndex->EstUniforme())
        throw Exception(SIndexNonUniforme);
    TypeTableauDoublons doublons = AIndex->ListeDoublons();
    if (!doublons.empty()) {
        if (!AProcDoublons)
            throw EExceptionDetectionDoublon("");
        AProcDoublons(doublons);
        if (!AIndex->ListeDoublons().empty())
            throw EExceptionDetectionDoublon("");
    }
    AIndex->ChangerModeIndex(&TAuxDeclIndex::DeclIndexUnique);
}

std::vector<TIndexComparaison_*> GetIndexUniques(const TCustomXi* AXi) {
    std::vector<TIndexComparaison_*> r;
    for (int32_t i = 0, n = AXi->NombreHooks(); i < n; ++i)
        if (auto* index = dynamic_cast<TIndexComparaison_*>(AXi->Hook(i)))
            if (TAuxDeclIndex::EstDeclIndexUnique(index->ProcMode()))
                r.push_back(index);
    return r;
}

TIndexComparaison_* TrouverIndexSurChamps(const TCustomXi* AXi, std::span<TInfoChamp* const> AChamps) {
    TIndexComparaison_* nonUnique = nullptr;
    const size_t n = AChamps.size();
    for (int32_t i = 0, nb = AXi->NombreHooks(); i < nb; ++i) {
        auto* index = dynamic_cast<TIndexComparaison_*>(AXi->Hook(i));
        if (!index || !index->EstUniforme() || index->GetChampsCle().size() < n)
            continue;
        const auto debut = index->GetChampsCle().begin();
        const auto fin = debut + static_cast<std::ptrdiff_t>(n);
        const bool couvre = std::all_of(AChamps.begin(), AChamps.end(),
                                        [&](TInfoChamp* c) { return std::find(debut, fin, c) != fin; });
        if (!couvre)
            continue;
        if (TAuxDeclIndex::EstDeclIndexUnique(index->ProcMode()))
            return index;
        if (!nonUnique)
            nonUnique = index;
    }
    return nonUnique;
}

TIndexComparaisonInterne_* CreerIndexReferencement(TCustomXi* AXi,
                                                   std::unique_ptr<TComparateurChamps> AComparateur) {
    return new TIndexComparaisonInterne_(AXi, std::move(AComparateur), ModeIndexDeclare(false));
}

} // namespace qv
