#include "CommunProduits/base/Proprietes.h"

#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv {

using TypeValeurProp = TProprietes::TypeValeurProp;

namespace {

constexpr int32_t COrdinalProprietes = TProprietes::tvProprietes;
constexpr size_t CTailleSet = sizeof(TProprietes::TypeByteSet);

[[noreturn]] void TypeMismatch(TProprietes::TypeTypeProp AAttendu, TProprietes::TypeTypeProp ATrouve) {
    throw EExceptionProprieteTypeMismatch(
        Formater(STypeMismatchPropriete, {static_cast<int>(AAttendu), static_cast<int>(ATrouve)}));
}

void VerifierType(const TypeValeurProp& AValeur, TProprietes::TypeTypeProp AAttendu) {
    if (AValeur.TypeProp != AAttendu)
        TypeMismatch(AAttendu, AValeur.TypeProp);
}

void VerifierTailleSet(int32_t ATaille) {
    if (ATaille < 0 || static_cast<size_t>(ATaille) > CTailleSet)
        throw ERangeError(SErreurVerificationEtendue);
}

// A path starting with a separator, or two separators in a row, would name an entry without name
// on the way; refusing it before anything changes keeps a failed insertion harmless.
void VerifierPath(std::string_view APath) {
    if (!APath.empty() && (APath.front() == '.' || APath.find("..") != std::string_view::npos))
        throw EExceptionProprietePathInvalide(Formater(SSeparateurMalPlace, {".", APath}));
}

// The name before the first separator and what follows it; false when there is nothing after.
bool Decouper(std::string_view APath, std::string_view& ATete, std::string_view& AReste) noexcept {
    const size_t p = APath.find('.');
    if (p == std::string_view::npos) {
        ATete = APath;
        AReste = {};
        return false;
    }
    ATete = APath.substr(0, p);
    AReste = APath.substr(p + 1);
    return !AReste.empty();
}

bool MemeReel(double A, double B) noexcept {
    // The platform's tolerance: relative 1e-12, never below 1e-12.
    constexpr double CResolution = 1e-12;
    const double epsilon = std::max(std::min(std::fabs(A), std::fabs(B)) * CResolution, CResolution);
    return A > B ? A - B <= epsilon : B - A <= epsilon;
}

std::string NomElement(size_t APosition) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "_%05zu", APosition);
    return buf;
}

} // namespace

// ---- TypeValeurProp ----

int32_t TypeValeurProp::EnInteger() const {
    VerifierType(*this, tvInteger);
    return VInteger;
}
uint32_t TypeValeurProp::EnCardinal() const {
    VerifierType(*this, tvCardinal);
    return VCardinal;
}
int64_t TypeValeurProp::EnInt64() const {
    VerifierType(*this, tvInt64);
    return VInt64;
}
double TypeValeurProp::EnDouble() const {
    VerifierType(*this, tvDouble);
    return VDouble;
}
double TypeValeurProp::EnDateTime() const {
    VerifierType(*this, tvTDateTime);
    return VTDateTime;
}
std::string TypeValeurProp::EnString() const {
    VerifierType(*this, tvString);
    return VString;
}
bool TypeValeurProp::EnBoolean() const {
    VerifierType(*this, tvBoolean);
    return VBoolean;
}
std::shared_ptr<TProprietes> TypeValeurProp::EnProprietes() const {
    VerifierType(*this, tvProprietes);
    return VProprietes;
}

std::vector<int32_t> TypeValeurProp::EnIntegers() const {
    VerifierType(*this, tvProprietes);
    std::vector<int32_t> r;
    if (!VProprietes)
        return r;
    const int32_t n = VProprietes->NbProprietes();
    r.reserve(static_cast<size_t>(n));
    std::string nom;
    TypeValeurProp v;
    for (int32_t i = 0; i < n; ++i) {
        VProprietes->GetPropNumero(i, nom, v);
        int32_t e;
        v.CopierOctetsFixes(&e, sizeof e);
        r.push_back(e);
    }
    return r;
}

std::vector<std::string> TypeValeurProp::EnStrings() const {
    VerifierType(*this, tvProprietes);
    std::vector<std::string> r;
    if (!VProprietes)
        return r;
    const int32_t n = VProprietes->NbProprietes();
    r.reserve(static_cast<size_t>(n));
    std::string nom;
    TypeValeurProp v;
    for (int32_t i = 0; i < n; ++i) {
        VProprietes->GetPropNumero(i, nom, v);
        r.push_back(std::move(v.VString));
    }
    return r;
}

void TypeValeurProp::Finaliser() noexcept {
    if (TypeProp == tvProprietes)
        VProprietes.reset();
    else if (TypeProp == tvBlob)
        VBlob = {};
}

bool operator==(const TypeValeurProp& A, const TypeValeurProp& B) noexcept {
    if (A.TypeProp != B.TypeProp)
        return false;
    switch (A.TypeProp) {
    case TProprietes::tvInteger:
    case TProprietes::tvCardinal:
        return A.VCardinal == B.VCardinal;
    case TProprietes::tvInt64:
        return A.VInt64 == B.VInt64;
    case TProprietes::tvProprietes:
        return A.VProprietes == B.VProprietes;
    case TProprietes::tvDouble:
        return MemeReel(A.VDouble, B.VDouble);
    case TProprietes::tvString:
        return A.VString == B.VString;
    case TProprietes::tvBoolean:
        return A.VBoolean == B.VBoolean;
    case TProprietes::tvSet:
        return A.VSet == B.VSet;
    case TProprietes::tvBlob:
        return A.VBlob == B.VBlob;
    case TProprietes::tvTDateTime:
        return A.VTDateTime == B.VTDateTime;
    }
    return false;
}

// ---- TValeurProp ----

TValeurProp::TValeurProp(TypeValeurProp AValeur) : FValeur(std::move(AValeur)) {
    if (FValeur.TypeProp == TProprietes::tvProprietes) {
        if (!FValeur.VProprietes)
            throw EExceptionPropriete(Formater(SSousProprietesAbsentes, {COrdinalProprietes}));
        // Sharing a sub-tree between two nodes would let one tree change, or contain, another.
        if (FValeur.SeraFinalise || FValeur.VProprietes.use_count() > 1)
            FValeur.VProprietes = FValeur.VProprietes->Cloner();
    }
    FValeur.SeraFinalise = true;
}

std::unique_ptr<TValeurProp> TValeurProp::CreateIntegers(std::span<const int32_t> AValeurs) {
    auto sous = std::make_unique<TProprietes>();
    for (size_t i = 0; i < AValeurs.size(); ++i)
        sous->Ajouter(NomElement(i), AValeurs[i]);
    return std::make_unique<TValeurProp>(TypeValeurProp(std::move(sous)));
}

std::unique_ptr<TValeurProp> TValeurProp::CreateStrings(std::span<const std::string> AValeurs) {
    auto sous = std::make_unique<TProprietes>();
    for (size_t i = 0; i < AValeurs.size(); ++i)
        sous->Ajouter(NomElement(i), AValeurs[i]);
    return std::make_unique<TValeurProp>(TypeValeurProp(std::move(sous)));
}

std::unique_ptr<TValeurProp> TValeurProp::CreateSet(int32_t ATaille, const void* ASet) {
    VerifierTailleSet(ATaille);
    TypeValeurProp v;
    v.TypeProp = TProprietes::tvSet;
    v.VSet = {};
    if (ATaille > 0)
        std::memcpy(v.VSet.data(), ASet, static_cast<size_t>(ATaille));
    return std::make_unique<TValeurProp>(std::move(v));
}

std::unique_ptr<TValeurProp> TValeurProp::CreateBlob(const void* ABuffer, int32_t ATaille) {
    if (ATaille < 0)
        throw ERangeError(SErreurVerificationEtendue);
    TypeValeurProp v;
    v.TypeProp = TProprietes::tvBlob;
    const auto* p = static_cast<const uint8_t*>(ABuffer);
    if (ATaille > 0)
        v.VBlob.assign(p, p + ATaille);
    return std::make_unique<TValeurProp>(std::move(v));
}

std::unique_ptr<TValeurProp> TValeurProp::CreateBlobVide() {
    TypeValeurProp v;
    v.TypeProp = TProprietes::tvBlob;
    return std::make_unique<TValeurProp>(std::move(v));
}

// ---- TProprietes ----

TProprietes::~TProprietes() = default;

void TProprietes::Vider() {
    if (FProps.empty())
        return;
    FProps.clear();
    ListeModifiee();
}

bool TProprietes::Trouver(std::string_view ANom, size_t& APos) const {
    size_t bas = 0, haut = FProps.size();
    while (bas < haut) {
        const size_t milieu = bas + (haut - bas) / 2;
        int32_t c;
        ComparerChainesSansCasse(FProps[milieu].Nom, ANom, c);
        if (c < 0) {
            bas = milieu + 1;
        } else if (c > 0) {
            haut = milieu;
        } else {
            APos = milieu;
            return true;
        }
    }
    APos = bas;
    return false;
}

void TProprietes::Inserer(size_t APos, std::string_view ANom, std::unique_ptr<TValeurProp> ANoeud) {
    FProps.insert(FProps.begin() + static_cast<ptrdiff_t>(APos),
                  TEntree{std::string(ANom), std::move(ANoeud)});
    ListeModifiee();
}

void TProprietes::Retirer(size_t APos) {
    FProps.erase(FProps.begin() + static_cast<ptrdiff_t>(APos));
    ListeModifiee();
}

void TProprietes::SetValeur(std::string_view APath, std::unique_ptr<TValeurProp> ANoeud, bool AModifiable) {
    VerifierPath(APath);
    TProprietes* niveau = this;
    for (;;) {
        std::string_view tete, reste;
        const bool avecReste = Decouper(APath, tete, reste);
        size_t pos;
        const bool trouve = niveau->Trouver(tete, pos);
        if (!avecReste) {
            if (!trouve) {
                niveau->Inserer(pos, tete, std::move(ANoeud));
            } else if (AModifiable) {
                niveau->FProps[pos].Noeud = std::move(ANoeud);
                niveau->ListeModifiee();
            } else {
                throw EListError(SDoublonsNonAutorises);
            }
            return;
        }
        if (trouve) {
            const TypeValeurProp& v = niveau->FProps[pos].Noeud->Valeur();
            if (v.TypeProp != tvProprietes)
                throw EExceptionProprietePathInvalide(
                    Formater(SPathInvalideAffectation, {static_cast<int>(v.TypeProp), COrdinalProprietes}));
            niveau = v.VProprietes.get();
        } else {
            auto sous = std::make_unique<TProprietes>();
            TProprietes* suivant = sous.get();
            niveau->Inserer(pos, tete, std::make_unique<TValeurProp>(TypeValeurProp(std::move(sous))));
            niveau = suivant;
        }
        APath = reste;
    }
}

void TProprietes::Ajouter(std::string_view APath, TypeValeurProp AValeur) {
    SetValeur(APath, std::make_unique<TValeurProp>(std::move(AValeur)), false);
}

void TProprietes::Affecter(std::string_view APath, TypeValeurProp AValeur) {
    SetValeur(APath, std::make_unique<TValeurProp>(std::move(AValeur)), true);
}

void TProprietes::AjouterIntegers(std::string_view APath, std::span<const int32_t> AValeurs) {
    SetValeur(APath, TValeurProp::CreateIntegers(AValeurs), false);
}
void TProprietes::AjouterStrings(std::string_view APath, std::span<const std::string> AValeurs) {
    SetValeur(APath, TValeurProp::CreateStrings(AValeurs), false);
}
void TProprietes::AffecterIntegers(std::string_view APath, std::span<const int32_t> AValeurs) {
    SetValeur(APath, TValeurProp::CreateIntegers(AValeurs), true);
}
void TProprietes::AffecterStrings(std::string_view APath, std::span<const std::string> AValeurs) {
    SetValeur(APath, TValeurProp::CreateStrings(AValeurs), true);
}
void TProprietes::AjouterSet(std::string_view APath, const void* ASet, int32_t ATaille) {
    SetValeur(APath, TValeurProp::CreateSet(ATaille, ASet), false);
}

const TValeurProp* TProprietes::Chercher(std::string_view APath) const {
    VerifierPath(APath);
    const TProprietes* niveau = this;
    for (;;) {
        std::string_view tete, reste;
        const bool avecReste = Decouper(APath, tete, reste);
        size_t pos;
        if (!niveau->Trouver(tete, pos))
            return nullptr;
        const TValeurProp* noeud = niveau->FProps[pos].Noeud.get();
        if (!avecReste)
            return noeud;
        if (noeud->Valeur().TypeProp != tvProprietes)
            throw EExceptionProprietePathInvalide(Formater(
                SPathInvalideLecture, {static_cast<int>(noeud->Valeur().TypeProp), COrdinalProprietes}));
        niveau = noeud->Valeur().VProprietes.get();
        APath = reste;
    }
}

int32_t TProprietes::Get(std::string_view APath, int32_t ADefaut) const {
    const TValeurProp* n = Chercher(APath);
    return n ? n->Valeur().EnInteger() : ADefaut;
}
uint32_t TProprietes::Get(std::string_view APath, uint32_t ADefaut) const {
    const TValeurProp* n = Chercher(APath);
    return n ? n->Valeur().EnCardinal() : ADefaut;
}
std::string TProprietes::Get(std::string_view APath, std::string_view ADefaut) const {
    const TValeurProp* n = Chercher(APath);
    return n ? n->Valeur().EnString() : std::string(ADefaut);
}
bool TProprietes::Get(std::string_view APath, bool ADefaut) const {
    const TValeurProp* n = Chercher(APath);
    return n ? n->Valeur().EnBoolean() : ADefaut;
}
double TProprietes::GetDateTime(std::string_view APath, double ADefaut) const {
    const TValeurProp* n = Chercher(APath);
    return n ? n->Valeur().EnDateTime() : ADefaut;
}
std::vector<int32_t> TProprietes::GetIntegers(std::string_view APath,
                                              std::span<const int32_t> ADefaut) const {
    const TValeurProp* n = Chercher(APath);
    return n ? n->Valeur().EnIntegers() : std::vector<int32_t>(ADefaut.begin(), ADefaut.end());
}
std::vector<std::string> TProprietes::GetStrings(std::string_view APath,
                                                 std::span<const std::string> ADefaut) const {
    const TValeurProp* n = Chercher(APath);
    return n ? n->Valeur().EnStrings() : std::vector<std::string>(ADefaut.begin(), ADefaut.end());
}

bool TProprietes::GetSet(std::string_view APath, void* ASet, int32_t ATaille) const {
    VerifierTailleSet(ATaille);
    const TValeurProp* n = Chercher(APath);
    if (!n)
        return false;
    n->Valeur().CopierOctetsFixes(ASet, static_cast<size_t>(ATaille));
    return true;
}

TypeValeurProp TProprietes::GetAvecException(std::string_view APath) const {
    const TValeurProp* n = Chercher(APath);
    if (!n)
        throw EExceptionProprieteInexistante(Formater(SProprieteNonTrouvee, {APath}));
    return n->Valeur();
}

bool TProprietes::ProprieteExiste(std::string_view APath) const {
    VerifierPath(APath);
    const TProprietes* niveau = this;
    for (;;) {
        std::string_view tete, reste;
        const bool avecReste = Decouper(APath, tete, reste);
        size_t pos;
        if (!niveau->Trouver(tete, pos))
            return false;
        if (!avecReste)
            return true;
        const TypeValeurProp& v = niveau->FProps[pos].Noeud->Valeur();
        if (v.TypeProp != tvProprietes)
            return false;
        niveau = v.VProprietes.get();
        APath = reste;
    }
}

bool TProprietes::Supprimer(std::string_view APath, bool ASupprimerVides) {
    VerifierPath(APath);
    std::string_view tete, reste;
    const bool avecReste = Decouper(APath, tete, reste);
    size_t pos;
    if (!Trouver(tete, pos))
        return false;
    if (!avecReste) {
        Retirer(pos);
        return true;
    }
    const TypeValeurProp& v = FProps[pos].Noeud->Valeur();
    if (v.TypeProp != tvProprietes)
        return false;
    TProprietes& sous = *v.VProprietes;
    if (!sous.Supprimer(reste, ASupprimerVides))
        return false;
    if (ASupprimerVides && sous.NbProprietes() == 0)
        Retirer(pos);
    return true;
}

void TProprietes::GetPropNumero(int32_t APosition, std::string& ANom, TypeValeurProp& AValeur) const {
    if (APosition < 0 || APosition >= NbProprietes())
        throw EExceptionProprieteInexistante(Formater(SIndexProprieteHorsLimites, {APosition}));
    const TEntree& e = FProps[static_cast<size_t>(APosition)];
    ANom = e.Nom;
    AValeur = e.Noeud->Valeur();
}

template <typename T>
void TProprietes::LierValeur(std::string_view APath, T& AVariable, TypeSensLiaison ASens,
                             T (TypeValeurProp::*AConversion)() const) {
    if (ASens == sEcrire)
        Ajouter(APath, AVariable);
    else if (const TValeurProp* n = Chercher(APath))
        AVariable = (n->Valeur().*AConversion)();
}

void TProprietes::Lier(std::string_view APath, int32_t& AVariable, TypeSensLiaison ASens) {
    LierValeur(APath, AVariable, ASens, &TypeValeurProp::EnInteger);
}
void TProprietes::Lier(std::string_view APath, uint32_t& AVariable, TypeSensLiaison ASens) {
    LierValeur(APath, AVariable, ASens, &TypeValeurProp::EnCardinal);
}
void TProprietes::Lier(std::string_view APath, int64_t& AVariable, TypeSensLiaison ASens) {
    LierValeur(APath, AVariable, ASens, &TypeValeurProp::EnInt64);
}
void TProprietes::Lier(std::string_view APath, double& AVariable, TypeSensLiaison ASens) {
    LierValeur(APath, AVariable, ASens, &TypeValeurProp::EnDouble);
}
void TProprietes::Lier(std::string_view APath, std::string& AVariable, TypeSensLiaison ASens) {
    LierValeur(APath, AVariable, ASens, &TypeValeurProp::EnString);
}
void TProprietes::Lier(std::string_view APath, bool& AVariable, TypeSensLiaison ASens) {
    LierValeur(APath, AVariable, ASens, &TypeValeurProp::EnBoolean);
}
void TProprietes::LierDateTime(std::string_view APath, double& AVariable, TypeSensLiaison ASens) {
    if (ASens == sEcrire)
        Ajouter(APath, TypeValeurProp::DepuisDateTime(AVariable));
    else if (const TValeurProp* n = Chercher(APath))
        AVariable = n->Valeur().EnDateTime();
}
void TProprietes::LierOctet(std::string_view APath, uint8_t& AOctet, TypeSensLiaison ASens) {
    if (ASens == sEcrire)
        Ajouter(APath, static_cast<int32_t>(AOctet));
    else if (const TValeurProp* n = Chercher(APath))
        n->Valeur().CopierOctetsFixes(&AOctet, 1);
}
void TProprietes::LierSet(std::string_view APath, void* ASet, int32_t ATaille, TypeSensLiaison ASens) {
    if (ASens == sEcrire)
        AjouterSet(APath, ASet, ATaille);
    else
        GetSet(APath, ASet, ATaille);
}

std::unique_ptr<TProprietes> TProprietes::Cloner() const {
    auto r = std::make_unique<TProprietes>();
    r->FProps.reserve(FProps.size());
    for (const TEntree& e : FProps) {
        TypeValeurProp v = e.Noeud->Valeur();
        if (v.TypeProp == tvProprietes)
            v.VProprietes = v.VProprietes->Cloner();
        v.SeraFinalise = false;
        r->FProps.push_back(TEntree{e.Nom, std::make_unique<TValeurProp>(std::move(v))});
    }
    return r;
}

// ---- Enumeration ----

TProprietes::TEnumerateurProprietes::TEnumerateurProprietes(const TProprietes& AProps, std::string APrefixe)
    : Props(&AProps), Prefixe(std::move(APrefixe)) {}

bool TProprietes::TEnumerateurProprietes::MoveNext() {
    for (;;) {
        if (Fils) {
            if (Fils->MoveNext()) {
                FCourant = Fils->GetCurrent();
                return true;
            }
            Fils.reset();
        }
        if (Indice + 1 >= Props->NbProprietes())
            return false;
        ++Indice;
        const TEntree& e = Props->FProps[static_cast<size_t>(Indice)];
        std::string nom = Prefixe.empty() ? e.Nom : Prefixe + "." + e.Nom;
        const TypeValeurProp& v = e.Noeud->Valeur();
        if (v.TypeProp == tvProprietes) {
            Fils = std::make_unique<TEnumerateurProprietes>(*v.VProprietes, std::move(nom));
            continue;
        }
        FCourant.Nom = std::move(nom);
        FCourant.Valeur = v;
        return true;
    }
}

// ---- TColonnes ----

TColonne* TColonnes::GetColonneDeRang(int32_t ARang) const noexcept {
    for (const auto& c : FListeColonnes)
        if (c && c->Rang == ARang)
            return c.get();
    return nullptr;
}

} // namespace qv
