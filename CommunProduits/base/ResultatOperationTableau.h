#pragma once
// Results of operations over an array of records. The collector is itself a result: it counts the
// successes, lists the elements in error and the cancelled ones, keeps the element results as
// children, and decides from the option whether the operation stops at the first error and what it
// returns. Every array operation of the services follows the same order:
//
//   1. with OOT_AnnulerSiErreur, open a transaction on the base (none with the other options);
//   2. create the collector (CreerResultat...TableauPartielle, or CreerResultatOperationTableauAvecIndices
//      for a creation, one position per element) and give it the table (SetXi);
//   3. per element, in array order:
//        try { change the element; r->AjouterSucces(numero); }
//        catch (const Exception& e) {
//            if (!r->AjouterException(e, numero, option != OOT_AnnulerSiErreur)) throw;
//        }
//   4. answer r->GetResultat(option);
//   5. commit the transaction, or cancel it when an exception leaves the operation.
//
// OOT_AnnulerSiErreur thus stops at the first element in error, whose result the caller receives as
// an EResultat; OOT_ContinuerSiErreur goes through every element and answers the collector only when
// something failed or was cancelled (nil is a full success); OOT_ContinuerSiErreurRetourSucces always
// answers the collector, so that the caller can read the number of successes.
//
// The lists travel to a peer as the persistent identifiers of the table's articles: the reading side
// finds its own table under the storage name in the serialisation context.
#include "CommunProduits/base/Ensembles.h"
#include "CommunProduits/base/Resultat.h"

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <vector>

namespace qv {

// ---- The tables as bulk results see them ----
// The in-memory tables and their stored forms belong to the data layers, which derive from these
// views; bulk results only test numbers and translate them to persistent identifiers.

// The stored form of a table.
struct IPersistanceXi : virtual IInterface {
    QV_INTERFACE("{138BD8AB-C48E-4CFB-A310-A11BED962A40}");
    // The name under which the stored table is registered in serialisation contexts.
    virtual std::string GetNomStockage() = 0;
};

struct IXiClientServeur : virtual IInterface {
    QV_INTERFACE("{A2413BD6-3364-4962-806E-9F975AB2BE78}");
    virtual TRef<IPersistanceXi> GetPersistanceXi() = 0;
};

// An in-memory table whose articles are designated by numbers (TCustomXi derives from it).
class TXiVue : public TObjetInterfacable {
public:
    using TObjetInterfacable::TObjetInterfacable;
    // True when the number designates an article.
    virtual bool ArticleExiste(uint32_t ANumero) const noexcept = 0;

protected:
    ~TXiVue() override = default;
};

inline constexpr const char* SArticleInexistant = "Article inexistant";

class EExceptionArticleInexistant : public Exception {
public:
    explicit EExceptionArticleInexistant(std::string AMessage) : Exception(std::move(AMessage)) {}
    // "Article inexistant", preceded by the table's class name with the library option debug.
    EExceptionArticleInexistant(const TXiVue* AXi, uint32_t ANumero);
    const char* NomClasse() const noexcept override { return "EExceptionArticleInexistant"; }
    const TXiVue* Xi() const noexcept { return FXi; }
    uint32_t Numero() const noexcept { return FNumero; }

private:
    const TXiVue* FXi = nullptr;
    uint32_t FNumero = 0;
};

// The persistent identifiers of a table's articles, the same on every peer of the base: a mix-in
// of the tables that have them (the client-server tables).
class TIdentsXi {
public:
    // The identifier of the article of ANumero; 0 when there is none. Never raises.
    virtual uint32_t GetIdent(uint32_t ANumero) = 0;
    // The number of the article whose identifier is AIdent; False when none.
    virtual bool ChercherNumeroParIdent(uint32_t AIdent, uint32_t& ANumero) = 0;

    // 0 for 0; EExceptionArticleInexistant when ANumero designates no article.
    uint32_t IdentParNumero(uint32_t ANumero);
    // 0 for 0; EExceptionArticleInexistant when no article has AIdent.
    uint32_t NumeroParIdent(uint32_t AIdent);

protected:
    virtual ~TIdentsXi() = default;
};

// The stored form of a table, registered in a serialisation context under its storage name. A
// mix-in: the stored tables are serialisable objects already, and the context finds this view from
// the registered object.
class TZezXiVue {
public:
    // The in-memory table it stores.
    virtual TXiVue* GetXiVue() = 0;

protected:
    virtual ~TZezXiVue() = default;
};

// ---- Bulk results ----

enum TypeOptionOperationTableau : uint8_t {
    OOT_AnnulerSiErreur = 0,
    OOT_ContinuerSiErreur = 1,
    OOT_ContinuerSiErreurRetourSucces = 2,
};

struct IResultatOperationTableau : virtual IResultat {
    QV_INTERFACE("{936599E3-72BD-4AD9-BECD-C4E00036497F}");
    virtual int32_t GetNombreSucces() = 0;
    virtual std::vector<uint32_t> GetNumerosEnErreur() = 0;
    virtual std::vector<uint32_t> GetNumerosAnnules() = 0;
    virtual int32_t GetNombreErreurs() = 0;
};

// The collector of an operation over existing articles, by article number.
struct IEditionResultatOperationTableau : virtual IInterface {
    QV_INTERFACE("{FB5F824E-473C-45BC-8232-07B779DB1D13}");
    // Records the result that AException carries, else a TErreur of its message; True unless the
    // recording raised (an error while not continuing raises the result's exception).
    virtual bool AjouterException(const std::exception& AException, uint32_t ANumero,
                                  bool AContinuerSiErreur) = 0;
    // Records the result that the raised object carries; False, recording nothing, when it carries none.
    virtual bool AjouterExceptionAvecResultat(std::exception_ptr AObjet, uint32_t ANumero,
                                              bool AContinuerSiErreur) = 0;
    // True when the element counts as a success (no result, or neither error nor cancellation).
    // Otherwise the number goes to the cancelled and/or error lists and, for an error while not
    // continuing, the result's exception is raised.
    virtual bool AjouterResultatNumero(const TRef<IResultat>& AResultat, uint32_t ANumero,
                                       bool AContinuerSiErreur) = 0;
    // The answer of the operation for AOption (empty for a full success).
    virtual TRef<IResultat> GetResultat(TypeOptionOperationTableau AOption) = 0;
    // Counts the numbers as successes; they are not kept.
    virtual void AjouterSucces(std::span<const uint32_t> ANumeros) = 0;
    virtual void AjouterNumeroEnErreur(uint32_t ANumero) = 0;
    virtual void AjouterNumeroAnnule(uint32_t ANumero) = 0;
    virtual void AjouterResultat(const TRef<IResultat>& AResultat) = 0;
    // With True, numbers without article are written as identifier 0 instead of failing the writing.
    virtual void SetTolererArticlesInexistants(bool ATolerer) = 0;
    // The table whose numbers the lists hold (a table with identifiers); not owned.
    virtual void SetXi(TXiVue* AXi) = 0;
};

// The collector of a creation over an array, by position in the array.
struct ICreationResultatOperationTableau : virtual IInterface {
    QV_INTERFACE("{03A5D8ED-8E52-4C04-B991-ED62BC1E49E6}");
    virtual bool AjouterException(const std::exception& AException, int32_t APosition,
                                  bool AContinuerSiErreur) = 0;
    virtual bool AjouterExceptionAvecResultat(std::exception_ptr AObjet, int32_t APosition,
                                              bool AContinuerSiErreur) = 0;
    // As AjouterResultatNumero, with the position's state; a success stores ANumeroCree.
    virtual bool AjouterResultatIndice(const TRef<IResultat>& AResultat, int32_t APosition,
                                       uint32_t ANumeroCree, bool AContinuerSiErreur) = 0;
    virtual TRef<IResultat> GetResultat(TypeOptionOperationTableau AOption) = 0;
    // A position outside the array is ignored.
    virtual void SetSucces(int32_t APosition, uint32_t ANumero) = 0;
    virtual void SetEchec(int32_t APosition) = 0;
    // True with the created number when the position exists and succeeded.
    virtual bool GetNumeroCree(int32_t APosition, uint32_t& ANumero) = 0;
    virtual void AjouterResultat(const TRef<IResultat>& AResultat) = 0;
};

class TResultatOperationTableau
    : public TImplemente<TResultat, IEditionResultatOperationTableau, IResultatOperationTableau> {
    QV_CLASSE_SERIALISABLE(TResultatOperationTableau, TResultat)
    using TImplemente::TImplemente;

    bool AjouterException(const std::exception& AException, uint32_t ANumero,
                          bool AContinuerSiErreur) override;
    bool AjouterExceptionAvecResultat(std::exception_ptr AObjet, uint32_t ANumero,
                                      bool AContinuerSiErreur) override;
    bool AjouterResultatNumero(const TRef<IResultat>& AResultat, uint32_t ANumero,
                               bool AContinuerSiErreur) override;
    // The collector with OOT_ContinuerSiErreurRetourSucces, or when an element produced a result or a
    // number was listed in error or cancelled; empty otherwise.
    TRef<IResultat> GetResultat(TypeOptionOperationTableau AOption) override;
    void AjouterSucces(std::span<const uint32_t> ANumeros) override;
    void AjouterNumeroEnErreur(uint32_t ANumero) override { FNumerosEnErreur.Ajouter(ANumero); }
    void AjouterNumeroAnnule(uint32_t ANumero) override { FNumerosAnnules.Ajouter(ANumero); }
    void AjouterResultat(const TRef<IResultat>& AResultat) override { TResultat::AjouterResultat(AResultat); }
    void SetTolererArticlesInexistants(bool ATolerer) override { FTolererArticlesInexistants = ATolerer; }
    void SetXi(TXiVue* AXi) override { FXi = AXi; }

    int32_t GetNombreSucces() override { return FNombreSucces; }
    std::vector<uint32_t> GetNumerosEnErreur() override { return FNumerosEnErreur.EnTableau(); }
    std::vector<uint32_t> GetNumerosAnnules() override { return FNumerosAnnules.EnTableau(); }
    int32_t GetNombreErreurs() override { return FNumerosEnErreur.Count(); }

    // An error when a number is in error; a cancellation when nothing succeeded, something was
    // cancelled and every number in error was also cancelled.
    bool EstErreur() override { return FNumerosEnErreur.Count() > 0; }
    bool EstAnnulation() override;

    // The table's storage name, the number of successes, then both lists as identifiers. Writing
    // raises EExceptionArticleInexistant for a number without article unless tolerated; reading, for
    // an identifier the receiving base does not hold. The tolerance is not transmitted.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TResultatOperationTableau() override = default;

private:
    int32_t FNombreSucces = 0;
    TypeListe<uint32_t> FNumerosEnErreur;
    TypeListe<uint32_t> FNumerosAnnules;
    TXiVue* FXi = nullptr;
    bool FTolererArticlesInexistants = false;
};

class TResultatOperationTableauAvecIndices
    : public TImplemente<TResultat, ICreationResultatOperationTableau, IResultatOperationTableau> {
    QV_CLASSE_SERIALISABLE(TResultatOperationTableauAvecIndices, TResultat)
    enum TypeEtatOperation : uint8_t { NonDefini = 0, Succes = 1, Echec = 2, Annulation = 3 };

    // No position (a reader fills it).
    explicit TResultatOperationTableauAvecIndices(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}
    // ANombre positions, all NonDefini with number 0; ERangeError for a negative count.
    TResultatOperationTableauAvecIndices(int32_t ANombre, TXiVue* AXi);

    bool AjouterException(const std::exception& AException, int32_t APosition,
                          bool AContinuerSiErreur) override;
    bool AjouterExceptionAvecResultat(std::exception_ptr AObjet, int32_t APosition,
                                      bool AContinuerSiErreur) override;
    bool AjouterResultatIndice(const TRef<IResultat>& AResultat, int32_t APosition, uint32_t ANumeroCree,
                               bool AContinuerSiErreur) override;
    // The collector with OOT_ContinuerSiErreurRetourSucces, or when an element produced a result or a
    // position failed or was cancelled; empty otherwise.
    TRef<IResultat> GetResultat(TypeOptionOperationTableau AOption) override;
    void SetSucces(int32_t APosition, uint32_t ANumero) override;
    void SetEchec(int32_t APosition) override { SetEtat(APosition, Echec); }
    bool GetNumeroCree(int32_t APosition, uint32_t& ANumero) override;
    void AjouterResultat(const TRef<IResultat>& AResultat) override { TResultat::AjouterResultat(AResultat); }

    // Successes whose number designates an article of the table (without a table: a non-zero number).
    int32_t GetNombreSucces() override;
    // The positions, ascending, in state Echec (resp. Annulation) whose number designates no article.
    std::vector<uint32_t> GetNumerosEnErreur() override { return PositionsSansArticle(Echec); }
    std::vector<uint32_t> GetNumerosAnnules() override { return PositionsSansArticle(Annulation); }
    int32_t GetNombreErreurs() override;

    int32_t Nombre() const noexcept { return static_cast<int32_t>(FEtats.size()); }
    TypeEtatOperation Etat(int32_t APosition) const { return FEtats.at(static_cast<size_t>(APosition)); }

    // An error when a position produced no number; a cancellation when nothing succeeded and every
    // position was cancelled.
    bool EstErreur() override;
    bool EstAnnulation() override;

    // The table's storage name, the number of positions, then per position the identifier of its
    // number (0 without article) and its state.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TResultatOperationTableauAvecIndices() override = default;

private:
    void SetEtat(int32_t APosition, TypeEtatOperation AEtat);
    bool ArticleDesigne(uint32_t ANumero);
    std::vector<uint32_t> PositionsSansArticle(TypeEtatOperation AEtat);

    std::vector<uint32_t> FNumeros;
    std::vector<TypeEtatOperation> FEtats;
    TXiVue* FXi = nullptr;
};

// ---- Fixed bulk results raised by the data services ----

#define QV_RESULTAT_TABLEAU_FIXE(C, MESSAGE)                                                                 \
    class C : public TResultatOperationTableau {                                                             \
        QV_CLASSE_SERIALISABLE(C, TResultatOperationTableau)                                                 \
        using TResultatOperationTableau::TResultatOperationTableau;                                          \
        std::string GetMessage() override { return MESSAGE; }                                                \
                                                                                                             \
    protected:                                                                                               \
        ~C() override = default;                                                                             \
    }

QV_RESULTAT_TABLEAU_FIXE(TResultatBaseSuppressionTableauPartielle,
                         "Erreur(s) lors de la suppression d'un tableau d'articles");
QV_RESULTAT_TABLEAU_FIXE(TResultatBaseModificationTableauPartielle,
                         "Erreur(s) lors de la modification d'un tableau d'articles");
QV_RESULTAT_TABLEAU_FIXE(TResultatBaseCreationTableauPartielle,
                         "Erreur(s) lors de la création d'un tableau d'articles");
QV_RESULTAT_TABLEAU_FIXE(TResultatBaseAJoutModifIndispoRencontreTableauPartielle,
                         "Erreur lors de la modification des indisponibilités rencontres");
QV_RESULTAT_TABLEAU_FIXE(TResultatBaseCreationConseilsTableauPartielle,
                         "Problème de construction de conseil pour classe");
QV_RESULTAT_TABLEAU_FIXE(TResultatBaseCreationTableauPartielleAPartirEleve,
                         "Erreur à l'affectation des options des élèves");
QV_RESULTAT_TABLEAU_FIXE(TResultatBaseAjouterAuParticipantConseilTableauPartielle,
                         "Erreur lors de l'ajout des indisponibilités participants conseil");
QV_RESULTAT_TABLEAU_FIXE(TResultatBaseEnleverAuParticipantConseilTableauPartielle,
                         "Erreur lors de la suppression des indisponibilités participants conseil");

#undef QV_RESULTAT_TABLEAU_FIXE

// The collectors of the services, with the tolerance of numbers without article when written.
TRef<IEditionResultatOperationTableau>
CreerResultatSuppressionTableauPartielle(bool ATolererArticlesInexistants);
TRef<IEditionResultatOperationTableau>
CreerResultatModificationTableauPartielle(bool ATolererArticlesInexistants);
TRef<IEditionResultatOperationTableau>
CreerResultatCreationTableauPartielle(bool ATolererArticlesInexistants);
TRef<ICreationResultatOperationTableau> CreerResultatOperationTableauAvecIndices(int32_t ANombre,
                                                                                 TXiVue* AXi);

// Declares the bulk results of this unit. Called at start-up (and by tests) before any stream is
// read; safe to call again.
void DeclarerClassesResultatOperationTableau_Base();

} // namespace qv
