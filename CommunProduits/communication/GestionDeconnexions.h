#pragma once
// Watching the disconnection of remote clients. Objects of the server that belong to a client
// (its user sessions) register that a source identifier of the client watches the image peer that
// stands for it; when the image loses that identifier (the client's channel closed), the
// subscribers are told, once per watched image. Every step is written into the disconnection
// journal. Also the exchange-format traces of the TCP link. No lock: the thread of the peers.
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/Traces.h"
#include "CommunProduits/communication/Interlocuteurs.h"
#include "CommunProduits/communication/InvocateursMultiples.h"

#include <map>
#include <string>
#include <vector>

namespace qv {

struct IJournalGestionDeconnexions : virtual IInterface {
    QV_INTERFACE("{53EE188D-C1E4-47C3-81CB-8C2ACD1D4821}");
    virtual void TracerDemarrerSurveillance(bool AServeur, const TGuid& AGuidSurveillant,
                                            const TGuid& AGuidInterlocuteur, const std::string& AInfo) = 0;
    virtual void TracerArreterSurveillance(bool AServeur, const TGuid& AGuidSurveillant,
                                           const TGuid& AGuidInterlocuteur, const std::string& AInfo) = 0;
    virtual void TracerSuppressionIdentifiantImage(const TGuid& AGuid) = 0;
    virtual void TracerNotification(const TGuid& AGuid) = 0;
};

// The journal "DebugDeconnexions": dated daily ".log" files of <data folder>/Journaux/
// GestionDeconnexions, 5 MiB at most; off until the debugging service activates it.
class TJournalGestionDeconnexions : public TJournalHttpPeriodiqueSimple, public IJournalGestionDeconnexions {
public:
    explicit TJournalGestionDeconnexions(const std::string& ADossierDonnees);
    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;
    void TracerDemarrerSurveillance(bool AServeur, const TGuid& AGuidSurveillant,
                                    const TGuid& AGuidInterlocuteur, const std::string& AInfo) override;
    void TracerArreterSurveillance(bool AServeur, const TGuid& AGuidSurveillant,
                                   const TGuid& AGuidInterlocuteur, const std::string& AInfo) override;
    void TracerSuppressionIdentifiantImage(const TGuid& AGuid) override;
    void TracerNotification(const TGuid& AGuid) override;

protected:
    ~TJournalGestionDeconnexions() override = default;
};

// Traces in which the TCP link writes what it finds wrong in the messages it decodes; switched on
// by name ("TraceFormatEchangesServeur", "TraceFormatEchangesClient").
class TTraceFormatEchanges : public TTraceSimple {
public:
    TTraceFormatEchanges(std::string aNomTrace, std::string aNomFichier)
        : TTraceSimple(std::move(aNomTrace), std::move(aNomFichier), true, 2, true) {}
};

inline constexpr const char* NomTraceFormatEchangesServeur = "TraceFormatEchangesServeur";
inline constexpr const char* NomTraceFormatEchangesClient = "TraceFormatEchangesClient";

// The client side's: a separator line opens each activation.
class TTraceFormatEchangesClientTCP : public TTraceFormatEchanges {
public:
    explicit TTraceFormatEchangesClientTCP(std::string ANomFichierTrace)
        : TTraceFormatEchanges(NomTraceFormatEchangesClient, std::move(ANomFichierTrace)) {}

protected:
    void SurChangementNiveau(int32_t aAncienNiveau, int32_t aNouveauNiveau) override;
};

// Told once per watched image when a source identifier of the image disappears.
struct IAbonneDeconnexions : virtual IInterface {
    QV_INTERFACE("{116812E6-6801-4EFB-9877-9D00C3BC14E9}");
    virtual void SurSuppressionIdentifiantImageClient(const TGuid& AIdInterlocuteur,
                                                      TRef<IInterlocuteur> AInterlocuteur) = 0;
};
QV_SERVICE_INVOCABLE(IAbonneDeconnexions,
                     QV_METHODE(SurSuppressionIdentifiantImageClient, "AIdInterlocuteur", "AInterlocuteur"));

struct IGestionDeconnexions : virtual IInterface {
    QV_INTERFACE("{8F10641A-F5DF-46BA-BAC2-35453C1256CB}");
    // AIdSource watches the image AInterlocuteur (a source may watch an image more than once).
    virtual void DemarrerSurveillance(const TGuid& AIdSource, IInterlocuteur* AInterlocuteur,
                                      const std::string& AContexte) = 0;
    // Ends one watch of AIdSource on the image AIdInterlocuteur; the last one unsubscribes.
    virtual void ArreterSurveillance(const TGuid& AIdSource, const TGuid& AIdInterlocuteur,
                                     const std::string& AContexte) = 0;
    // Subscribe IAbonneDeconnexions objects here; one that raises does not stop the others.
    virtual TRef<IInvocateurMultipleInterface> GetInvocateurAbonnesDeconnexions() = 0;
    // Ends every watch.
    virtual void LibererSurveillances() = 0;
};

// The proxy class of IAbonneDeconnexions, through which its invoker diffuses; the manager's
// creation declares it too.
void DeclarerClassesGestionDeconnexions();

// The identifier of a peer of this layer; null for another object.
TGuid IdentifiantInterlocuteur(IInterlocuteur* AInterlocuteur);

class TGestionDeconnexions : public TImplemente<TObjetInterfacable, IGestionDeconnexions> {
public:
    explicit TGestionDeconnexions(TRef<IJournalGestionDeconnexions> AJournal);
    void DemarrerSurveillance(const TGuid& AIdSource, IInterlocuteur* AInterlocuteur,
                              const std::string& AContexte) override;
    void ArreterSurveillance(const TGuid& AIdSource, const TGuid& AIdInterlocuteur,
                             const std::string& AContexte) override;
    TRef<IInvocateurMultipleInterface> GetInvocateurAbonnesDeconnexions() override { return FAbonnes; }
    void LibererSurveillances() override;

    class TAbonneInterlocuteurs;
    class TAbonneInterlocuteurClient;

protected:
    ~TGestionDeconnexions() override;

private:
    TRef<IJournalGestionDeconnexions> FJournal;
    TRef<IInvocateurMultipleInterface> FAbonnes;
    TRef<TAbonneInterlocuteurClient> FSurveillant;
};

// The watched image and the sources that watch it, in registration order.
struct TypeInfosSurveillance {
    TRef<TInterlocuteur> Interlocuteur;
    std::vector<TGuid> ListeIdsInterlocuteursSource;
};

// Subscribed to each watched image; the journal writes its side ("Client" or "Serveur").
class TGestionDeconnexions::TAbonneInterlocuteurs : public TAbonneInterlocuteurVide {
public:
    TAbonneInterlocuteurs(TRef<IJournalGestionDeconnexions> AJournal, bool AServeur,
                          TRef<IInvocateurMultipleInterface> AAbonnes)
        : TAbonneInterlocuteurVide(true), FJournal(std::move(AJournal)), FServeur(AServeur),
          FAbonnes(std::move(AAbonnes)) {}
    void DemarrerSurveillance(const TGuid& AIdSource, TInterlocuteur& AInterlocuteur,
                              const std::string& AContexte);
    void ArreterSurveillance(const TGuid& AIdSource, const TGuid& AIdInterlocuteur,
                             const std::string& AContexte);
    // Unsubscribes from every watched image.
    void Liberer();
    const std::map<TGuid, TypeInfosSurveillance>& Surveillances() const noexcept { return FSurveillances; }

protected:
    ~TAbonneInterlocuteurs() override = default;

    TRef<IJournalGestionDeconnexions> FJournal;
    bool FServeur;
    TRef<IInvocateurMultipleInterface> FAbonnes;
    std::map<TGuid, TypeInfosSurveillance> FSurveillances;
};

class TGestionDeconnexions::TAbonneInterlocuteurClient : public TAbonneInterlocuteurs {
public:
    using TAbonneInterlocuteurs::TAbonneInterlocuteurs;
    void SurSuppressionIdentifiantImage(const TGuid& AIdentifiant) override;

protected:
    ~TAbonneInterlocuteurClient() override = default;
};

} // namespace qv
