#include "CommunProduits/base/FormateurBinaire.h"

#include "CommunProduits/base/Format.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qv {

// Fixed-size values are written from their memory representation.
static_assert(std::endian::native == std::endian::little, "the binary format is little-endian");

namespace {

[[noreturn]] void ElementsTropGrands(int AGo) {
    throw Exception(Formater("Les éléments de plus de %d Go ne sont pas gérés.", {AGo}));
}

// Fewest bytes one element of the type takes in this format (a count announcing more elements than
// the stream can hold is refused before anything is sized by it).
int64_t TailleMinimale(const TInfoType& AType, TypeOptionsFormateur AOptions) {
    switch (AType.Genre) {
    case TypeGenreType::Entier:
        return static_cast<int64_t>(TailleOrdinal(AType.Ordinal));
    case TypeGenreType::Enumeration:
        return 4;
    case TypeGenreType::Reel:
        return AType.Precision == TypePrecisionReel::Single ? 4 : 8;
    case TypeGenreType::Ensemble:
        return Contient(AOptions, TypeOptionsFormateur::ParNom)
                   ? 4
                   : static_cast<int64_t>(
                         DispositionEnsemble(static_cast<int>(AType.Min), static_cast<int>(AType.Max))
                             .NombreOctets);
    case TypeGenreType::Int64:
        return 8;
    default:
        return 4; // strings, class names and nested arrays: their length
    }
}

} // namespace

bool TBinaryFormatter::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (AIID == IBinaryFormatter::IID) {
        *AObj = static_cast<IBinaryFormatter*>(this);
        _AddRef();
        return true;
    }
    return TCustomFormateur::ObtenirInterface(AIID, AObj);
}

int64_t TBinaryFormatter::NombreMaximalElements(int64_t AOctetsParElement) {
    return Restants() / std::max<int64_t>(AOctetsParElement, 1);
}

void TBinaryFormatter::EcrireBuffer(const void* ABuffer, size_t ALongueur) {
    EcrireExact(ABuffer, ALongueur);
}
void TBinaryFormatter::LireBuffer(void* ABuffer, size_t ALongueur) {
    LireExact(ABuffer, ALongueur);
}

size_t TBinaryFormatter::LireLongueur() {
    int32_t n;
    LireExact(&n, 4);
    if (n < 0)
        throw ERangeError(SErreurVerificationEtendue);
    if (n > Restants())
        throw EReadError(SErreurLectureFlux);
    return static_cast<size_t>(n);
}

void TBinaryFormatter::EcrireBytes(std::span<const uint8_t> AValeur) {
    if (AValeur.size() > static_cast<size_t>(INT32_MAX))
        ElementsTropGrands(2);
    int32_t n = static_cast<int32_t>(AValeur.size());
    EcrireExact(&n, 4);
    EcrireExact(AValeur.data(), AValeur.size());
}

std::vector<uint8_t> TBinaryFormatter::LireBytes() {
    std::span<const uint8_t> vue;
    if (LireBytesEnPlace(vue))
        return {vue.begin(), vue.end()};
    std::vector<uint8_t> r(LireLongueur());
    LireExact(r.data(), r.size());
    return r;
}

bool TBinaryFormatter::LireBytesEnPlace(std::span<const uint8_t>& AOctets) {
    if (!OctetsEnPlace(AOctets))
        return false;
    FMemoire->SetPosition(FMemoire->GetPosition() + 4 + static_cast<int64_t>(AOctets.size()));
    return true;
}

void TBinaryFormatter::EcrireString(std::string_view AValeur) {
    if (GetEncoding().EstUtf8())
        return EcrireBytes({reinterpret_cast<const uint8_t*>(AValeur.data()), AValeur.size()});
    EcrireBytes(GetEncoding().VersOctets(AValeur));
}

std::string TBinaryFormatter::LireString() {
    if (GetEncoding().EstUtf8()) {
        std::string s(LireLongueur(), '\0');
        LireExact(s.data(), s.size());
        // Text from outside: kept as it is when well-formed, repaired otherwise.
        if (EstUtf8Valide(s))
            return s;
        return GetEncoding().Decoder({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
    }
    return GetEncoding().Decoder(LireBytes());
}

void TBinaryFormatter::LireStringDans(std::string& AValeur) {
    // Well-formed text lying in memory goes into the string's own storage; the rest as LireString.
    std::string_view texte;
    if (ChaineEnPlace(texte) && EstUtf8Valide(texte)) {
        AValeur.assign(texte);
        FMemoire->SetPosition(FMemoire->GetPosition() + 4 + static_cast<int64_t>(texte.size()));
        return;
    }
    AValeur = LireString();
}

bool TBinaryFormatter::OctetsEnPlace(std::span<const uint8_t>& AOctets) {
    if (!FMemoire)
        return false;
    const size_t restants = FMemoire->Restants();
    if (restants < 4)
        return false;
    const uint8_t* p = FMemoire->Octets().data() + FMemoire->GetPosition();
    int32_t n;
    std::memcpy(&n, p, 4);
    if (n < 0 || static_cast<size_t>(n) > restants - 4)
        return false;
    AOctets = {p + 4, static_cast<size_t>(n)};
    return true;
}

bool TBinaryFormatter::ChaineEnPlace(std::string_view& AChaine) {
    std::span<const uint8_t> octets;
    if (!GetEncoding().EstUtf8() || !OctetsEnPlace(octets))
        return false;
    AChaine = {reinterpret_cast<const char*>(octets.data()), octets.size()};
    return true;
}

TRef<IMetaInfo> TBinaryFormatter::LireMetaInfo() {
    // Every object of a stream starts with a name, mostly one seen before: compared where it lies,
    // it needs no string. The bytes of a known name are the text LireString would give for them.
    std::string_view nom;
    if (ChaineEnPlace(nom)) {
        TRef<IMetaInfo> e;
        if (nom == "NIL" || (e = EntreeDeNomLu(nom))) {
            FMemoire->SetPosition(FMemoire->GetPosition() + 4 + static_cast<int64_t>(nom.size()));
            return e;
        }
    }
    return TCustomFormateur::LireMetaInfo();
}

TCustomFormateur::TEntreeLue* TBinaryFormatter::LireEntreeObjet() {
    std::string_view nom;
    if (!ChaineEnPlace(nom))
        return TCustomFormateur::LireEntreeObjet();
    const int64_t debut = FMemoire->GetPosition();
    const int64_t fin = debut + 4 + static_cast<int64_t>(nom.size());
    TEntreeLue* e = nullptr;
    if (nom == "NIL" || (e = EntreeLueDeNom(nom))) {
        FMemoire->SetPosition(fin);
        return e;
    }
    // First meeting: LireMetaInfo (which a format may refine) answers, and the answer is noted for
    // these bytes when it read exactly them.
    std::string copie(nom);
    e = TCustomFormateur::LireEntreeObjet();
    if (e && FMemoire->GetPosition() == fin)
        e->Nom = std::move(copie);
    return e;
}

void TBinaryFormatter::EcrireGUID(const TGuid& AValeur) {
    uint8_t o[16];
    AValeur.VersOctets(o);
    EcrireBuffer(o, 16);
}

TGuid TBinaryFormatter::LireGUID() {
    uint8_t o[16];
    LireBuffer(o, 16);
    return TGuid::DepuisOctets(o);
}

void TBinaryFormatter::Write(const void* AValeur, TypeOptionsFormateur AOptions, const TInfoType& AType) {
    const bool parNom = Contient(AOptions, TypeOptionsFormateur::ParNom);
    switch (AType.Genre) {
    case TypeGenreType::Enumeration: {
        if (parNom)
            break;
        const int64_t o = LireOrdinal(AValeur, AType.Ordinal);
        if (o < AType.Min || o > AType.Max)
            throw ERangeError(SErreurEcritureFlux);
        return EcrireInteger(static_cast<int32_t>(o));
    }
    case TypeGenreType::Ensemble: {
        if (parNom)
            break;
        const auto d = DispositionEnsemble(static_cast<int>(AType.Min), static_cast<int>(AType.Max));
        const auto* octets = static_cast<const uint8_t*>(AValeur);
        if ((octets[0] & d.MasqueBas) || (octets[d.NombreOctets - 1] & d.MasqueHaut))
            throw ERangeError(SErreurEcritureFlux);
        return EcrireBuffer(octets, d.NombreOctets);
    }
    case TypeGenreType::Tableau: {
        if (!AType.Element)
            throw Exception(Formater(
                "Les éléments d'un tableau de type %s n'ont pas d'informations de type à l'exécution",
                {AType.Nom}));
        size_t n = AType.TailleTableau(AValeur);
        if (n > static_cast<size_t>(INT32_MAX))
            ElementsTropGrands(2);
        EcrireInteger(static_cast<int32_t>(n));
        void* tableau = const_cast<void*>(AValeur);
        for (size_t k = 0; k < n; ++k)
            Write(AType.ElementTableau(tableau, k), AOptions, *AType.Element);
        return;
    }
    default:
        break;
    }
    TCustomFormateur::Write(AValeur, AOptions, AType);
}

void TBinaryFormatter::Read(void* AValeur, TypeOptionsFormateur AOptions, const TInfoType& AType) {
    const bool parNom = Contient(AOptions, TypeOptionsFormateur::ParNom);
    const bool tolerant = Contient(AOptions, TypeOptionsFormateur::Tolerant);
    switch (AType.Genre) {
    case TypeGenreType::Enumeration: {
        if (parNom)
            break;
        int64_t o = LireInteger();
        if (o < AType.Min || o > AType.Max) {
            if (!tolerant)
                throw ERangeError(SErreurLectureFlux);
            o = AType.Min;
        }
        EcrireOrdinal(AValeur, AType.Ordinal, o);
        return;
    }
    case TypeGenreType::Ensemble: {
        if (parNom)
            break;
        const auto d = DispositionEnsemble(static_cast<int>(AType.Min), static_cast<int>(AType.Max));
        auto* octets = static_cast<uint8_t*>(AValeur);
        LireBuffer(octets, d.NombreOctets);
        const size_t stockage = TailleStockageEnsemble(d.NombreOctets);
        std::memset(octets + d.NombreOctets, 0, stockage - d.NombreOctets);
        uint8_t& premier = octets[0];
        uint8_t& dernier = octets[d.NombreOctets - 1];
        if ((premier & d.MasqueBas) || (dernier & d.MasqueHaut)) {
            if (!tolerant)
                throw ERangeError(SErreurLectureFlux);
            premier = static_cast<uint8_t>(premier & ~d.MasqueBas);
            dernier = static_cast<uint8_t>(dernier & ~d.MasqueHaut);
        }
        return;
    }
    case TypeGenreType::Tableau: {
        if (!AType.Element)
            throw Exception(Formater(
                "Les éléments d'un tableau de type %s n'ont pas d'informations de type à l'exécution",
                {AType.Nom}));
        int32_t n = LireInteger();
        VerifierNombreLu(n, TailleMinimale(*AType.Element, AOptions));
        AType.RedimensionnerTableau(AValeur, static_cast<size_t>(n));
        for (int32_t k = 0; k < n; ++k)
            Read(AType.ElementTableau(AValeur, static_cast<size_t>(k)), AOptions, *AType.Element);
        return;
    }
    default:
        break;
    }
    TCustomFormateur::Read(AValeur, AOptions, AType);
}

void TBinaryFormatter::EcrireFlux(TFlux& ASource) {
    int64_t taille = ASource.GetTaille();
    if (taille > static_cast<int64_t>(UINT32_MAX))
        ElementsTropGrands(4);
    EcrireLongWord(static_cast<uint32_t>(taille));
    if (!taille)
        return;
    ASource.SetPosition(0);
    std::vector<uint8_t> bloc(std::min<size_t>(static_cast<size_t>(taille), TailleBlocCopie));
    int64_t copies = 0;
    while (copies < taille) {
        size_t n =
            ASource.Lire(bloc.data(), std::min<size_t>(bloc.size(), static_cast<size_t>(taille - copies)));
        if (!n)
            break;
        EcrireExact(bloc.data(), n);
        copies += static_cast<int64_t>(n);
    }
    if (copies != taille)
        throw EWriteError(SErreurEcritureFlux);
}

void TBinaryFormatter::LireFlux(TFlux& ADestination) {
    uint32_t taille = LireLongWord();
    if (!taille)
        return;
    if (taille > Restants())
        throw EReadError(SErreurLectureFlux);
    std::vector<uint8_t> bloc(std::min<size_t>(taille, TailleBlocCopie));
    for (uint32_t restants = taille; restants;) {
        size_t n = std::min<size_t>(bloc.size(), restants);
        LireExact(bloc.data(), n);
        if (ADestination.Ecrire(bloc.data(), n) != n)
            throw EWriteError(SErreurEcritureFlux);
        restants -= static_cast<uint32_t>(n);
    }
}

bool TBinaryFormatter::LireSiEgal(std::span<const uint8_t> AAttendu) {
    if (AAttendu.size() > static_cast<size_t>(INT32_MAX))
        ElementsTropGrands(2);
    // A memory stream is compared where it lies (a command stream asks this before every command).
    std::span<const uint8_t> enPlace;
    if (OctetsEnPlace(enPlace)) {
        if (!std::ranges::equal(enPlace, AAttendu))
            return false;
        FMemoire->SetPosition(FMemoire->GetPosition() + 4 + static_cast<int64_t>(enPlace.size()));
        return true;
    }
    TFlux& f = GetFlux();
    const int64_t position = f.GetPosition();
    int32_t n;
    bool egal = f.Lire(&n, 4) == 4 && static_cast<size_t>(n) == AAttendu.size() && n >= 0;
    if (egal && n > 0) {
        std::vector<uint8_t> lu(AAttendu.size());
        egal =
            f.Lire(lu.data(), lu.size()) == lu.size() && std::equal(lu.begin(), lu.end(), AAttendu.begin());
    }
    if (!egal)
        f.SetPosition(position);
    return egal;
}

bool TBinaryFormatter::LireSiEgal(std::string_view AAttendu) {
    if (GetEncoding().EstUtf8())
        return LireSiEgal(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(AAttendu.data()), AAttendu.size()));
    std::vector<uint8_t> o = GetEncoding().VersOctets(AAttendu);
    return LireSiEgal(std::span<const uint8_t>(o));
}

bool TBinaryFormatter::LireSiEgal(int32_t AAttendu) {
    TFlux& f = GetFlux();
    const int64_t position = f.GetPosition();
    int32_t v;
    if (f.Lire(&v, 4) == 4 && v == AAttendu)
        return true;
    f.SetPosition(position);
    return false;
}

} // namespace qv
