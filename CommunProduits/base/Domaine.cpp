#include "CommunProduits/base/Domaine.h"

#include "CommunProduits/base/Calendrier.h"
#include "CommunProduits/base/Formateur.h"

#include <algorithm>
#include <bit>
#include <charconv>

namespace qv {

namespace {

// A cycle number of the text form: a signed decimal integer, blanks around it tolerated, in 1..62.
bool LireCycle(std::string_view ATexte, int32_t& ACycle) noexcept {
    auto blanc = [](char c) { return c == ' ' || c == '\t'; };
    while (!ATexte.empty() && blanc(ATexte.front()))
        ATexte.remove_prefix(1);
    while (!ATexte.empty() && blanc(ATexte.back()))
        ATexte.remove_suffix(1);
    if (ATexte.empty())
        return false;
    const char* fin = ATexte.data() + ATexte.size();
    auto [p, ec] = std::from_chars(ATexte.data(), fin, ACycle);
    return ec == std::errc() && p == fin && ACycle >= CPremierCycle && ACycle <= CDernierCycle;
}

void VerifierCycle(int32_t ACycle) {
    if (ACycle < CPremierCycle || ACycle > CDernierCycle)
        throw ERangeError(SErreurVerificationEtendue);
}

} // namespace

TypeDomaine TypeDomaine::FromArray(std::span<const int32_t> ACycles) noexcept {
    TypeDomaine r;
    for (int32_t c : ACycles)
        r.AjouterCycle(c);
    return r;
}

std::string TypeDomaine::ToString() const {
    std::string r = "[";
    uint64_t v = Valeur & CMasqueCycles;
    while (v != 0) {
        int debut = std::countr_zero(v);
        int longueur = std::countr_one(v >> debut);
        int fin = debut + longueur - 1;
        if (r.size() > 1)
            r += ',';
        if (longueur > 1) {
            r += std::to_string(debut);
            r += "..";
        }
        r += std::to_string(fin);
        v &= ~MasqueIntervalleCycles(debut, fin);
    }
    r += ']';
    return r;
}

bool TypeDomaine::FromString(std::string_view AChaine) noexcept {
    Vider();
    if (AChaine.size() < 2 || AChaine.front() != '[' || AChaine.back() != ']')
        return false;
    const size_t fermante = AChaine.size() - 1;
    size_t pos = 1;
    while (pos < fermante) {
        size_t virgule = AChaine.find(',', pos);
        std::string_view element;
        if (virgule != std::string_view::npos) {
            element = AChaine.substr(pos, virgule - pos);
            pos = virgule + 1;
        } else {
            element = AChaine.substr(pos, fermante - pos);
            pos = fermante;
        }
        size_t points = element.find("..");
        if (points != std::string_view::npos) {
            int32_t debut, fin;
            if (!LireCycle(element.substr(0, points), debut) || !LireCycle(element.substr(points + 2), fin))
                return false;
            AjouterIntervalle(debut, fin);
        } else {
            int32_t cycle;
            if (!LireCycle(element, cycle))
                return false;
            AjouterCycle(cycle);
        }
    }
    return true;
}

std::vector<int32_t> TypeDomaine::ToDynArray() const {
    std::vector<int32_t> r;
    uint64_t v = Valeur & CMasqueCycles;
    r.reserve(std::popcount(v));
    for (; v != 0; v &= v - 1)
        r.push_back(std::countr_zero(v));
    return r;
}

std::vector<TypeDomaine> TypeDomaine::EnIntervalles() const {
    std::vector<TypeDomaine> r;
    TypeDomaine reste(Valeur & CMasqueCycles);
    while (!reste.EstVide()) {
        int32_t debut, fin;
        reste.PremierIntervalle(debut, fin);
        TypeDomaine run(MasqueIntervalleCycles(debut, fin));
        r.push_back(run);
        reste.EnleverDomaine(run);
    }
    return r;
}

void TypeDomaine::VersOctets(uint8_t AOctets[8]) const noexcept {
    for (int i = 0; i < 8; ++i)
        AOctets[i] = static_cast<uint8_t>(Valeur >> (8 * i));
}

TypeDomaine TypeDomaine::DepuisOctets(const uint8_t AOctets[8]) noexcept {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t{AOctets[i]} << (8 * i);
    return TypeDomaine(v);
}

int32_t& TypeIntegerParCycle::operator[](int32_t ACycle) {
    VerifierCycle(ACycle);
    return Valeurs[ACycle - 1];
}

int32_t TypeIntegerParCycle::operator[](int32_t ACycle) const {
    VerifierCycle(ACycle);
    return Valeurs[ACycle - 1];
}

int32_t TComparerDomaine::ComparerDomaines(const void* A, const void* B) noexcept {
    return TypeDomaine::Comparer(*static_cast<const TypeDomaine*>(A), *static_cast<const TypeDomaine*>(B));
}

TRef<IComparateurNonType> TComparerDomaine::GetComparateur() {
    return Creer<TComparateurNonTypeFoncComparaison>(&ComparerDomaines);
}

void TSerializerDomaine::SerialiserDomaine(TypeModeSerialisation AMode, void* AContenu,
                                           IFormatter& AFormateur) {
    TypeDomaine& domaine = *static_cast<TypeDomaine*>(AContenu);
    if (AMode == mSerialise)
        AFormateur.EcrireUInt64(domaine.Valeur);
    else
        domaine.Valeur = AFormateur.LireUInt64();
}

std::string TStringReprDomaine::ToStringRepr(const void* AContenu) {
    return static_cast<const TypeDomaine*>(AContenu)->ToString();
}

uint32_t TTemplateVecteur::GetValeur(TypeNumeroCycle AIndice) const {
    VerifierCycle(AIndice);
    return FTab[AIndice - 1];
}

void TTemplateVecteur::SetValeurs(TypeNumerosCycles AIndices, uint32_t AValeur) noexcept {
    for (uint64_t v = AIndices.Bits & CMasqueCycles; v != 0; v &= v - 1)
        FTab[std::countr_zero(v) - 1] = AValeur;
}

bool TTemplateVecteur::ValeurHomogene(TypeNumerosCycles AIndices, uint32_t& AVal) const noexcept {
    AVal = 0;
    uint64_t v = AIndices.Bits & CMasqueCycles;
    if (v == 0)
        return true;
    AVal = FTab[std::countr_zero(v) - 1];
    for (; v != 0; v &= v - 1)
        if (FTab[std::countr_zero(v) - 1] != AVal)
            return false;
    return true;
}

TypeNumerosCycles TTemplateVecteur::OuEstPlusGrand(uint32_t ASeuil) const noexcept {
    TypeNumerosCycles r;
    for (int32_t c = CPremierCycle; c <= CDernierCycle; ++c)
        if (FTab[c - 1] > ASeuil)
            r.Bits |= uint64_t{1} << c;
    return r;
}

TypeDomaine DomaineDesMois(const std::bitset<256>& AMois, double APremiereDate) {
    TypeDomaine r;
    for (int32_t m = 0; m < 256; ++m) {
        if (!AMois.test(static_cast<size_t>(m)))
            continue;
        int32_t premiere, derniere;
        TMethodesCalendrier::CalculerSemainesDuMoisNumero(m, APremiereDate, premiere, derniere, false);
        r.AjouterIntervalle(premiere, std::min(derniere, CDernierCycle));
    }
    return r;
}

TypeNumeroEtDomaineCycle& TypeListeNumerosEtDomainesCycle::Ajouter(uint32_t ANumero, TypeDomaine ADomaine,
                                                                   int32_t ANbOccurrences) {
    if (static_cast<size_t>(FNbItems) >= FItems.size())
        FItems.resize(FNbItems + (FNbItems < 30 ? 10 : 100));
    TypeNumeroEtDomaineCycle& item = FItems[FNbItems++];
    item = {ANumero, ADomaine, ANbOccurrences};
    return item;
}

} // namespace qv
