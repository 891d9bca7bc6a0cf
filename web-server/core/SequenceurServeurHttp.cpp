#include "web-server/core/SequenceurServeurHttp.h"

#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/Format.h"

#include <algorithm>

namespace qv {

using namespace plateforme;

std::string FormaterErreurServeurHttp(uint32_t ACode, const char* AApi) {
    std::string texte = TexteErreurHttp(ACode);
    if (!texte.empty() && texte.back() == '.')
        texte.pop_back(); // the format ends the sentence itself
    return Formater(SErreurServeurHttp, {ACode, texte, AApi});
}

// ---- Operations ----------------------------------------------------------------------------

class TSequenceurServeurHttp::TParamReceiveHttpRequest : public TParamEcouteServeurHttp {
public:
    using TParamEcouteServeurHttp::TParamEcouteServeurHttp;
    void OperationTerminee(uint32_t ACode, uint32_t ANbOctets) override {
        FSequenceur->FinReceptionRequete(FEchange, ACode, ANbOctets);
    }
};

class TSequenceurServeurHttp::TParamTraiterEntetesRequete : public TParamEcouteServeurHttp {
public:
    using TParamEcouteServeurHttp::TParamEcouteServeurHttp;
    void OperationTerminee(uint32_t, uint32_t) override { FSequenceur->FinTraitementEntetes(FEchange); }
};

class TSequenceurServeurHttp::TParamReceiveRequestEntityBody : public TParamEcouteServeurHttp {
public:
    using TParamEcouteServeurHttp::TParamEcouteServeurHttp;
    void OperationTerminee(uint32_t ACode, uint32_t ANbOctets) override {
        FSequenceur->FinReceptionCorps(FEchange, ACode, ANbOctets);
    }
};

class TSequenceurServeurHttp::TParamTraiterCorpsRequete : public TParamEcouteServeurHttp {
public:
    using TParamEcouteServeurHttp::TParamEcouteServeurHttp;
    void OperationTerminee(uint32_t, uint32_t) override { FSequenceur->FinTraitementCorps(FEchange); }
};

class TSequenceurServeurHttp::TParamSendHttpResponse : public TParamEcouteServeurHttp {
public:
    using TParamEcouteServeurHttp::TParamEcouteServeurHttp;
    void OperationTerminee(uint32_t ACode, uint32_t ANbOctets) override {
        FSequenceur->FinEnvoiReponse(FEchange, ACode, ANbOctets);
    }
};

// ---- Sequencer -----------------------------------------------------------------------------

TSequenceurServeurHttp::TSequenceurServeurHttp(std::string APrefixeUrl,
                                               TRef<IFabriqueEchangesServeurHttp> AFabriqueEchanges,
                                               TRef<IAbonneSequenceurServeurHttp> AAbonne,
                                               TRef<IGestionOverlappedServeurHttp> AGestion)
    : FFabriqueEchanges(std::move(AFabriqueEchanges)), FAbonne(std::move(AAbonne)), FGestion(std::move(AGestion)),
      FPrefixeUrl(std::move(APrefixeUrl)) {}

TSequenceurServeurHttp::~TSequenceurServeurHttp() {
    for (TEchangeServeurHttp* e : FListeEchanges)
        FFabriqueEchanges->LibererEchange(e);
    FListeEchanges.clear();
}

void TSequenceurServeurHttp::Erreur(uint32_t ACode, const char* AApi) {
    FAbonne->TraiterErreur(FormaterErreurServeurHttp(ACode, AApi));
}

void TSequenceurServeurHttp::Initialiser() {
    uint32_t code = HttpInitialiser();
    if (code)
        return Erreur(code, "HttpInitialize");
    FServiceInitialise = true;
    if ((code = HttpCreerSessionServeur(FSession)) != 0) {
        FSession = 0;
        return Erreur(code, "HttpCreateServerSession");
    }
    if ((code = HttpCreerGroupeUrl(FSession, FGroupe)) != 0) {
        FGroupe = 0;
        return Erreur(code, "HttpCreateUrlGroup");
    }
    if ((code = HttpAjouterUrlAuGroupe(FGroupe, FPrefixeUrl)) != 0) {
        std::string texte = FormaterErreurServeurHttp(code, "HttpAddUrlToUrlGroup");
        if (code == cErreurAccesRefuse || code == cErreurPartage || code == cErreurDejaExistant)
            texte += "\r\n" + Formater(SRaisonsPossiblesPrefixe, {FPrefixeUrl});
        FAbonne->TraiterErreur(texte);
        return;
    }
    FPortEcoute = HttpPortEcoute(FGroupe);
    if ((code = HttpCreerFileRequetes(FHndReqQueue)) != 0) {
        FHndReqQueue = 0;
        return Erreur(code, "HttpCreateRequestQueue");
    }
    const uint64_t file = FHndReqQueue;
    AttacherAPortTerminaison([file](const TPortTerminaison& APort) { return HttpAssocierPort(file, APort); });
    if ((code = HttpLierFileAuGroupe(FGroupe, FHndReqQueue)) != 0)
        return Erreur(code, "HttpSetUrlGroupProperty");
    for (int i = 0; i < cNbReceptionsHttpEnCours; ++i)
        LancerNouvelleReception();
    FAbonne->TraiterFinInitialisation();
}

void TSequenceurServeurHttp::Finaliser() {
    uint32_t code;
    if (FHndReqQueue) {
        if ((code = HttpFermerFileRequetes(FHndReqQueue)) != 0)
            Erreur(code, "HttpCloseRequestQueue");
        FHndReqQueue = 0;
    }
    if (FGroupe) {
        if ((code = HttpFermerGroupeUrl(FGroupe)) != 0)
            Erreur(code, "HttpCloseUrlGroup");
        FGroupe = 0;
    }
    if (FSession) {
        if ((code = HttpFermerSessionServeur(FSession)) != 0)
            Erreur(code, "HttpCloseServerSession");
        FSession = 0;
    }
    // The service counts its users: only a start that succeeded is ended.
    if (FServiceInitialise) {
        FServiceInitialise = false;
        if ((code = HttpTerminer()) != 0)
            Erreur(code, "HttpTerminate");
    }
}

void TSequenceurServeurHttp::DemanderArret() {
    if (FHndReqQueue)
        if (const uint32_t code = HttpAnnulerES(FHndReqQueue))
            Erreur(code, "CancelIo");
    FGestion->AnnulerTraitementsEnCours();
    PourChaqueOperation([](TParamOperationOverlapped& AOperation) { AOperation.OperationAnnulee = true; });
}

void TSequenceurServeurHttp::SignalementInattendu(TOverlapped*, uint32_t, uint32_t) {
    FAbonne->TraiterTrace(SSignalementInattendu);
}

void TSequenceurServeurHttp::LancerNouvelleReception() {
    TEchangeServeurHttp* e = FFabriqueEchanges->CreerEchange();
    FListeEchanges.push_back(e);
    e->DimensionnerTamponRequete(cTailleTamponRequeteHttp);
    RecevoirRequete(e);
}

void TSequenceurServeurHttp::RecevoirRequete(TEchangeServeurHttp* AEchange) {
    auto* op = new TParamReceiveHttpRequest(this, AEchange);
    AjouterParamOperation(op);
    op->CodeDebut = HttpRecevoirRequete(FHndReqQueue, AEchange->GetIdRequete(), AEchange->TamponRequete(),
                                        AEchange->TailleTamponRequete(), op->PtrOverlapped());
}

void TSequenceurServeurHttp::FinReceptionRequete(TEchangeServeurHttp* AEchange, uint32_t ACode, uint32_t ANbOctets) {
    switch (ACode) {
    case cErreurAucune:
        AEchange->TickReception = LireCompteurMillisecondes();
        ConfierEntetes(AEchange);
        LancerNouvelleReception();
        return;
    case cErreurDonneesSupplementaires:
        FAbonne->TraiterTrace(STraceBufferAgrandi);
        AEchange->DimensionnerTamponRequete(AEchange->TailleTamponRequete() + ANbOctets);
        RecevoirRequete(AEchange);
        return;
    case cErreurConnexionInvalide:
        Erreur(ACode, "HttpReceiveHttpRequest");
        RestituerEchange(AEchange);
        LancerNouvelleReception();
        return;
    default: {
        const std::string texte = FormaterErreurServeurHttp(ACode, "HttpReceiveHttpRequest");
        FAbonne->TraiterErreur(texte);
        AEchange->RepondreErreurInterne(texte);
        LancerEnvoiReponse(AEchange);
        return;
    }
    }
}

void TSequenceurServeurHttp::ConfierEntetes(TEchangeServeurHttp* AEchange) {
    auto* op = new TParamTraiterEntetesRequete(this, AEchange);
    AjouterParamOperation(op);
    op->CodeDebut = cCodeOperationEnCours;
    if (FGestion->TraiterEntetesRequete(AEchange, op->PtrOverlapped()))
        SignalerPtrOverlapped(op->PtrOverlapped());
}

void TSequenceurServeurHttp::FinTraitementEntetes(TEchangeServeurHttp* AEchange) {
    if (AEchange->GetStatut() != 0)
        LancerEnvoiReponse(AEchange);
    else
        RecevoirCorps(AEchange);
}

void TSequenceurServeurHttp::RecevoirCorps(TEchangeServeurHttp* AEchange) {
    auto* op = new TParamReceiveRequestEntityBody(this, AEchange);
    AjouterParamOperation(op);
    AEchange->DimensionnerTamponCorps(cTailleTamponCorpsHttp);
    op->CodeDebut = HttpRecevoirCorps(FHndReqQueue, AEchange->GetIdRequete(), AEchange->TamponCorps(),
                                      AEchange->TailleTamponCorps(), op->PtrOverlapped());
}

void TSequenceurServeurHttp::FinReceptionCorps(TEchangeServeurHttp* AEchange, uint32_t ACode, uint32_t ANbOctets) {
    switch (ACode) {
    case cErreurAucune:
        AEchange->AjouterDonneesCorps(ANbOctets);
        RecevoirCorps(AEchange);
        return;
    case cErreurFinFlux:
        AEchange->AjouterDonneesCorps(ANbOctets);
        ConfierCorps(AEchange);
        return;
    case cErreurOperationAbandonnee:
    case cErreurConnexionInvalide:
        FAbonne->TraiterTrace(STraceConnexionFermee);
        RestituerEchange(AEchange);
        return;
    default: {
        const std::string texte = FormaterErreurServeurHttp(ACode, "HttpReceiveRequestEntityBody");
        FAbonne->TraiterErreur(texte);
        AEchange->RepondreErreurInterne(texte);
        LancerEnvoiReponse(AEchange);
        return;
    }
    }
}

void TSequenceurServeurHttp::ConfierCorps(TEchangeServeurHttp* AEchange) {
    auto* op = new TParamTraiterCorpsRequete(this, AEchange);
    AjouterParamOperation(op);
    op->CodeDebut = cCodeOperationEnCours;
    if (FGestion->TraiterCorpsRequete(AEchange, op->PtrOverlapped()))
        SignalerPtrOverlapped(op->PtrOverlapped());
}

void TSequenceurServeurHttp::FinTraitementCorps(TEchangeServeurHttp* AEchange) {
    FAbonne->TraiterTrace(STraceReponsePrete);
    LancerEnvoiReponse(AEchange);
}

void TSequenceurServeurHttp::LancerEnvoiReponse(TEchangeServeurHttp* AEchange) {
    auto* op = new TParamSendHttpResponse(this, AEchange);
    AjouterParamOperation(op);
    const TReponseHttp* reponse = AEchange->PreparerReponse();
    op->CodeDebut =
        HttpEnvoyerReponse(FHndReqQueue, AEchange->GetIdRequete(), cEnvoiDonneesTampon, *reponse, op->PtrOverlapped());
}

void TSequenceurServeurHttp::FinEnvoiReponse(TEchangeServeurHttp* AEchange, uint32_t ACode, uint32_t ANbOctets) {
    if (ACode != cErreurAucune)
        FAbonne->TraiterTrace(FormaterErreurServeurHttp(ACode, "HttpSendHttpResponse"));
    else
        FAbonne->TraiterTrace(Formater(STraceReponseEnvoyee, {ANbOctets}));
    RestituerEchange(AEchange);
}

void TSequenceurServeurHttp::RestituerEchange(TEchangeServeurHttp* AEchange) {
    auto it = std::find(FListeEchanges.begin(), FListeEchanges.end(), AEchange);
    if (it != FListeEchanges.end())
        FListeEchanges.erase(it);
    FFabriqueEchanges->LibererEchange(AEchange);
}

} // namespace qv
