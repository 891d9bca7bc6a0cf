#include "CommunProduits/data/InfosChamps.h"

#include "CommunProduits/base/Comparaisons.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

namespace qv {

std::string_view NomTypeKind(TypeKindChamp AKind) noexcept {
    static constexpr std::string_view noms[] = {
        "tkUnknown", "tkInteger", "tkChar",   "tkEnumeration", "tkFloat",    "tkSet",  "tkClass",
        "tkInt64",   "tkUString", "tkRecord", "tkArray",       "tkDynArray", "tkOther"};
    const auto i = static_cast<size_t>(AKind);
    return i < std::size(noms) ? noms[i] : "tkUnknown";
}

namespace detail {
std::string TexteEntier(int64_t AValeur) {
    return std::to_string(AValeur);
}
std::string TexteReel(double AValeur) {
    char tampon[64];
    const auto r = std::to_chars(tampon, tampon + sizeof(tampon), AValeur);
    return r.ec == std::errc() ? std::string(tampon, r.ptr) : std::string();
}
std::string TexteOrdinalNomme(const TInfoType& AInfo, int64_t AOrdinal) {
    const std::string_view nom = AInfo.Identifiant(AOrdinal);
    return nom.empty() ? std::to_string(AOrdinal) : std::string(nom);
}
} // namespace detail

namespace {

constexpr const char* STexteInvalide = "<Invalide, exception dans TInfoChamp.StrContenuChamp>";

std::string EnMinuscules(std::string_view ATexte) {
    std::string r;
    icu::UnicodeString::fromUTF8(icu::StringPiece(ATexte.data(), static_cast<int32_t>(ATexte.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(r);
    return r;
}

std::string Joindre(const std::vector<std::string>& AParties, std::string_view ASeparateur) {
    std::string r;
    for (size_t i = 0; i < AParties.size(); ++i) {
        if (i)
            r += ASeparateur;
        r += AParties[i];
    }
    return r;
}

// The standard text of a value of AType at AValeur.
std::string TexteValeur(const TDescriptionType& AType, const void* AValeur) {
    const auto* p = static_cast<const char*>(AValeur);
    std::vector<std::string> parties;
    switch (AType.Kind) {
    case TypeKindChamp::tkArray:
    case TypeKindChamp::tkDynArray: {
        if (!AType.Element)
            throw Exception("élément sans description");
        const size_t n = AType.Kind == TypeKindChamp::tkArray ? static_cast<size_t>(AType.NbPlaces)
                                                              : AType.TailleDynamique(AValeur);
        for (size_t k = 0; k < n; ++k) {
            const void* e = AType.Kind == TypeKindChamp::tkArray
                                ? p + k * static_cast<size_t>(AType.Element->Taille)
                                : AType.ElementDynamique(AValeur, k);
            parties.push_back(TexteValeur(*AType.Element, e));
        }
        return "[" + Joindre(parties, ",") + "]";
    }
    case TypeKindChamp::tkRecord:
        for (const TDescriptionChamp& c : AType.Champs) {
            if (!c.Type)
                throw Exception("champ sans description");
            parties.push_back(TexteValeur(*c.Type, p + c.Offset));
        }
        return "(" + Joindre(parties, "; ") + ")";
    default:
        if (!AType.Texte)
            throw Exception("type sans texte");
        return AType.Texte(AValeur);
    }
}

class TComparateurTexteSansCasseNiAccents : public TImplemente<TObjetInterfacable, IComparateurNonType> {
public:
    int32_t Comparer(const void* A, const void* B) override {
        const int32_t r = ComparerChainesSansCasseNiAccents(*static_cast<const std::string*>(A),
                                                            *static_cast<const std::string*>(B));
        return (r > 0) - (r < 0);
    }
};

} // namespace

// ---- TInfoChamp ----

TInfoChamp::TInfoChamp(TInfoChamp* AParent, std::string ANom, int32_t AOffset, const TDescriptionType* AType)
    : FNomChamp(std::move(ANom)), FParent(AParent), FOffset(AOffset), FSize(AType ? AType->Taille : -1),
      FTypeInfo(AType), FTypeKind(AType ? AType->Kind : TypeKindChamp::tkUnknown) {
    if (AType && AType->InfoChamp) {
        const auto taille = static_cast<size_t>(AType->Taille);
        FComparateur = TInfosGlobalesComparateurs::GetComparateur(AType->InfoChamp, taille);
        FSerialiseur = TInfosGlobalesSerialiseurs::GetSerialiseur(AType->InfoChamp, taille);
        FStringRepr = TInfosGlobalesStringRepr::GetStringRepr(AType->InfoChamp, taille);
    }
}

bool TInfoChamp::GetBoolean(const void* APourContenu) const noexcept {
    if (!FTypeInfo || FTypeInfo->InfoChamp != &InfoTypeChamp<bool>())
        return false;
    return *(static_cast<const uint8_t*>(APourContenu) + FOffset) != 0;
}

void TInfoChamp::SetBoolean(void* APourContenu, bool ADeValeur) const noexcept {
    if (FTypeInfo && FTypeInfo->InfoChamp == &InfoTypeChamp<bool>())
        *(static_cast<bool*>(static_cast<void*>(static_cast<char*>(APourContenu) + FOffset))) = ADeValeur;
}

uint32_t TInfoChamp::GetCardinal(const void* APourContenu) const noexcept {
    if (!FTypeInfo || FTypeInfo->InfoChamp != &InfoTypeChamp<uint32_t>())
        return 0;
    uint32_t v;
    std::memcpy(&v, static_cast<const char*>(APourContenu) + FOffset, sizeof v);
    return v;
}

void TInfoChamp::SetCardinal(void* APourContenu, uint32_t ADeValeur) const noexcept {
    if (FTypeInfo && FTypeInfo->InfoChamp == &InfoTypeChamp<uint32_t>())
        std::memcpy(static_cast<char*>(APourContenu) + FOffset, &ADeValeur, sizeof ADeValeur);
}

bool TInfoChamp::Parent_Has_Repr() const noexcept {
    for (const TInfoChamp* p = FParent; p; p = p->FParent)
        if (p->FStringRepr)
            return true;
    return false;
}

bool TInfoChamp::CheckValue(const void* AData) const noexcept {
    if (FTypeKind != TypeKindChamp::tkEnumeration)
        return true;
    if (!FTypeInfo->Info || !FTypeInfo->Ordinal)
        return false;
    const int64_t o = FTypeInfo->Ordinal(static_cast<const char*>(AData) + FOffset);
    return o >= FTypeInfo->Info->Min && o <= FTypeInfo->Info->Max;
}

std::string TInfoChamp::StrContenuChamp(const void* AData) const noexcept {
    try {
        const char* p = static_cast<const char*>(AData) + FOffset;
        if (FStringRepr)
            return FStringRepr->ToStringRepr(p);
        if (!FTypeInfo)
            return STexteInvalide;
        return TexteValeur(*FTypeInfo, p);
    } catch (...) {
        return STexteInvalide;
    }
}

std::string TInfoChamp::ToString() const {
    return FNomChamp + " @" + std::to_string(FOffset) + " : " + std::string(NomTypeKind(FTypeKind));
}

// ---- TInfosChamps ----

TInfoChamp* TInfosChamps::AjouterChamp(std::unique_ptr<TInfoChamp> AChamp) {
    TInfoChamp* c = AChamp.get();
    FChampsParNom[EnMinuscules(c->NomChamp())] = c;
    FChamps.push_back(std::move(AChamp));
    return c;
}

TInfoChamp* TInfosChamps::GetInfoChamp(std::string_view ANomChamp) const {
    const auto it = FChampsParNom.find(EnMinuscules(ANomChamp));
    return it == FChampsParNom.end() ? nullptr : it->second;
}

std::vector<TInfoChamp*> TInfosChamps::GetChamps(std::string_view ANomChamp) const {
    const size_t pos = ANomChamp.find("[*]");
    if (pos == std::string_view::npos)
        return {GetInfoChamp(ANomChamp)};
    const TInfoChamp* tableau = GetInfoChamp(ANomChamp.substr(0, pos));
    std::vector<TInfoChamp*> r;
    if (!tableau)
        return r;
    for (const std::string& v : tableau->ValeursEnum()) {
        std::string nom(ANomChamp);
        nom.replace(pos, 3, "[" + v + "]");
        r.push_back(GetInfoChamp(nom));
    }
    return r;
}

std::vector<TInfoChamp*> TInfosChamps::GetListeChamps() const {
    std::vector<TInfoChamp*> r;
    for (const auto& c : FChamps)
        r.push_back(c.get());
    return r;
}

std::vector<std::string> TInfosChamps::GetNomChamps() const {
    std::vector<std::string> r;
    for (const auto& c : FChamps)
        r.push_back(c->NomChamp());
    return r;
}

bool TInfosChamps::Garde(const TInfoChamp& AChamp, TypeModeFiltreChamps AFiltre) const noexcept {
    if (AFiltre == mfRaw)
        return true;
    if (AChamp.Parent_Has_Repr())
        return false;
    return !(AChamp.TypeKind() == TypeKindChamp::tkRecord && !AChamp.StringRepr());
}

std::vector<std::string> TInfosChamps::NomsChamps(TypeModeFiltreChamps AFiltre) const {
    std::vector<std::string> r;
    for (const auto& c : FChamps)
        if (Garde(*c, AFiltre))
            r.push_back(c->ToString());
    return r;
}

std::vector<std::string> TInfosChamps::StrContenuSimple(const void* AData,
                                                        TypeModeFiltreChamps AFiltre) const {
    std::vector<std::string> r;
    for (const auto& c : FChamps)
        if (Garde(*c, AFiltre))
            r.push_back(c->StrContenuChamp(AData));
    return r;
}

std::vector<std::string> TInfosChamps::ContenuInexistant(TypeModeFiltreChamps AFiltre) const {
    std::vector<std::string> r;
    for (const auto& c : FChamps)
        if (Garde(*c, AFiltre))
            r.emplace_back("<>");
    return r;
}

std::string TInfosChamps::ToString() const {
    std::string r;
    for (const auto& c : FChamps)
        r += c->ToString() + "; ";
    return r;
}

void DecrireType(TInfosChamps& AInfos, const TDescriptionType& AType, const std::string& APrefixe,
                 int32_t AOffsetBase, TInfoChamp* AParent) {
    for (const TDescriptionChamp& champ : AType.Champs) {
        TInfoChamp* c = AInfos.AjouterChamp(std::make_unique<TInfoChamp>(
            AParent, APrefixe + champ.Nom, AOffsetBase + champ.Offset, champ.Type));
        const TDescriptionType* t = champ.Type;
        if (!t)
            continue;
        if (t->Kind == TypeKindChamp::tkRecord) {
            DecrireType(AInfos, *t, c->FNomChamp + ".", c->FOffset, c);
        } else if (t->Kind == TypeKindChamp::tkArray && t->NbDimensions == 1 && t->Element) {
            if (champ.Indice) {
                for (int64_t o = champ.Indice->Min;
                     o <= champ.Indice->Max && static_cast<int32_t>(c->FValeursEnum.size()) < t->NbPlaces;
                     ++o)
                    c->FValeursEnum.push_back(detail::TexteOrdinalNomme(*champ.Indice, o));
            } else {
                for (int32_t k = 0; k < t->NbPlaces; ++k)
                    c->FValeursEnum.push_back(std::to_string(k));
            }
            for (size_t k = 0; k < c->FValeursEnum.size(); ++k) {
                const std::string nom = c->FNomChamp + "[" + c->FValeursEnum[k] + "]";
                const int32_t offset = static_cast<int32_t>(k) * t->Element->Taille + c->FOffset;
                TInfoChamp* place =
                    AInfos.AjouterChamp(std::make_unique<TInfoChamp>(c, nom, offset, t->Element));
                if (t->Element->Kind == TypeKindChamp::tkRecord)
                    DecrireType(AInfos, *t->Element, nom + ".", offset, place);
            }
        } else if (t->Kind == TypeKindChamp::tkDynArray && t->Element && t->Element->EstOctet &&
                   !c->FComparateur) {
            c->FComparateur = Creer<TComparateurNonTypeFoncComparaison>(&TBaseComparer::ComparerBlob);
        }
    }
}

// ---- TComparateurChamps ----

void TComparateurChamps::CreerDepuisChamps(const std::vector<std::string>& AChamps,
                                           const TInfosChamps* AInfosChamps) {
    FComparateurs.clear();
    FNbChamps = 0;
    for (const std::string& brut : AChamps) {
        std::string nom = brut;
        TypeComparateur k;
        if (!nom.empty() && nom.front() == '!') {
            k.FInverse = true;
            nom.erase(0, 1);
        }
        bool sansCasse = false;
        if (!nom.empty() && nom.back() == '^') {
            sansCasse = true;
            nom.pop_back();
        }
        TInfoChamp* info = AInfosChamps ? AInfosChamps->GetInfoChamp(nom) : nullptr;
        if (!info) {
            FComparateurs.clear();
            FNbChamps = 0;
            throw EExceptionErreurCreationIndex("Erreur lors de la création de l'index : Champ \"" + nom +
                                                "\" inexistant ou infos RTTI non renseignées ! : ");
        }
        k.FField = info;
        k.FOffset = info->Offset();
        if (sansCasse && info->TypeInfo() && info->TypeInfo()->EstChaine)
            k.FComparateur = Creer<TComparateurTexteSansCasseNiAccents>();
        else
            k.FComparateur = info->Comparateur();
        if (!k.FComparateur) {
            FComparateurs.clear();
            FNbChamps = 0;
            throw EExceptionErreurCreationIndex(
                "Erreur lors de la création de l'index : pas de comparateur pour le champ \"" + nom + "\"");
        }
        FComparateurs.push_back(std::move(k));
    }
    FNbChamps = static_cast<int32_t>(FComparateurs.size());
}

void TComparateurChamps::CreerDepuisInfosChamps(const std::vector<TInfoChamp*>& ATableauChamps) {
    FComparateurs.clear();
    for (TInfoChamp* c : ATableauChamps) {
        TypeComparateur k;
        if (c) {
            k.FField = c;
            k.FOffset = c->Offset();
            k.FComparateur = c->Comparateur();
        }
        FComparateurs.push_back(std::move(k));
    }
    FNbChamps = static_cast<int32_t>(FComparateurs.size());
}

int32_t TComparateurChamps::ComparerArticles(const void* ARecord1, const void* ARecord2,
                                             int32_t ALevel) const {
    const int32_t n = ALevel <= 0 ? FNbChamps : std::min(ALevel, FNbChamps);
    for (int32_t i = 0; i < n; ++i) {
        const TypeComparateur& k = FComparateurs[static_cast<size_t>(i)];
        if (!k.FComparateur)
            continue; // a key without description orders nothing
        const int32_t r = k.AppliquerComparateur(ARecord1, ARecord2);
        if (r != 0)
            return r;
    }
    return 0;
}

std::vector<TInfoChamp*> TComparateurChamps::CompareContenusGaranti_(const void* AContenu1,
                                                                     const void* AContenu2) const {
    std::vector<TInfoChamp*> r;
    for (const TypeComparateur& k : FComparateurs) {
        if (!k.FComparateur || k.AppliquerComparateur(AContenu1, AContenu2) == 0)
            continue;
        bool viaEnglobant = false;
        if (k.FField)
            for (const TInfoChamp* p = k.FField->Parent(); p && !viaEnglobant; p = p->Parent())
                viaEnglobant = p->Comparateur() != nullptr;
        if (!viaEnglobant)
            r.push_back(k.FField);
    }
    return r;
}

std::vector<TInfoChamp*> TComparateurChamps::GetChamps() const {
    std::vector<TInfoChamp*> r;
    for (const TypeComparateur& k : FComparateurs)
        r.push_back(k.FField);
    return r;
}

std::string TComparateurChamps::ToString() const {
    std::vector<std::string> parties;
    for (const TypeComparateur& k : FComparateurs)
        parties.push_back(k.FField ? (k.FInverse ? "!" : "") + k.FField->NomChamp() : "(nil)");
    return "[" + Joindre(parties, ", ") + "]";
}

bool ContientUnChampDe(const std::vector<TInfoChamp*>& AChamps1, const std::vector<TInfoChamp*>& AChamps2) {
    for (TInfoChamp* c : AChamps1)
        if (std::find(AChamps2.begin(), AChamps2.end(), c) != AChamps2.end())
            return true;
    return false;
}

namespace {
constexpr std::string_view CSuffixeDoublon = "_dupl";
}

std::string AjouterSuffixeDoublon(const std::string& ATexte) {
    const size_t point = ATexte.rfind('.');
    if (point == std::string::npos)
        return ATexte + std::string(CSuffixeDoublon);
    return ATexte.substr(0, point) + std::string(CSuffixeDoublon) + ATexte.substr(point);
}

bool EnleverSuffixeDoublon(std::string& ATexte) {
    const size_t point = ATexte.rfind('.');
    const size_t fin = point == std::string::npos ? ATexte.size() : point;
    if (fin < CSuffixeDoublon.size() ||
        ATexte.compare(fin - CSuffixeDoublon.size(), CSuffixeDoublon.size(), CSuffixeDoublon) != 0)
        return false;
    ATexte.erase(fin - CSuffixeDoublon.size(), CSuffixeDoublon.size());
    return true;
}

} // namespace qv
