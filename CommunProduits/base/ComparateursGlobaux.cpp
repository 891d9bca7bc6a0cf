#include "CommunProduits/base/ComparateursGlobaux.h"

#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Formateur.h"
#include "CommunProduits/base/Guid.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace qv {

namespace {

// Values are read by copy: a field of a packed record need not be aligned.
template <class T> T Lire(const void* AAdresse) noexcept {
    T v;
    std::memcpy(&v, AAdresse, sizeof(T));
    return v;
}

template <class T> int32_t Ordre(const void* A, const void* B) noexcept {
    const T a = Lire<T>(A), b = Lire<T>(B);
    return (a > b) - (a < b);
}

int32_t Blocs(const void* A, const void* B, size_t ALongueur) noexcept {
    int32_t r;
    ComparerBlocs(A, B, ALongueur, r);
    return r;
}

int32_t Signe(int32_t AValeur) noexcept {
    return (AValeur > 0) - (AValeur < 0);
}

// ---- Width-matching answers for the kinds whose registered answer has another width ----

int32_t ComparerShortInt(const void* A, const void* B) noexcept {
    return Ordre<int8_t>(A, B);
}
int32_t ComparerSmallInt(const void* A, const void* B) noexcept {
    return Ordre<int16_t>(A, B);
}
int32_t ComparerSingle(const void* A, const void* B) noexcept {
    // Widening keeps both the numeric order and the order of the NaN patterns.
    int32_t r;
    ComparerReelsOrdreTotal(Lire<float>(A), Lire<float>(B), r);
    return r;
}

// Narrow integers travel as a 32-bit Integer (the form of their registered kind); reading keeps
// the low bytes.
template <class T>
void SerialiserEntierElargi(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur) {
    if (AMode == mSerialise) {
        AFormateur.EcrireInteger(static_cast<int32_t>(Lire<T>(AContenu)));
    } else {
        const T v = static_cast<T>(AFormateur.LireInteger());
        std::memcpy(AContenu, &v, sizeof(T));
    }
}

// A one-byte character travels as a UTF-16 code unit.
void SerialiserCaractereUnOctet(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur) {
    if (AMode == mSerialise) {
        AFormateur.EcrireChar(static_cast<char16_t>(Lire<uint8_t>(AContenu)));
    } else {
        const uint8_t v = static_cast<uint8_t>(AFormateur.LireChar());
        std::memcpy(AContenu, &v, 1);
    }
}

void SerialiserSingle(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur) {
    if (AMode == mSerialise) {
        AFormateur.EcrireDouble(Lire<float>(AContenu));
    } else {
        const float v = static_cast<float>(AFormateur.LireDouble());
        std::memcpy(AContenu, &v, sizeof v);
    }
}

TRef<IComparateurNonType> Fonction(TypeFoncComparaisonNonType AFonction) {
    return Creer<TComparateurNonTypeFoncComparaison>(AFonction);
}

// ---- Computed answers ----

TRef<IComparateurNonType> CalculerComparateur(const TInfoTypeChamp* AType, size_t ATaille) {
    if (!AType)
        return {};
    if (AType->Comparateur_)
        return AType->Comparateur_();
    using G = TypeGenreTypeChamp;
    switch (AType->Genre) {
    case G::Entier:
        switch (ATaille) {
        case 4:
            return Fonction(AType->Signe ? &TBaseComparer::ComparerInteger
                                         : &TBaseComparer::ComparerCardinal);
        case 2:
            return Fonction(AType->Signe ? &ComparerSmallInt : &TBaseComparer::ComparerWord);
        case 1:
            return Fonction(AType->Signe ? &ComparerShortInt : &TBaseComparer::ComparerByte);
        default:
            return {};
        }
    case G::Caractere:
        switch (ATaille) {
        case 1:
            return Fonction(&TBaseComparer::ComparerAnsiChar);
        case 2:
            return Fonction(&TBaseComparer::ComparerChar);
        default:
            return {};
        }
    case G::Enumeration:
        switch (ATaille) {
        case 1:
            return Fonction(&TBaseComparer::ComparerByte);
        case 2:
            return Fonction(&TBaseComparer::ComparerWord);
        default:
            return {};
        }
    case G::Reel:
        switch (ATaille) {
        case 8:
            return Fonction(&TBaseComparer::ComparerDouble);
        case 4:
            return Fonction(&ComparerSingle);
        default:
            return {};
        }
    case G::Ensemble:
        switch (ATaille) {
        case 1:
            return Fonction(&TBaseComparer::ComparerByte);
        case 2:
            return Fonction(&TBaseComparer::ComparerEnsembleDeuxOctets);
        case 4:
            return Fonction(&TBaseComparer::ComparerEnsembleQuatreOctets);
        case 5:
            return Fonction(&TBaseComparer::ComparerEnsembleCinqOctets);
        case 6:
            return Fonction(&TBaseComparer::ComparerEnsembleSixOctets);
        case 7:
            return Fonction(&TBaseComparer::ComparerEnsembleSeptOctets);
        case 8:
            return Fonction(&TBaseComparer::ComparerEnsembleHuitOctets);
        case 9:
            return Fonction(&TBaseComparer::ComparerEnsembleNeufOctets);
        default:
            return Creer<TComparateurEnsemble>(static_cast<int32_t>(ATaille));
        }
    case G::Classe:
        return Fonction(&TBaseComparer::ComparerTObject);
    case G::ChaineUnicode:
        return Fonction(&TBaseComparer::ComparerTexte);
    default:
        return {};
    }
}

TSerialiseur_ CalculerSerialiseur(const TInfoTypeChamp* AType, size_t) {
    if (!AType)
        return nullptr;
    if (AType->Serialiseur_)
        return AType->Serialiseur_();
    using G = TypeGenreTypeChamp;
    switch (AType->Genre) {
    case G::Entier:
        switch (AType->Taille) {
        case 4:
            return &TBaseSerialiseur::SerialiserInteger;
        case 2:
            return AType->Signe ? &SerialiserEntierElargi<int16_t> : &SerialiserEntierElargi<uint16_t>;
        case 1:
            return AType->Signe ? &SerialiserEntierElargi<int8_t> : &SerialiserEntierElargi<uint8_t>;
        default:
            return nullptr;
        }
    case G::Caractere:
        switch (AType->Taille) {
        case 1:
            return &SerialiserCaractereUnOctet;
        case 2:
            return &TBaseSerialiseur::SerialiserChar;
        default:
            return nullptr;
        }
    case G::Reel:
        switch (AType->Taille) {
        case 8:
            return &TBaseSerialiseur::SerialiserDouble;
        case 4:
            return &SerialiserSingle;
        default:
            return nullptr;
        }
    case G::ChaineUnicode:
        return &TBaseSerialiseur::SerialiserString;
    default:
        return nullptr;
    }
}

const TClasseStringRepr* CalculerStringRepr(const TInfoTypeChamp* AType, size_t) {
    return AType ? AType->StringRepr_ : nullptr;
}

// One catalogue: the answers by type descriptor.
template <class R> class TCatalogue {
public:
    bool Chercher(const TInfoTypeChamp* AType, R& AReponse) const {
        auto it = FReponses.find(AType);
        if (it == FReponses.end())
            return false;
        AReponse = it->second;
        return true;
    }
    // The answer kept: an answer computed meanwhile by another thread wins.
    R Garder(const TInfoTypeChamp* AType, R AReponse) {
        return FReponses.try_emplace(AType, std::move(AReponse)).first->second;
    }
    void Ajouter(const TInfoTypeChamp* AType, R AReponse) {
        if (!FReponses.try_emplace(AType, std::move(AReponse)).second)
            throw EListError(SDoublonsNonAutorises);
    }

private:
    std::unordered_map<const TInfoTypeChamp*, R> FReponses;
};

// Holder of one catalogue: created with its defaults on first use, freed at late finalisation.
template <class R> struct TDetenteurCatalogue {
    std::mutex Verrou;
    std::unique_ptr<TCatalogue<R>> Catalogue;
};

template <class R> using TFonctionCalcul = R (*)(const TInfoTypeChamp*, size_t);

template <class R>
R Consulter(TDetenteurCatalogue<R>& ADetenteur, TCatalogue<R>& (*AInstance)(TDetenteurCatalogue<R>&),
            TFonctionCalcul<R> ACalculer, const TInfoTypeChamp* AType, size_t ATaille) {
    if (!AType)
        return R{};
    {
        std::lock_guard verrou(ADetenteur.Verrou);
        R r{};
        if (AInstance(ADetenteur).Chercher(AType, r))
            return r;
    }
    // Outside the lock: a declaration class may ask the catalogues for its own parts.
    R calcule = ACalculer(AType, ATaille);
    std::lock_guard verrou(ADetenteur.Verrou);
    return AInstance(ADetenteur).Garder(AType, std::move(calcule));
}

// ---- The three holders ----

TDetenteurCatalogue<TRef<IComparateurNonType>>& DetenteurComparateurs() {
    static auto* d = new TDetenteurCatalogue<TRef<IComparateurNonType>>;
    return *d;
}
TDetenteurCatalogue<TSerialiseur_>& DetenteurSerialiseurs() {
    static auto* d = new TDetenteurCatalogue<TSerialiseur_>;
    return *d;
}
TDetenteurCatalogue<const TClasseStringRepr*>& DetenteurStringRepr() {
    static auto* d = new TDetenteurCatalogue<const TClasseStringRepr*>;
    return *d;
}

// Caller holds the holder's lock.
TCatalogue<TRef<IComparateurNonType>>& Comparateurs(TDetenteurCatalogue<TRef<IComparateurNonType>>& AD) {
    if (!AD.Catalogue) {
        auto c = std::make_unique<TCatalogue<TRef<IComparateurNonType>>>();
        auto ajouter = [&](const TInfoTypeChamp& AType, TypeFoncComparaisonNonType AFonction) {
            c->Ajouter(&AType, Fonction(AFonction));
        };
        ajouter(InfoTypeChamp<uint32_t>(), &TBaseComparer::ComparerCardinal);
        ajouter(InfoTypeChampDateTime(), &TBaseComparer::ComparerDate);
        ajouter(InfoTypeChamp<bool>(), &TBaseComparer::ComparerBoolean);
        ajouter(InfoTypeChamp<int32_t>(), &TBaseComparer::ComparerInteger);
        ajouter(InfoTypeChamp<double>(), &TBaseComparer::ComparerDouble);
        ajouter(InfoTypeChamp<uint16_t>(), &TBaseComparer::ComparerWord);
        ajouter(InfoTypeChamp<char16_t>(), &TBaseComparer::ComparerChar);
        ajouter(InfoTypeChamp<char>(), &TBaseComparer::ComparerAnsiChar);
        ajouter(InfoTypeChamp<int64_t>(), &TBaseComparer::ComparerInt64);
        ajouter(InfoTypeChamp<TGuid>(), &TBaseComparer::ComparerTGUID);
        AD.Catalogue = std::move(c);
        TClasseFinalisable::EnregistrerClasseFinalisable(&TInfosGlobalesComparateurs::Finaliser,
                                                         cfFinalisationTardive);
    }
    return *AD.Catalogue;
}

TCatalogue<TSerialiseur_>& Serialiseurs(TDetenteurCatalogue<TSerialiseur_>& AD) {
    if (!AD.Catalogue) {
        auto c = std::make_unique<TCatalogue<TSerialiseur_>>();
        c->Ajouter(&InfoTypeChamp<uint32_t>(), &TBaseSerialiseur::SerialiserCardinal);
        c->Ajouter(&InfoTypeChampDateTime(), &TBaseSerialiseur::SerialiserTDateTime);
        c->Ajouter(&InfoTypeChamp<bool>(), &TBaseSerialiseur::SerialiserBool);
        c->Ajouter(&InfoTypeChamp<int32_t>(), &TBaseSerialiseur::SerialiserInteger);
        c->Ajouter(&InfoTypeChamp<double>(), &TBaseSerialiseur::SerialiserDouble);
        c->Ajouter(&InfoTypeChamp<uint16_t>(), &TBaseSerialiseur::SerialiserWord);
        c->Ajouter(&InfoTypeChamp<char16_t>(), &TBaseSerialiseur::SerialiserChar);
        c->Ajouter(&InfoTypeChamp<std::string>(), &TBaseSerialiseur::SerialiserString);
        AD.Catalogue = std::move(c);
        TClasseFinalisable::EnregistrerClasseFinalisable(&TInfosGlobalesSerialiseurs::Finaliser,
                                                         cfFinalisationTardive);
    }
    return *AD.Catalogue;
}

TCatalogue<const TClasseStringRepr*>& StringRepr(TDetenteurCatalogue<const TClasseStringRepr*>& AD) {
    if (!AD.Catalogue) {
        AD.Catalogue = std::make_unique<TCatalogue<const TClasseStringRepr*>>();
        TClasseFinalisable::EnregistrerClasseFinalisable(&TInfosGlobalesStringRepr::Finaliser,
                                                         cfFinalisationTardive);
    }
    return *AD.Catalogue;
}

template <class R> void Liberer(TDetenteurCatalogue<R>& AD) {
    std::unique_ptr<TCatalogue<R>> c;
    {
        std::lock_guard verrou(AD.Verrou);
        c = std::move(AD.Catalogue);
    }
    // Freed outside the lock: releasing a comparer may run arbitrary code.
}

} // namespace

// ---- Comparers ----

int32_t TComparateurNonTypeFoncComparaison::Comparer(const void* A, const void* B) {
    return FFonction(A, B);
}

int32_t TComparateurEnsemble::Comparer(const void* A, const void* B) {
    return Blocs(A, B, static_cast<size_t>(FSize));
}

int32_t TBaseComparer::ComparerAnsiChar(const void* A, const void* B) noexcept {
    return Ordre<uint8_t>(A, B);
}
int32_t TBaseComparer::ComparerBoolean(const void* A, const void* B) noexcept {
    return Ordre<uint8_t>(A, B);
}
int32_t TBaseComparer::ComparerByte(const void* A, const void* B) noexcept {
    return Ordre<uint8_t>(A, B);
}
int32_t TBaseComparer::ComparerWord(const void* A, const void* B) noexcept {
    return Ordre<uint16_t>(A, B);
}
int32_t TBaseComparer::ComparerChar(const void* A, const void* B) noexcept {
    return Ordre<char16_t>(A, B);
}
int32_t TBaseComparer::ComparerCardinal(const void* A, const void* B) noexcept {
    return Ordre<uint32_t>(A, B);
}
int32_t TBaseComparer::ComparerInteger(const void* A, const void* B) noexcept {
    return Ordre<int32_t>(A, B);
}
int32_t TBaseComparer::ComparerInt64(const void* A, const void* B) noexcept {
    return Ordre<int64_t>(A, B);
}
int32_t TBaseComparer::ComparerDate(const void* A, const void* B) noexcept {
    return Ordre<double>(A, B);
}
int32_t TBaseComparer::ComparerDouble(const void* A, const void* B) noexcept {
    int32_t r;
    ComparerReelsOrdreTotal(Lire<double>(A), Lire<double>(B), r);
    return r;
}
int32_t TBaseComparer::ComparerTexte(const void* A, const void* B) {
    int32_t r;
    ComparerChainesSansCasse(*static_cast<const std::string*>(A), *static_cast<const std::string*>(B), r);
    return Signe(r);
}
int32_t TBaseComparer::ComparerTObject(const void* A, const void* B) noexcept {
    return Ordre<uintptr_t>(A, B);
}
int32_t TBaseComparer::ComparerTGUID(const void* A, const void* B) noexcept {
    static_assert(sizeof(TGuid) == 16);
    return Blocs(A, B, 16);
}
int32_t TBaseComparer::ComparerBlob(const void* A, const void* B) noexcept {
    const auto& a = *static_cast<const std::vector<uint8_t>*>(A);
    const auto& b = *static_cast<const std::vector<uint8_t>*>(B);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.empty() ? 0 : Blocs(a.data(), b.data(), a.size());
}
int32_t TBaseComparer::ComparerEnsembleDeuxOctets(const void* A, const void* B) noexcept {
    return Blocs(A, B, 2);
}
int32_t TBaseComparer::ComparerEnsembleQuatreOctets(const void* A, const void* B) noexcept {
    return Blocs(A, B, 4);
}
int32_t TBaseComparer::ComparerEnsembleCinqOctets(const void* A, const void* B) noexcept {
    return Blocs(A, B, 5);
}
int32_t TBaseComparer::ComparerEnsembleSixOctets(const void* A, const void* B) noexcept {
    return Blocs(A, B, 6);
}
int32_t TBaseComparer::ComparerEnsembleSeptOctets(const void* A, const void* B) noexcept {
    return Blocs(A, B, 7);
}
int32_t TBaseComparer::ComparerEnsembleHuitOctets(const void* A, const void* B) noexcept {
    return Blocs(A, B, 8);
}
int32_t TBaseComparer::ComparerEnsembleNeufOctets(const void* A, const void* B) noexcept {
    return Blocs(A, B, 9);
}

// ---- Serialisers ----

void TBaseSerialiseur::SerialiserBool(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur) {
    if (AMode == mSerialise)
        AFormateur.EcrireBoolean(*static_cast<const bool*>(AContenu));
    else
        *static_cast<bool*>(AContenu) = AFormateur.LireBoolean();
}
void TBaseSerialiseur::SerialiserChar(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur) {
    if (AMode == mSerialise)
        AFormateur.EcrireChar(Lire<char16_t>(AContenu));
    else {
        const char16_t v = AFormateur.LireChar();
        std::memcpy(AContenu, &v, sizeof v);
    }
}
void TBaseSerialiseur::SerialiserInteger(TypeModeSerialisation AMode, void* AContenu,
                                         IFormatter& AFormateur) {
    if (AMode == mSerialise)
        AFormateur.EcrireInteger(Lire<int32_t>(AContenu));
    else {
        const int32_t v = AFormateur.LireInteger();
        std::memcpy(AContenu, &v, sizeof v);
    }
}
void TBaseSerialiseur::SerialiserWord(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur) {
    if (AMode == mSerialise)
        AFormateur.EcrireWord(Lire<uint16_t>(AContenu));
    else {
        const uint16_t v = AFormateur.LireWord();
        std::memcpy(AContenu, &v, sizeof v);
    }
}
void TBaseSerialiseur::SerialiserCardinal(TypeModeSerialisation AMode, void* AContenu,
                                          IFormatter& AFormateur) {
    if (AMode == mSerialise)
        AFormateur.EcrireCardinal(Lire<uint32_t>(AContenu));
    else {
        const uint32_t v = AFormateur.LireCardinal();
        std::memcpy(AContenu, &v, sizeof v);
    }
}
void TBaseSerialiseur::SerialiserDouble(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur) {
    if (AMode == mSerialise)
        AFormateur.EcrireDouble(Lire<double>(AContenu));
    else {
        const double v = AFormateur.LireDouble();
        std::memcpy(AContenu, &v, sizeof v);
    }
}
void TBaseSerialiseur::SerialiserTDateTime(TypeModeSerialisation AMode, void* AContenu,
                                           IFormatter& AFormateur) {
    if (AMode == mSerialise)
        AFormateur.EcrireDateTime(Lire<double>(AContenu), false);
    else {
        const double v = AFormateur.LireDateTime(false);
        std::memcpy(AContenu, &v, sizeof v);
    }
}
void TBaseSerialiseur::SerialiserString(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur) {
    if (AMode == mSerialise)
        AFormateur.EcrireString(*static_cast<const std::string*>(AContenu));
    else
        AFormateur.LireStringDans(*static_cast<std::string*>(AContenu));
}

// ---- Type information ----

const TInfoTypeChamp& InfoTypeChampDateTime() noexcept {
    static const TInfoTypeChamp info = detail::DecrireTypeChamp<double>();
    return info;
}

// ---- Catalogues ----

TRef<IComparateurNonType> TInfosGlobalesComparateurs::GetComparateur(const TInfoTypeChamp* AType,
                                                                     size_t ATaille) {
    return Consulter(DetenteurComparateurs(), &Comparateurs, &CalculerComparateur, AType, ATaille);
}
void TInfosGlobalesComparateurs::Ajouter(const TInfoTypeChamp& AType,
                                         TRef<IComparateurNonType> AComparateur) {
    auto& d = DetenteurComparateurs();
    std::lock_guard verrou(d.Verrou);
    Comparateurs(d).Ajouter(&AType, std::move(AComparateur));
}
void TInfosGlobalesComparateurs::Finaliser() {
    Liberer(DetenteurComparateurs());
}

TSerialiseur_ TInfosGlobalesSerialiseurs::GetSerialiseur(const TInfoTypeChamp* AType, size_t ATaille) {
    return Consulter(DetenteurSerialiseurs(), &Serialiseurs, &CalculerSerialiseur, AType, ATaille);
}
void TInfosGlobalesSerialiseurs::Ajouter(const TInfoTypeChamp& AType, TSerialiseur_ ASerialiseur) {
    auto& d = DetenteurSerialiseurs();
    std::lock_guard verrou(d.Verrou);
    Serialiseurs(d).Ajouter(&AType, ASerialiseur);
}
void TInfosGlobalesSerialiseurs::Finaliser() {
    Liberer(DetenteurSerialiseurs());
}

const TClasseStringRepr* TInfosGlobalesStringRepr::GetStringRepr(const TInfoTypeChamp* AType,
                                                                 size_t ATaille) {
    return Consulter(DetenteurStringRepr(), &StringRepr, &CalculerStringRepr, AType, ATaille);
}
void TInfosGlobalesStringRepr::Ajouter(const TInfoTypeChamp& AType, const TClasseStringRepr* AStringRepr) {
    auto& d = DetenteurStringRepr();
    std::lock_guard verrou(d.Verrou);
    StringRepr(d).Ajouter(&AType, AStringRepr);
}
void TInfosGlobalesStringRepr::Finaliser() {
    Liberer(DetenteurStringRepr());
}

} // namespace qv
