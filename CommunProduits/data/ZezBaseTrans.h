#pragma once
// The stored base that opens transactions over its in-memory base, its transactions, and the stored
// tables of such a base.
//
// A TZezTransaction is an in-memory base transaction that also collects the serialised commands made
// while it is open: at commit they go to the parent transaction, or, for an outermost transaction,
// to the command senders of the base; at rollback they are dropped.
//
//   TRef<ITransactionZezBase> t = baseXi.DebuterTransaction(false);   // through IBaseTrans
//   xi->Creer(&record);                 // goes through the TZezXiTrans of the table
//   t->Commit();                        // or t->Rollback()
//
// A received command ("MA", "SB") that reaches a table while a transaction is open is refused with
// EExceptionTraitementCommandeSousTransaction; the outermost transaction is marked and, when it
// ends, the base's command reader replays the streams it kept.
//
// Recording local changes as commands is a program setting (SetEnregistrementCommandesLocales):
// the program that edits controlled bases switches it on at start-up; the server leaves it off, so
// that only received commands change its bases.
//
// Used by the thread that owns the base; nothing is locked.
#include "CommunProduits/data/CommandeSerialisee.h"
#include "CommunProduits/data/TransactionsBase.h"
#include "CommunProduits/data/ZezBase.h"
#include "CommunProduits/data/ZezParametresBase.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv {

class TCommandeModification;
class TZezBaseTrans;

inline constexpr const char* SImpossibleTransactionBaseDistante =
    "Il est impossible de démarrer une transaction sur une base distante.";
inline constexpr const char* SModificationBaseSousTransaction =
    "Tentative de modification de la base pendant une transaction.";

// Whether local changes of controlled bases are recorded as commands (off unless the program sets
// it).
void SetEnregistrementCommandesLocales(bool AActif) noexcept;
bool EnregistrementCommandesLocales() noexcept;

// Answered by a peer created as the client end of a remote base.
struct IInterlocuteurBaseDistante : virtual IInterface {
    QV_INTERFACE("{5C0E7B52-3F4D-4B7E-A1C6-2E94D8F0B713}");
    virtual bool EstClientBaseDistante() = 0;

protected:
    ~IInterlocuteurBaseDistante() override = default;
};

// The senders attached through IControleBase::AttacherEnvoyeursCommandes: the local one receives
// the commands handed over, the remote one also the identifier of the base's main peer.
struct IEnvoyeurCommandesModifications : virtual IInterface {
    QV_INTERFACE("{8E2A4C61-90B7-4F25-B3D8-6A1C5E7F2D94}");
    virtual void EnvoyerCommandes(std::span<const TypeCommandeSerialisee> ACommandes) = 0;

protected:
    ~IEnvoyeurCommandesModifications() override = default;
};

struct IEnvoyeurCommandesModificationsDistant : virtual IInterface {
    QV_INTERFACE("{D46B1F08-2C5E-4A9D-8B73-F0E5A2C9B61E}");
    virtual void EnvoyerCommandes(std::span<const TypeCommandeSerialisee> ACommandes,
                                  const TGuid& AIdentifiantInterlocuteur) = 0;

protected:
    ~IEnvoyeurCommandesModificationsDistant() override = default;
};

struct IZezBaseTrans : virtual IBaseTrans {
    QV_INTERFACE("{4BED4A90-2294-434F-B03A-3D1026A57E8B}");
    virtual void DebuterSimulation() = 0;
    virtual void TerminerSimulation() = 0;
    // Nothing for none. AForcer: the local sender receives them even when modifications are not
    // controlled.
    virtual void TransmettreCommandes(std::span<const TypeCommandeSerialisee> ACommandes, bool AForcer) = 0;
    virtual void EnregistrerFichier() = 0;
    // The streams the command reader kept because a transaction was open, then its other waiting
    // streams.
    virtual void RejouerCommandesDifferees() = 0;

protected:
    ~IZezBaseTrans() override = default;
};

class TZezTransaction : public TImplemente<TTransactionBaseMemoire, ITransactionZezBase> {
public:
    // Not open yet: TZezBaseTrans::CreerTransaction opens it.
    TZezTransaction(TZezBaseTrans* ABase, TBaseXi* ABaseXi, bool ASimulation);

    const char* NomClasse() const noexcept override { return "TZezTransaction"; }

    // Opens the transaction; a simulation makes the base use its main peer until the close.
    void Demarrer();

    void AjouterCommandes(std::span<const TypeCommandeSerialisee> ACommandes) override;
    void DemanderRejeu() noexcept override { FRejeuDemande = true; }
    bool RejeuDemande() const noexcept { return FRejeuDemande; }
    const std::vector<TypeCommandeSerialisee>& Commandes() const noexcept { return FCommandes; }
    TZezBaseTrans* BaseTrans() const noexcept { return FBaseTrans; }

protected:
    ~TZezTransaction() override;
    void AnnulerInterne() override;
    void ValiderInterne() override;
    void Terminer() override;

private:
    void FinTransaction();

    TZezBaseTrans* FBaseTrans; // kept alive by the manager reference of the in-memory transaction
    std::vector<TypeCommandeSerialisee> FCommandes;
    bool FRejeuDemande = false;
    bool FSimulationDebutee = false;
};

class TZezBaseTrans : public TImplemente<TZezBase, IZezBaseTrans, IGestionZezModifParametreBase> {
public:
    // Unless the base is detached, the in-memory base gets this base as its transaction access.
    TZezBaseTrans(uint32_t ANumeroBase, TBaseXi* ABaseXi, uint8_t AOptions,
                  TRef<IPersonnalisationZezBase> APersonnalisation,
                  TRef<IInformationApplication> AInformationApplication);

    const char* NomClasse() const noexcept override { return "TZezBaseTrans"; }
    // Detaches the senders first.
    void Detruire() override;

    // ---- IBaseTrans ----
    // Refuses a write transaction when the in-memory base's peer is the client end of a remote base.
    TRef<ITransactionZezBase> DebuterTransaction(bool ASimulation) override;
    TRef<ITransactionZezBase> GetTransactionCourante() override { return FTransactionCourante; }
    void SetTransactionCourante(ITransactionBase* ATransaction) override;
    // Also true while a simulation transaction is open.
    bool ModificationsProvisoires() override;
    TGestionnaireInvocateursMultiples& GetGestionnaireEvenements() override {
        return GestionnaireEvenements();
    }

    // ---- IZezBaseTrans ----
    void DebuterSimulation() override { TZezBase::DebuterSimulation(); }
    void TerminerSimulation() override { TZezBase::TerminerSimulation(); }
    void TransmettreCommandes(std::span<const TypeCommandeSerialisee> ACommandes, bool AForcer) override;
    void EnregistrerFichier() override;
    void RejouerCommandesDifferees() override;

    // ---- IGestionZezModifParametreBase ----
    // With the recording program only: an "MP" command for "PARAMBASE" (a name given twice raises
    // EListError), or the work session opened when the base does not record.
    void SignalerModificationParametre(const std::string& ANomParametres, uint32_t ANumero,
                                       std::span<const TRef<ICustomParametre>> AValeurs,
                                       bool AForcer) override;

    // ---- TZezBase ----
    void AttacherEnvoyeursCommandes(IInterface* AEnvoyeurLocal, IInterface* AEnvoyeurDistant) override;
    void SetBaseXi(TBaseXi* ABaseXi) override;
    bool TransactionEnCours() override { return FTransactionCourante != nullptr; }
    // Rolls back the open transactions first.
    void TerminerMiseAJour() override;

    virtual TRef<ITransactionZezBase> CreerTransaction(bool ASimulation);

    // The in-memory base's current peer is the client end of a remote base.
    bool EstClientBaseDistante();
    // Changes are recorded: recording program, no simulation, not a remote client, neither reading
    // nor writing, loaded.
    bool EnregistreModifications();
    // A local change must become a command: recording, a sender attached, modifications controlled.
    bool DoitEnregistrerCommande();
    // Marks the outermost open transaction for a replay of the received commands.
    void DemanderRejeuTransactionExterne();
    // Serialises the command with the base's command writer and hands it to the open transaction, or
    // to TransmettreCommandes with AForcer. Nothing without a command writer.
    void ConfierCommande(TCommandeModification& ACommande, bool AForcer);

    IInterface* EnvoyeurLocal() const noexcept { return FEnvoyeurLocal.Get(); }
    IInterface* EnvoyeurDistant() const noexcept { return FEnvoyeurDistant.Get(); }

protected:
    ~TZezBaseTrans() override;
    TRef<TZezBase> CreerMemeClasse(uint32_t ANumeroBase, TBaseXi* ABaseXi, uint8_t AOptions,
                                   TRef<IPersonnalisationZezBase> APersonnalisation,
                                   TRef<IInformationApplication> AInformationApplication) override;

private:
    TRef<IInterface> FEnvoyeurLocal;
    TRef<IInterface> FEnvoyeurDistant;
    TRef<ITransactionZezBase> FTransactionCourante;
};

// The stored table of a TZezBaseTrans: it announces each change to the in-memory base's publisher,
// records the local changes as commands (recording program), and refuses received commands while a
// transaction is open.
class TZezXiTrans : public TZezXi {
    QV_CLASSE_SERIALISABLE(TZezXiTrans, TZezXi)
public:
    using TZezXi::TZezXi;

    // EInvalidCast when the base is no TZezBaseTrans.
    TZezBaseTrans& BaseTrans() const;

    // EExceptionTraitementCommandeSousTransaction while a transaction is open (the outermost one is
    // marked for a replay); EInvalidCast for a command that is not an article command.
    TRef<IResultat> ExecuterCommande(TCommandeModification* ACommande) override;

protected:
    ~TZezXiTrans() override = default;

    void AvantCreation(const void* ARecord, uint32_t AIdent) override;
    void ApresCreation(uint32_t ANumero) override;
    void AvantModification(uint32_t ANumero, const void* ARecord) override;
    void ApresModification(uint32_t ANumero) override;
    void AvantSuppression(std::span<const uint32_t> ANumeros) override;
    void ApresSuppression(std::span<const uint32_t> ANumeros) override;
    void EnregistrerCreation(uint32_t ANumero) override;
    void EnregistrerModification(uint32_t ANumero) override;
    void EnregistrerSuppression(std::span<const uint32_t> ANumeros) override;

private:
    void Annoncer(TypeOperation AOperation, std::span<const uint32_t> ANumeros,
                  std::span<const void* const> AContenus);

    mutable TZezBaseTrans* FBaseTrans = nullptr; // the owning base
};

// A stored layout S of an in-memory record T: only the two typed conversions are left to write.
template <class T, class S> class TZezXiTransType : public TZezXiTrans {
public:
    using TZezXiTrans::TZezXiTrans;

    // AMemoire: none for a stored table without in-memory table.
    virtual TRef<IResultat> ConvertirVersMemoire(S& AStocke, T* AMemoire, uint8_t AGenre) = 0;
    // AStocke comes empty.
    virtual TRef<IResultat> ConvertirVersStockage(const T& AMemoire, S& AStocke, uint8_t AGenre,
                                                  uint32_t ANumero) = 0;

    TRef<IGestionnaireEnregistrements> CreerGestionnaireEnregistrements(const TypeInfosArticle&) override {
        return CreerGestionnaireEnregistrementsAuto<S>(TypesChiffres());
    }
    TRef<IResultat> ConvertirStockageVersMemoire(void* AStocke, void* AMemoire, uint8_t AGenre) override {
        return ConvertirVersMemoire(*static_cast<S*>(AStocke), static_cast<T*>(AMemoire), AGenre);
    }
    // What a modification command keeps of the current article besides what ConvertirVersMemoire
    // sets: the whole article by default; a layout whose conversion sets every field of T leaves
    // ARecord as it is.
    virtual void GarderNonConvertis(const T& AActuel, T& ARecord) { ARecord = AActuel; }
    void GarderChampsNonConvertis(const void* AActuel, void* ARecord) final {
        GarderNonConvertis(*static_cast<const T*>(AActuel), *static_cast<T*>(ARecord));
    }
    TRef<IResultat> ConvertirMemoireVersStockage(const void* AMemoire, void* AStocke, uint8_t AGenre,
                                                 uint32_t ANumero) override {
        S& stocke = *static_cast<S*>(AStocke);
        // The working record still holds the previous article's strings and arrays.
        stocke = S{};
        return ConvertirVersStockage(*static_cast<const T*>(AMemoire), stocke, AGenre, ANumero);
    }

protected:
    ~TZezXiTransType() override = default;
};

// The stored layout of an earlier version: read and converted, never written.
template <class T, class S> class TZezXiTransTypeAncien : public TZezXiTrans {
public:
    using TZezXiTrans::TZezXiTrans;

    virtual TRef<IResultat> ConvertirVersMemoire(S& AStocke, T* AMemoire, uint8_t AGenre) = 0;

    TRef<IGestionnaireEnregistrements> CreerGestionnaireEnregistrements(const TypeInfosArticle&) override {
        return CreerGestionnaireEnregistrementsAuto<S>(TypesChiffres());
    }
    TRef<IResultat> ConvertirStockageVersMemoire(void* AStocke, void* AMemoire, uint8_t AGenre) override {
        return ConvertirVersMemoire(*static_cast<S*>(AStocke), static_cast<T*>(AMemoire), AGenre);
    }

protected:
    ~TZezXiTransTypeAncien() override = default;
};

// Registers the classes of this module (the four command classes with their aliases). Safe to call
// again.
void DeclarerClassesZezBaseTrans_Data();

} // namespace qv
