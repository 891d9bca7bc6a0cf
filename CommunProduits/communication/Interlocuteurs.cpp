#include "CommunProduits/communication/Interlocuteurs.h"

#include "CommunProduits/communication/AttenteMax.h"

#include "CommunProduits/base/AleatoireCodes.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/FormateurBinaire.h"

#include <atomic>
#include <chrono>
#include <climits>

namespace qv {

namespace {

int64_t TickCountSysteme() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
std::atomic<TInterlocuteur::TFonctionTickCount> GTickCount{&TickCountSysteme};

[[noreturn]] void RoutageImpossible(const char* AFormat, const TGuid& AId, uint32_t AAutorisations) {
    std::string m = Formater(AFormat, {AId.ToString()});
    if (AAutorisations & aiRoutageSilencieux)
        throw ERoutageImpossibleSilencieux(m);
    throw ERoutageImpossible(m);
}

} // namespace

void TInterlocuteur::DefinirTickCount(TFonctionTickCount AFonction) noexcept {
    GTickCount = AFonction ? AFonction : &TickCountSysteme;
}

TInterlocuteur::TInterlocuteur(uint32_t ARoles)
    : TImplemente(true), FRoles(ARoles), FIdentifiant(*TGuid::TryParse(TQVFactoryGUID::CreateGUID())),
      FReponses(Creer<TGestionnaireReponsesServicesInvocables>()) {
    SetActif(true);
}

TInterlocuteur::~TInterlocuteur() {
    SetActif(false);
}

IContexteSerialisation* TInterlocuteur::GetContexteSerialisation() {
    if (!FContexte) {
        auto c = Creer<TContexteSerialisation>(FContexteParent);
        c->SetObjet("Interlocuteur", this);
        FContexte = TRef<IContexteSerialisation>(c.Get());
    }
    return FContexte.Get();
}

void TInterlocuteur::SetContexteSerialisationParent(IContexteSerialisation* AContexte) {
    FContexteParent = TRef<IContexteSerialisation>(AContexte);
    FContexte = {};
}

void TInterlocuteur::SetActif(bool AActif) {
    if (AActif == EstActif())
        return;
    if (AActif) {
        FRoutes[FIdentifiant] = nullptr;
        return;
    }
    FListeProxies.Vider();
    FContexte = {};
    FRoutes.clear();
    if (!FReponses->AucuneReponseEnAttente())
        FReponses->Interrompre(0, true, SCanalFerme);
}

void TInterlocuteur::AjouterRoute(const TGuid& AIdCible, IIntermediaire* AIntermediaire) {
    FRoutes[AIdCible] = AIntermediaire;
}

void TInterlocuteur::RetirerRoute(const TGuid& AIdCible) {
    if (AIdCible != FIdentifiant)
        FRoutes.erase(AIdCible);
}

IIntermediaire* TInterlocuteur::Route(const TGuid& AIdCible, bool& ATrouve) const {
    auto it = FRoutes.find(AIdCible);
    ATrouve = it != FRoutes.end();
    return ATrouve ? it->second : nullptr;
}

void TInterlocuteur::TraiterMessage(IIntermediaire* AIntermediaire, const TGuid& AIdSource, const TGuid& AIdCible,
                                    int32_t AIdEchange, uint32_t AAutorisations, std::span<const uint8_t> ADonnees) {
    VerifierMessage(AAutorisations, ADonnees);
    switch (GenreMessage(AAutorisations)) {
    case TypeGenreMessage::Requete: {
        TRequeteLue r = LireRequete(ADonnees);
        const uint32_t drapeaux = (AAutorisations & ~aiRequete) | aiRoutageSilencieux;
        try {
            Requete(AIdSource, AIdCible, AIdEchange, drapeaux, r.GuidService, r.IndiceMethode, r.Parametres,
                    r.DonneesAnnexes);
        } catch (const ERoutageImpossible& e) {
            if (AIntermediaire) {
                std::vector<uint8_t> reponse = EcrireReponse(true, SerialiserException(e));
                AIntermediaire->TraiterMessage(this, AIdCible, AIdSource, AIdEchange,
                                               (AAutorisations & ~aiRequete) | aiReponse, reponse);
            }
        }
        break;
    }
    case TypeGenreMessage::Reponse: {
        TReponseLue r = LireReponse(ADonnees);
        Reponse(AIdSource, AIdCible, AIdEchange, AAutorisations & ~aiReponse, r.Exception, r.Corps);
        break;
    }
    default:
        // Announcements, probes and channel messages belong to the route table and the channels.
        break;
    }
}

void TInterlocuteur::VerifierBlocages(const TGuid& AIdSource) {
    if (FBlocages.empty())
        return;
    const int64_t maintenant = GTickCount.load()();
    for (size_t k = FBlocages.size(); k-- > 0;) {
        if (FBlocages[k].TickcountMax < maintenant) {
            FBlocages.erase(FBlocages.begin() + static_cast<ptrdiff_t>(k));
            continue;
        }
        if (FBlocages[k].IdSource == AIdSource)
            throw Exception(FBlocages[k].Raison);
    }
}

void TInterlocuteur::BloquerInterlocuteur(const TGuid& AIdSource, int32_t ADureeEnMinutes, const std::string& ARaison) {
    int64_t fin = ADureeEnMinutes == 0 ? INT64_MAX : GTickCount.load()() + int64_t(ADureeEnMinutes) * 60000;
    FBlocages.push_back({AIdSource, fin, ARaison});
}

void TInterlocuteur::Requete(const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange, uint32_t AAutorisations,
                             const TGuid& AGuidService, int32_t AIndiceMethode, std::span<const uint8_t> AParametres,
                             std::span<const uint8_t> ADonneesAnnexes) {
    if (!EstActif())
        throw Exception(SCanalFerme);
    const bool reponseAttendue = AIdEchange != 0 && !(AAutorisations & aiSansReponse);
    bool trouve;
    if (reponseAttendue) {
        Route(AIdSource, trouve);
        if (!trouve)
            RoutageImpossible(SRoutageImpossibleDepuis, AIdSource, AAutorisations);
    }
    TRef<TInterlocuteur> garde(this); // a service may unlink or release this peer
    std::vector<uint8_t> resultat;
    bool exception = false, aRepondre = false;
    try {
        IIntermediaire* intermediaire = Route(AIdCible, trouve);
        if (!trouve)
            RoutageImpossible(SRoutageImpossibleVers, AIdCible, AAutorisations);
        if (intermediaire) {
            if (auto* pair = dynamic_cast<TInterlocuteur*>(intermediaire)) {
                pair->Requete(AIdSource, AIdCible, AIdEchange, AAutorisations, AGuidService, AIndiceMethode, AParametres,
                              ADonneesAnnexes);
            } else {
                intermediaire->TraiterMessage(
                    this, AIdSource, AIdCible, AIdEchange, AAutorisations | aiRequete,
                    EcrireRequete(AGuidService, AIndiceMethode, AParametres, ADonneesAnnexes));
            }
            return;
        }
        if (AIdCible != FIdentifiant)
            RoutageImpossible(SRoutageImpossibleVers, AIdCible, 0);
        VerifierBlocages(AIdSource);
        TGuid appelant = FIdAppelantCourant;
        int32_t echange = FIdEchangeCourant;
        FIdAppelantCourant = AIdSource;
        FIdEchangeCourant = AIdEchange;
        struct TRestaurer {
            TInterlocuteur& I;
            TGuid Appelant;
            int32_t Echange;
            ~TRestaurer() {
                I.FIdAppelantCourant = Appelant;
                I.FIdEchangeCourant = Echange;
            }
        } restaurer{*this, appelant, echange};
        if (!(AAutorisations & aiRappel)) {
            resultat = FListeProxies.InvoquerService(AGuidService, AIndiceMethode, AParametres,
                                                     GetContexteSerialisation(), AAutorisations, ADonneesAnnexes,
                                                     FGestionDonneesAnnexes.Get());
            aRepondre = reponseAttendue;
        } else if (AIndiceMethode == -1)
            FReponses->Interrompre(AIdEchange, false, {});
        else
            FReponses->TraiterReponse(AIdEchange, AIndiceMethode, GetContexteSerialisation(), AParametres,
                                      AAutorisations);
    } catch (const std::exception& e) {
        if (!reponseAttendue)
            return;
        resultat = SerialiserException(e);
        exception = aRepondre = true;
    }
    if (aRepondre)
        Reponse(AIdCible, AIdSource, AIdEchange, AAutorisations, exception, resultat);
}

void TInterlocuteur::Reponse(const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange, uint32_t AAutorisations,
                             bool AEstException, std::span<const uint8_t> ADonnees) {
    if (!EstActif())
        throw Exception(SCanalFerme);
    TRef<TInterlocuteur> garde(this);
    try {
        bool trouve;
        IIntermediaire* intermediaire = Route(AIdCible, trouve);
        if (!trouve)
            return;
        if (intermediaire) {
            if (auto* pair = dynamic_cast<TInterlocuteur*>(intermediaire))
                pair->Reponse(AIdSource, AIdCible, AIdEchange, AAutorisations, AEstException, ADonnees);
            else
                intermediaire->TraiterMessage(this, AIdSource, AIdCible, AIdEchange, AAutorisations | aiReponse,
                                              EcrireReponse(AEstException, ADonnees));
            return;
        }
        if (AIdCible != FIdentifiant)
            return;
        if (AAutorisations & aiRebond)
            Reponse(AIdCible, AIdSource, AIdEchange, AAutorisations & ~aiRebond, AEstException, ADonnees);
        else if (AEstException)
            FReponses->TraiterException(AIdEchange, DeserialiserException(ADonnees));
        else
            FReponses->TraiterReponse(AIdEchange, -1, GetContexteSerialisation(), ADonnees, AAutorisations);
    } catch (const std::exception&) {
        // A reply that cannot be delivered is dropped: its caller's wait ends by its own limits.
    }
}

void TInterlocuteur::InterrompreAttente(const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange,
                                        uint32_t AAutorisations, const std::string& AMessage) {
    std::vector<uint8_t> octets = SerialiserException(EInterruptionAttenteReponse(AMessage));
    Reponse(AIdSource, AIdCible, AIdEchange, AAutorisations | aiRebond, true, octets);
}

std::vector<uint8_t> TInterlocuteur::ConstruireDonneesAnnexes(uint32_t AAutorisations) {
    if (!FGestionDonneesAnnexes)
        return {};
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    try {
        FGestionDonneesAnnexes->EcrireDonneesAnnexes(f, AAutorisations);
    } catch (const std::exception& e) {
        FReponses->InterrompreNumerosRecents(e.what());
        throw;
    }
    FReponses->OublierNumerosRecents();
    return flux.Copier();
}

std::vector<uint8_t> TInterlocuteur::SerialiserException(const std::exception& AException) {
    return qv::SerialiserException(AException, FContexteParent.Get());
}

std::unique_ptr<Exception> TInterlocuteur::DeserialiserException(std::span<const uint8_t> AOctets) {
    return qv::DeserialiserException(AOctets, FContexteParent.Get());
}

void RelierInterlocuteurs(TInterlocuteur& A, TInterlocuteur& B) {
    A.AjouterRoute(B.GetIdentifiant(), &B);
    B.AjouterRoute(A.GetIdentifiant(), &A);
}

void DelierInterlocuteurs(TInterlocuteur& A, TInterlocuteur& B) {
    A.RetirerRoute(B.GetIdentifiant());
    B.RetirerRoute(A.GetIdentifiant());
}

// ---- Invoker ----

namespace {

// The waiter of one synchronous call: the reply or the exception that ends it.
class TAttenteReponse : public TImplemente<TObjetInterfacable, IAbonneReponseServiceInvocable> {
public:
    TAttenteReponse() : TImplemente(true) {}
    bool Fini = false;
    std::vector<uint8_t> Sorties;
    std::unique_ptr<Exception> Erreur;
    std::string Interruption;
    bool Interrompu = false;

    void SurReponse(int32_t AIndiceMethode, IContexteSerialisation*, std::span<const uint8_t> AParametres,
                    uint32_t) override {
        if (AIndiceMethode == -1)
            Sorties.assign(AParametres.begin(), AParametres.end());
    }
    void SurException(std::unique_ptr<Exception> AException) override { Erreur = std::move(AException); }
    void SurFin(bool AInterrompu, const std::string& AMessage) override {
        Fini = true;
        Interrompu = AInterrompu;
        Interruption = AMessage;
    }
};

} // namespace

TInvocateurInterlocuteur::TInvocateurInterlocuteur(TInterlocuteur& AInterlocuteur, const TGuid& AIdCible, TPompe APomper,
                                                   IGestionAttenteMaxInterlocuteur* AAttenteMax)
    : TImplemente(true), FInterlocuteur(&AInterlocuteur), FIdCible(AIdCible), FPomper(std::move(APomper)),
      FAttenteMax(AAttenteMax) {}

std::vector<uint8_t> TInvocateurInterlocuteur::Invoquer(const TGuid& AGuidService, int32_t AIndiceMethode,
                                                        std::vector<uint8_t> AParametres, uint32_t AAutorisations,
                                                        bool AAsynchronePossible) {
    if (AAsynchronePossible) {
        // Nothing comes back: the call is sent without a reply number.
        std::vector<uint8_t> annexes = FInterlocuteur->ConstruireDonneesAnnexes(AAutorisations);
        FInterlocuteur->Requete(FInterlocuteur->GetIdentifiant(), FIdCible, 0, AAutorisations, AGuidService,
                                AIndiceMethode, AParametres, annexes);
        return {};
    }
    auto attente = Creer<TAttenteReponse>();
    IGestionnaireReponsesServicesInvocables& reponses = FInterlocuteur->GetGestionnaireReponses();
    int32_t numero = reponses.AjouterAbonne(attente.Get());
    std::vector<uint8_t> annexes = FInterlocuteur->ConstruireDonneesAnnexes(AAutorisations);
    reponses.OublierNumerosRecents();
    try {
        FInterlocuteur->Requete(FInterlocuteur->GetIdentifiant(), FIdCible, numero, AAutorisations, AGuidService,
                                AIndiceMethode, AParametres, annexes);
    } catch (...) {
        reponses.Interrompre(numero, true, {});
        throw;
    }
    // Peers of one process answer before Requete returns; others while the loop runs the peer's
    // incoming work.
    if (!attente->Fini && FPomper) {
        if (FAttenteMax)
            FAttenteMax->AjouterEchange(FInterlocuteur.Get(), FInterlocuteur->GetIdentifiant(), FIdCible, numero,
                                        AAutorisations);
        try {
            while (!attente->Fini && FInterlocuteur->EstActif()) {
                FPomper(50);
                if (FAttenteMax && !attente->Fini)
                    FAttenteMax->Verifier();
            }
        } catch (...) {
            if (FAttenteMax)
                FAttenteMax->RetirerEchange(FInterlocuteur.Get(), numero);
            reponses.Interrompre(numero, true, {});
            throw;
        }
        if (FAttenteMax)
            FAttenteMax->RetirerEchange(FInterlocuteur.Get(), numero);
    }
    if (!attente->Fini) {
        reponses.Interrompre(numero, true, SCanalFerme);
        throw EInterruptionAttenteReponse(SCanalFerme);
    }
    if (attente->Erreur)
        LeverException(*attente->Erreur);
    if (attente->Interrompu)
        throw EInterruptionAttenteReponse(attente->Interruption.empty() ? std::string(SCanalFerme) : attente->Interruption);
    return std::move(attente->Sorties);
}

void DeclarerClassesInterlocuteurs() {
    ERoutageImpossible::DeclarerMetaInfoClasse();
    ERoutageImpossibleSilencieux::DeclarerMetaInfoClasse();
    EInterruptionAttenteReponse::DeclarerMetaInfoClasse();
}

} // namespace qv
