#include "CommunProduits/base/ExceptionSerialisable.h"

#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/FormateurBinaire.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace qv {

namespace {

constexpr const char* SExceptionNonTransmise =
    "Une exception s'est produite mais n'a pas pu être transmise (%s).";
constexpr const char* SFluxSansException = "Le flux ne contient pas d'exception.";

// The cycle numbers as the formatters carry them: a set of 1..62 in 8 bytes, bit n for cycle n.
const TInfoType& InfoTypeNumerosCycles() {
    static const TInfoType info = [] {
        static TInfoType element = InfoType<TypeNumeroCycle>();
        element.Min = CPremierCycle;
        element.Max = CDernierCycle;
        TInfoType i;
        i.Nom = "TypeNumerosCycles";
        i.Genre = TypeGenreType::Ensemble;
        i.Min = CPremierCycle;
        i.Max = CDernierCycle;
        i.Element = &element;
        return i;
    }();
    return info;
}

// The class name reported for an exception that cannot cross as itself.
std::string NomClasseException(const std::exception& AException) {
    if (const auto* e = dynamic_cast<const Exception*>(&AException))
        return e->NomClasse();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(
        abi::__cxa_demangle(typeid(AException).name(), nullptr, nullptr, &status), std::free);
    std::string nom = status == 0 && d ? d.get() : typeid(AException).name();
    if (auto p = nom.rfind("::"); p != std::string::npos && nom.find('<') == std::string::npos)
        nom.erase(0, p + 2);
    return nom;
}

} // namespace

const TInfoClasse& ClasseException() noexcept {
    static const TInfoClasse c{"Exception", &ClasseRacine()};
    return c;
}

// ---- EExceptionSerialisable ----

const TInfoClasseException& EExceptionSerialisable::InfoClasse() noexcept {
    static const TInfoClasseException info{
        {"EExceptionSerialisable", &ClasseException(), &EExceptionSerialisable::DeclarerInstanciateurs},
        detail::FabriqueException<EExceptionSerialisable>()};
    return info;
}

TRef<IMetaInfoClasse> EExceptionSerialisable::DeclarerMetaInfoClasse() {
    return qv::DeclarerMetaInfoClasse(InfoClasse());
}

TRef<IMetaInfoClasse> EExceptionSerialisable::GetMetaInfoClasse() {
    return qv::DeclarerMetaInfoClasse(*ClasseObjet());
}

int32_t EExceptionSerialisable::QueryInterface(const TGuid& AIID, void** AObj) {
    *AObj = nullptr;
    return ObtenirInterface(AIID, AObj) ? S_OK : E_NOINTERFACE;
}

bool EExceptionSerialisable::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (AIID == IInterface::IID)
        *AObj = CommeInterface();
    else if (AIID == IFSTout::IID)
        *AObj = static_cast<IFSTout*>(this);
    else if (AIID == IAvecMetaInfoClasse::IID)
        *AObj = static_cast<IAvecMetaInfoClasse*>(this);
    else
        return false;
    _AddRef();
    return true;
}

int32_t EExceptionSerialisable::_AddRef() {
    if (!FLibereParReferences)
        return 1;
    return FCompteurReferences.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t EExceptionSerialisable::_Release() {
    if (!FLibereParReferences)
        return 1;
    const int32_t r = FCompteurReferences.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (r == 0)
        delete this;
    return r;
}

void EExceptionSerialisable::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    AFormateur.EcrireString(Message());
}

void EExceptionSerialisable::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    SetMessage(AFormateur.LireString());
}

void EExceptionSerialisable::DeclarerInstanciateurs(const TInfoClasse& AClasse, IMetaInfo& AEntree) {
    const auto& c = static_cast<const TInfoClasseException&>(AClasse);
    if (!c.Creer)
        return;
    AEntree.AjouterExtension(IInstanciateur::IID, Creer<TInstanciateurExceptionSerialisable>(c).Get());
}

TRef<IInterface> EExceptionSerialisable::InstancierPourLecteur(const TInfoClasseException& AClasse) {
    if (!AClasse.Creer)
        return {};
    EExceptionSerialisable* e = AClasse.Creer();
    e->FLibereParReferences = true;
    return TRef<IInterface>(e->CommeInterface());
}

std::unique_ptr<EExceptionSerialisable> EExceptionSerialisable::PrendrePossession(TRef<IInterface> AObjet) {
    auto* e = dynamic_cast<EExceptionSerialisable*>(AObjet.Get());
    // A raised exception belongs to the run time, and one still referenced elsewhere would be freed twice.
    if (!e || !e->FLibereParReferences || e->FCompteurReferences.load(std::memory_order_acquire) != 1)
        return nullptr;
    e->FLibereParReferences = false;
    AObjet.Detacher();
    return std::unique_ptr<EExceptionSerialisable>(e);
}

TRef<IInterface> TInstanciateurExceptionSerialisable::Instancier() {
    return EExceptionSerialisable::InstancierPourLecteur(static_cast<const TInfoClasseException&>(*Classe()));
}

// ---- Descendants ----

void EExceptionSerialisableAvecTitre::SerialiserTout(IFormatter& AFormateur,
                                                     TypeClasseFormatSerialisation AFormat) {
    EExceptionSerialisable::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireString(FTitre);
}

void EExceptionSerialisableAvecTitre::DeserialiserTout(IFormatter& AFormateur,
                                                       TypeClasseFormatSerialisation AFormat) {
    EExceptionSerialisable::DeserialiserTout(AFormateur, AFormat);
    FTitre = AFormateur.LireString();
}

void EExceptionRendueSerialisable::SerialiserTout(IFormatter& AFormateur,
                                                  TypeClasseFormatSerialisation AFormat) {
    EExceptionSerialisable::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireString(FNomClasseExceptionOrigine);
}

void EExceptionRendueSerialisable::DeserialiserTout(IFormatter& AFormateur,
                                                    TypeClasseFormatSerialisation AFormat) {
    EExceptionSerialisable::DeserialiserTout(AFormateur, AFormat);
    FNomClasseExceptionOrigine = AFormateur.LireString();
}

void EContenuArticleAvecRefInvalide::SerialiserTout(IFormatter& AFormateur,
                                                    TypeClasseFormatSerialisation AFormat) {
    EExceptionSerialisable::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireClasse(ClasseXi);
}

void EContenuArticleAvecRefInvalide::DeserialiserTout(IFormatter& AFormateur,
                                                      TypeClasseFormatSerialisation AFormat) {
    EExceptionSerialisable::DeserialiserTout(AFormateur, AFormat);
    ClasseXi = AFormateur.LireClasse();
}

void EReferenceInvalide::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    EExceptionSerialisable::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireClasse(ClasseXi);
    AFormateur.EcrireCardinal(Numero);
}

void EReferenceInvalide::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    EExceptionSerialisable::DeserialiserTout(AFormateur, AFormat);
    ClasseXi = AFormateur.LireClasse();
    Numero = AFormateur.LireCardinal();
}

EAmenagementDomaineFerie::EAmenagementDomaineFerie(TypeDomaine ADomaine, std::string AMessage)
    : EOperationNonApplicable(std::move(AMessage)) {
    // Bits 0 and 63 are no cycle and could not be written.
    FCyclesConflit.Bits = ADomaine.Valeur & CMasqueCycles;
}

void EAmenagementDomaineFerie::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    EOperationNonApplicable::SerialiserTout(AFormateur, AFormat);
    AFormateur.GetMethodesParametrees().EcrireValeur(&FCyclesConflit, TypeOptionsFormateur::Aucune,
                                                     InfoTypeNumerosCycles());
}

void EAmenagementDomaineFerie::DeserialiserTout(IFormatter& AFormateur,
                                                TypeClasseFormatSerialisation AFormat) {
    EOperationNonApplicable::DeserialiserTout(AFormateur, AFormat);
    TypeNumerosCycles cycles;
    AFormateur.GetMethodesParametrees().LireValeur(&cycles, TypeOptionsFormateur::Aucune,
                                                   InfoTypeNumerosCycles());
    FCyclesConflit = cycles;
}

// ---- Transport between peers ----

std::vector<uint8_t> SerialiserException(const std::exception& AException,
                                         IContexteSerialisation* AContexte) {
    TBinaryFormatter f(TEncodage::UTF8());
    f.SetContexte(AContexte);
    if (const auto* e = dynamic_cast<const EExceptionSerialisable*>(&AException)) {
        // Writing reads the exception only; its interfaces are not const.
        f.EcrireObjet(const_cast<EExceptionSerialisable*>(e)->CommeInterface(), TFSTout::Classe());
    } else {
        EExceptionRendueSerialisable rendue(AException.what(), NomClasseException(AException));
        f.EcrireObjet(rendue.CommeInterface(), TFSTout::Classe());
    }
    return static_cast<TFluxMemoire&>(f.GetFlux()).Copier();
}

std::unique_ptr<Exception> DeserialiserException(std::span<const uint8_t> AOctets,
                                                 IContexteSerialisation* AContexte) {
    try {
        TFluxMemoire flux(AOctets);
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        f.SetContexte(AContexte);
        TTypeObjetAttendu attendu;
        attendu.Classe = &ClasseException();
        TRef<IInterface> objet = f.LireInstance(TFSTout::Classe(), attendu);
        std::unique_ptr<EExceptionSerialisable> e =
            EExceptionSerialisable::PrendrePossession(std::move(objet));
        if (!e)
            throw Exception(SFluxSansException);
        return e;
    } catch (const Exception& e) {
        return std::make_unique<Exception>(Formater(SExceptionNonTransmise, {e.Message()}));
    }
}

void LeverException(const Exception& AException) {
    if (const auto* e = dynamic_cast<const EExceptionSerialisable*>(&AException))
        e->Lever();
    throw AException;
}

// ---- Start-up declarations ----

void DeclarerClassesExceptionSerialisable_Base() {
    EExceptionSerialisable::DeclarerMetaInfoClasse();
    EExceptionSerialisableAvecTitre::DeclarerMetaInfoClasse();
    EExceptionRendueSerialisable::DeclarerMetaInfoClasse();
    EArgumentInvalide::DeclarerMetaInfoClasse();
    EContenuArticleAvecRefInvalide::DeclarerMetaInfoClasse();
    EReferenceInvalide::DeclarerMetaInfoClasse();
    EOperationNonApplicable::DeclarerMetaInfoClasse();
    EEtapeRefusee::DeclarerMetaInfoClasse();
    EAmenagementDomaineFerie::DeclarerMetaInfoClasse();
    EErreurAnormale::DeclarerMetaInfoClasse();
    EExceptionValeurObligatoire::DeclarerMetaInfoClasse();
    EExceptionDoublon::DeclarerMetaInfoClasse();
    EErreurModificationImpossible::DeclarerMetaInfoClasse();
    EErreurCreationImpossible::DeclarerMetaInfoClasse();
    EErreurSuppressionImpossible::DeclarerMetaInfoClasse();
}

} // namespace qv
