#include "CommunProduits/base/FormateurArbre.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Serialisable.h"

#include <cstring>
#include <typeinfo>

namespace qv {

// ---- Type descriptors of the built-in types ----

std::string_view NomGenreType(TypeGenreType AGenre) noexcept {
    switch (AGenre) {
    case TypeGenreType::Entier:
        return "Entier";
    case TypeGenreType::Enumeration:
        return "Enumeration";
    case TypeGenreType::Reel:
        return "Reel";
    case TypeGenreType::Ensemble:
        return "Ensemble";
    case TypeGenreType::Classe:
        return "Classe";
    case TypeGenreType::Int64:
        return "Int64";
    case TypeGenreType::ChaineUnicode:
        return "ChaineUnicode";
    case TypeGenreType::Tableau:
        return "Tableau";
    default:
        return "Autre";
    }
}

namespace detail {

const TInfoType& InfoTypeEntier(TypeOrdinal AOrdinal) {
    static const TInfoType infos[] = {
        {"ShortInt", TypeGenreType::Entier, TypeOrdinal::S8, {}, INT8_MIN, INT8_MAX},
        {"Byte", TypeGenreType::Entier, TypeOrdinal::U8, {}, 0, UINT8_MAX},
        {"SmallInt", TypeGenreType::Entier, TypeOrdinal::S16, {}, INT16_MIN, INT16_MAX},
        {"Word", TypeGenreType::Entier, TypeOrdinal::U16, {}, 0, UINT16_MAX},
        {"Integer", TypeGenreType::Entier, TypeOrdinal::S32, {}, INT32_MIN, INT32_MAX},
        {"Cardinal", TypeGenreType::Entier, TypeOrdinal::U32, {}, 0, UINT32_MAX},
    };
    return infos[static_cast<int>(AOrdinal)];
}
const TInfoType& InfoTypeInt64(bool ASigne) {
    static const TInfoType s{"Int64", TypeGenreType::Int64, TypeOrdinal::S32, {}, INT64_MIN, INT64_MAX};
    static const TInfoType u{"UInt64", TypeGenreType::Int64, TypeOrdinal::S32, {}, 0, INT64_MAX};
    return ASigne ? s : u;
}
const TInfoType& InfoTypeReel(TypePrecisionReel APrecision) {
    static const TInfoType s{"Single", TypeGenreType::Reel, TypeOrdinal::S32, TypePrecisionReel::Single};
    static const TInfoType d{"Double", TypeGenreType::Reel, TypeOrdinal::S32, TypePrecisionReel::Double};
    return APrecision == TypePrecisionReel::Single ? s : d;
}
const TInfoType& InfoTypeBooleen() {
    static constexpr std::string_view ids[] = {"False", "True"};
    static const TInfoType b{"Boolean", TypeGenreType::Enumeration, TypeOrdinal::U8, {}, 0, 1, ids, 2};
    return b;
}
const TInfoType& InfoTypeChaine() {
    static const TInfoType s{"string", TypeGenreType::ChaineUnicode};
    return s;
}
const TInfoType& InfoTypeClasse() {
    static const TInfoType c{"TClass", TypeGenreType::Classe};
    return c;
}

} // namespace detail

// ---- Parametrised methods ----

void TMethodesParametreesCustomFormateur::EcrireValeur(const void* AValeur, TypeOptionsFormateur AOptions,
                                                       const TInfoType& AType) {
    FFormateur.Write(AValeur, AOptions, AType);
}
void TMethodesParametreesCustomFormateur::LireValeur(void* AValeur, TypeOptionsFormateur AOptions,
                                                     const TInfoType& AType) {
    FFormateur.Read(AValeur, AOptions, AType);
}

// ---- Formatter ----

TCustomFormateur::TCustomFormateur(const TEncodage& AEncodage, TFlux* AFlux, bool AProprietaireFlux)
    : TObjetInterfacable(false), FMethodesParametrees(*this), FFlux(AFlux), FEncoding(&AEncodage) {
    if (!AFlux) {
        FFluxPossede = std::make_unique<TFluxMemoire>();
        FFlux = FFluxPossede.get();
    } else if (AProprietaireFlux) {
        FFluxPossede.reset(AFlux);
    }
}

TCustomFormateur::~TCustomFormateur() = default;

bool TCustomFormateur::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (AIID == IFormatter::IID) {
        *AObj = static_cast<IFormatter*>(this);
        _AddRef();
        return true;
    }
    return TObjetInterfacable::ObtenirInterface(AIID, AObj);
}

// One more level of nested objects for the scope.
class TCustomFormateur::TNiveau {
public:
    TNiveau(TCustomFormateur& AFormateur, bool AEcriture) : FFormateur(AFormateur) {
        if (++FFormateur.FProfondeur > ProfondeurMaximaleObjets) {
            --FFormateur.FProfondeur;
            std::string m =
                Formater("Les objets sont imbriqués sur plus de %d niveaux.", {ProfondeurMaximaleObjets});
            if (AEcriture)
                throw EWriteError(m);
            throw EReadError(m);
        }
    }
    ~TNiveau() { --FFormateur.FProfondeur; }
    TNiveau(const TNiveau&) = delete;
    TNiveau& operator=(const TNiveau&) = delete;

private:
    TCustomFormateur& FFormateur;
};

void TCustomFormateur::RefuserEcriture(const TInfoType& AType) {
    throw Exception(Formater("%s.Write () ne sait pas écrire une donnée de type %s",
                             {NomClasse(), NomGenreType(AType.Genre)}));
}
void TCustomFormateur::RefuserLecture(const TInfoType& AType) {
    throw Exception(Formater("%s.Read () ne sait pas lire une donnée de type %s",
                             {NomClasse(), NomGenreType(AType.Genre)}));
}

void TCustomFormateur::VerifierNombreLu(int64_t ANombre, int64_t AOctetsParElement) {
    if (ANombre < 0)
        throw ERangeError(SErreurVerificationEtendue);
    if (ANombre > NombreMaximalElements(AOctetsParElement))
        throw EReadError(SErreurLectureFlux);
}

namespace {

// The ordinal of the element type named AIdentifiant, or -1. Element types without identifiers
// (integer sub-ranges) are named by their decimal value.
int64_t OrdinalDeNom(const TInfoType& AElement, std::string_view AIdentifiant) {
    if (AElement.NombreIdentifiants) {
        for (int64_t o = AElement.Min; o <= AElement.Max; ++o)
            if (EgalSansCasseAscii(AElement.Identifiant(o), AIdentifiant))
                return o;
        return -1;
    }
    int64_t v = 0;
    if (AIdentifiant.empty() || AIdentifiant.size() > 3)
        return -1;
    for (char c : AIdentifiant) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v >= AElement.Min && v <= AElement.Max ? v : -1;
}
std::string NomDOrdinal(const TInfoType& AElement, int64_t AOrdinal) {
    if (AElement.NombreIdentifiants)
        return std::string(AElement.Identifiant(AOrdinal));
    return std::to_string(AOrdinal);
}

} // namespace

void TCustomFormateur::Write(const void* AValeur, TypeOptionsFormateur AOptions, const TInfoType& AType) {
    (void)AOptions;
    switch (AType.Genre) {
    case TypeGenreType::Entier:
        switch (AType.Ordinal) {
        case TypeOrdinal::S8:
            return EcrireShortInt(*static_cast<const int8_t*>(AValeur));
        case TypeOrdinal::U8:
            return EcrireByte(*static_cast<const uint8_t*>(AValeur));
        case TypeOrdinal::S16:
            return EcrireSmallInt(*static_cast<const int16_t*>(AValeur));
        case TypeOrdinal::U16:
            return EcrireWord(*static_cast<const uint16_t*>(AValeur));
        case TypeOrdinal::S32:
            return EcrireLongInt(*static_cast<const int32_t*>(AValeur));
        case TypeOrdinal::U32:
            return EcrireLongWord(*static_cast<const uint32_t*>(AValeur));
        }
        break;
    case TypeGenreType::Enumeration: {
        int64_t o = LireOrdinal(AValeur, AType.Ordinal);
        if (o < AType.Min || o > AType.Max)
            throw ERangeError(SErreurEcritureFlux);
        return EcrireString(NomDOrdinal(AType, o));
    }
    case TypeGenreType::Reel:
        if (AType.Precision == TypePrecisionReel::Single)
            return EcrireSingle(*static_cast<const float*>(AValeur));
        if (AType.Precision == TypePrecisionReel::Double)
            return EcrireDouble(*static_cast<const double*>(AValeur));
        return; // other precisions are not carried
    case TypeGenreType::Ensemble: {
        const auto d = DispositionEnsemble(static_cast<int>(AType.Min), static_cast<int>(AType.Max));
        const auto* octets = static_cast<const uint8_t*>(AValeur);
        if ((octets[0] & d.MasqueBas) || (octets[d.NombreOctets - 1] & d.MasqueHaut))
            throw ERangeError(SErreurEcritureFlux);
        std::vector<int64_t> membres;
        for (size_t j = 0; j < d.NombreOctets; ++j)
            for (int k = 0; k < 8; ++k)
                if (octets[j] >> k & 1)
                    membres.push_back(d.Base + 8 * static_cast<int64_t>(j) + k);
        EcrireInteger(static_cast<int32_t>(membres.size()));
        for (int64_t m : membres)
            EcrireString(NomDOrdinal(*AType.Element, m));
        return;
    }
    case TypeGenreType::Classe:
        return EcrireClasse(*static_cast<const TClasse*>(AValeur));
    case TypeGenreType::Int64:
        if (AType.Min != 0)
            return EcrireInt64(*static_cast<const int64_t*>(AValeur));
        return EcrireUInt64(*static_cast<const uint64_t*>(AValeur));
    case TypeGenreType::ChaineUnicode:
        return EcrireString(*static_cast<const std::string*>(AValeur));
    default:
        break;
    }
    RefuserEcriture(AType);
}

void TCustomFormateur::Read(void* AValeur, TypeOptionsFormateur AOptions, const TInfoType& AType) {
    const bool tolerant = Contient(AOptions, TypeOptionsFormateur::Tolerant);
    switch (AType.Genre) {
    case TypeGenreType::Entier:
        switch (AType.Ordinal) {
        case TypeOrdinal::S8:
            *static_cast<int8_t*>(AValeur) = LireShortInt();
            return;
        case TypeOrdinal::U8:
            *static_cast<uint8_t*>(AValeur) = LireByte();
            return;
        case TypeOrdinal::S16:
            *static_cast<int16_t*>(AValeur) = LireSmallInt();
            return;
        case TypeOrdinal::U16:
            *static_cast<uint16_t*>(AValeur) = LireWord();
            return;
        case TypeOrdinal::S32:
            *static_cast<int32_t*>(AValeur) = LireLongInt();
            return;
        case TypeOrdinal::U32:
            *static_cast<uint32_t*>(AValeur) = LireLongWord();
            return;
        }
        break;
    case TypeGenreType::Enumeration: {
        int64_t o = OrdinalDeNom(AType, LireString());
        if (o < 0) {
            if (!tolerant)
                throw ERangeError(SErreurLectureFlux);
            o = AType.Min;
        }
        EcrireOrdinal(AValeur, AType.Ordinal, o);
        return;
    }
    case TypeGenreType::Reel:
        if (AType.Precision == TypePrecisionReel::Single)
            *static_cast<float*>(AValeur) = LireSingle();
        else if (AType.Precision == TypePrecisionReel::Double)
            *static_cast<double*>(AValeur) = LireDouble();
        return;
    case TypeGenreType::Ensemble: {
        const auto d = DispositionEnsemble(static_cast<int>(AType.Min), static_cast<int>(AType.Max));
        int32_t n = LireInteger();
        // Every identifier takes at least its 4-byte length.
        if (n > 0)
            VerifierNombreLu(n, 4);
        auto* octets = static_cast<uint8_t*>(AValeur);
        std::memset(octets, 0, TailleStockageEnsemble(d.NombreOctets));
        for (int32_t i = 0; i < n; ++i) {
            int64_t o = OrdinalDeNom(*AType.Element, LireString());
            if (o < 0 || o < AType.Min || o > AType.Max) {
                if (!tolerant)
                    throw ERangeError(SErreurLectureFlux);
                continue;
            }
            o -= d.Base;
            octets[o / 8] = static_cast<uint8_t>(octets[o / 8] | 1u << (o % 8));
        }
        return;
    }
    case TypeGenreType::Classe:
        *static_cast<TClasse*>(AValeur) = LireClasse();
        return;
    case TypeGenreType::Int64:
        if (AType.Min != 0)
            *static_cast<int64_t*>(AValeur) = LireInt64();
        else
            *static_cast<uint64_t*>(AValeur) = LireUInt64();
        return;
    case TypeGenreType::ChaineUnicode:
        *static_cast<std::string*>(AValeur) = LireString();
        return;
    default:
        break;
    }
    RefuserLecture(AType);
}

void TCustomFormateur::EcrireMetaInfo(IMetaInfo* AEntree) {
    DebutEcritureElement("NomMetaInfo");
    if (AEntree)
        EcrireString(AEntree->GetNom());
    else
        EcrireString("NIL");
    FinEcritureElement();
}

// Small lists scanned in order: a stream names few classes.
constexpr size_t CEntreesLuesMax = 32;

void TCustomFormateur::VerifierVersionLectures() {
    const uint64_t v = TSingletonMetaInfo::Version();
    if (v == FVersionLectures)
        return;
    FNomsLus.clear();
    FEntreesLues.clear();
    FVersionLectures = v;
}

TCustomFormateur::TEntreeLue& TCustomFormateur::EntreeLue(TRef<IMetaInfo> AEntree) {
    VerifierVersionLectures();
    auto chercherInstanciateur = [](TEntreeLue& e) {
        e.Instanciateur = Supports<IInstanciateur>(e.Entree);
        auto* i = dynamic_cast<TInstanciateurObjetSerialisable*>(e.Instanciateur.Get());
        if (i && typeid(*i) == typeid(TInstanciateurObjetSerialisable) && i->ClasseSerialisable().Creer)
            e.Fabrique = &i->ClasseSerialisable();
    };
    for (auto& e : FEntreesLues)
        if (e.Entree == AEntree) {
            if (!e.Instanciateur)
                chercherInstanciateur(e);
            return e;
        }
    TEntreeLue e;
    if (auto c = Supports<IMetaInfoClasse>(AEntree))
        e.Classe = c->GetClasse();
    e.Entree = std::move(AEntree);
    chercherInstanciateur(e);
    if (FEntreesLues.size() == CEntreesLuesMax)
        FEntreesLues.pop_back();
    FEntreesLues.push_back(std::move(e));
    return FEntreesLues.back();
}

TCustomFormateur::TEntreeLue* TCustomFormateur::EntreeLueDeNom(std::string_view ANom) {
    VerifierVersionLectures();
    for (auto& e : FEntreesLues)
        if (!e.Nom.empty() && e.Nom == ANom)
            return &e;
    return nullptr;
}

TCustomFormateur::TEntreeLue* TCustomFormateur::LireEntreeObjet() {
    TRef<IMetaInfo> e = LireMetaInfo();
    return e ? &EntreeLue(std::move(e)) : nullptr;
}

TRef<IMetaInfo> TCustomFormateur::EntreeDeNomLu(std::string_view ANom) {
    VerifierVersionLectures();
    for (const auto& [n, e] : FNomsLus)
        if (n == ANom)
            return e;
    return {};
}

TRef<IMetaInfo> TCustomFormateur::LireMetaInfo() {
    DebutLectureElement("NomMetaInfo");
    std::string nom = LireString();
    FinLectureElement();
    if (nom == "NIL")
        return {};
    if (TRef<IMetaInfo> e = EntreeDeNomLu(nom))
        return e;
    TRef<IMetaInfo> e = TSingletonMetaInfo::GetMetaInfoParNom(nom);
    if (!e)
        throw Exception(
            Formater("Les méta-informations de nom \"%s\" sont incomplètes ou manquantes.", {nom}));
    if (FNomsLus.size() == CEntreesLuesMax)
        FNomsLus.pop_back();
    FNomsLus.emplace_back(std::move(nom), e);
    return e;
}

void TCustomFormateur::EcrireClasse(TClasse AClasse) {
    TRef<IMetaInfoClasse> e = TSingletonMetaInfo::GetMetaInfoClasse(AClasse);
    EcrireMetaInfo(e.Get());
}

TClasse TCustomFormateur::LireClasse() {
    TRef<IMetaInfo> e = LireMetaInfo();
    if (!e)
        return nullptr;
    const TEntreeLue& lue = EntreeLue(std::move(e));
    if (!lue.Classe)
        throw Exception(Formater("Le type %s n'est pas une classe", {lue.Entree->GetNom()}));
    return lue.Classe;
}

namespace {
void VerifierTailleEcrite(size_t n) {
    if (n > static_cast<size_t>(INT32_MAX))
        throw Exception(Formater("Les éléments de plus de %d Go ne sont pas gérés.", {2}));
}
} // namespace

void TCustomFormateur::EcrireIntegers(std::span<const int32_t> AValeur) {
    VerifierTailleEcrite(AValeur.size());
    EcrireInteger(static_cast<int32_t>(AValeur.size()));
    for (int32_t v : AValeur)
        EcrireInteger(v);
}

std::vector<int32_t> TCustomFormateur::LireIntegers() {
    int32_t n = LireInteger();
    VerifierNombreLu(n, 4);
    std::vector<int32_t> r(static_cast<size_t>(n));
    for (int32_t& v : r)
        v = LireInteger();
    return r;
}

void TCustomFormateur::EcrireCardinals(std::span<const uint32_t> AValeur) {
    VerifierTailleEcrite(AValeur.size());
    EcrireInteger(static_cast<int32_t>(AValeur.size()));
    for (uint32_t v : AValeur)
        EcrireCardinal(v);
}

std::vector<uint32_t> TCustomFormateur::LireCardinals() {
    int32_t n = LireInteger();
    VerifierNombreLu(n, 4);
    std::vector<uint32_t> r(static_cast<size_t>(n));
    for (uint32_t& v : r)
        v = LireCardinal();
    return r;
}

void TCustomFormateur::EcrireObjet(IInterface* AInstance, TypeClasseFormatSerialisation AFormat) {
    DebutEcritureElement("Objet");
    if (!AInstance) {
        EcrireMetaInfo(nullptr);
    } else {
        auto avec = Supports<IAvecMetaInfoClasse>(AInstance);
        if (!avec)
            throw Exception("L'interface ne supporte pas IAvecMetaInfoClasse");
        // The entry is counted and its name never changes: no lock is needed to write it, and
        // GetMetaInfoClasse takes the registry's section itself when it must declare the class.
        EcrireMetaInfo(avec->GetMetaInfoClasse().Get());
        TNiveau niveau(*this, true);
        (AFormat ? AFormat : TFSTout::Classe())->Serialiser(AInstance, *this);
    }
    FinEcritureElement();
}

void TCustomFormateur::EcrireObjet(TObjetInterfacable* AObjet, TypeClasseFormatSerialisation AFormat) {
    // A serialisable object written whole, the common case of nested objects: the same bytes as
    // below, the entry taken from its class and its fields written without interface queries.
    if (AObjet && (!AFormat || AFormat == TFSTout::Classe()))
        if (TObjetSerialisable* s = AObjet->CommeObjetSerialisable(); s && !s->DelegueAuConteneur()) {
            DebutEcritureElement("Objet");
            const TInfoClasse& classe = *s->ClasseObjet();
            // Not counted: the class's declared entry lives as long as the registry.
            IMetaInfoClasse* e = classe.EntreeDeclaree.load(std::memory_order_acquire);
            TRef<IMetaInfoClasse> declaree;
            if (!e) {
                declaree = DeclarerMetaInfoClasse(classe);
                e = declaree.Get();
            }
            EcrireMetaInfo(e);
            TNiveau niveau(*this, true);
            s->SerialiserTout(*this, TFSTout::Classe());
            FinEcritureElement();
            return;
        }
    EcrireObjet(AObjet ? AObjet->CommeInterface() : static_cast<IInterface*>(nullptr), AFormat);
}

TRef<IInterface> TCustomFormateur::LireObjet(TypeClasseFormatSerialisation AFormat,
                                             const TTypeObjetAttendu& AAttendu) {
    DebutLectureElement("Objet");
    TRef<IInterface> objet;
    // The entries and instantiators are counted by this formatter: no lock once they are known.
    if (TEntreeLue* lue = LireEntreeObjet()) {
        const TEntreeLue& e = *lue;
        if (AAttendu.Classe && !HeriteDe(e.Classe, AAttendu.Classe))
            throw EReadError(Formater("La classe %s lue dans le flux n'est pas du type attendu %s.",
                                      {e.Entree->GetNom(), AAttendu.Classe->Nom}));
        if (!e.Instanciateur)
            throw Exception(
                Formater("Pas d'instanciateur pour les méta-informations de nom %s", {e.Entree->GetNom()}));
        // An object of the plain serialisable kind read whole: created and read without interface
        // queries, as Instancier and the format would do.
        if (e.Fabrique && !AAttendu.Interface && (!AFormat || AFormat == TFSTout::Classe())) {
            TObjetSerialisable* o = e.Fabrique->Creer(false);
            objet = TRef<IInterface>(o->CommeInterface());
            o->LibererQuandInutilise();
            TNiveau niveau(*this, false);
            o->DeserialiserTout(*this, TFSTout::Classe());
            FinLectureElement();
            return objet;
        }
        objet = ObjetALire(e);
        if (!objet)
            objet = e.Instanciateur->Instancier();
        if (!objet)
            throw Exception("On ne sait desérialiser que des objets interfaçables");
        if (AAttendu.Interface) {
            void* p = nullptr;
            if (objet->QueryInterface(*AAttendu.Interface, &p) != S_OK || !p)
                throw EReadError(Formater("La classe %s lue dans le flux n'implémente pas l'interface %s.",
                                          {e.Entree->GetNom(), AAttendu.Interface->ToString()}));
            objet->_Release(); // the query's reference, counted on the same object
        }
    }
    if (objet) {
        TNiveau niveau(*this, false);
        (AFormat ? AFormat : TFSTout::Classe())->Deserialiser(objet.Get(), *this);
    }
    FinLectureElement();
    return objet;
}

TRef<IInterface> TCustomFormateur::LireInstance(TypeClasseFormatSerialisation AFormat,
                                                const TTypeObjetAttendu& AAttendu) {
    // The reference frees the object when the reading fails.
    return LireObjet(AFormat, AAttendu);
}

void TCustomFormateur::ReserverCapacite(int64_t ANombreOctets) {
    FFlux->AjusterCapacite(FFlux->GetPosition() + ANombreOctets);
}

} // namespace qv
