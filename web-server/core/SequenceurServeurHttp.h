#pragma once
// The lowest layer of the HTTP server: drives the system's HTTP service on one completion-port
// loop (the HTTP thread). It opens the server session, the URL group and the request queue, keeps
// ten receives outstanding, reads bodies in 16,384-byte pieces, sends responses and closes
// everything again. It never interprets a request: after the headers, and again after the body,
// it hands the exchange to the main thread (IGestionOverlappedServeurHttp) and waits, as a
// pending operation of the loop, until the main thread posts the completion of that step.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/communication/SequenceurOperationsOverlapped.h"
#include "web-server/core/EchangeServeurHttp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

inline constexpr int cNbReceptionsHttpEnCours = 10;

inline constexpr const char* SErreurServeurHttp = "Erreur du serveur HTTP (%2:s, 0x%0:.8x) : %1:s.";
inline constexpr const char* SRaisonsPossiblesPrefixe =
    "Les raisons possibles sont :\r\n- Le préfixe d'URL %s n'est pas réservé ou vous n'avez pas les droits "
    "nécessaires\r\n- Une autre application écoute actuellement sur la même adresse";
inline constexpr const char* STraceBufferAgrandi = "Requête entrante - Buffer agrandi";
inline constexpr const char* STraceConnexionFermee = "Requête abandonnée car la connexion est fermée";
inline constexpr const char* STraceReponsePrete = "Réponse prête à être envoyée";
inline constexpr const char* STraceReponseEnvoyee = "Réponse envoyée (%d octets)";
inline constexpr const char* SSignalementInattendu = "Signalement inattendu de fin d'opération overlapped";

// "Erreur du serveur HTTP (HttpReceiveHttpRequest, 0x000004cd) : La connexion n'existe plus."
std::string FormaterErreurServeurHttp(uint32_t ACode, const char* AApi);

// Receives the end of the initialisation, traces and errors; called on the HTTP thread.
struct IAbonneSequenceurServeurHttp : virtual IInterface {
    QV_INTERFACE("{11BFD9C8-B1D6-4B64-B85B-0E4B283FF56A}");
    virtual void TraiterFinInitialisation() = 0;
    virtual void TraiterTrace(const std::string& ATrace) = 0;
    virtual void TraiterErreur(const std::string& AErreur) = 0;
};

// Hands the steps of an exchange over; True when the step was completed at once (the sequencer
// then posts its completion), False when APtrOverlapped will be posted later.
struct IGestionOverlappedServeurHttp : virtual IInterface {
    QV_INTERFACE("{3363878B-8690-4498-87F9-2945B8579FC1}");
    virtual bool TraiterEntetesRequete(TEchangeServeurHttp* AEchange, plateforme::TOverlapped* APtrOverlapped) = 0;
    virtual bool TraiterCorpsRequete(TEchangeServeurHttp* AEchange, plateforme::TOverlapped* APtrOverlapped) = 0;
    virtual void AnnulerTraitementsEnCours() = 0;
};

class TSequenceurServeurHttp : public TSequenceurOperationsOverlapped {
public:
    TSequenceurServeurHttp(std::string APrefixeUrl, TRef<IFabriqueEchangesServeurHttp> AFabriqueEchanges,
                           TRef<IAbonneSequenceurServeurHttp> AAbonne, TRef<IGestionOverlappedServeurHttp> AGestion);
    // Hands every exchange still listed back to the factory.
    ~TSequenceurServeurHttp() override;

    // HTTP thread: before the loop; errors go to the subscriber and leave no operation pending.
    void Initialiser();
    // HTTP thread, after the loop: closes what was opened.
    void Finaliser();
    // HTTP thread, as the command handler: cancels every pending operation; the loop then drains.
    void DemanderArret();

    const std::string& PrefixeUrl() const noexcept { return FPrefixeUrl; }
    // The port listened on, once initialised (the prefix may ask for a free port with 0).
    uint16_t PortEcoute() const noexcept { return FPortEcoute; }
    size_t NbEchanges() const noexcept { return FListeEchanges.size(); }

    // One operation of the loop on an exchange.
    class TParamEcouteServeurHttp : public TParamOperationOverlapped {
    public:
        TParamEcouteServeurHttp(TSequenceurServeurHttp* ASequenceur, TEchangeServeurHttp* AEchange)
            : FSequenceur(ASequenceur), FEchange(AEchange) {}

    protected:
        TSequenceurServeurHttp* FSequenceur;
        TEchangeServeurHttp* FEchange;
    };

protected:
    void SignalementInattendu(plateforme::TOverlapped* APtrOverlapped, uint32_t ACodeErreur,
                              uint32_t ANbOctets) override;

private:
    class TParamReceiveHttpRequest;
    class TParamTraiterEntetesRequete;
    class TParamReceiveRequestEntityBody;
    class TParamTraiterCorpsRequete;
    class TParamSendHttpResponse;

    void LancerNouvelleReception();
    void RecevoirRequete(TEchangeServeurHttp* AEchange);
    void FinReceptionRequete(TEchangeServeurHttp* AEchange, uint32_t ACode, uint32_t ANbOctets);
    void ConfierEntetes(TEchangeServeurHttp* AEchange);
    void FinTraitementEntetes(TEchangeServeurHttp* AEchange);
    void RecevoirCorps(TEchangeServeurHttp* AEchange);
    void FinReceptionCorps(TEchangeServeurHttp* AEchange, uint32_t ACode, uint32_t ANbOctets);
    void ConfierCorps(TEchangeServeurHttp* AEchange);
    void FinTraitementCorps(TEchangeServeurHttp* AEchange);
    void LancerEnvoiReponse(TEchangeServeurHttp* AEchange);
    void FinEnvoiReponse(TEchangeServeurHttp* AEchange, uint32_t ACode, uint32_t ANbOctets);
    void RestituerEchange(TEchangeServeurHttp* AEchange);
    void Erreur(uint32_t ACode, const char* AApi);

    TRef<IFabriqueEchangesServeurHttp> FFabriqueEchanges;
    TRef<IAbonneSequenceurServeurHttp> FAbonne;
    TRef<IGestionOverlappedServeurHttp> FGestion;
    std::string FPrefixeUrl;
    std::vector<TEchangeServeurHttp*> FListeEchanges;
    bool FServiceInitialise = false;
    uint64_t FSession = 0;
    uint64_t FGroupe = 0;
    uint64_t FHndReqQueue = 0;
    uint16_t FPortEcoute = 0;
};

} // namespace qv
