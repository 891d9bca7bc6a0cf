#pragma once
// Exceptions that cross to a peer. Such an exception writes itself through a formatter and is
// rebuilt on the other side as an object of the same class, found by name in the meta-information
// registry; any other exception is replaced, before it crosses, by an EExceptionRendueSerialisable
// that keeps its message and its class name.
//
//   class EMonErreur : public EExceptionSerialisable {
//       QV_CLASSE_EXCEPTION_SERIALISABLE(EMonErreur, EExceptionSerialisable)
//       using EExceptionSerialisable::EExceptionSerialisable;   // Create(message)
//   };
//
// and EMonErreur::DeclarerMetaInfoClasse() from its library's declaration function: a class that
// was never declared cannot be rebuilt by a peer.
//
// The interface side is not reference-counted: a raised exception lives as long as the C++ exception
// object, and adding or releasing a reference answers 1. The only exception objects that references
// free are those a reader creates, until DeserialiserException takes them over: a reading that fails
// half-way then frees its object.
#include "CommunProduits/base/Domaine.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/InfoType.h"
#include "CommunProduits/base/Serialisable.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qv {

// The class reference of the root exception: a reader that expects an exception refuses any class
// outside it.
const TInfoClasse& ClasseException() noexcept;

class EExceptionSerialisable;

// Descriptor of an exception class: adds its virtual constructor, called with an empty message (or
// no result), null for a class a reader cannot create.
struct TInfoClasseException : TInfoClasse {
    EExceptionSerialisable* (*Creer)() = nullptr;
};

class EExceptionSerialisable : public Exception, public IFSTout, public IAvecMetaInfoClasse {
public:
    explicit EExceptionSerialisable(std::string AMessage) : Exception(std::move(AMessage)) {}
    // A copy is a raised exception: never freed by references.
    EExceptionSerialisable(const EExceptionSerialisable& AAutre)
        : IInterface(AAutre), Exception(AAutre), IFSTout(AAutre), IAvecMetaInfoClasse(AAutre) {}
    EExceptionSerialisable& operator=(const EExceptionSerialisable&) = delete;
    ~EExceptionSerialisable() override = default;

    int32_t QueryInterface(const TGuid& AIID, void** AObj) override;
    int32_t _AddRef() override;
    int32_t _Release() override;
    // Stores a counted pointer to the AIID interface; descendants add their own interfaces.
    virtual bool ObtenirInterface(const TGuid& AIID, void** AObj);
    IInterface* CommeInterface() noexcept { return static_cast<IFSTout*>(this); }

    static const TInfoClasseException& InfoClasse() noexcept;
    static TRef<IMetaInfoClasse> DeclarerMetaInfoClasse();
    // The exception's actual class.
    virtual TClasse ClasseObjet() const noexcept { return &InfoClasse(); }
    const char* NomClasse() const noexcept override { return "EExceptionSerialisable"; }
    // Raises a copy of this exception with its actual class.
    [[noreturn]] virtual void Lever() const { throw *this; }

    // The message; descendants write their fields after their parent's.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    TRef<IMetaInfoClasse> GetMetaInfoClasse() override;
    // Attaches a TInstanciateurExceptionSerialisable under IInstanciateur (nothing when the class
    // cannot be created).
    static void DeclarerInstanciateurs(const TInfoClasse& AClasse, IMetaInfo& AEntree);

    // Takes over an exception created by a reader: the object is no longer freed by references.
    // Null when AObjet is no serialisable exception or is still referenced elsewhere.
    static std::unique_ptr<EExceptionSerialisable> PrendrePossession(TRef<IInterface> AObjet);

    // A new exception of AClasse for a reader, freed with its last reference; empty when the class
    // cannot be created.
    static TRef<IInterface> InstancierPourLecteur(const TInfoClasseException& AClasse);

private:
    std::atomic<int32_t> FCompteurReferences{0};
    bool FLibereParReferences = false;
};

namespace detail {
template <class E> constexpr auto FabriqueException() {
    if constexpr (!std::is_abstract_v<E> && requires { new E(std::string()); })
        return +[]() -> EExceptionSerialisable* { return new E(std::string()); };
    else
        return static_cast<EExceptionSerialisable* (*)()>(nullptr);
}
} // namespace detail

} // namespace qv

// Declares an exception class E derived from PARENT, created by readers through FABRIQUE. Leaves the
// class body in its public section.
#define QV_CLASSE_EXCEPTION_FABRIQUEE(E, PARENT, FABRIQUE)                                                   \
public:                                                                                                      \
    static const ::qv::TInfoClasseException& InfoClasse() noexcept {                                         \
        static const ::qv::TInfoClasseException info{                                                        \
            {#E, &PARENT::InfoClasse(), &E::DeclarerInstanciateurs}, FABRIQUE};                              \
        return info;                                                                                         \
    }                                                                                                        \
    static ::qv::TRef<::qv::IMetaInfoClasse> DeclarerMetaInfoClasse() {                                      \
        return ::qv::DeclarerMetaInfoClasse(InfoClasse());                                                   \
    }                                                                                                        \
    ::qv::TClasse ClasseObjet() const noexcept override {                                                    \
        return &InfoClasse();                                                                                \
    }                                                                                                        \
    const char* NomClasse() const noexcept override {                                                        \
        return #E;                                                                                           \
    }                                                                                                        \
    [[noreturn]] void Lever() const override {                                                               \
        throw *this;                                                                                         \
    }

// The usual form: readers create the class with an empty message. The class name is the stream name.
#define QV_CLASSE_EXCEPTION_SERIALISABLE(E, PARENT)                                                          \
    QV_CLASSE_EXCEPTION_FABRIQUEE(E, PARENT, ::qv::detail::FabriqueException<E>())

namespace qv {

// Creates exceptions of one class for a reader, with an empty message.
class TInstanciateurExceptionSerialisable : public TCustomInstanciateur {
public:
    explicit TInstanciateurExceptionSerialisable(const TInfoClasseException& AClasse) noexcept
        : TCustomInstanciateur(&AClasse) {}
    TRef<IInterface> Instancier() override;

protected:
    ~TInstanciateurExceptionSerialisable() override = default;
};

class EExceptionSerialisableAvecTitre : public EExceptionSerialisable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EExceptionSerialisableAvecTitre, EExceptionSerialisable)
    explicit EExceptionSerialisableAvecTitre(std::string AMessage)
        : EExceptionSerialisable(std::move(AMessage)) {}
    EExceptionSerialisableAvecTitre(std::string AMessage, std::string ATitre)
        : EExceptionSerialisable(std::move(AMessage)), FTitre(std::move(ATitre)) {}

    const std::string& Titre() const noexcept { return FTitre; }
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
    std::string FTitre;
};

// Stands for an exception of a class that cannot cross.
class EExceptionRendueSerialisable : public EExceptionSerialisable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EExceptionRendueSerialisable, EExceptionSerialisable)
    explicit EExceptionRendueSerialisable(std::string AMessage)
        : EExceptionSerialisable(std::move(AMessage)) {}
    EExceptionRendueSerialisable(std::string AMessage, std::string ANomClasse)
        : EExceptionSerialisable(std::move(AMessage)), FNomClasseExceptionOrigine(std::move(ANomClasse)) {}

    const std::string& NomClasseExceptionOrigine() const noexcept { return FNomClasseExceptionOrigine; }
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
    std::string FNomClasseExceptionOrigine;
};

// ---- Exceptions of the data services ----

class EArgumentInvalide : public EExceptionSerialisable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EArgumentInvalide, EExceptionSerialisable)
    using EExceptionSerialisable::EExceptionSerialisable;
};

// ClasseXi names the class of the in-memory table whose content was refused; set by the raiser.
class EContenuArticleAvecRefInvalide : public EExceptionSerialisable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EContenuArticleAvecRefInvalide, EExceptionSerialisable)
    using EExceptionSerialisable::EExceptionSerialisable;
    TClasse ClasseXi = nullptr;
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
};

// ClasseXi and Numero name the table and the number of the refused reference; set by the raiser.
class EReferenceInvalide : public EExceptionSerialisable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EReferenceInvalide, EExceptionSerialisable)
    using EExceptionSerialisable::EExceptionSerialisable;
    TClasse ClasseXi = nullptr;
    uint32_t Numero = 0;
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
};

class EOperationNonApplicable : public EExceptionSerialisable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EOperationNonApplicable, EExceptionSerialisable)
    using EExceptionSerialisable::EExceptionSerialisable;
};

class EEtapeRefusee : public EOperationNonApplicable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EEtapeRefusee, EOperationNonApplicable)
    using EOperationNonApplicable::EOperationNonApplicable;
};

// Keeps the cycles of the conflicting holiday arrangement.
class EAmenagementDomaineFerie : public EOperationNonApplicable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EAmenagementDomaineFerie, EOperationNonApplicable)
    using EOperationNonApplicable::EOperationNonApplicable;
    // The cycles 1 to 62 of ADomaine; bits outside the cycles are left out.
    EAmenagementDomaineFerie(TypeDomaine ADomaine, std::string AMessage);

    TypeDomaine DomaineConflit() const noexcept { return TypeDomaine(FCyclesConflit); }
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
    TypeNumerosCycles FCyclesConflit;
};

class EErreurAnormale : public EExceptionSerialisable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EErreurAnormale, EExceptionSerialisable)
    using EExceptionSerialisable::EExceptionSerialisable;
};

// Titled exceptions of the data base results.
#define QV_EXCEPTION_AVEC_TITRE(E)                                                                           \
    class E : public EExceptionSerialisableAvecTitre {                                                       \
        QV_CLASSE_EXCEPTION_SERIALISABLE(E, EExceptionSerialisableAvecTitre)                                 \
        using EExceptionSerialisableAvecTitre::EExceptionSerialisableAvecTitre;                              \
    }
QV_EXCEPTION_AVEC_TITRE(EExceptionValeurObligatoire);
QV_EXCEPTION_AVEC_TITRE(EExceptionDoublon);
QV_EXCEPTION_AVEC_TITRE(EErreurModificationImpossible);
QV_EXCEPTION_AVEC_TITRE(EErreurCreationImpossible);
QV_EXCEPTION_AVEC_TITRE(EErreurSuppressionImpossible);
#undef QV_EXCEPTION_AVEC_TITRE

// ---- Error options ----

// How a client shows an error message.
enum TypeOptionErreur : uint8_t {
    OE_FormatageEnHTML = 0,            // the message is HTML
    OE_NePasAfficherMessage = 1,       // the message is not to be shown
    OE_NePasContextualiserMessage = 2, // the message is not to be put in context
};
QV_INFO_TYPE_ENUMERATION(TypeOptionErreur, "TypeOptionErreur", "OE_FormatageEnHTML",
                         "OE_NePasAfficherMessage", "OE_NePasContextualiserMessage");
using TypeOptionsErreur = TEnsemble<TypeOptionErreur, OE_FormatageEnHTML, OE_NePasContextualiserMessage>;
static_assert(sizeof(TypeOptionsErreur) == 1);

// ---- Transport between peers ----

// The bytes that carry an exception to a peer: the exception itself when it is serialisable, else an
// EExceptionRendueSerialisable of its message and class name; written as one object (TFSTout) by a
// binary formatter in UTF-8 with AContexte.
std::vector<uint8_t> SerialiserException(const std::exception& AException,
                                         IContexteSerialisation* AContexte = nullptr);

// The exception written by SerialiserException, rebuilt with its class. When it cannot be rebuilt
// (class not declared here, damaged bytes, an object that is no exception), a plain Exception
// "Une exception s'est produite mais n'a pas pu être transmise (%s)." with the reading failure's
// message. The caller raises the result (LeverException).
std::unique_ptr<Exception> DeserialiserException(std::span<const uint8_t> AOctets,
                                                 IContexteSerialisation* AContexte = nullptr);

// Raises a copy of AException with its actual class when it is serialisable, else a plain copy.
[[noreturn]] void LeverException(const Exception& AException);

// Declares the exception classes of this unit. Called at start-up (and by tests) before any stream is
// read; safe to call again.
void DeclarerClassesExceptionSerialisable_Base();

} // namespace qv
