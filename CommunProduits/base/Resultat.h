#pragma once
// Operation results. Every data service reports the outcome of an operation as a result: a
// message, an error flag, a cancellation flag and a tree of child results. A failed operation
// raises EResultat, an exception that carries its result:
//
//   TRef<IResultat> r = Creer<TErreur>("Nom déjà pris");
//   r->CreerException()->Lever();      // EResultat, or EResultatAnnulation for a cancellation
//
// Results and the exception are serialisable, so a peer rebuilds the same tree and the same
// exception class. The fixed results below are the ones the data services raise; their message is
// not transmitted, the receiving side gives its own.
#include "CommunProduits/base/ExceptionSerialisable.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Serialisable.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class EResultat;

struct IResultat : virtual IInterface {
    QV_INTERFACE("{AC15BF1D-9D54-4066-8558-52E28EF62EC8}");
    virtual std::string GetMessage() = 0;
    virtual bool EstErreur() = 0;
    virtual bool EstAnnulation() = 0;
    // The direct children.
    virtual int32_t NombreResultats() = 0;
    virtual std::vector<TRef<IResultat>> GetResultats() = 0;
    // Every descendant in pre-order.
    virtual std::vector<TRef<IResultat>> GetTousLesResultats() = 0;
    // A new EResultatAnnulation when EstAnnulation, else a new EResultat, carrying this result; the
    // caller raises it (Lever).
    virtual std::unique_ptr<EResultat> CreerException() = 0;
    // Appends a child; nothing for none. The same child may be added twice.
    virtual void AjouterResultat(const TRef<IResultat>& AResultat) = 0;
    // Makes this result a child of AParent; nothing for none.
    virtual void AjouterDans(const TRef<IResultat>& AParent) = 0;
};

struct IErreur : virtual IResultat {
    QV_INTERFACE("{7EDE7C0D-59E9-48A2-9F86-DB5750D81117}");
    // Appends this result to AErreur, first made a new TErreur of AMessage when empty.
    virtual void AjouterDansErreur(TRef<IResultat>& AErreur, const std::string& AMessage) = 0;
};

struct IExceptionAvecResultat : virtual IInterface {
    QV_INTERFACE("{C275F90D-68F5-418E-82DF-A3280560C496}");
    virtual TRef<IResultat> GetResultat() = 0;
};

// Marks the results of missing rights.
struct IResultatDroitsInsuffisant : virtual IInterface {
    QV_INTERFACE("{CFEC5AD5-A0C1-4902-93B7-CBCD2F51D278}");
};

// A result that has a title (MessageCompletResultat shows it before the message).
struct IResultatAvecTitre : virtual IInterface {
    QV_INTERFACE("{1EAFF3FC-B25F-42B0-81AA-AFA9D7773B01}");
    virtual std::string GetTitre() = 0;
};

// A plain result: no message, neither error nor cancellation. Writes the number of its children,
// then each child as an object in the caller's format.
class TResultat : public TObjetSerialisable, public virtual IResultat {
    QV_CLASSE_SERIALISABLE(TResultat, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;

    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;

    std::string GetMessage() override { return {}; }
    bool EstErreur() override { return false; }
    bool EstAnnulation() override { return false; }
    int32_t NombreResultats() override { return static_cast<int32_t>(FResultats.size()); }
    std::vector<TRef<IResultat>> GetResultats() override { return FResultats; }
    std::vector<TRef<IResultat>> GetTousLesResultats() override;
    std::unique_ptr<EResultat> CreerException() override;
    // A result that is this one or holds it among its descendants is refused (EArgumentException):
    // the tree would have no end.
    void AjouterResultat(const TRef<IResultat>& AResultat) override;
    void AjouterDans(const TRef<IResultat>& AParent) override;

    // Children read back that are not results are dropped.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TResultat() override = default;

private:
    std::vector<TRef<IResultat>> FResultats;
};

// An error without message.
class TErreur_ : public TImplemente<TResultat, IErreur> {
    QV_CLASSE_SERIALISABLE(TErreur_, TResultat)
    using TImplemente::TImplemente;

    bool EstErreur() override { return true; }
    void AjouterDansErreur(TRef<IResultat>& AErreur, const std::string& AMessage) override;

protected:
    ~TErreur_() override = default;
};

// An error with its message, which travels with it.
class TErreur : public TErreur_ {
    QV_CLASSE_SERIALISABLE(TErreur, TErreur_)
    explicit TErreur(bool ALiberationAutomatique = true) noexcept : TErreur_(ALiberationAutomatique) {}
    explicit TErreur(std::string AMessage) : TErreur_(true), FMessage(std::move(AMessage)) {}
    // Without it a literal would pick the constructor of the Boolean.
    explicit TErreur(const char* AMessage) : TErreur(std::string(AMessage)) {}

    std::string GetMessage() override { return FMessage; }
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TErreur() override = default;

private:
    std::string FMessage;
};

class TErreurAnnulation : public TErreur {
    QV_CLASSE_SERIALISABLE(TErreurAnnulation, TErreur)
    using TErreur::TErreur;
    bool EstAnnulation() override { return true; }

protected:
    ~TErreurAnnulation() override = default;
};

// Base of the data-base error results: an error with an empty message, written as a plain result.
class TResultatBase : public TErreur_ {
    QV_CLASSE_SERIALISABLE(TResultatBase, TErreur_)
    using TErreur_::TErreur_;

protected:
    ~TResultatBase() override = default;
};

// ---- Exceptions carrying a result ----

class EResultat : public EExceptionSerialisable, public IExceptionAvecResultat {
    QV_CLASSE_EXCEPTION_FABRIQUEE(
        EResultat, EExceptionSerialisable,
        +[]() -> ::qv::EExceptionSerialisable* { return new EResultat(nullptr); })
    // The message is the result's, empty for none.
    explicit EResultat(TRef<IResultat> AResultat);

    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;
    TRef<IResultat> GetResultat() override { return FResultat; }
    // Appends the carried result to AParent, which becomes the carried result and gives the message.
    // Services wrap a sub-operation's failure this way before raising it again. Nothing for none.
    void AjouterResultatParent(const TRef<IResultat>& AParent);

    // The message, then the result as an object; a result that does not read back as a result leaves
    // none, with the transmitted message.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    // Attaches a TInstanciateurEResultat under IInstanciateur.
    static void DeclarerInstanciateurs(const TInfoClasse& AClasse, IMetaInfo& AEntree);

private:
    TRef<IResultat> FResultat;
};

// Raised for results that are cancellations.
class EResultatAnnulation : public EResultat {
    QV_CLASSE_EXCEPTION_FABRIQUEE(
        EResultatAnnulation, EResultat,
        +[]() -> ::qv::EExceptionSerialisable* { return new EResultatAnnulation(nullptr); })
    using EResultat::EResultat;
};

// Creates exceptions of an EResultat class for a reader, with no result.
class TInstanciateurEResultat : public TCustomInstanciateur {
public:
    explicit TInstanciateurEResultat(const TInfoClasseException& AClasse) noexcept
        : TCustomInstanciateur(&AClasse) {}
    TRef<IInterface> Instancier() override;

protected:
    ~TInstanciateurEResultat() override = default;
};

// ---- Fixed results raised by the data services ----

#define QV_RESULTAT_FIXE(C, BASE, MESSAGE)                                                                   \
    class C : public BASE {                                                                                  \
        QV_CLASSE_SERIALISABLE(C, BASE)                                                                      \
        using BASE::BASE;                                                                                    \
        std::string GetMessage() override { return MESSAGE; }                                                \
                                                                                                             \
    protected:                                                                                               \
        ~C() override = default;                                                                             \
    }

class TResultatBaseAnnulationTraitementAvecErreur : public TResultatBase {
    QV_CLASSE_SERIALISABLE(TResultatBaseAnnulationTraitementAvecErreur, TResultatBase)
    using TResultatBase::TResultatBase;
    std::string GetMessage() override { return "Erreur sur traitement comptabilisée dans les Echecs"; }
    bool EstAnnulation() override { return true; }

protected:
    ~TResultatBaseAnnulationTraitementAvecErreur() override = default;
};

class TResultatBaseAnnulationTraitementSansErreur : public TResultat {
    QV_CLASSE_SERIALISABLE(TResultatBaseAnnulationTraitementSansErreur, TResultat)
    using TResultat::TResultat;
    std::string GetMessage() override { return "Erreur sur traitement comptabilisée dans les Succes"; }
    bool EstAnnulation() override { return true; }

protected:
    ~TResultatBaseAnnulationTraitementSansErreur() override = default;
};

class TResultatBaseDroitsInsuffisants
    : public TImplemente<TResultatBaseAnnulationTraitementAvecErreur, IResultatDroitsInsuffisant> {
    QV_CLASSE_SERIALISABLE(TResultatBaseDroitsInsuffisants, TResultatBaseAnnulationTraitementAvecErreur)
    using TImplemente::TImplemente;
    std::string GetMessage() override { return "Droits insuffisants"; }

protected:
    ~TResultatBaseDroitsInsuffisants() override = default;
};

QV_RESULTAT_FIXE(TResultatBaseSuppressionElementImpossible, TResultatBase,
                 "Erreur(s) lors de la suppression d'un article");
QV_RESULTAT_FIXE(TResultatBaseModificationElementImpossible, TResultatBase, "Modification impossible");
QV_RESULTAT_FIXE(TResultatBaseModificationElementParDefautImpossible, TResultatBase,
                 "C'est un article par défaut !!");
QV_RESULTAT_FIXE(TResultatModeleDocumentOriginalInexistant, TResultatBase,
                 "Le modèle de document original est introuvable sur le disque.");
// Not declared at start-up: a peer cannot rebuild it.
QV_RESULTAT_FIXE(TResultatModeleBanniereOriginalInexistant, TResultatBase,
                 "Le modèle de document original est introuvable sur le disque.");
QV_RESULTAT_FIXE(TResultatBaseLoginDejaUtilise, TResultatBase, "Cet identifiant est déjà utilisé !");
QV_RESULTAT_FIXE(TResultatErreurFichierPhoto, TResultat, "Erreur lors de la manipulation d'un fichier photo");
QV_RESULTAT_FIXE(TResultatBaseClassePrevNonConcerne1ereChaire, TResultatBaseAnnulationTraitementSansErreur,
                 "La classe n'est pas soumise à la pondération de 1ère chaire");
QV_RESULTAT_FIXE(TResultatBaseMefNonConcerne1ereChaire, TResultatBaseAnnulationTraitementSansErreur,
                 "Le mef n'est pas soumis à la pondération de 1ère chaire");

class TResultatErreurModeleDocument : public TResultatBaseAnnulationTraitementSansErreur {
    QV_CLASSE_SERIALISABLE(TResultatErreurModeleDocument, TResultatBaseAnnulationTraitementSansErreur)
    using TResultatBaseAnnulationTraitementSansErreur::TResultatBaseAnnulationTraitementSansErreur;
    std::string GetMessage() override { return "Erreur lors de la lecture du modèle de document"; }
    bool EstErreur() override { return true; }

protected:
    ~TResultatErreurModeleDocument() override = default;
};

#undef QV_RESULTAT_FIXE

// ---- Helpers ----

// Appends ASource to AErreur, first made a new TErreur of AMessage when empty; nothing when ASource
// is empty. The interface form raises EConvertError "Interface non supportée" when ASource is no
// result.
void AjouterAErreur(IInterface* ASource, TRef<IResultat>& AErreur, const std::string& AMessage);
void AjouterAErreur(const TRef<IResultat>& ASource, TRef<IResultat>& AErreur, const std::string& AMessage);
// The same with the message Formater(AFormat, AArgs).
void AjouterAErreur(IInterface* ASource, TRef<IResultat>& AErreur, std::string_view AFormat,
                    std::initializer_list<TArgFormat> AArgs);
void AjouterAErreur(const TRef<IResultat>& ASource, TRef<IResultat>& AErreur, std::string_view AFormat,
                    std::initializer_list<TArgFormat> AArgs);

// The result's message, then for each descendant in pre-order ASeparateur (even before an empty
// message), with AAvecTitres its title and CR LF when it has one, and its message. Empty for none.
std::string MessageCompletResultat(const TRef<IResultat>& AResultat, bool AAvecTitres,
                                   std::string_view ASeparateur);

// The result as text: its message, then the descendants' messages. On one line
// "message (Détail : m1 - m2)"; otherwise "message\r\n\r\nDétail :\r\n\r\nm1\r\nm2". A result without
// descendants gives its message alone; none gives the empty text.
std::string ResultatEnTexte(const TRef<IResultat>& AResultat, bool AUneLigne);

// Declares the results and the result exceptions of this unit. Called at start-up (and by tests)
// before any stream is read; safe to call again.
void DeclarerClassesResultat_Base();

} // namespace qv
