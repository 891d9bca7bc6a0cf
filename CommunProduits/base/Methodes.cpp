#include "CommunProduits/base/Methodes.h"

#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/Exceptions.h"

namespace qv {

namespace {
constexpr TGuid GuidBooleen = TGuid::Parse("{D5381AE6-CC50-4DE4-A078-91796D74706F}");
constexpr TGuid GuidByte = TGuid::Parse("{40AAC242-CA51-4E20-A92A-2B46AC8CCF5E}");
constexpr TGuid GuidBytes = TGuid::Parse("{CF6E2D22-3BF4-4CC6-8AF9-BBE5E0682370}");
constexpr TGuid GuidCardinal = TGuid::Parse("{D4B4E294-DF27-413D-9616-D75D69765B60}");
constexpr TGuid GuidDateTime = TGuid::Parse("{C975B4F3-007D-4FC7-BC86-0EF14028FD5D}");
constexpr TGuid GuidDomaine = TGuid::Parse("{FD21BE7B-9DA5-4D7D-B227-617B58CCAEBF}");
constexpr TGuid GuidDouble = TGuid::Parse("{D7216D02-09B3-4B38-9C83-F7435A77B025}");
constexpr TGuid GuidInt64 = TGuid::Parse("{D15B85B0-D6DE-4430-BC7C-300B6B69116C}");
constexpr TGuid GuidInteger = TGuid::Parse("{E1964C5D-A1DE-4C43-B074-B4E5071FCDA2}");
constexpr TGuid GuidIntegerDynArray = TGuid::Parse("{E60715E5-D9CB-49C8-804A-4D3EEBEE38BE}");
constexpr TGuid GuidString = TGuid::Parse("{D1A6AC12-502B-45F7-ACB9-66CBE41680B7}");
} // namespace

// The format class is chosen by the caller of the whole write; single values do not use it.

void TMethodesBooleen::Serialiser(bool AValeur, IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    AFormateur.EcrireBoolean(AValeur);
}
bool TMethodesBooleen::Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    return AFormateur.LireBoolean();
}
TRef<IMetaInfo> TMethodesBooleen::DeclarerMetaInfo() {
    return TSingletonMetaInfo::GetMetaInfo(GuidBooleen, "BOOLEAN");
}

void TMethodesByte::Serialiser(uint8_t AValeur, IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    AFormateur.EcrireInteger(AValeur);
}
uint8_t TMethodesByte::Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    return static_cast<uint8_t>(AFormateur.LireInteger());
}
TRef<IMetaInfo> TMethodesByte::DeclarerMetaInfo() {
    return TSingletonMetaInfo::GetMetaInfo(GuidByte, "INTEGER", {"LONGINT"});
}

void TMethodesBytes::Serialiser(const std::vector<uint8_t>& AValeur, IFormatter& AFormateur,
                                TypeClasseFormatSerialisation) {
    AFormateur.EcrireBytes(AValeur);
}
std::vector<uint8_t> TMethodesBytes::Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    return AFormateur.LireBytes();
}
TRef<IMetaInfo> TMethodesBytes::DeclarerMetaInfo() {
    return TSingletonMetaInfo::GetMetaInfo(GuidBytes, "TBYTES", {"TBYTEDYNARRAY"});
}

void TMethodesCardinal::Serialiser(uint32_t AValeur, IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    AFormateur.EcrireCardinal(AValeur);
}
uint32_t TMethodesCardinal::Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    return AFormateur.LireCardinal();
}
TRef<IMetaInfo> TMethodesCardinal::DeclarerMetaInfo() {
    return TSingletonMetaInfo::GetMetaInfo(GuidCardinal, "CARDINAL", {"LONGWORD", "LONGCARD", "UINT32"});
}

void TMethodesDateTime::Serialiser(double AValeur, IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    AFormateur.EcrireDateTime(AValeur);
}
double TMethodesDateTime::Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    return AFormateur.LireDateTime();
}
TRef<IMetaInfo> TMethodesDateTime::DeclarerMetaInfo() {
    return TSingletonMetaInfo::GetMetaInfo(GuidDateTime, "TDateTime");
}

int8_t TMethodesDomaine_::Comparer(TypeDomaine AValeur1, TypeDomaine AValeur2, int32_t AMode, IInterface*) {
    int64_t a = static_cast<int64_t>(AValeur1.Valeur);
    int64_t b = static_cast<int64_t>(AValeur2.Valeur);
    auto naturel = static_cast<int8_t>((a > b) - (a < b));
    return AMode == 1 ? naturel : static_cast<int8_t>(-naturel);
}
void TMethodesDomaine_::Serialiser(TypeDomaine AValeur, IFormatter& AFormateur,
                                   TypeClasseFormatSerialisation) {
    AFormateur.EcrireInt64(static_cast<int64_t>(AValeur.Valeur));
}
TypeDomaine TMethodesDomaine_::Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    return TypeDomaine(static_cast<uint64_t>(AFormateur.LireInt64()));
}
TRef<IMetaInfo> TMethodesDomaine_::DeclarerMetaInfo() {
    return TSingletonMetaInfo::GetMetaInfo(GuidDomaine, "TypeDomaineCycle");
}

void TMethodesDouble::Serialiser(double AValeur, IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    AFormateur.EcrireDouble(AValeur);
}
double TMethodesDouble::Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    return AFormateur.LireDouble();
}
TRef<IMetaInfo> TMethodesDouble::DeclarerMetaInfo() {
    return TSingletonMetaInfo::GetMetaInfo(GuidDouble, "DOUBLE", {"REAL"});
}

void TMethodesInt64::Serialiser(int64_t AValeur, IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    AFormateur.EcrireInt64(AValeur);
}
int64_t TMethodesInt64::Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    return AFormateur.LireInt64();
}
TRef<IMetaInfo> TMethodesInt64::DeclarerMetaInfo() {
    return TSingletonMetaInfo::GetMetaInfo(GuidInt64, "INT64");
}

void TMethodesInteger::Serialiser(int32_t AValeur, IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    AFormateur.EcrireInteger(AValeur);
}
int32_t TMethodesInteger::Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    return AFormateur.LireInteger();
}
TRef<IMetaInfo> TMethodesInteger::DeclarerMetaInfo() {
    return TSingletonMetaInfo::GetMetaInfo(GuidInteger, "INTEGER", {"LONGINT"});
}

void TMethodesIntegerDynArray::Serialiser(const std::vector<int32_t>& AValeur, IFormatter& AFormateur,
                                          TypeClasseFormatSerialisation) {
    AFormateur.EcrireIntegers(AValeur);
}
std::vector<int32_t> TMethodesIntegerDynArray::Deserialiser(IFormatter& AFormateur,
                                                            TypeClasseFormatSerialisation) {
    return AFormateur.LireIntegers();
}
TRef<IMetaInfo> TMethodesIntegerDynArray::DeclarerMetaInfo() {
    return TSingletonMetaInfo::GetMetaInfo(GuidIntegerDynArray, "TINTEGERDYNARRAY");
}

int8_t TMethodesString::Comparer(const std::string& AValeur1, const std::string& AValeur2, int32_t AMode,
                                 IInterface*) {
    int32_t r = 0;
    ComparerChainesSansCasse(AValeur1, AValeur2, r);
    return AppliquerMode(static_cast<int8_t>((r > 0) - (r < 0)), AMode);
}
void TMethodesString::Serialiser(const std::string& AValeur, IFormatter& AFormateur,
                                 TypeClasseFormatSerialisation) {
    AFormateur.EcrireString(AValeur);
}
std::string TMethodesString::Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    return AFormateur.LireString();
}
TRef<IMetaInfo> TMethodesString::DeclarerMetaInfo() {
    return TSingletonMetaInfo::GetMetaInfo(GuidString, "STRING");
}

// ---- Week-set utilities ----

bool TMethodesDomaine::EstContinu(TypeDomaine ADomaine) noexcept {
    int32_t debut, fin;
    bool estUnIntervalle;
    ADomaine.PremierIntervalle(debut, fin, estUnIntervalle);
    return estUnIntervalle;
}

void TMethodesDomaine::SupprimerLesCycles(int32_t ADebut, int32_t AFin, TypeDomaine& ADomaine) noexcept {
    ADomaine.EnleverDomaine(TypeDomaine(MasqueIntervalleCycles(ADebut, AFin)));
}

TypeDomaine TMethodesDomaine::PremiersCycles(TypeDomaine ADomaine, int32_t ANombreCycles) noexcept {
    TypeDomaine r;
    for (int32_t c = CPremierCycle, n = 0; c <= CDernierCycle && n < ANombreCycles; ++c)
        if (ADomaine.Contient(c)) {
            r.AjouterCycle(c);
            ++n;
        }
    return r;
}

TypeDomaine TMethodesIntegerParCycle::DomaineDepassantSeuil(std::span<const int32_t> AValeurs, int32_t ASeuil,
                                                            TypeDomaine ADomaine) {
    TypeDomaine r;
    // Bit 63 is read as cycle 63 too: the values of a raw 64-bit set are all taken at their word.
    for (int32_t c = 1; c <= 63; ++c) {
        if (!ADomaine.Contient(c))
            continue;
        if (static_cast<size_t>(c) > AValeurs.size())
            throw ERangeError(SErreurVerificationEtendue);
        if (AValeurs[c - 1] > ASeuil)
            r.Valeur |= uint64_t{1} << c;
    }
    return r;
}

} // namespace qv
