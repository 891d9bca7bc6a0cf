#pragma once
// Outgoing HTTP requests that must not block the main thread: the request runs on a thread of
// its own and its result comes back to the service on the main thread, from the idle passes.
// Also the parked browser exchange that waits for a site-access answer.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/ServicesApplication.h"
#include "web-server/core/ConditionsAttenteEchangeHttp.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TSessionClientsHttp;
class TEchangeConnexionHttp;

struct TypeEnteteReponse {
    std::string Nom;
    std::string Valeur;
    bool operator==(const TypeEnteteReponse&) const = default;
};
using TypeEntetesReponse = std::vector<TypeEnteteReponse>;

// One request and its result. Every text is copied at creation: the secondary thread shares
// nothing with the main thread but the outgoing-HTTP session, and the main thread reads the
// result only once the thread has ended.
class TThreadRequeteHttp {
public:
    // AEntetes: extra request headers, lines separated by CR LF. AEntetesReponsesSouhaitees: the
    // response headers to keep, by name. Time-outs in ms.
    TThreadRequeteHttp(TSessionClientsHttp& ASessionsHttp, std::string AUrl, std::string AMethode,
                       std::string AEntetes, std::vector<uint8_t> ARequete,
                       const std::vector<std::string>& AEntetesReponsesSouhaitees, int32_t AnResolveTimeout,
                       int32_t AnConnectTimeout, int32_t AnSendTimeout, int32_t AnReceiveTimeout);
    TThreadRequeteHttp(const TThreadRequeteHttp&) = delete;
    TThreadRequeteHttp& operator=(const TThreadRequeteHttp&) = delete;

    // The body of the secondary thread: runs the exchange and stores its result; raises on an
    // invalid URL or a failed exchange.
    void Execute();

    const std::vector<uint8_t>& Reponse() const noexcept { return FReponse; }
    const std::string& TypeMimeReponse() const noexcept { return FTypeMimeReponse; }
    const std::string& SetCookieReponse() const noexcept { return FSetCookieReponse; }
    const std::string& StatutReponse() const noexcept { return FStatutReponse; }
    const std::string& StrStatutReponse() const noexcept { return FStrStatutReponse; }
    const TypeEntetesReponse& EntetesReponse() const noexcept { return FEntetesReponse; }

private:
    TSessionClientsHttp& FSessionsHttp;
    std::string FUrl, FMethode, FEntetes;
    std::vector<uint8_t> FRequete;
    TypeEntetesReponse FEntetesReponse;
    int32_t FnResolveTimeout, FnConnectTimeout, FnSendTimeout, FnReceiveTimeout;

    std::vector<uint8_t> FReponse;
    std::string FTypeMimeReponse, FSetCookieReponse, FStatutReponse, FStrStatutReponse;
};

// Base of the services that run one outgoing request at a time on a secondary thread. The
// service sits in the idle services only while its request runs.
class TServiceRequeteHttpThreadSecondaire : public TServiceTraitementLongBloquantThreadSecondaire {
public:
    using TServiceTraitementLongBloquantThreadSecondaire::TServiceTraitementLongBloquantThreadSecondaire;

    // Starts the request and registers the service in the idle services. The sessions object
    // must outlive the request. Raises when a request is still running.
    void LancerRequeteHttp(TSessionClientsHttp& ASessionsHttp, std::string AUrl, std::string AMethode,
                           std::string AEntetes, std::vector<uint8_t> ARequete,
                           const std::vector<std::string>& AEntetesReponsesSouhaitees, int32_t AnResolveTimeout,
                           int32_t AnConnectTimeout, int32_t AnSendTimeout, int32_t AnReceiveTimeout);
    bool RequeteEnCours() const noexcept { return FThread != nullptr; }

protected:
    ~TServiceRequeteHttpThreadSecondaire() override = default;

    using TServiceTraitementLongBloquantThreadSecondaire::TraiterResultat;
    // Takes over the thread's exception and hands everything to the overload below.
    void TraiterResultat() override;
    // A status code that is not a 3-character text beginning with 2 becomes an exception whose
    // message is the status text (when there is none already); then GererFinRequeteHttp.
    virtual void TraiterResultat(const std::vector<uint8_t>& AReponse, const std::string& AStatut,
                                 const std::string& AStrStatut, const std::string& ATypeMime,
                                 const TypeEntetesReponse& AEntetes, std::exception_ptr AException);
    // The subclass's handler; AException is null on success. The default drops everything.
    virtual void GererFinRequeteHttp(const std::vector<uint8_t>& AReponse, const std::string& ATypeMime,
                                     const TypeEntetesReponse& AEntetes, std::exception_ptr AException);

private:
    std::shared_ptr<TThreadRequeteHttp> FRequete;
};

// Time-outs of the site-access requests (ms).
inline constexpr int32_t cResolveTimeoutAccesSite = 0;
inline constexpr int32_t cConnectTimeoutAccesSite = 60000;
inline constexpr int32_t cSendTimeoutAccesSite = 30000;
inline constexpr int32_t cReceiveTimeoutAccesSite = 30000;

inline constexpr const char* SServiceAccesSiteIndisponible =
    "Ce service est momentanément indisponible, veuillez réessayer ultérieurement.";

// How the site-access services hand back their answer.
struct IExploitantReponseAccesSiteClient : virtual IInterface {
    QV_INTERFACE("{FCA46F2C-19A4-4054-8FF9-A5BE4E213774}");
    virtual void SurUrl(const std::string& AUrl) = 0;
    virtual void SurErreur(const std::string& ATitre, const std::string& AMessage) = 0;
};

struct IExploitationReponseAccesSiteServeur : IExploitantReponseAccesSiteClient {
    QV_INTERFACE("{A8EAD23E-1F04-47B6-ACA0-A80DECA913AE}");
    // True when a URL, a title or a message has come.
    virtual bool GetReponse(std::string& AUrl, std::string& ATitre, std::string& AMessage) = 0;
};

class TExploitationReponseAccesSiteServeur
    : public TImplemente<TObjetInterfacable, IExploitationReponseAccesSiteServeur> {
public:
    using TImplemente::TImplemente;
    void SurUrl(const std::string& AUrl) override { FUrl = AUrl; }
    void SurErreur(const std::string& ATitre, const std::string& AMessage) override {
        FTitre = ATitre;
        FMessage = AMessage;
    }
    bool GetReponse(std::string& AUrl, std::string& ATitre, std::string& AMessage) override;

protected:
    ~TExploitationReponseAccesSiteServeur() override = default;

private:
    std::string FUrl, FTitre, FMessage;
};

// The browser exchange parked until the site-access answer stored in its extensions has come,
// the receiver is gone, the exchange ends, or the default limit (300000 ms) passes. Creating it
// attaches it to the exchange.
class TConditionAttenteEchangeExploitationReponseAccesSiteServeur : public TConditionAttenteEchangeConnexionHttp {
public:
    explicit TConditionAttenteEchangeExploitationReponseAccesSiteServeur(
        TEchangeConnexionHttp* AEchange, TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes);
    bool EstEnAttente() override;
    void SignalerFinEchange() override { FEchangeTermine = true; }

protected:
    ~TConditionAttenteEchangeExploitationReponseAccesSiteServeur() override = default;

private:
    TEchangeConnexionHttp* FEchangeConnexion;
    bool FEchangeTermine = false;
};

} // namespace qv
