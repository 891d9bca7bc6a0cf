#pragma once
// Failures and refusals of the stored bases. Every exception of the family carries a result (its
// message is the result's unless a class says otherwise) and most of them can cross to a peer and be
// rebuilt there; the results below describe a refused operation on a stored table.
//
//   TRef<IResultat> erreur;
//   AjouterAErreur(resultatEtape, erreur, "Erreur lecture base");   // titled parent made once
//   if (erreur)
//       throw EExceptionLectureStream(erreur);
//
// EExceptionZez and EExceptionLectureFichier come from the base library, which raises them itself.
#include "CommunProduits/base/ExceptionLectureFichier.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/ResultatOperationTableau.h"
#include "CommunProduits/base/Version.h"

#include <string>

namespace qv {

// Answered by the exceptions after which a communication client must close its connection.
struct IArretCommunicationNecessaire : virtual IInterface {
    QV_INTERFACE("{511D0675-E0BC-4961-9430-12E78C7B8C2E}");
};

// A member of the family: the class, its parent, and readers create it with no result.
#define QV_EXCEPTION_ZEZ(E, PARENT)                                                                          \
    class E : public PARENT {                                                                                \
        QV_CLASSE_EXCEPTION_FABRIQUEE(                                                                       \
            E, PARENT, +[]() -> ::qv::EExceptionSerialisable* { return new E(nullptr); })                    \
        using PARENT::PARENT;                                                                                \
    }

QV_EXCEPTION_ZEZ(EExceptionAbandonUtilisateur, EExceptionZez);
QV_EXCEPTION_ZEZ(EExceptionLectureStream, EExceptionZez);
QV_EXCEPTION_ZEZ(EExceptionFormatFichierInconnu, EExceptionZez);
QV_EXCEPTION_ZEZ(EExceptionFichierManquant, EExceptionZez);
QV_EXCEPTION_ZEZ(EExceptionDeserializationZezDonnee, EExceptionZez);
QV_EXCEPTION_ZEZ(EExceptionSerializationZezDonnee, EExceptionZez);
QV_EXCEPTION_ZEZ(EExceptionLectureCommandesSurConversion, EExceptionZez);
QV_EXCEPTION_ZEZ(EExceptionLectureConflitCommandeCreationArticleInitial, EExceptionZez);
QV_EXCEPTION_ZEZ(EExceptionAbandonEcriture, EExceptionZez);
QV_EXCEPTION_ZEZ(EExceptionEcritureFichier, EExceptionZez);
QV_EXCEPTION_ZEZ(EExceptionEcritureFichierPhysique, EExceptionEcritureFichier);
QV_EXCEPTION_ZEZ(EExceptionEcritureDisqueNonPret, EExceptionEcritureFichier);
QV_EXCEPTION_ZEZ(EExceptionEcritureCommande, EExceptionZez);
QV_EXCEPTION_ZEZ(EExceptionSerialisationArticle, EExceptionZez);
QV_EXCEPTION_ZEZ(EExceptionDeserialisationArticle, EExceptionZez);
QV_EXCEPTION_ZEZ(EExceptionVerrouillageFichier, EExceptionZez);
QV_EXCEPTION_ZEZ(EExceptionControlePostLecture, EExceptionZez);
QV_EXCEPTION_ZEZ(EExceptionControlePreEcriture, EExceptionZez);

#undef QV_EXCEPTION_ZEZ

// An error result of that text: what the readers and writers of stored bases put in their results
// and exceptions.
TRef<IResultat> ErreurZez(std::string AMessage);

inline constexpr const char* SErreurEcritureFichierFlush = "Erreur écriture fichier : Flush";

// After these two the peer link must be closed.
class EExceptionArretServeurNecessaire : public EExceptionZez, public IArretCommunicationNecessaire {
    QV_CLASSE_EXCEPTION_FABRIQUEE(
        EExceptionArretServeurNecessaire, EExceptionZez,
        +[]() -> ::qv::EExceptionSerialisable* { return new EExceptionArretServeurNecessaire(nullptr); })
    using EExceptionZez::EExceptionZez;
    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;
};

class EExceptionArretClientNecessaire : public EExceptionZez, public IArretCommunicationNecessaire {
    QV_CLASSE_EXCEPTION_FABRIQUEE(
        EExceptionArretClientNecessaire, EExceptionZez,
        +[]() -> ::qv::EExceptionSerialisable* { return new EExceptionArretClientNecessaire(nullptr); })
    using EExceptionZez::EExceptionZez;
    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;
};

// Why a reading was abandoned. The ordinals are shared with the other programs of the family, which
// raise causes this one never does: the ordinals between the named ones are kept for them.
enum TypeCauseAbandonLecture : uint8_t {
    PasDErreur = 0,
    CauseAbandon1 = 1,
    CauseAbandon2 = 2,
    VersionUlterieure = 3,
    CauseAbandon4 = 4,
    CauseAbandon5 = 5,
    CauseAbandon6 = 6,
    CauseAbandon7 = 7,
    CauseAbandon8 = 8,
    ResterSilencieux = 9,
    CausePreRenseignee = 10,
    CauseAbandon11 = 11,
    CauseAbandon12 = 12,
    ErreurInconnue = 13,
};
QV_INFO_TYPE_ENUMERATION(TypeCauseAbandonLecture, "TypeCauseAbandonLecture", "PasDErreur", "CauseAbandon1",
                         "CauseAbandon2", "VersionUlterieure", "CauseAbandon4", "CauseAbandon5",
                         "CauseAbandon6", "CauseAbandon7", "CauseAbandon8", "ResterSilencieux",
                         "CausePreRenseignee", "CauseAbandon11", "CauseAbandon12", "ErreurInconnue");

inline constexpr const char* STitreLectureBaseImpossible = "Lecture de la base impossible";
inline constexpr const char* SLectureFichierDonneesImpossible =
    "Lecture de ce fichier de données impossible !";

// The message and the title come from the cause, not from the result: ResterSilencieux keeps the
// message it was created with, CausePreRenseignee keeps a message already set.
class EExceptionAbandonLecture : public EExceptionZez {
    QV_CLASSE_EXCEPTION_FABRIQUEE(
        EExceptionAbandonLecture, EExceptionZez,
        +[]() -> ::qv::EExceptionSerialisable* { return new EExceptionAbandonLecture(PasDErreur, nullptr); })
    EExceptionAbandonLecture(TypeCauseAbandonLecture ACause, TRef<IResultat> AResultat);

    TypeCauseAbandonLecture Cause() const noexcept { return FCause; }
    const std::string& Titre() const noexcept { return FTitre; }
    virtual void DeterminerMessageEtTitreSelonCause();
    void AffecterMessageEtTitre(std::string AMessage, std::string ATitre);

    // The result, then the cause and the title. A peer shows the message that was sent, even when it
    // is not the result's.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    TypeCauseAbandonLecture FCause;
    std::string FTitre;
};

inline constexpr const char* STitreMettreAJourConsultation =
    "Mettez à jour votre version de consultation de %s !";
inline constexpr const char* STitreMettreAJour = "Mettez à jour %s !";
inline constexpr const char* SInstallerDerniereVersion =
    "Pour pouvoir ouvrir cette base, vous devez installer la dernière version de";
inline constexpr const char* SAssistance = "Assistance";
inline constexpr const char* SMiseAJourMenu = "Mise à jour...";

// The base was written by a later version than this program's.
class EExceptionAbandonLectureVersionUlterieure : public EExceptionAbandonLecture {
    QV_CLASSE_EXCEPTION_FABRIQUEE(
        EExceptionAbandonLectureVersionUlterieure, EExceptionAbandonLecture,
        +[]() -> ::qv::EExceptionSerialisable* {
            return new EExceptionAbandonLectureVersionUlterieure(nullptr);
        })
    // For readers: the fields come from the stream.
    explicit EExceptionAbandonLectureVersionUlterieure(TRef<IResultat> AResultat);
    // FVersionLue is the version read put into words by AInformationApplication (two numbers),
    // FNomProduit its product name.
    EExceptionAbandonLectureVersionUlterieure(IInformationApplication& AInformationApplication,
                                              const TypeVersion& AVersionLue, std::string AURLSiteWeb,
                                              bool AEnConsult, bool ACommandeMAJ, TRef<IResultat> AResultat);

    const std::string& URLSiteWeb() const noexcept { return FURLSiteWeb; }
    bool CommandeMAJ() const noexcept { return FCommandeMAJ; }
    bool EnConsult() const noexcept { return FEnConsult; }
    const std::string& NomProduit() const noexcept { return FNomProduit; }
    const std::string& VersionLue() const noexcept { return FVersionLue; }

    void DeterminerMessageEtTitreSelonCause() override;
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
    std::string FURLSiteWeb;
    bool FCommandeMAJ = false;
    bool FEnConsult = false;
    std::string FNomProduit;
    std::string FVersionLue;
};

// A reading given up in favour of a backup copy; the backup's name does not travel.
class EExceptionAbandonPourRecuperationBackup : public EExceptionZez {
    QV_CLASSE_EXCEPTION_FABRIQUEE(
        EExceptionAbandonPourRecuperationBackup, EExceptionZez, +[]() -> ::qv::EExceptionSerialisable* {
            return new EExceptionAbandonPourRecuperationBackup("", nullptr);
        })
    EExceptionAbandonPourRecuperationBackup(std::string ANomFichierBackup, TRef<IResultat> AResultat)
        : EExceptionZez(std::move(AResultat)), FNomFichierBackup(std::move(ANomFichierBackup)) {}
    const std::string& NomFichierBackup() const noexcept { return FNomFichierBackup; }

private:
    std::string FNomFichierBackup;
};

// A received command met an open base transaction: it is replayed when the transaction ends.
QV_DECLARER_EXCEPTION(EExceptionTraitementCommandeSousTransaction, Exception);

// ---- Results ----

// Marks the result of an operation on an article that does not exist.
struct IBaseArticleInexistant : virtual IInterface {
    QV_INTERFACE("{9FB55C4A-5A37-429F-B84B-40BDEACD8CC8}");
};

// A refused operation on a stored table. The table is not owned and does not travel; its storage
// name is taken when the table is given, so that the message never reaches a table freed since.
class TResultatBaseOperationTable : public TResultatBase {
    QV_CLASSE_SERIALISABLE(TResultatBaseOperationTable, TResultatBase)
    using TResultatBase::TResultatBase;

    IPersistanceXi* GetZezXi() const noexcept { return FZezXi; }
    void SetZezXi(IPersistanceXi* AZezXi);
    // Empty when no table was given.
    const std::string& NomZezXi() const noexcept { return FNomZezXi; }

protected:
    ~TResultatBaseOperationTable() override = default;

private:
    IPersistanceXi* FZezXi = nullptr;
    std::string FNomZezXi;
};

class TResultatBaseArticleInexistant
    : public TImplemente<TResultatBaseOperationTable, IBaseArticleInexistant> {
    QV_CLASSE_SERIALISABLE(TResultatBaseArticleInexistant, TResultatBaseOperationTable)
    using TImplemente::TImplemente;
    std::string GetMessage() override { return "Article Inexistant"; }

protected:
    ~TResultatBaseArticleInexistant() override = default;
};

// Holds the text of the hook that refused the change (for a unique index, its description): a
// refusal with that text is a cancellation, one without it an error.
class TResultatBaseInfosIndex : public TResultatBaseOperationTable {
    QV_CLASSE_SERIALISABLE(TResultatBaseInfosIndex, TResultatBaseOperationTable)
    using TResultatBaseOperationTable::TResultatBaseOperationTable;

    const std::string& GetInfosRefus() const noexcept { return FInfosRefus; }
    void SetInfosRefus(std::string AInfos) { FInfosRefus = std::move(AInfos); }
    bool EstAnnulation() override { return !FInfosRefus.empty(); }

    // The children, then the refusal text: it travels even when the message does not show it.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TResultatBaseInfosIndex() override = default;
    // AMessage, followed with the library option debug by ": <refusal> (<storage name or ???>)".
    std::string MessageAvecDetail(const char* AMessage) const;

private:
    std::string FInfosRefus;
};

class TResultatBaseCreationImpossible : public TResultatBaseInfosIndex {
    QV_CLASSE_SERIALISABLE(TResultatBaseCreationImpossible, TResultatBaseInfosIndex)
    using TResultatBaseInfosIndex::TResultatBaseInfosIndex;
    std::string GetMessage() override { return MessageAvecDetail("Cet article existe déjà"); }

protected:
    ~TResultatBaseCreationImpossible() override = default;
};

class TResultatBaseModificationImpossible : public TResultatBaseInfosIndex {
    QV_CLASSE_SERIALISABLE(TResultatBaseModificationImpossible, TResultatBaseInfosIndex)
    using TResultatBaseInfosIndex::TResultatBaseInfosIndex;
    std::string GetMessage() override { return MessageAvecDetail("Modification impossible"); }

protected:
    ~TResultatBaseModificationImpossible() override = default;
};

class TResultatBaseSuppressionImpossible : public TResultatBaseOperationTable {
    QV_CLASSE_SERIALISABLE(TResultatBaseSuppressionImpossible, TResultatBaseOperationTable)
    using TResultatBaseOperationTable::TResultatBaseOperationTable;
    std::string GetMessage() override { return "Suppression impossible"; }

protected:
    ~TResultatBaseSuppressionImpossible() override = default;
};

class TResultatBaseArticleParDefaut : public TResultatBaseOperationTable {
    QV_CLASSE_SERIALISABLE(TResultatBaseArticleParDefaut, TResultatBaseOperationTable)
    using TResultatBaseOperationTable::TResultatBaseOperationTable;
    std::string GetMessage() override { return "Le traitement n'est pas autorisé sur un article par défaut"; }

protected:
    ~TResultatBaseArticleParDefaut() override = default;
};

// Declares the exceptions and results that peers may send. Called by the library's declaration
// function; safe to call again.
void DeclarerClassesExceptionsZez_Data();

} // namespace qv
