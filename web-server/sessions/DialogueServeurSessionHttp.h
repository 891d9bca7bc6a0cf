#pragma once
// An entry of the web client (grades, absences, messages, uploads) is answered by the data server,
// not by the in-memory base: the session's dialogue object sends it, keeps the one pending request
// of the session, takes the data server's answer on the main thread and hands it to the browser,
// either to the HTTP exchange still parked or to a later repeat of the request. A parked exchange
// waits 120 s at most; then the client is told to repeat ("SignatureAttente").
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "web-server/core/ConditionsAttenteEchangeHttp.h"
#include "web-server/core/ErreursRequeteHttp.h"
#include "web-server/core/InterfacesServeurHttp.h"
#include "web-server/project/DictionnaireFlux.h"
#include "web-server/sessions/ObjetsDeSession.h"

#include "platform/json/Json.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TSessionHttp;
class TEchangeConnexionHttp;
class TParametresHttpRequeteCP;

// How the data server answers an entry or a consultation (through the remote-invocation layer, on
// the main thread).
struct ICallbackSaisiePontrel : virtual IInterface {
    QV_INTERFACE("{8C2E51D4-0B7A-4F39-A6E1-3D95C07B12F4}");
    virtual void Saisie(const std::string& AJSON, const std::vector<uint8_t>& AContenu) = 0;
};
struct ICallbackConsultationPontrel : virtual IInterface {
    QV_INTERFACE("{1F6A93B2-5D4C-47E8-9B0A-C2E7D81F3A65}");
    virtual void Consultation(const std::string& AJSON, const std::vector<uint8_t>& AContenu) = 0;
};

// The wait parameters a reply carries for the client's repeat.
std::unique_ptr<plateforme::TObjetJson>
CreerParametresAttente(bool ASansBlocageInterface, int32_t ADelaiEnS, int64_t ATickDebut,
                       bool ARepeterContenuRequete, bool AAvecDeserialisation, int64_t AMaintenant);

class TDialogueServeurSessionHttp {
public:
    static constexpr int64_t CDelaiAttenteEchange = 120000;
    static constexpr int64_t CDureeVieReponseParDefaut = 30000;
    static constexpr int64_t CMargeNettoyage = 1000;

    // ASurReponse: told true for each answer that comes back, false for each request that
    // expired without one (the session map counts the failures).
    TDialogueServeurSessionHttp(TSessionHttp& ASession, std::function<void(bool)> ASurReponse = {});
    virtual ~TDialogueServeurSessionHttp();
    TDialogueServeurSessionHttp(const TDialogueServeurSessionHttp&) = delete;
    TDialogueServeurSessionHttp& operator=(const TDialogueServeurSessionHttp&) = delete;

    // The exchange is the one the request came by: it is parked until the answer.
    bool ConsultationPontrel(TEchangeConnexionHttp& AEchange, TParametresHttpRequeteCP& AParametres,
                             const std::string& AGenreSaisie, TRef<TDictionnaireFlux> AFlux,
                             int64_t ADureeDeVieReponse, bool AAccepterEnModeDemo, bool AAvecTrace,
                             uint32_t& AIdSaisie);
    bool SaisiePontrel(TEchangeConnexionHttp& AEchange, TParametresHttpRequeteCP& AParametres,
                       bool AAttendreReponse, TRef<TDictionnaireFlux> AFlux, const std::string& AGenreSaisie,
                       int64_t ADureeDeVieReponse, bool AAvecTrace, uint32_t& AIdSaisie);
    bool ReceptionReponseSaisiePontrel(uint32_t AIdSaisie, const std::string& AChaineJSON,
                                       const std::vector<uint8_t>& AContenuReponse);
    // True when the answer has been handed to AParametres.
    bool DemandeClientReponseServeur(TEchangeConnexionHttp& AEchange, TParametresHttpRequeteCP& AParametres);
    bool EstAttenteEnCours() const noexcept { return FSaisieEnCours != nullptr; }
    // A pending request with that identifier and still no answer.
    bool AttendReponse(uint32_t AIdSaisie) const noexcept;
    void NettoyagePile();

    void SetModeDemo(bool A) noexcept { FModeDemo = A; }
    // The next identifier (one counter for the process).
    static uint32_t NouvelIdSaisie();

protected:
    // Whether the session serves a base (nothing is sent without one).
    virtual bool SessionAvecBase() const;
    // What reaches the data server; the answer comes later through the callback.
    virtual void TransmettreSaisie(TRef<ICallbackSaisiePontrel> ACallback, const std::string& AJSON,
                                   TRef<TDictionnaireFlux> AFlux) = 0;
    virtual void TransmettreConsultation(TRef<ICallbackConsultationPontrel> ACallback,
                                         const std::string& AJSON, TRef<TDictionnaireFlux> AFlux) = 0;

private:
    struct TReponseServeur {
        std::unique_ptr<plateforme::TObjetJson> JSONReponse;
        std::vector<uint8_t> Contenu;
        bool Exception = false;
    };
    struct TReponseSaisieHttp {
        std::unique_ptr<plateforme::TObjetJson> JSONRacineParametres;
        std::string AdresseClient;
        bool AvecTrace = false;
        std::string NomTrace;
        std::string NomRequete;
        int64_t TickcountMax = 0;
        std::unique_ptr<TReponseServeur> Reponse;
        uint32_t IdSaisie = 0;
        bool EstExpiree(int64_t ATick, bool ASurExpirationNettoyage) const {
            return ATick > TickcountMax + (ASurExpirationNettoyage ? CMargeNettoyage : 0);
        }
    };
    class TCallback;

    void CreerSaisieEnCours(TEchangeConnexionHttp& AEchange, TParametresHttpRequeteCP& AParametres,
                            const std::string& AGenreSaisie, int64_t ADureeDeVieReponse, bool AAvecTrace,
                            uint32_t AId);
    void AttendreReponse(TEchangeConnexionHttp& AEchange, uint32_t AId, int64_t ATickDebutAttente);
    void Journaliser(const char* AJournal, TJSONObject& ALigne);
    void SignalerReponse(bool AReussite);
    int64_t Tick() const;

    TSessionHttp* FSession;
    std::function<void(bool)> FSurReponse;
    std::unique_ptr<TReponseSaisieHttp> FSaisieEnCours;
    bool FModeDemo = false;
    TAbonnementNettoyageSession FNettoyage;
};

} // namespace qv
