// Value operations and serialised forms of the parameter serialisers of non-composite values.
#include "CommunProduits/base/DescriptionServices.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/Format.h"

#include <algorithm>
#include <atomic>
#include <new>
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

std::unique_ptr<TConteneurParametre> TConteneurParametre::DetacherSousConteneur(int32_t AIndice) {
    if (AIndice < 0 || AIndice >= GetNombreSousConteneurs())
        throw ERangeError(SErreurVerificationEtendue);
    return std::move(FSousConteneurs[static_cast<size_t>(AIndice)]);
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
    // Alignments are small powers of two or a small size; anything else is no layout of ours.
    if (FAlignement < 0 || FAlignement > 64)
        throw EReadError(SErreurLectureFlux);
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

namespace {

struct TBlocChaine {
    std::atomic<int32_t> References{1};
    std::string Texte;
};

TBlocChaine* BlocChaine(const void* AAdresse) noexcept {
    TBlocChaine* b;
    std::memcpy(&b, AAdresse, sizeof b);
    return b;
}
void PoserBlocChaine(void* AAdresse, TBlocChaine* ABloc) noexcept {
    std::memcpy(AAdresse, &ABloc, sizeof ABloc);
}
void LibererBlocChaine(TBlocChaine* ABloc) noexcept {
    if (ABloc && ABloc->References.fetch_sub(1) == 1)
        delete ABloc;
}

} // namespace

std::string_view LireChaineValeur(const void* AAdresse) noexcept {
    TBlocChaine* b = BlocChaine(AAdresse);
    return b ? std::string_view(b->Texte) : std::string_view();
}

void EcrireChaineValeur(void* AAdresse, std::string_view ATexte) {
    // Copied before the slot changes: ATexte may be the slot's own text.
    PrendreChaineValeur(AAdresse, std::string(ATexte));
}

void PrendreChaineValeur(void* AAdresse, std::string&& ATexte) {
    TBlocChaine* nouveau = nullptr;
    if (!ATexte.empty()) {
        nouveau = new TBlocChaine;
        nouveau->Texte = std::move(ATexte);
    }
    TBlocChaine* ancien = BlocChaine(AAdresse);
    PoserBlocChaine(AAdresse, nouveau);
    LibererBlocChaine(ancien);
}

std::unique_ptr<TConteneurParametre> TSerialisateurParametreString::CreerConteneur(std::string_view ANom) {
    auto c = std::make_unique<TConteneurParametreReference>(ANom);
    c->SetLiberation([](void* AAdresse) { EcrireChaineValeur(AAdresse, {}); });
    return c;
}
void TSerialisateurParametreString::CopierValeur(const void* ASource, void* ADestination, bool) {
    TBlocChaine* b = BlocChaine(ASource);
    if (b)
        b->References.fetch_add(1);
    TBlocChaine* ancien = BlocChaine(ADestination);
    PoserBlocChaine(ADestination, b);
    LibererBlocChaine(ancien);
}
void TSerialisateurParametreString::LibererValeur(void* AAdresse, bool) {
    EcrireChaineValeur(AAdresse, {});
}
void TSerialisateurParametreString::Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                               TypeClasseFormatSerialisation, bool) {
    AFormateur.EcrireString(LireChaineValeur(AConteneur.GetAdresseValeur()));
}
void TSerialisateurParametreString::Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                 TypeClasseFormatSerialisation, bool) {
    PrendreChaineValeur(AConteneur.GetAdresseValeur(), AFormateur.LireString());
}

// ---- Interfaces and objects ----

namespace {

IInterface* ReferenceDe(const void* AAdresse) noexcept {
    IInterface* i;
    std::memcpy(&i, AAdresse, sizeof i);
    return i;
}
// The slot takes AReference (already counted for it) and drops its former one.
void PoserReference(void* AAdresse, IInterface* AReference) noexcept {
    IInterface* ancienne = ReferenceDe(AAdresse);
    std::memcpy(AAdresse, &AReference, sizeof AReference);
    if (ancienne)
        ancienne->_Release();
}
void CopierReference(const void* ASource, void* ADestination) noexcept {
    IInterface* i = ReferenceDe(ASource);
    if (i == ReferenceDe(ADestination))
        return;
    if (i)
        i->_AddRef();
    PoserReference(ADestination, i);
}
std::unique_ptr<TConteneurParametre> ConteneurReference(std::string_view ANom) {
    auto c = std::make_unique<TConteneurParametreReference>(ANom);
    c->SetLiberation([](void* AAdresse) { PoserReference(AAdresse, nullptr); });
    return c;
}
// The object item (class name, then form), or in place the form alone.
void SerialiserReference(TConteneurParametre& AConteneur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat,
                         bool AEnPlace) {
    IInterface* i = ReferenceDe(AConteneur.GetAdresseValeur());
    if (!AEnPlace)
        AFormateur.EcrireObjet(i, AFormat);
    else if (i)
        (AFormat ? AFormat : TFSTout::Classe())->Ecrire(i, AFormateur, AFormat);
}

// Reads into the object held (in place), or an object of AAttendu; with AGuid, the object must
// support it (the slot then holds its IInterface pointer).
void DeserialiserReference(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                           TypeClasseFormatSerialisation AFormat, bool AEnPlace, const TTypeObjetAttendu& AAttendu,
                           const TGuid* AGuid) {
    void* adresse = AConteneur.GetAdresseValeur();
    if (AEnPlace) {
        if (IInterface* i = ReferenceDe(adresse))
            (AFormat ? AFormat : TFSTout::Classe())->Lire(i, AFormateur, AFormat);
        return;
    }
    TRef<IInterface> o = AFormateur.LireObjet(AFormat, AAttendu);
    IInterface* i = nullptr;
    void* support = nullptr;
    if (o && (!AGuid || (o->QueryInterface(*AGuid, &support) == 0 && support))) {
        i = o.Get();
        i->_AddRef();
        if (support)
            o->_Release();
    }
    PoserReference(adresse, i);
}

} // namespace

std::unique_ptr<TConteneurParametre> TSerialisateurParametreInterface::CreerConteneur(std::string_view ANom) {
    return ConteneurReference(ANom);
}
void TSerialisateurParametreInterface::CopierValeur(const void* ASource, void* ADestination, bool) {
    CopierReference(ASource, ADestination);
}
void TSerialisateurParametreInterface::LibererValeur(void* AAdresse, bool) {
    PoserReference(AAdresse, nullptr);
}
void TSerialisateurParametreInterface::Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                  TypeClasseFormatSerialisation AFormat, bool AEnPlace) {
    SerialiserReference(AConteneur, AFormateur, AFormat, AEnPlace);
}
void TSerialisateurParametreInterface::Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                    TypeClasseFormatSerialisation AFormat, bool AEnPlace) {
    TTypeObjetAttendu attendu;
    attendu.Interface = &FGuid;
    DeserialiserReference(AConteneur, AFormateur, AFormat, AEnPlace, attendu, &FGuid);
}
void TSerialisateurParametreInterface::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametre::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireGUID(FGuid);
}
void TSerialisateurParametreInterface::DeserialiserTout(IFormatter& AFormateur,
                                                        TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametre::DeserialiserTout(AFormateur, AFormat);
    FGuid = AFormateur.LireGUID();
}
void TSerialisateurParametreInterface::SerialiserPourTrace(IFormatter& AFormateur,
                                                           TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametre::SerialiserPourTrace(AFormateur, AFormat);
    AFormateur.DebutEcritureElement("Guid");
    AFormateur.EcrireGUID(FGuid);
    AFormateur.FinEcritureElement();
}

// Objects: the interface family's slot, any serialisable class.
std::unique_ptr<TConteneurParametre> TSerialisateurParametreObject::CreerConteneur(std::string_view ANom) {
    return ConteneurReference(ANom);
}
void TSerialisateurParametreObject::CopierValeur(const void* ASource, void* ADestination, bool) {
    CopierReference(ASource, ADestination);
}
void TSerialisateurParametreObject::LibererValeur(void* AAdresse, bool) {
    PoserReference(AAdresse, nullptr);
}
void TSerialisateurParametreObject::Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                               TypeClasseFormatSerialisation AFormat, bool AEnPlace) {
    SerialiserReference(AConteneur, AFormateur, AFormat, AEnPlace);
}
void TSerialisateurParametreObject::Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                 TypeClasseFormatSerialisation AFormat, bool AEnPlace) {
    TTypeObjetAttendu attendu;
    attendu.Classe = &TObjetSerialisable::InfoClasse();
    DeserialiserReference(AConteneur, AFormateur, AFormat, AEnPlace, attendu, nullptr);
}

// ---- Records ----

std::unique_ptr<TConteneurParametre> TSerialisateurParametreRecord::CreerConteneur(std::string_view ANom) {
    auto c = std::make_unique<TConteneurParametreRaw>(ANom, FTaille);
    c->SetNombreSousConteneurs(FChamps.GetNombre());
    for (int32_t k = 0; k < FChamps.GetNombre(); ++k)
        c->SetSousConteneur(k, FChamps[k].CreerConteneur());
    TRef<ISerialisateurParametre> moi(this);
    c->SetLiberation([moi](void* AAdresse) { moi->LibererValeur(AAdresse, true); });
    return c;
}

void TSerialisateurParametreRecord::LibererConteneur(std::unique_ptr<TConteneurParametre> AConteneur,
                                                     bool ALiberer) {
    if (!AConteneur)
        return;
    for (int32_t k = 0; k < FChamps.GetNombre() && k < AConteneur->GetNombreSousConteneurs(); ++k) {
        if (auto sous = AConteneur->DetacherSousConteneur(k))
            FChamps[k].LibererConteneur(std::move(sous), ALiberer);
    }
    TSerialisateurParametre::LibererConteneur(std::move(AConteneur), ALiberer);
}

void TSerialisateurParametreRecord::CopierValeur(const void* ASource, void* ADestination, bool ALiberer) {
    for (int32_t k = 0; k < FChamps.GetNombre(); ++k) {
        const auto& champ = FChamps[k];
        champ.CopierValeur(static_cast<const uint8_t*>(ASource) + champ.GetOffset(),
                           static_cast<uint8_t*>(ADestination) + champ.GetOffset(), ALiberer);
    }
}

void TSerialisateurParametreRecord::LibererValeur(void* AAdresse, bool ALiberer) {
    for (int32_t k = 0; k < FChamps.GetNombre(); ++k)
        FChamps[k].LibererValeur(static_cast<uint8_t*>(AAdresse) + FChamps[k].GetOffset(), ALiberer);
}

void TSerialisateurParametreRecord::Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                               TypeClasseFormatSerialisation AFormat, bool AEnPlace) {
    auto* octets = static_cast<const uint8_t*>(AConteneur.GetAdresseValeur());
    for (int32_t k = 0; k < FChamps.GetNombre(); ++k)
        FChamps[k].CopierValeur(octets + FChamps[k].GetOffset(),
                                AConteneur.GetSousConteneur(k)->GetAdresseValeur(), false);
    for (int32_t k = 0; k < FChamps.GetNombre(); ++k)
        FChamps[k].Serialiser(*AConteneur.GetSousConteneur(k), AFormateur, AFormat, AEnPlace);
}

void TSerialisateurParametreRecord::Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                 TypeClasseFormatSerialisation AFormat, bool AEnPlace) {
    auto* octets = static_cast<uint8_t*>(AConteneur.GetAdresseValeur());
    for (int32_t k = 0; k < FChamps.GetNombre(); ++k) {
        TConteneurParametre& sous = *AConteneur.GetSousConteneur(k);
        FChamps[k].Deserialiser(sous, AFormateur, AFormat, AEnPlace);
        FChamps[k].CopierValeur(sous.GetAdresseValeur(), octets + FChamps[k].GetOffset(), false);
    }
}

void TSerialisateurParametreRecord::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametre::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireBoolean(FCompacte);
    FChamps.Serialiser(AFormateur, AFormat);
}

void TSerialisateurParametreRecord::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametre::DeserialiserTout(AFormateur, AFormat);
    FCompacte = AFormateur.LireBoolean();
    FChamps.Deserialiser(AFormateur, AFormat);
    CalculerDisposition();
}

void TSerialisateurParametreRecord::SerialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    AFormateur.EcrireInteger(FTaille);
    FChamps.Serialiser(AFormateur, TFSSerialisationGeneriqueV1SousParametre::Classe());
}

void TSerialisateurParametreRecord::DeserialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    (void)AFormateur.LireInteger();
    FCompacte = false;
    FChamps.Deserialiser(AFormateur, TFSSerialisationGeneriqueV1SousParametre::Classe());
    CalculerDisposition();
}

void TSerialisateurParametreRecord::SerialiserPourTrace(IFormatter& AFormateur,
                                                        TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametre::SerialiserPourTrace(AFormateur, AFormat);
    AFormateur.DebutEcritureElement("Taille");
    AFormateur.EcrireInteger(FTaille);
    AFormateur.FinEcritureElement();
    AFormateur.DebutEcritureElement("InfoChamps");
    FChamps.SerialiserPourTrace(AFormateur, AFormat);
    AFormateur.FinEcritureElement();
}

// ---- Arrays ----

void TSerialisateurParametreTableau::AjouterSousConteneurs(TConteneurParametre& AConteneur) {
    AConteneur.SetNombreSousConteneurs(2);
    AConteneur.SetSousConteneur(0, FSousParametres[0].CreerConteneur());
    AConteneur.SetSousConteneur(1, FSousParametres[1].CreerConteneur());
}

int32_t TSerialisateurParametreTableau::TailleElement() {
    auto e = GetSerialisateurElement();
    return e ? e->GetTaille() : 0;
}

void TSerialisateurParametreTableau::LibererConteneur(std::unique_ptr<TConteneurParametre> AConteneur,
                                                      bool ALiberer) {
    if (!AConteneur)
        return;
    for (int32_t k = 0; k < AConteneur->GetNombreSousConteneurs(); ++k) {
        if (auto sous = AConteneur->DetacherSousConteneur(k))
            FSousParametres[k].LibererConteneur(std::move(sous), false);
    }
    AConteneur->SetNombreSousConteneurs(0);
    TSerialisateurParametre::LibererConteneur(std::move(AConteneur), ALiberer);
}

void TSerialisateurParametreTableau::VerifierNombre(IFormatter& AFormateur, int64_t ANombre) {
    // An element of no size still costs a turn of the loop: counted as one byte.
    int64_t taille = std::max<int64_t>(TailleElement(), 1);
    if (ANombre < 0 || ANombre > 4 * AFormateur.GetFlux().GetTaille() / taille)
        throw EReadError(SErreurLectureFlux);
}

void TSerialisateurParametreTableau::SerialiserElements(TConteneurParametre& AConteneur, uint8_t* APremier,
                                                        int64_t ANombre, IFormatter& AFormateur,
                                                        TypeClasseFormatSerialisation AFormat, bool AEnPlace) {
    TConteneurParametre& element = *AConteneur.GetSousConteneur(0);
    TConteneurParametre& indice = *AConteneur.GetSousConteneur(1);
    const int64_t taille = TailleElement();
    AFormateur.ReserverCapacite(taille * ANombre);
    for (int64_t i = 0; i < ANombre; ++i) {
        int32_t k = static_cast<int32_t>(i);
        FSousParametres[1].CopierValeur(&k, indice.GetAdresseValeur(), false);
        FSousParametres[0].CopierValeur(APremier + i * taille, element.GetAdresseValeur(), false);
        FSousParametres[0].Serialiser(element, AFormateur, AFormat, AEnPlace);
    }
}

void TSerialisateurParametreTableau::DeserialiserElements(TConteneurParametre& AConteneur, uint8_t* APremier,
                                                          int64_t ANombre, IFormatter& AFormateur,
                                                          TypeClasseFormatSerialisation AFormat, bool AEnPlace) {
    TConteneurParametre& element = *AConteneur.GetSousConteneur(0);
    TConteneurParametre& indice = *AConteneur.GetSousConteneur(1);
    const int64_t taille = TailleElement();
    for (int64_t i = 0; i < ANombre; ++i) {
        int32_t k = static_cast<int32_t>(i);
        FSousParametres[1].CopierValeur(&k, indice.GetAdresseValeur(), false);
        FSousParametres[0].Deserialiser(element, AFormateur, AFormat, AEnPlace);
        FSousParametres[0].CopierValeur(element.GetAdresseValeur(), APremier + i * taille, false);
    }
}

void TSerialisateurParametreTableau::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametre::SerialiserTout(AFormateur, AFormat);
    FSousParametres[0].SerialiserTout(AFormateur, AFormat);
}
void TSerialisateurParametreTableau::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametre::DeserialiserTout(AFormateur, AFormat);
    FSousParametres[0].DeserialiserTout(AFormateur, AFormat);
}
void TSerialisateurParametreTableau::SerialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    FSousParametres[0].SerialiserSousParametre(AFormateur, TFSSerialisationGeneriqueV1SousParametre::Classe());
}
void TSerialisateurParametreTableau::DeserialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    FSousParametres[0].DeserialiserSousParametre(AFormateur, TFSSerialisationGeneriqueV1SousParametre::Classe());
}
void TSerialisateurParametreTableau::SerialiserPourTrace(IFormatter& AFormateur,
                                                         TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametre::SerialiserPourTrace(AFormateur, AFormat);
    AFormateur.DebutEcritureElement("SousParametreElements");
    FSousParametres[0].SerialiserPourTrace(AFormateur, AFormat);
    AFormateur.FinEcritureElement();
    AFormateur.DebutEcritureElement("SousParametreIndices");
    FSousParametres[1].SerialiserPourTrace(AFormateur, AFormat);
    AFormateur.FinEcritureElement();
}

// Dynamic arrays: a block of a counter, a length and the elements; the slot designates the first.
namespace {

struct alignas(16) TEnteteTableau {
    int32_t References;
    int64_t Longueur;
};
TEnteteTableau* EnteteTableau(void* APremier) noexcept {
    return reinterpret_cast<TEnteteTableau*>(static_cast<uint8_t*>(APremier) - sizeof(TEnteteTableau));
}

} // namespace

int64_t LongueurTableauDynamique(const void* AAdresse) noexcept {
    void* p = ElementsTableauDynamique(AAdresse);
    return p ? EnteteTableau(p)->Longueur : 0;
}

void LacherTableauDynamique(void* AAdresse, int32_t ATailleElement, void (*ALibererElement)(void*)) {
    void* p = ElementsTableauDynamique(AAdresse);
    if (!p)
        return;
    void* nil = nullptr;
    std::memcpy(AAdresse, &nil, sizeof nil);
    TEnteteTableau* e = EnteteTableau(p);
    if (--e->References > 0)
        return;
    for (int64_t i = 0; i < e->Longueur; ++i)
        ALibererElement(static_cast<uint8_t*>(p) + i * ATailleElement);
    ::operator delete(e, std::align_val_t(alignof(TEnteteTableau)));
}

void PoserNouveauTableauDynamique(void* AAdresse, int64_t ANombre, int32_t ATailleElement) {
    void* premier = nullptr;
    if (ANombre > 0) {
        const size_t taille = static_cast<size_t>(ATailleElement) * static_cast<size_t>(ANombre);
        void* bloc = ::operator new(sizeof(TEnteteTableau) + taille, std::align_val_t(alignof(TEnteteTableau)));
        std::memset(bloc, 0, sizeof(TEnteteTableau) + taille);
        auto* e = static_cast<TEnteteTableau*>(bloc);
        e->References = 1;
        e->Longueur = ANombre;
        premier = e + 1;
    }
    std::memcpy(AAdresse, &premier, sizeof premier);
}

void TSerialisateurParametreTableauDynamique::ChangerReferences(void* AAdresse, int32_t AChangement,
                                                                bool ALiberer) {
    void* p = ElementsTableauDynamique(AAdresse);
    if (!p)
        return;
    TEnteteTableau* e = EnteteTableau(p);
    int32_t n = e->References + AChangement;
    if (n >= 1) {
        e->References = n;
        return;
    }
    if (n < 0)
        return;
    const int64_t taille = TailleElement();
    for (int64_t i = 0; i < e->Longueur; ++i)
        GetSousParametres()[0].LibererValeur(static_cast<uint8_t*>(p) + i * taille, ALiberer);
    ::operator delete(e, std::align_val_t(alignof(TEnteteTableau)));
}

void TSerialisateurParametreTableauDynamique::Allouer(void* AAdresse, int64_t ANombre) {
    ChangerReferences(AAdresse, -1, true);
    void* nil = nullptr;
    std::memcpy(AAdresse, &nil, sizeof nil); // nothing freed stays in the slot should allocating fail
    PoserNouveauTableauDynamique(AAdresse, ANombre, TailleElement());
}

std::unique_ptr<TConteneurParametre> TSerialisateurParametreTableauDynamique::CreerConteneur(std::string_view ANom) {
    auto c = std::make_unique<TConteneurParametreReference>(ANom);
    AjouterSousConteneurs(*c);
    TRef<ISerialisateurParametre> moi(this);
    c->SetLiberation([moi](void* AAdresse) { moi->LibererValeur(AAdresse, true); });
    return c;
}

void TSerialisateurParametreTableauDynamique::CopierValeur(const void* ASource, void* ADestination, bool ALiberer) {
    void* p = ElementsTableauDynamique(ASource);
    if (p == ElementsTableauDynamique(ADestination))
        return;
    ChangerReferences(const_cast<void*>(ASource), 1, ALiberer);
    ChangerReferences(ADestination, -1, ALiberer);
    std::memcpy(ADestination, &p, sizeof p);
}

void TSerialisateurParametreTableauDynamique::LibererValeur(void* AAdresse, bool ALiberer) {
    ChangerReferences(AAdresse, -1, ALiberer);
    void* nil = nullptr;
    std::memcpy(AAdresse, &nil, sizeof nil);
}

void TSerialisateurParametreTableauDynamique::Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                         TypeClasseFormatSerialisation AFormat, bool AEnPlace) {
    void* adresse = AConteneur.GetAdresseValeur();
    int64_t n = LongueurTableauDynamique(adresse);
    AFormateur.EcrireInteger(static_cast<int32_t>(n));
    SerialiserElements(AConteneur, static_cast<uint8_t*>(ElementsTableauDynamique(adresse)), n, AFormateur, AFormat,
                       AEnPlace);
}

void TSerialisateurParametreTableauDynamique::Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                           TypeClasseFormatSerialisation AFormat, bool AEnPlace) {
    void* adresse = AConteneur.GetAdresseValeur();
    LibererValeur(adresse, false);
    int32_t n = AFormateur.LireInteger();
    VerifierNombre(AFormateur, n);
    Allouer(adresse, n);
    DeserialiserElements(AConteneur, static_cast<uint8_t*>(ElementsTableauDynamique(adresse)), n, AFormateur,
                         AFormat, AEnPlace);
}

// Open arrays.
std::unique_ptr<TConteneurParametre> TSerialisateurParametreTableauOuvert::CreerConteneur(std::string_view ANom) {
    auto c = std::make_unique<TConteneurParametreTableauOuvert>(ANom);
    AjouterSousConteneurs(*c);
    // Only the elements received belong to the container.
    TRef<ISerialisateurParametre> moi(this);
    auto* stockage = &c->GetStockage();
    c->SetLiberation([moi, stockage](void* AAdresse) {
        TypeTableauOuvert t;
        std::memcpy(&t, AAdresse, sizeof t);
        if (t.Premier && t.Premier == stockage->data())
            moi->LibererValeur(AAdresse, true);
    });
    return c;
}

void TSerialisateurParametreTableauOuvert::CopierValeur(const void* ASource, void* ADestination, bool) {
    std::memcpy(ADestination, ASource, sizeof(TypeTableauOuvert));
}

void TSerialisateurParametreTableauOuvert::LibererValeur(void* AAdresse, bool ALiberer) {
    if (!ALiberer)
        return;
    TypeTableauOuvert t;
    std::memcpy(&t, AAdresse, sizeof t);
    const int64_t taille = TailleElement();
    for (int64_t i = 0; t.Premier && i <= t.IndiceMax; ++i)
        GetSousParametres()[0].LibererValeur(static_cast<uint8_t*>(t.Premier) + i * taille, true);
}

void TSerialisateurParametreTableauOuvert::Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                      TypeClasseFormatSerialisation AFormat, bool AEnPlace) {
    TypeTableauOuvert t;
    std::memcpy(&t, AConteneur.GetAdresseValeur(), sizeof t);
    AFormateur.EcrireInteger(t.IndiceMax);
    SerialiserElements(AConteneur, static_cast<uint8_t*>(t.Premier), int64_t(t.IndiceMax) + 1, AFormateur, AFormat,
                       AEnPlace);
}

void TSerialisateurParametreTableauOuvert::Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                        TypeClasseFormatSerialisation AFormat, bool AEnPlace) {
    auto& c = dynamic_cast<TConteneurParametreTableauOuvert&>(AConteneur);
    int32_t max = AFormateur.LireInteger();
    VerifierNombre(AFormateur, int64_t(max) + 1);
    const int64_t taille = TailleElement();
    std::vector<uint8_t> stockage(static_cast<size_t>(taille * (int64_t(max) + 1)));
    TypeTableauOuvert t{stockage.data(), max};
    try {
        DeserialiserElements(AConteneur, stockage.data(), int64_t(max) + 1, AFormateur, AFormat, AEnPlace);
    } catch (...) {
        TypeTableauOuvert partiel{stockage.data(), max};
        LibererValeur(&partiel, true);
        throw;
    }
    // The elements received before, if the container held some, are released with their storage.
    TypeTableauOuvert ancien;
    std::memcpy(&ancien, AConteneur.GetAdresseValeur(), sizeof ancien);
    if (ancien.Premier && ancien.Premier == c.GetStockage().data())
        LibererValeur(&ancien, true);
    c.GetStockage() = std::move(stockage);
    t.Premier = c.GetStockage().empty() ? nullptr : c.GetStockage().data();
    std::memcpy(AConteneur.GetAdresseValeur(), &t, sizeof t);
}

// Fixed-size arrays.
std::unique_ptr<TConteneurParametre> TSerialisateurParametreTableauTailleFixe::CreerConteneur(std::string_view ANom) {
    auto c = std::make_unique<TConteneurParametreRaw>(ANom, GetTaille());
    AjouterSousConteneurs(*c);
    TRef<ISerialisateurParametre> moi(this);
    c->SetLiberation([moi](void* AAdresse) { moi->LibererValeur(AAdresse, true); });
    return c;
}

void TSerialisateurParametreTableauTailleFixe::CopierValeur(const void* ASource, void* ADestination, bool ALiberer) {
    const int64_t taille = TailleElement();
    for (int64_t i = 0; i < FNombreElements; ++i)
        GetSousParametres()[0].CopierValeur(static_cast<const uint8_t*>(ASource) + i * taille,
                                            static_cast<uint8_t*>(ADestination) + i * taille, ALiberer);
}

void TSerialisateurParametreTableauTailleFixe::LibererValeur(void* AAdresse, bool ALiberer) {
    const int64_t taille = TailleElement();
    for (int64_t i = 0; i < FNombreElements; ++i)
        GetSousParametres()[0].LibererValeur(static_cast<uint8_t*>(AAdresse) + i * taille, ALiberer);
}

void TSerialisateurParametreTableauTailleFixe::Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                          TypeClasseFormatSerialisation AFormat, bool AEnPlace) {
    SerialiserElements(AConteneur, static_cast<uint8_t*>(AConteneur.GetAdresseValeur()), FNombreElements, AFormateur,
                       AFormat, AEnPlace);
}

void TSerialisateurParametreTableauTailleFixe::Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                            TypeClasseFormatSerialisation AFormat, bool AEnPlace) {
    DeserialiserElements(AConteneur, static_cast<uint8_t*>(AConteneur.GetAdresseValeur()), FNombreElements,
                         AFormateur, AFormat, AEnPlace);
}

void TSerialisateurParametreTableauTailleFixe::SerialiserTout(IFormatter& AFormateur,
                                                              TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametreTableau::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireInteger(FNombreElements);
}

void TSerialisateurParametreTableauTailleFixe::DeserialiserTout(IFormatter& AFormateur,
                                                                TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametreTableau::DeserialiserTout(AFormateur, AFormat);
    int32_t n = AFormateur.LireInteger();
    // The elements are allocated inline per call: bounded like a raw value.
    if (n < 0 || int64_t(n) * std::max(TailleElement(), 1) > TSerialisateurParametreRecord::TailleMaximale)
        throw EReadError(SErreurLectureFlux);
    FNombreElements = n;
}

void TSerialisateurParametreTableauTailleFixe::SerialiserPourTrace(IFormatter& AFormateur,
                                                                   TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametreTableau::SerialiserPourTrace(AFormateur, AFormat);
    AFormateur.DebutEcritureElement("NombreElements");
    AFormateur.EcrireInteger(FNombreElements);
    AFormateur.FinEcritureElement();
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

namespace detail {
void PoserObjetModele(void* AModele, TObjetInterfacable* AObjet) {
    IInterface* i = AObjet ? AObjet->CommeInterface() : nullptr;
    if (i)
        i->_AddRef();
    PoserReference(AModele, i);
}
} // namespace detail

} // namespace qv
