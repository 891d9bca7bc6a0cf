#include "CommunProduits/data/ChampsCalcules.h"

#include <cstring>

namespace qv {

namespace {

template <class T> bool ChampDeType(const TInfoChamp* AChamp) noexcept {
    return AChamp && AChamp->TypeInfo() && AChamp->TypeInfo()->InfoChamp == &InfoTypeChamp<T>();
}

void VerifierTable(const TCustomXi* AXi) {
    if (!AXi)
        throw EArgumentException("Table non assignée");
}

std::string NomDe(const TInfoChamp* AChamp) {
    return AChamp ? "\"" + AChamp->NomChamp() + "\"" : "non assigné";
}

int32_t OffsetChampTri(const TInfoChamp* AChamp) {
    if (!ChampDeType<int32_t>(AChamp) && !ChampDeType<uint32_t>(AChamp))
        throw EArgumentException("Le champ de tri " + NomDe(AChamp) + " n'est pas un entier de 32 bits");
    return AChamp->Offset();
}

int32_t OffsetChampParent(const TInfoChamp* AChamp) {
    if (!ChampDeType<uint32_t>(AChamp))
        throw EArgumentException("Le champ parent " + NomDe(AChamp) +
                                 " n'est pas un entier non signé de 32 bits");
    return AChamp->Offset();
}

int32_t OffsetChampBooleen(const TInfoChamp* AChamp) {
    if (!ChampDeType<bool>(AChamp))
        throw EArgumentException("Le champ " + NomDe(AChamp) + " n'est pas un booléen");
    return AChamp->Offset();
}

uint32_t LireCardinal(const void* AContenu, int32_t AOffset) noexcept {
    uint32_t v;
    std::memcpy(&v, static_cast<const char*>(AContenu) + AOffset, sizeof v);
    return v;
}

// The table's scratch record, released however the scope ends.
class TContenuTmp {
public:
    explicit TContenuTmp(TCustomXi& AXi) : FXi(AXi), FContenu(AXi.AllouerArticle()) {}
    ~TContenuTmp() { FXi.LibererArticle(FContenu); }
    TContenuTmp(const TContenuTmp&) = delete;
    TContenuTmp& operator=(const TContenuTmp&) = delete;
    void* Get() const noexcept { return FContenu; }

private:
    TCustomXi& FXi;
    void* FContenu;
};

} // namespace

// ---- TChampTri ----

TRef<IChampTri> TChampTri::Creer(TCustomXi* AXi, const TInfoChamp* AChampTri, TComparaison AComparaison) {
    return qv::Creer<TChampTri>(AXi, AChampTri, std::move(AComparaison));
}

TChampTri::TChampTri(TCustomXi* AXi, const TInfoChamp* AChampTri, TComparaison AComparaison)
    : FXi(AXi), FOffsetTri(OffsetChampTri(AChampTri)), FComparaison(std::move(AComparaison)) {
    VerifierTable(AXi);
    if (!FComparaison)
        throw EArgumentException("Comparaison du champ de tri non assignée");
}

int32_t TChampTri::ValeurTri(uint32_t ANumero) const noexcept {
    int32_t v;
    std::memcpy(&v, static_cast<const char*>(TCustomXi::GetPtrContenuArticle(FXi, ANumero)) + FOffsetTri,
                sizeof v);
    return v;
}

void TChampTri::MettreAJour() {
    TCustomXi& xi = *FXi;
    if (xi.NombreArticles() <= 1)
        return;
    bool aJour = FNumeros.size() == xi.NombreArticles();
    for (size_t i = 0; aJour && i < FNumeros.size(); ++i)
        aJour = xi.ArticleExiste(FNumeros[i]);
    if (!aJour)
        FNumeros = xi.GetNumerosArticles();

    bool ordonne = true;
    for (size_t i = 1; ordonne && i < FNumeros.size(); ++i) {
        const uint32_t a = FNumeros[i - 1], b = FNumeros[i];
        if (ValeurTri(a) >= ValeurTri(b)) {
            ordonne = false;
            break;
        }
        const int32_t c =
            FComparaison(TCustomXi::GetPtrContenuArticle(FXi, a), TCustomXi::GetPtrContenuArticle(FXi, b));
        ordonne = c < 0 || (c == 0 && a < b);
    }
    if (ordonne)
        return;

    FNumeros = xi.TrierNumerosParComparateur(FNumeros, FComparaison);
    TContenuTmp contenu(xi);
    for (size_t i = 0; i < FNumeros.size(); ++i) {
        if (!xi.LireArticle(FNumeros[i], contenu.Get()))
            continue;
        const int32_t rang = static_cast<int32_t>(i + 1);
        std::memcpy(static_cast<char*>(contenu.Get()) + FOffsetTri, &rang, sizeof rang);
        // A refusing hook keeps the former value: nothing to report.
        xi.ModifierArticle(FNumeros[i], contenu.Get());
    }
}

// ---- TChampTriAvecParente ----

TRef<IChampTri> TChampTriAvecParente::Creer(TCustomXi* AXi, const TInfoChamp* AChampTri,
                                            const TInfoChamp* AChampParent, TComparaison AComparaison) {
    return qv::Creer<TChampTriAvecParente>(AXi, AChampTri, AChampParent, std::move(AComparaison));
}

TChampTriAvecParente::TChampTriAvecParente(TCustomXi* AXi, const TInfoChamp* AChampTri,
                                           const TInfoChamp* AChampParent, TComparaison AComparaison)
    : TChampTri(AXi, AChampTri, [this](const void* AX, const void* AY) { return ComparerArbre(AX, AY); }),
      FComparaisonAppelant(std::move(AComparaison)), FOffsetParent(OffsetChampParent(AChampParent)) {
    if (!FComparaisonAppelant)
        throw EArgumentException("Comparaison du champ de tri non assignée");
}

void TChampTriAvecParente::MettreAJour() {
    struct TFin {
        TChampTriAvecParente& C;
        ~TFin() {
            C.FChaineX.Vider();
            C.FChaineY.Vider();
            C.FMarques.clear();
            C.FMarques.shrink_to_fit();
            C.FMarqueCourante = 0;
        }
    } fin{*this};
    TChampTri::MettreAJour();
}

bool TChampTriAvecParente::ConstruireChaine(uint32_t ANumero, uint32_t AAncetre,
                                            TypeListe<uint32_t>& AChaine) {
    const uint32_t translation = FXi->TranslationNum();
    const size_t emplacements = FXi->NombreEmplacements();
    if (FMarques.size() < emplacements)
        FMarques.resize(emplacements, 0);
    if (++FMarqueCourante == 0) {
        std::fill(FMarques.begin(), FMarques.end(), 0);
        FMarqueCourante = 1;
    }
    AChaine.Vider();
    uint32_t n = ANumero;
    for (;;) {
        AChaine.Ajouter(n);
        FMarques[n - translation - 1] = FMarqueCourante;
        const void* contenu = TCustomXi::GetPtrContenuArticle(FXi, n);
        const uint32_t parent = LireCardinal(contenu, FOffsetParent);
        if (parent == 0 || parent == n || !FXi->ArticleExiste(parent))
            return false;
        if (parent == AAncetre)
            return true;
        // A longer cycle of parent links: its first repeated article ends the chain.
        if (FMarques[parent - translation - 1] == FMarqueCourante)
            return false;
        n = parent;
    }
}

int32_t TChampTriAvecParente::ComparerArbre(const void* AX, const void* AY) {
    const uint32_t x = FXi->NumeroDArticle(AX);
    const uint32_t y = FXi->NumeroDArticle(AY);
    // Siblings; not when one is the other's parent while being its own (a root).
    const uint32_t parent = LireCardinal(AX, FOffsetParent);
    if (parent == LireCardinal(AY, FOffsetParent) && parent != x && parent != y)
        return FComparaisonAppelant(AX, AY);
    if (ConstruireChaine(x, y, FChaineX))
        return 1;
    if (ConstruireChaine(y, x, FChaineY))
        return -1;
    int32_t i = FChaineX.Count() - 1;
    int32_t j = FChaineY.Count() - 1;
    while (i >= 0 && j >= 0 && FChaineX[i] == FChaineY[j]) {
        --i;
        --j;
    }
    if (i < 0 || j < 0)
        return 0;
    const uint32_t e = FChaineX[i];
    const uint32_t d = FChaineY[j];
    const int32_t c = FComparaisonAppelant(TCustomXi::GetPtrContenuArticle(FXi, e),
                                           TCustomXi::GetPtrContenuArticle(FXi, d));
    if (c != 0)
        return c;
    return e < d ? -1 : 1;
}

// ---- TCalculChampBool ----

TRef<IMajChampBool> TCalculChampBool::Creer(TCustomXi* AXi, const TInfoChamp* AChampBool, TCalcul ACalcul) {
    return qv::Creer<TCalculChampBool>(AXi, AChampBool, std::move(ACalcul));
}

TCalculChampBool::TCalculChampBool(TCustomXi* AXi, const TInfoChamp* AChampBool, TCalcul ACalcul)
    : FXi(AXi), FOffsetBool(OffsetChampBooleen(AChampBool)), FCalcul(std::move(ACalcul)) {
    VerifierTable(AXi);
    if (!FCalcul)
        throw EArgumentException("Calcul du champ booléen non assigné");
}

void TCalculChampBool::LibererContenuTmp() noexcept {
    if (FContenuTmp)
        FXi->LibererArticle(std::exchange(FContenuTmp, nullptr));
}

void TCalculChampBool::CalculerArticle(uint32_t ANumero) {
    const void* actuel = TCustomXi::GetPtrContenuArticle(FXi, ANumero);
    if (!actuel)
        return;
    const bool valeur = FCalcul(ANumero, actuel);
    // The computation may have changed the table.
    actuel = TCustomXi::GetPtrContenuArticle(FXi, ANumero);
    if (!actuel)
        return;
    const uint8_t octet = valeur ? 1 : 0;
    if (*(static_cast<const uint8_t*>(actuel) + FOffsetBool) == octet)
        return;
    if (!FContenuTmp)
        FContenuTmp = FXi->AllouerArticle();
    FXi->CopierContenu(actuel, FContenuTmp);
    *(static_cast<uint8_t*>(FContenuTmp) + FOffsetBool) = octet;
    // A refusing hook keeps the former value: nothing to report.
    FXi->ModifierArticle(ANumero, FContenuTmp);
}

void TCalculChampBool::MettreAJour() {
    struct TFin {
        TCalculChampBool& C;
        ~TFin() { C.LibererContenuTmp(); }
    } fin{*this};
    for (uint32_t n : FXi->Numeros())
        CalculerArticle(n);
}

// ---- TCalculChampBoolAvecParente ----

TRef<IMajChampBool> TCalculChampBoolAvecParente::Creer(TCustomXi* AXi, const TInfoChamp* AChampBool,
                                                       const TInfoChamp* AChampParent, TCalcul ACalcul) {
    return qv::Creer<TCalculChampBoolAvecParente>(AXi, AChampBool, AChampParent, std::move(ACalcul));
}

TCalculChampBoolAvecParente::TCalculChampBoolAvecParente(TCustomXi* AXi, const TInfoChamp* AChampBool,
                                                         const TInfoChamp* AChampParent, TCalcul ACalcul)
    : TCalculChampBool(AXi, AChampBool, std::move(ACalcul)), FOffsetParent(OffsetChampParent(AChampParent)) {}

void TCalculChampBoolAvecParente::MettreAJour() {
    struct TFin {
        TCalculChampBoolAvecParente& C;
        ~TFin() { C.LibererContenuTmp(); }
    } fin{*this};
    enum : uint8_t { cAFaire, cEnCours, cFait };
    const uint32_t translation = FXi->TranslationNum();
    // One state per slot; a slot added meanwhile by a hook is outside and counts as done.
    std::vector<uint8_t> etats(FXi->NombreEmplacements(), cAFaire);
    auto etat = [&](uint32_t ANumero) -> uint8_t* {
        const uint32_t s = ANumero - translation - 1;
        return s < etats.size() ? &etats[s] : nullptr;
    };
    // Walked upwards without recursion: deep trees do not exhaust the stack, and an article met
    // again on the way up (a cycle of parent links) ends the walk.
    std::vector<uint32_t> chaine;
    for (uint32_t n : FXi->Numeros()) {
        uint8_t* e = etat(n);
        if (!e || *e != cAFaire)
            continue;
        chaine.clear();
        uint32_t m = n;
        for (;;) {
            *etat(m) = cEnCours;
            chaine.push_back(m);
            const void* contenu = TCustomXi::GetPtrContenuArticle(FXi, m);
            const uint32_t parent = LireCardinal(contenu, FOffsetParent);
            if (parent == 0 || !FXi->ArticleExiste(parent))
                break;
            uint8_t* ep = etat(parent);
            if (!ep || *ep != cAFaire)
                break;
            m = parent;
        }
        for (size_t i = chaine.size(); i-- > 0;) {
            CalculerArticle(chaine[i]);
            if (uint8_t* ec = etat(chaine[i]))
                *ec = cFait;
        }
    }
}

// ---- Number sets ----

TEnsembleNumerosArticles::TEnsembleNumerosArticles(TCustomXi* AXi) {
    VerifierTable(AXi);
    // The keeper links itself; the table holds the only reference to it.
    qv::Creer<TWrapperCollection>(AXi, this);
}

TEnsembleNumerosArticles::~TEnsembleNumerosArticles() {
    if (TWrapperCollection* gardien = std::exchange(FGardien, nullptr)) {
        gardien->FEnsemble = nullptr;
        gardien->Xi()->RetirerHook(gardien);
    }
}

TCustomXi* TEnsembleNumerosArticles::Xi() const noexcept {
    return FGardien ? FGardien->Xi() : nullptr;
}

TWrapperCollection::TWrapperCollection(TCustomXi* AXi, TEnsembleNumerosArticles* AEnsemble)
    : THookXi(AXi), FEnsemble(AEnsemble) {
    VerifierTable(AXi);
    if (!AEnsemble)
        throw EArgumentException("Ensemble non assigné");
    AXi->AjouterHook(this);
    AEnsemble->FGardien = this;
}

// Released by the table (destroyed, or withdrawing the hook): the set stays with its owner.
TWrapperCollection::~TWrapperCollection() {
    if (FEnsemble)
        FEnsemble->FGardien = nullptr;
}

void TWrapperCollection::ApresSuppression(std::span<const uint32_t> ANumeros) {
    if (FEnsemble)
        for (uint32_t n : ANumeros)
            FEnsemble->Remove(n);
}

void TWrapperCollection::AvantVider() {
    if (FEnsemble)
        FEnsemble->Clear();
}

std::unique_ptr<TEtatHook> TWrapperCollection::DebutTransaction() {
    if (FEnsemble)
        FEnsemble->InitTrans();
    return nullptr;
}

void TWrapperCollection::AnnulationTransaction(TEtatHook*) {
    if (FEnsemble)
        FEnsemble->Rollback();
}

void TWrapperCollection::ValidationTransaction(TEtatHook*) {
    if (FEnsemble)
        FEnsemble->Commit();
}

} // namespace qv
