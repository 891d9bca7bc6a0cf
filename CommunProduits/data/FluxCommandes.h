#pragma once
// Command streams: the byte arrays of modification commands that the data server pushes to keep
// this copy of a base in step, their intake, buffering and replay.
//
// A stream is the concatenation of CMD blocks as the writing formatter class of the base kind
// writes them; it ends where its bytes end. The base's TLectureEcritureCommandesModifications
// executes it at once, or keeps it:
//   - while updates are locked (VerrouillerMAJ), until DeverrouillerMAJ (then without its "NO");
//   - while another stream executes, until the end of that execution;
//   - when it meets an open base transaction, until the outermost transaction ends.
// Each stream is taken out of its buffer before it runs: one that fails is never replayed in part;
// one that meets a transaction goes back to wait, whole. Any other failure while a received stream
// runs stops the client (EExceptionArretClientNecessaire).
//
// TGestionNotificationsCommandesModifications receives the streams of one base, and only from that
// base's own peers:
//   TRef<TGestionNotificationsCommandesModifications> n = Creer<...>(&zezBase);   // the base keeps it
//   n->SurNotificationCommandes(flux, idProxiesSource, interlocuteur);
//
// Main thread only; nothing is locked.
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/data/CommandeSerialisee.h"
#include "CommunProduits/data/FormatterZez.h"
#include "CommunProduits/data/Interlocuteur.h"
#include "CommunProduits/data/ZezBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TCommandeModification;

// A stream pushed by a peer that is not one of the base's own.
QV_DECLARER_EXCEPTION(EFluxCommandesRefuse, Exception);

inline constexpr const char* SFluxCommandesEmetteurRefuse =
    "Flux de commandes refusé : il ne vient pas d'un interlocuteur de la base";
inline constexpr const char* SPasDeClasseEcritureCommandes = "Aucune classe d'écriture pour les commandes";

// Told around each execution of a stream; subscribed on the in-memory base's event manager
// (AbonnerExecutionCommandes).
struct IAbonneExecutionCommandesSurClient : virtual IInterface {
    QV_INTERFACE("{B38C1CAD-FBC3-4393-B243-D9046B2B2EE1}");
    virtual void SurAvantExecutionCommandes(bool AEstEmetteur) = 0;
    virtual void SurApresExecutionCommandes(bool AEstEmetteur) = 0;

protected:
    ~IAbonneExecutionCommandesSurClient() override = default;
};

// Event type of the execution of a stream: (after the execution, AEstEmetteur).
struct TEvenementExecutionCommandes {
    using Invocateur = TInvocateurMultiple<bool, bool>;
};
// The subscriber is not held: it unsubscribes before it goes. False when subscribed already / not
// subscribed.
bool AbonnerExecutionCommandes(TGestionnaireInvocateursMultiples& AGestionnaire,
                               IAbonneExecutionCommandesSurClient* AAbonne);
bool DesabonnerExecutionCommandes(TGestionnaireInvocateursMultiples& AGestionnaire,
                                  IAbonneExecutionCommandesSurClient* AAbonne);

// What the remote-invocation layer calls when the data server publishes a stream for a base.
// AIdProxiesSource: the proxy list of the client whose change produced the stream. AEmetteur: the
// peer through which the stream arrived.
struct INotifieurCSCommandesModifications : virtual IInterface {
    QV_INTERFACE("{CCBFE932-8EE8-4D2B-B508-1F3C99D3E8D7}");
    virtual void SurNotificationCommandes(const std::vector<uint8_t>& AFluxCommandes,
                                          const TGuid& AIdProxiesSource, IInterlocuteur* AEmetteur) = 0;

protected:
    ~INotifieurCSCommandesModifications() override = default;
};

// Event type through which the remote-invocation layer delivers a stream on the in-memory base's
// event manager: (stream, AIdProxiesSource, AEmetteur).
struct TEvenementNotificationCommandes {
    using Invocateur = TInvocateurMultiple<const std::vector<uint8_t>&, const TGuid&, IInterlocuteur*>;
};

class TLectureEcritureCommandesModifications
    : public TImplemente<TObjetInterfacable, ILectureEcritureCommandesModifications> {
public:
    // AContexte: where commands find their target elements by name. Without a writing class in
    // AListe, executing or serialising raises Exception SPasDeClasseEcritureCommandes.
    TLectureEcritureCommandesModifications(IListeZezFormatterClass* AListe,
                                           IContexteSerialisation* AContexte);

    bool MajVerrouillee() const noexcept { return FMajVerrouillee; }
    // The streams waiting for the lock or the current execution, and those kept for a transaction.
    const std::vector<std::vector<uint8_t>>& BufferCommandes() const noexcept { return FBufferCommandes; }
    const std::vector<std::vector<uint8_t>>& BufferCommandesNonJoueesCarTransaction() const noexcept {
        return FBufferCommandesNonJoueesCarTransaction;
    }

    void VerrouillerMAJ() override { FMajVerrouillee = true; }
    // The waiting streams without their "NO" commands, then unlocks; exceptions pass through and
    // leave the lock set.
    void DeverrouillerMAJ(TGestionnaireInvocateursMultiples* AGestionnaire) override;
    // A failure other than an open transaction raises EExceptionArretClientNecessaire.
    void LireCommandes(const std::vector<uint8_t>& AFluxCommandes,
                       TGestionnaireInvocateursMultiples* AGestionnaire, bool AEstEmetteur) override;
    // Exceptions pass through.
    void
    ExecuterCommandesNonTraiteesCarTransaction(TGestionnaireInvocateursMultiples* AGestionnaire) override;
    TypeCommandeSerialisee SerialiserCommande(TCommandeModification& ACommande) override;

protected:
    ~TLectureEcritureCommandesModifications() override;

private:
    // Each stream is taken out before it runs. One that meets a transaction goes back at the front,
    // and the exception leaves; one that fails otherwise is dropped, the later ones stay.
    void ExecuterBuffer(std::vector<std::vector<uint8_t>>& ABuffer,
                        TGestionnaireInvocateursMultiples* AGestionnaire, bool ASansNotifications);
    void ExecuterFlux(const std::vector<uint8_t>& AFlux, TGestionnaireInvocateursMultiples* AGestionnaire,
                      bool AEstEmetteur, bool ASansNotifications);
    void ViderStreamTravail() noexcept;
    TZezFormatter& Formateur();

    TRef<IListeZezFormatterClass> FListeZezFormatterClass;
    TRef<IContexteSerialisation> FContexteSerialisation;
    // The stream being executed; empty otherwise.
    std::unique_ptr<TFluxMemoire> FStreamTravail;
    std::unique_ptr<TBinaryFormatter> FFormatter;
    std::unique_ptr<TZezFormatter> FZezFormatter;
    // Serialising has its own stream: a command may be made while a stream executes.
    std::unique_ptr<TFluxMemoire> FStreamSerialisation;
    std::unique_ptr<TBinaryFormatter> FFormatterSerialisation;
    std::unique_ptr<TZezFormatter> FZezFormatterSerialisation;
    bool FMajVerrouillee = false;
    std::vector<std::vector<uint8_t>> FBufferCommandes;
    std::vector<std::vector<uint8_t>> FBufferCommandesNonJoueesCarTransaction;
};

// The maker registered with SetFabriqueCommandesModifications.
TRef<ILectureEcritureCommandesModifications>
CreerLectureEcritureCommandesModifications(IListeZezFormatterClass* AListe,
                                           IContexteSerialisation* AContexte);

// Receives the streams of one stored base. Made over a base that has an in-memory base; the
// in-memory base keeps it among its objects by class and frees it.
class TGestionNotificationsCommandesModifications
    : public TImplemente<TObjetInterfacable, INotifieurCSCommandesModifications> {
public:
    explicit TGestionNotificationsCommandesModifications(TZezBase* AZezBase);

    TZezBase* ZezBase() const noexcept { return FZezBase; }

    // Nothing for an empty stream or a base without command reader. EFluxCommandesRefuse
    // SFluxCommandesEmetteurRefuse, nothing executed, when AEmetteur is not one of the base's peers.
    void SurNotificationCommandes(const std::vector<uint8_t>& AFluxCommandes, const TGuid& AIdProxiesSource,
                                  IInterlocuteur* AEmetteur) override;

protected:
    ~TGestionNotificationsCommandesModifications() override;

private:
    static void SurEvenementBase(void* AObjet, TZezBase* ABase, TypeEvenementZezBase AEvenement);
    static void SurFluxRecu(void* AObjet, const std::vector<uint8_t>& AFlux, const TGuid& AIdProxiesSource,
                            IInterlocuteur* AEmetteur);

    TZezBase* FZezBase; // null once the base is destroyed
    TBaseXi* FBaseXi;   // owns this object
};

} // namespace qv
