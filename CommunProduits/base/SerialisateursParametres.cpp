// Value operations and serialised forms of the parameter serialisers of non-composite values.
#include "CommunProduits/base/DescriptionServices.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/Format.h"

#include <atomic>
#include <chrono>
#include <cstring>

namespace qv {

// ---- Containers ----

void TConteneurParametre::SetNombreSousConteneurs(int32_t ANombre) {
    if (ANombre < 0)
        throw ERangeError(SErreurVerificationEtendue);
    FSousConteneurs.resize(static_cast<size_t>(ANombre));
}

TConteneurParametre* TConteneurParametre::GetSousConteneur(int32_t AIndice) const {
    if (AIndice < 0 || AIndice >= GetNombreSousConteneurs())
        throw ERangeError(SErreurVerificationEtendue);
    return FSousConteneurs[static_cast<size_t>(AIndice)].get();
}

void TConteneurParametre::SetSousConteneur(int32_t AIndice, std::unique_ptr<TConteneurParametre> AConteneur) {
    if (AIndice < 0 || AIndice >= GetNombreSousConteneurs())
        throw ERangeError(SErreurVerificationEtendue);
    FSousConteneurs[static_cast<size_t>(AIndice)] = std::move(AConteneur);
}

TConteneurParametre* TConteneurParametre::GetConteneurCouple(int32_t AIndice) const {
    if (AIndice < 0 || AIndice >= GetNombreConteneursCouples())
        throw ERangeError(SErreurVerificationEtendue);
    return FConteneursCouples[static_cast<size_t>(AIndice)];
}

// ---- Base ----

namespace {
[[noreturn]] void NonTransmissible(const TSerialisateurParametre& ASerialisateur) {
    throw Exception(Formater("Valeurs non transmissibles par %s", {std::string(ASerialisateur.NomClasse())}));
}
} // namespace

std::unique_ptr<TConteneurParametre> TSerialisateurParametre::CreerConteneur(std::string_view) {
    NonTransmissible(*this);
}
void TSerialisateurParametre::LibererConteneur(std::unique_ptr<TConteneurParametre> AConteneur, bool ALiberer) {
    if (AConteneur)
        LibererValeur(AConteneur->GetAdresseValeur(), ALiberer);
}
void TSerialisateurParametre::CopierValeur(const void*, void*, bool) {
    NonTransmissible(*this);
}
void TSerialisateurParametre::LibererValeur(void*, bool) {
    NonTransmissible(*this);
}
void TSerialisateurParametre::Serialiser(TConteneurParametre&, IFormatter&, TypeClasseFormatSerialisation, bool) {
    NonTransmissible(*this);
}
void TSerialisateurParametre::Deserialiser(TConteneurParametre&, IFormatter&, TypeClasseFormatSerialisation, bool) {
    NonTransmissible(*this);
}
void TSerialisateurParametre::SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    AFormateur.DebutEcritureElement("Classe");
    AFormateur.EcrireString(NomClasse());
    AFormateur.FinEcritureElement();
}

// ---- Raw values ----

std::unique_ptr<TConteneurParametre> TSerialisateurParametreRaw::CreerConteneur(std::string_view ANom) {
    return std::make_unique<TConteneurParametreRaw>(ANom, FTaille);
}
void TSerialisateurParametreRaw::CopierValeur(const void* ASource, void* ADestination, bool) {
    std::memmove(ADestination, ASource, static_cast<size_t>(FTaille));
}
void TSerialisateurParametreRaw::LibererValeur(void* AAdresse, bool) {
    std::memset(AAdresse, 0, static_cast<size_t>(FTaille));
}
void TSerialisateurParametreRaw::Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                            TypeClasseFormatSerialisation, bool) {
    AFormateur.EcrireBuffer(AConteneur.GetAdresseValeur(), static_cast<size_t>(FTailleUtile));
}
void TSerialisateurParametreRaw::Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                              TypeClasseFormatSerialisation, bool) {
    auto* v = static_cast<uint8_t*>(AConteneur.GetAdresseValeur());
    AFormateur.LireBuffer(v, static_cast<size_t>(FTailleUtile));
    if (FTaille > FTailleUtile)
        std::memset(v + FTailleUtile, 0, static_cast<size_t>(FTaille - FTailleUtile));
}

namespace {
// A size read from a peer: the container is allocated from it.
int32_t TailleLue(IFormatter& AFormateur) {
    int32_t t = AFormateur.LireInteger();
    if (t < 0 || t > TSerialisateurParametreRaw::TailleMaximale)
        throw EReadError(SErreurLectureFlux);
    return t;
}
} // namespace

void TSerialisateurParametreRaw::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametre::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireInteger(FTailleUtile);
    AFormateur.EcrireInteger(FAlignement);
}
void TSerialisateurParametreRaw::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametre::DeserialiserTout(AFormateur, AFormat);
    FTailleUtile = TailleLue(AFormateur);
    FAlignement = AFormateur.LireInteger();
    FTaille = TailleAlignee(FTailleUtile);
}
void TSerialisateurParametreRaw::SerialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    AFormateur.EcrireInteger(FTailleUtile);
}
void TSerialisateurParametreRaw::DeserialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    FTailleUtile = TailleLue(AFormateur);
    FTaille = TailleAlignee(FTailleUtile);
    FAlignement = FTaille;
}
void TSerialisateurParametreRaw::SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametre::SerialiserPourTrace(AFormateur, AFormat);
    auto element = [&](std::string_view ANom, int32_t AValeur) {
        AFormateur.DebutEcritureElement(ANom);
        AFormateur.EcrireInteger(AValeur);
        AFormateur.FinEcritureElement();
    };
    element("TailleUtile", FTailleUtile);
    element("Taille", FTaille);
    element("Alignement", FAlignement);
}

// ---- Strings ----

std::unique_ptr<TConteneurParametre> TSerialisateurParametreString::CreerConteneur(std::string_view ANom) {
    return std::make_unique<TConteneurParametreString>(ANom);
}
void TSerialisateurParametreString::CopierValeur(const void* ASource, void* ADestination, bool) {
    *static_cast<std::string*>(ADestination) = *static_cast<const std::string*>(ASource);
}
void TSerialisateurParametreString::LibererValeur(void* AAdresse, bool) {
    static_cast<std::string*>(AAdresse)->clear();
}
void TSerialisateurParametreString::Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                               TypeClasseFormatSerialisation, bool) {
    AFormateur.EcrireString(*static_cast<const std::string*>(AConteneur.GetAdresseValeur()));
}
void TSerialisateurParametreString::Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                 TypeClasseFormatSerialisation, bool) {
    *static_cast<std::string*>(AConteneur.GetAdresseValeur()) = AFormateur.LireString();
}

// ---- Tick counts ----

namespace {

int64_t TickCountSysteme() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// Milliseconds between 1601-01-01 and 1970-01-01.
constexpr int64_t DecalageEpoque1601 = 11644473600000;
int64_t TempsAbsoluSysteme() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() +
           DecalageEpoque1601;
}
std::atomic<TSerialisateurParametreTickCountRel::TFonctionHorloge> GHorlogeTickCount{&TickCountSysteme};
std::atomic<TSerialisateurParametreTickCountRel::TFonctionHorloge> GHorlogeAbsolue{&TempsAbsoluSysteme};

constexpr std::string_view NomsGenresTickCount[] = {"gctTickCountAbsolu", "gctRelatifAMaintenant"};

} // namespace

void TSerialisateurParametreTickCountRel::DefinirHorloges(TFonctionHorloge ATickCount,
                                                          TFonctionHorloge AAbsolu) noexcept {
    GHorlogeTickCount = ATickCount ? ATickCount : &TickCountSysteme;
    GHorlogeAbsolue = AAbsolu ? AAbsolu : &TempsAbsoluSysteme;
}

void TSerialisateurParametreTickCountRel::Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                     TypeClasseFormatSerialisation, bool) {
    uint64_t valeur;
    std::memcpy(&valeur, AConteneur.GetAdresseValeur(), sizeof valeur);
    int64_t v = static_cast<int64_t>(valeur), transmis = 0;
    // Wrapping arithmetic: a peer's value is not trusted to stay in range.
    auto plus = [](int64_t a, int64_t b) {
        return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
    };
    if (FGenre == gctRelatifAMaintenant)
        transmis = plus(v, -GHorlogeTickCount.load()());
    else if (FGenre == gctTickCountAbsolu)
        transmis = plus(v, GHorlogeAbsolue.load()() - GHorlogeTickCount.load()());
    AFormateur.EcrireInt64(transmis);
}

void TSerialisateurParametreTickCountRel::Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                       TypeClasseFormatSerialisation, bool) {
    auto plus = [](uint64_t a, uint64_t b) { return a + b; };
    uint64_t lu = static_cast<uint64_t>(AFormateur.LireInt64()), v = 0;
    if (FGenre == gctTickCountAbsolu)
        v = plus(lu, static_cast<uint64_t>(GHorlogeTickCount.load()() - GHorlogeAbsolue.load()()));
    else if (FGenre == gctRelatifAMaintenant)
        v = plus(lu, static_cast<uint64_t>(GHorlogeTickCount.load()()));
    if (FPrecision > 0) {
        uint64_t p = static_cast<uint64_t>(FPrecision);
        v += p / 2;
        v -= v % p;
    }
    std::memcpy(AConteneur.GetAdresseValeur(), &v, sizeof v);
}

void TSerialisateurParametreTickCountRel::SerialiserTout(IFormatter& AFormateur,
                                                         TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametreRaw::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireString(NomsGenresTickCount[FGenre]);
    AFormateur.EcrireInt64(FPrecision);
}

void TSerialisateurParametreTickCountRel::DeserialiserTout(IFormatter& AFormateur,
                                                           TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametreRaw::DeserialiserTout(AFormateur, AFormat);
    // The value is always a 64-bit count, whatever size the stream announced.
    if (GetTaille() != 8)
        throw EReadError(SErreurLectureFlux);
    std::string genre = AFormateur.LireString();
    if (genre == NomsGenresTickCount[gctTickCountAbsolu])
        FGenre = gctTickCountAbsolu;
    else if (genre == NomsGenresTickCount[gctRelatifAMaintenant])
        FGenre = gctRelatifAMaintenant;
    else
        throw EReadError(SErreurLectureFlux);
    FPrecision = AFormateur.LireInt64();
}

void TSerialisateurParametreTickCountRel::SerialiserPourTrace(IFormatter& AFormateur,
                                                              TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametreRaw::SerialiserPourTrace(AFormateur, AFormat);
    AFormateur.DebutEcritureElement("Genre");
    AFormateur.EcrireString(NomsGenresTickCount[FGenre]);
    AFormateur.FinEcritureElement();
    AFormateur.DebutEcritureElement("Precision");
    AFormateur.EcrireInt64(FPrecision);
    AFormateur.FinEcritureElement();
}

// ---- Registry ----

void DeclarerClassesSerialisateursParametres() {
    TSerialisateurParametre::DeclarerMetaInfoClasse();
    TSerialisateurParametreRaw::DeclarerMetaInfoClasse();
    TSerialisateurParametreFlottant::DeclarerMetaInfoClasse();
    TSerialisateurParametreString::DeclarerMetaInfoClasse();
    TSerialisateurParametreTickCountRel::DeclarerMetaInfoClasse();
    TSerialisateurParametreInterface::DeclarerMetaInfoClasse();
    TSerialisateurParametreObject::DeclarerMetaInfoClasse();
    TSerialisateurParametreRecord::DeclarerMetaInfoClasse();
    TSerialisateurParametreTableau::DeclarerMetaInfoClasse();
    TSerialisateurParametreTableauDynamique::DeclarerMetaInfoClasse();
    TSerialisateurParametreTableauOuvert::DeclarerMetaInfoClasse();
    TSerialisateurParametreTableauTailleFixe::DeclarerMetaInfoClasse();
}

} // namespace qv
