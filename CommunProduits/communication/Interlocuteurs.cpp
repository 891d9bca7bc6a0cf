#include "CommunProduits/communication/Interlocuteurs.h"

#include "CommunProduits/base/AleatoireCodes.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "CommunProduits/communication/ServicesGestionProxies.h"

#include "CommunProduits/base/Threads.h"

#include "platform/json/Json.h"

#include <atomic>
#include <chrono>
#include <algorithm>
#include <climits>
#include <utility>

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

namespace {

TRef<IConnecteurInterlocuteur> ConnecteurRequis(IInterface* AConnecteur) {
    if (!AConnecteur)
        return {};
    TRef<IConnecteurInterlocuteur> c = Supports<IConnecteurInterlocuteur>(AConnecteur);
    if (!c)
        throw EInvalidCast("Transtypage de classe incorrect");
    return c;
}

} // namespace

TInterlocuteur::TInterlocuteur(uint32_t ARoles, IInterface* AConnecteur, IRefJsonObject* AInfoProtection,
                               bool AIsolation, const TGuid* AIdIsolation, TypeClasseFormatSerialisation AClasseFiltre,
                               bool AEstImage, const TGuid* AIdInterlocuteurOrig,
                               const TGuid* AIdInterlocuteurDeclarant)
    : TImplemente(true), FRoles(ARoles), FConnecteur(ConnecteurRequis(AConnecteur)), FIsolation(AIsolation),
      FIdIsolation(AIdIsolation ? *AIdIsolation : TGuid()),
      FClasseFiltre(AClasseFiltre ? AClasseFiltre : TFSTout::Classe()), FEstImage(AEstImage),
      FIdentifiant(*TGuid::TryParse(TQVFactoryGUID::CreateGUID())),
      FIdInterlocuteurOrig(AIdInterlocuteurOrig ? *AIdInterlocuteurOrig : FIdentifiant),
      FIdInterlocuteurDeclarant(AIdInterlocuteurDeclarant ? *AIdInterlocuteurDeclarant : TGuid()),
      FEtatServices(AEstImage ? 0 : 2), FReponses(Creer<TGestionnaireReponsesServicesInvocables>()) {
    if (FEstImage) {
        FInfoProtection = TRef<IRefJsonObject>(AInfoProtection);
    } else {
        std::unique_ptr<plateforme::TObjetJson> o = AInfoProtection && AInfoProtection->GetObjet()
                                                        ? AInfoProtection->GetObjet()->ClonerObjet()
                                                        : std::make_unique<plateforme::TObjetJson>();
        o->Ajouter("type", std::make_unique<plateforme::TChaineJson>("endpoint"));
        o->Ajouter("id", std::make_unique<plateforme::TChaineJson>(FIdentifiant.ToString()));
        o->Ajouter("roles", std::make_unique<plateforme::TNombreJson>(static_cast<int64_t>(FRoles)));
        FInfoProtection = TRef<IRefJsonObject>(Creer<TRefJsonObject>(o.release(), true).Get());
    }
    SetActif(true);
}

TInterlocuteur::~TInterlocuteur() {
    try {
        Fermer();
    } catch (...) {
    }
}

TRef<IRefJsonObject> IIntermediaire::GetInfoProtection() {
    return {};
}

TRef<IRefJsonObject> TInterlocuteur::GetInfoProtection() {
    return FInfoProtection;
}

void TInterlocuteur::Fermer() {
    SetActif(false);
    FConnecteur = {};
    FGestionDonneesAnnexes = {};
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

bool TInterlocuteur::ConnecteurActif() {
    TRef<IConnecteurInterlocuteur> c = GetConnecteur();
    return c && c->GetActif();
}

void TInterlocuteur::SetConnecteurActif(bool AActif) {
    if (TRef<IConnecteurInterlocuteur> c = GetConnecteur())
        c->SetActif(AActif);
    if (AActif)
        SetActif(true);
}

TRef<IFabriqueInvocateursInterlocuteurs> TInterlocuteur::GetFabriqueInvocateurs() {
    return FConnecteur ? FConnecteur->GetFabriqueInvocateurs() : TRef<IFabriqueInvocateursInterlocuteurs>();
}

void TInterlocuteur::SetActif(bool AActif) {
    if (AActif == EstActif())
        return;
    if (AActif) {
        TypeInfoRoutageInterlocuteur r;
        r.Cible = this;
        r.IdIsolation = FIdIsolation;
        FRoutes[FIdentifiant] = std::move(r);
        // What a connecting peer asks first; they publish themselves in the proxy list.
        if (!FEstImage) {
            FServiceGestionProxies = Creer<TServiceGestionProxies>(&FListeProxies, &FGestionnaireCS, this, FClasseFiltre);
            FServiceVerification = Creer<TServiceVerificationContraintesApplicatives>(&FListeProxies, this);
        }
        return;
    }
    TRef<TInterlocuteur> garde(this);
    if (TRef<TServiceGestionProxies> s = std::exchange(FServiceGestionProxies, {}))
        s->Detacher();
    if (TRef<TServiceVerificationContraintesApplicatives> s = std::exchange(FServiceVerification, {}))
        s->Detacher();
    FGestionnaireCS.ViderListeProxies();
    FListeProxies.Vider();
    if (FEstImage)
        FEtatServices = 0;
    FContexte = {};
    // Held while they are told: an image among them may lose its last route meanwhile.
    std::vector<TRef<TInterlocuteur>> voisins;
    for (const auto& [id, r] : FRoutes)
        if (auto* pair = dynamic_cast<TInterlocuteur*>(r.Intermediaire))
            if (std::find(voisins.begin(), voisins.end(), TRef<TInterlocuteur>(pair)) == voisins.end())
                voisins.emplace_back(pair);
    try {
        RetirerInterlocuteursConnectes(ListerInterlocuteursConnectes(nullptr, false), nullptr);
    } catch (const std::exception&) {
    }
    // Whatever the isolation filters kept from them, the linked peers forget every route through
    // or to this one: nothing may reach a closed peer, nor a freed one.
    for (const TRef<TInterlocuteur>& voisin : voisins) {
        std::vector<TGuid> aRetirer;
        for (const auto& [id, r] : voisin->FRoutes)
            if (r.Intermediaire == this || (r.Cible == this && id != voisin->FIdentifiant))
                aRetirer.push_back(id);
        for (const TGuid& id : aRetirer)
            voisin->RetirerRoute(id);
    }
    FConnectes.clear();
    FRoutes.clear();
    FEchangesSuivis.clear();
    if (!FReponses->AucuneReponseEnAttente())
        FReponses->Interrompre(0, true, SCanalFerme);
    SetConnecteurActif(false);
}

void TInterlocuteur::AjouterRoute(const TGuid& AIdCible, IIntermediaire* AIntermediaire) {
    TypeInfoRoutageInterlocuteur r;
    if (!AIntermediaire)
        r.Cible = this;
    r.DefinirIntermediaire(AIntermediaire);
    FRoutes[AIdCible] = std::move(r);
    ComparerConnectes();
    InterrompreEchangesSansRoute();
}

void TInterlocuteur::SuivreEchange(int32_t ANumero, const TGuid& AIdCible) {
    FEchangesSuivis[ANumero] = {AIdCible, TRef<IIntermediaire>(IntermediaireRoute(AIdCible))};
}

void TInterlocuteur::RetirerRoute(const TGuid& AIdCible) {
    if (AIdCible != FIdentifiant && FRoutes.erase(AIdCible) != 0) {
        ComparerConnectes();
        PurgerBlocages();
        InterrompreEchangesSansRoute();
    }
}

void TInterlocuteur::InterrompreEchangesSansRoute() {
    std::vector<int32_t> perdus;
    for (const auto& [numero, suivi] : FEchangesSuivis) {
        const auto route = FRoutes.find(suivi.Cible);
        if (route == FRoutes.end() || route->second.Intermediaire != suivi.Intermediaire.Get())
            perdus.push_back(numero);
    }
    for (int32_t n : perdus) {
        FEchangesSuivis.erase(n);
        FReponses->Interrompre(n, true, SCanalFerme);
    }
}

IIntermediaire* TInterlocuteur::IntermediaireRoute(const TGuid& AIdCible) const {
    auto it = FRoutes.find(AIdCible);
    return it == FRoutes.end() ? nullptr : it->second.Intermediaire;
}

void TInterlocuteur::PurgerBlocages() {
    // Blocks of sources that can no longer reach this peer end with their routes.
    const int64_t maintenant = GTickCount.load()();
    for (size_t k = FBlocages.size(); k-- > 0;)
        if (FBlocages[k].TickcountMax < maintenant || !FRoutes.count(FBlocages[k].IdSource))
            FBlocages.erase(FBlocages.begin() + static_cast<ptrdiff_t>(k));
}

std::vector<TRef<TInterlocuteur>> TInterlocuteur::GetInterlocuteursConnectes() const {
    return {FConnectes.begin(), FConnectes.end()};
}

void TInterlocuteur::ComparerConnectes() {
    std::vector<TInterlocuteur*> connectes;
    std::vector<TGuid> images;
    for (const auto& [id, r] : FRoutes) {
        if (r.Cible && r.Cible != this && std::find(connectes.begin(), connectes.end(), r.Cible) == connectes.end())
            connectes.push_back(r.Cible);
        if (r.Cible == this && id != FIdentifiant)
            images.push_back(id);
    }
    std::sort(connectes.begin(), connectes.end());
    std::vector<TInterlocuteur*> precedents = std::exchange(FConnectes, connectes);
    for (TInterlocuteur* p : precedents)
        if (std::find(connectes.begin(), connectes.end(), p) == connectes.end())
            p->NotifierAbonnes([this](IAbonneInterlocuteur& A) { A.SurDeconnexion(this); });
    for (TInterlocuteur* p : connectes)
        if (std::find(precedents.begin(), precedents.end(), p) == precedents.end())
            p->NotifierAbonnes([this](IAbonneInterlocuteur& A) { A.SurConnexion(this); });
    if (images != FIdentifiantsImage && !(images.empty() && !EstActif()))
        SetIdentifiantsImage(std::move(images));
}

void TInterlocuteur::SetIdentifiantsImage(std::vector<TGuid> AIdentifiants) {
    std::vector<TGuid> precedents = std::exchange(FIdentifiantsImage, std::move(AIdentifiants));
    auto contient = [](const std::vector<TGuid>& V, const TGuid& G) { return std::find(V.begin(), V.end(), G) != V.end(); };
    for (const TGuid& g : precedents)
        if (!contient(FIdentifiantsImage, g))
            NotifierAbonnes([&g](IAbonneInterlocuteur& A) { A.SurSuppressionIdentifiantImage(g); });
    for (const TGuid& g : std::vector<TGuid>(FIdentifiantsImage))
        if (!contient(precedents, g))
            NotifierAbonnes([&g](IAbonneInterlocuteur& A) { A.SurAjoutIdentifiantImage(g); });
}

void TInterlocuteur::AjouterAbonne(IAbonneInterlocuteur* AAbonne, bool AEnTete) {
    if (!AAbonne)
        return;
    TRef<IAbonneInterlocuteur> a(AAbonne);
    if (AEnTete)
        FAbonnes.insert(FAbonnes.begin(), std::move(a));
    else
        FAbonnes.push_back(std::move(a));
}

void TInterlocuteur::RetirerAbonne(IAbonneInterlocuteur* AAbonne) {
    for (auto it = FAbonnes.begin(); it != FAbonnes.end(); ++it)
        if (it->Get() == AAbonne) {
            FAbonnes.erase(it);
            return;
        }
}

void TInterlocuteur::NotifierAbonnes(const std::function<void(IAbonneInterlocuteur&)>& AAppel) {
    // A snapshot: a subscriber may subscribe or unsubscribe while it is told.
    std::vector<TRef<IAbonneInterlocuteur>> abonnes = FAbonnes;
    for (const auto& a : abonnes) {
        try {
            AAppel(*a);
        } catch (const std::exception&) {
            // One subscriber's failure does not keep the others from being told.
        }
    }
}

bool TInterlocuteur::AutoriserEnvoiNotification(const TGuid& AIdCible, uint32_t AAutorisations) {
    bool resultat = true;
    if ((AAutorisations & aiCibleNotifications) && !FIdCibleNotifications.EstNul())
        resultat = AIdCible == FIdCibleNotifications;
    if (resultat)
        NotifierAbonnes([&](IAbonneInterlocuteur& A) {
            A.SurEnvoiNotification(this, AIdCible, static_cast<int32_t>(AAutorisations), resultat);
        });
    return resultat;
}

void TInterlocuteur::ControlerContraintesApplicatives() {
    std::unique_ptr<Exception> exception;
    NotifierAbonnes(
        [&](IAbonneInterlocuteur& A) { A.SurVerificationContraintesApplicatives(FIdAppelantCourant, exception); });
    if (exception)
        LeverException(*exception);
}

IIntermediaire* TInterlocuteur::Route(const TGuid& AIdCible, bool& ATrouve) const {
    auto it = FRoutes.find(AIdCible);
    ATrouve = it != FRoutes.end();
    return ATrouve ? it->second.Intermediaire : nullptr;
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
    case TypeGenreMessage::SecretCanal: {
        TSecretCanalLu r = LireSecretCanal(ADonnees);
        TransmettreSecretCanal(AIdSource, AIdCible, r.IdInterlocuteur, r.Secret);
        break;
    }
    case TypeGenreMessage::FermetureCanal:
        TransmettreFermetureCanal(AIdSource, AIdCible, LireFermetureCanal(ADonnees));
        break;
    case TypeGenreMessage::AnnonceConnectes:
        RecevoirAnnonceConnectes(AIntermediaire, ADonnees);
        break;
    case TypeGenreMessage::AnnonceDeconnectes:
        RecevoirAnnonceDeconnectes(AIntermediaire, ADonnees);
        break;
    case TypeGenreMessage::Sonde:
        RecevoirSonde(AIntermediaire, AIdSource, AIdCible, AAutorisations);
        break;
    default:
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
    TRef<TInterlocuteur> garde(this); // a service may unlink or release this peer
    // The call-backs of a request this peer sends: nobody will call them back or end them when
    // the request does not leave.
    std::vector<int32_t> rappels;
    if (AIdSource == FIdentifiant)
        rappels = std::exchange(FNumerosEnvoi, {});
    const bool reponseAttendue = AIdEchange != 0 && !(AAutorisations & aiSansReponse);
    bool trouve;
    try {
        if (!EstActif())
            throw Exception(SCanalFerme);
        if (reponseAttendue) {
            Route(AIdSource, trouve);
            if (!trouve)
                RoutageImpossible(SRoutageImpossibleDepuis, AIdSource, AAutorisations);
        }
    } catch (const std::exception& e) {
        AbandonnerNumerosEnvoi(rappels, e.what());
        throw;
    }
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
        rappels.clear(); // delivered here: the service's call-back proxies end the exchanges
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
        if (AAutorisations & aiNotification) {
            if (FEtatServices == 2)
                FGestionnaireCS.InvoquerService(AGuidService, AIndiceMethode, AParametres, ADonneesAnnexes,
                                                FGestionDonneesAnnexes.Get(), FContexteParent.Get(), AAutorisations);
            else
                FNotificationsEnAttente.push_back({AGuidService, AIndiceMethode, {AParametres.begin(), AParametres.end()},
                                                   {ADonneesAnnexes.begin(), ADonneesAnnexes.end()}, AAutorisations});
        } else if (!(AAutorisations & aiRappel)) {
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
        // What asks for the communication to stop leaves the peer instead of becoming a reply.
        if (dynamic_cast<const IArretCommunicationNecessaire*>(&e))
            throw;
        AbandonnerNumerosEnvoi(rappels, e.what());
        if (!reponseAttendue)
            return;
        resultat = SerialiserException(e);
        exception = aRepondre = true;
    }
    if (aRepondre)
        Reponse(AIdCible, AIdSource, AIdEchange, AAutorisations, exception, resultat);
}

template <class F> void TInterlocuteur::Acheminer(const TGuid& AIdCible, F&& AAgir) {
    if (!EstActif())
        throw Exception(SCanalFerme);
    TRef<TInterlocuteur> garde(this);
    try {
        bool trouve;
        IIntermediaire* intermediaire = Route(AIdCible, trouve);
        if (trouve)
            AAgir(intermediaire);
    } catch (const std::exception&) {
        // Replies and channel messages never fail their sender past the closed-peer check: a reply
        // that cannot be delivered is dropped, its caller's wait ends by its own limits.
    }
}

void TInterlocuteur::Reponse(const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange, uint32_t AAutorisations,
                             bool AEstException, std::span<const uint8_t> ADonnees) {
    Acheminer(AIdCible, [&](IIntermediaire* AIntermediaire) {
        if (AIntermediaire) {
            if (auto* pair = dynamic_cast<TInterlocuteur*>(AIntermediaire))
                pair->Reponse(AIdSource, AIdCible, AIdEchange, AAutorisations, AEstException, ADonnees);
            else
                AIntermediaire->TraiterMessage(this, AIdSource, AIdCible, AIdEchange, AAutorisations | aiReponse,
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
    });
}

template <class F>
void TInterlocuteur::TransmettreCanal(const TGuid& AIdCible, const TGuid& AIdNoeud, F&& AAgir) {
    Acheminer(AIdCible, [&](IIntermediaire* AIntermediaire) {
        if (!AIntermediaire)
            return;
        auto* pair = dynamic_cast<TInterlocuteur*>(AIntermediaire);
        IIntermediaireCommunication* canal =
            pair ? nullptr : dynamic_cast<IIntermediaireCommunication*>(AIntermediaire);
        AAgir(pair, canal && AIdNoeud == FIdentifiant ? canal : nullptr, AIntermediaire);
    });
}

void TInterlocuteur::TransmettreSecretCanal(const TGuid& AIdSource, const TGuid& AIdCible, const TGuid& AIdNoeud,
                                            std::span<const uint8_t> ASecret) {
    TransmettreCanal(AIdCible, AIdNoeud,
                     [&](TInterlocuteur* APair, IIntermediaireCommunication* ACanal, IIntermediaire* AIntermediaire) {
                         if (APair)
                             APair->TransmettreSecretCanal(AIdSource, AIdCible, AIdNoeud, ASecret);
                         else if (ACanal)
                             ACanal->DefinirSecretCanal(ASecret);
                         else
                             AIntermediaire->TraiterMessage(this, AIdSource, AIdCible, 0, aiSecretCanal,
                                                            EcrireSecretCanal(AIdNoeud, ASecret));
                     });
}

void TInterlocuteur::TransmettreFermetureCanal(const TGuid& AIdSource, const TGuid& AIdCible, const TGuid& AIdNoeud) {
    TransmettreCanal(AIdCible, AIdNoeud,
                     [&](TInterlocuteur* APair, IIntermediaireCommunication* ACanal, IIntermediaire* AIntermediaire) {
                         if (APair)
                             APair->TransmettreFermetureCanal(AIdSource, AIdCible, AIdNoeud);
                         else if (ACanal)
                             ACanal->DemanderFermeture();
                         else
                             AIntermediaire->TraiterMessage(this, AIdSource, AIdCible, 0, aiFermetureCanal,
                                                            EcrireFermetureCanal(AIdNoeud));
                     });
}

void TInterlocuteur::InterrompreAttente(const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange,
                                        uint32_t AAutorisations, const std::string& AMessage) {
    std::vector<uint8_t> octets = SerialiserException(EInterruptionAttenteReponse(AMessage));
    Reponse(AIdSource, AIdCible, AIdEchange, AAutorisations | aiRebond, true, octets);
}

std::vector<uint8_t> TInterlocuteur::ConstruireDonneesAnnexes(uint32_t AAutorisations) {
    std::vector<uint8_t> octets;
    if (FGestionDonneesAnnexes) {
        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        try {
            FGestionDonneesAnnexes->EcrireDonneesAnnexes(f, AAutorisations);
        } catch (const std::exception& e) {
            FNumerosEnvoi.clear();
            FReponses->InterrompreNumerosRecents(e.what());
            throw;
        }
        octets = flux.Copier();
    }
    FNumerosEnvoi = FReponses->NumerosRecents();
    FReponses->OublierNumerosRecents();
    return octets;
}

void TInterlocuteur::AbandonnerNumerosEnvoi(std::vector<int32_t>& ANumeros, const char* AMessage) {
    // The failure being reported is the send's: what an ending call-back raises is dropped.
    for (int32_t n : std::exchange(ANumeros, {}))
        try {
            FReponses->Interrompre(n, true, AMessage);
        } catch (const std::exception&) {
        }
}

std::vector<uint8_t> TInterlocuteur::InvoquerService(const TGuid& AGuidService, int32_t AIndiceMethode,
                                                     const std::vector<uint8_t>& AParametresAppel,
                                                     const std::vector<uint8_t>& ADonneesAnnexes,
                                                     uint32_t AAutorisations) {
    TRef<TInterlocuteur> garde(this);
    return FGestionnaireCS.InvoquerService(AGuidService, AIndiceMethode, AParametresAppel, ADonneesAnnexes,
                                           FGestionDonneesAnnexes.Get(), GetContexteSerialisation(), AAutorisations);
}

void TInterlocuteur::TerminerRequete(int32_t ANumeroRequete) {
    FReponses->Interrompre(ANumeroRequete, false, {});
}

void TInterlocuteur::DelivrerReponse(int32_t ANumeroRequete, int32_t AIndiceMethode,
                                     const std::vector<uint8_t>& AParametresAppel, uint32_t AAutorisations) {
    TRef<TInterlocuteur> garde(this);
    FReponses->TraiterReponse(ANumeroRequete, AIndiceMethode, GetContexteSerialisation(), AParametresAppel,
                              AAutorisations);
}

std::vector<uint8_t> TInterlocuteur::SerialiserException(const std::exception& AException) {
    return qv::SerialiserException(AException, FContexteParent.Get());
}

std::unique_ptr<Exception> TInterlocuteur::DeserialiserException(std::span<const uint8_t> AOctets) {
    return qv::DeserialiserException(AOctets, FContexteParent.Get());
}

namespace {

void RecuperationParEchange(IInvocateurService& AInvocateur, TListeProxiesServicesInvocables& AListe,
                            TGestionnaireInvocateursMultiplesCS& AGestionnaireCS, TypeClasseFormatSerialisation AFiltre,
                            TRef<IGestionDonneesAnnexes>& AGestionDonneesAnnexes) {
    AGestionDonneesAnnexes = RecupererProxiesDistants(AListe, AInvocateur, &AGestionnaireCS, AFiltre);
}

std::atomic<TRecuperationProxiesDistants> GRecuperationProxiesDistants{&RecuperationParEchange};

} // namespace

void DefinirRecuperationProxiesDistants(TRecuperationProxiesDistants ARecuperation) noexcept {
    GRecuperationProxiesDistants = ARecuperation ? ARecuperation : &RecuperationParEchange;
}

void TInterlocuteur::ChargerServices(TGestionnaireInvocateursMultiplesCS* AGestInvocateursCS) {
    if (FEtatServices != 0 || !EstActif())
        return;
    TRef<TInterlocuteur> garde(this);
    FEtatServices = 1;
    try {
        TRef<IFabriqueInvocateursInterlocuteurs> fabrique = GetFabriqueInvocateurs();
        TRecuperationProxiesDistants recuperer = GRecuperationProxiesDistants.load();
        if (!fabrique || !recuperer)
            throw Exception("Les services de l'interlocuteur distant ne peuvent pas être chargés.");
        TRef<IInvocateurService> invocateur = fabrique->CreerInvocateur(*this, FIdInterlocuteurOrig, 0, 0);
        FGestionDonneesAnnexes = {};
        TRef<IGestionDonneesAnnexes> annexes;
        recuperer(*invocateur, FListeProxies, FGestionnaireCS, FClasseFiltre, annexes);
        FGestionDonneesAnnexes = annexes;
        // A deactivation during the remote call has reset the state.
        if (FEtatServices == 0) {
            FGestionnaireCS.ViderListeProxies();
            FListeProxies.Vider();
            return;
        }
        FEtatServices = 2;
        if (AGestInvocateursCS)
            AGestInvocateursCS->AbonnerProxies(FGestionnaireCS, apiProxyDelencheInvocateur);
        std::vector<TypeNotificationCSEnAttente> enAttente = std::exchange(FNotificationsEnAttente, {});
        for (const TypeNotificationCSEnAttente& n : enAttente) {
            // As when received: a notification that fails is dropped, the others still run.
            try {
                FGestionnaireCS.InvoquerService(n.GuidService, n.IndiceMethode, n.Parametres, n.DonneesAnnexes,
                                                FGestionDonneesAnnexes.Get(), FContexteParent.Get(), n.Autorisations);
            } catch (const std::exception& e) {
                if (dynamic_cast<const IArretCommunicationNecessaire*>(&e))
                    throw;
            }
        }
    } catch (...) {
        FEtatServices = 0;
        FGestionnaireCS.ViderListeProxies();
        FListeProxies.Vider();
        throw;
    }
}

void TInterlocuteur::DechargerServices(TGestionnaireInvocateursMultiplesCS* AGestInvocateursCS) {
    if (!FEstImage)
        return;
    if (AGestInvocateursCS)
        AGestInvocateursCS->DesabonnerProxies(FGestionnaireCS);
    FEtatServices = 0;
    FListeProxies.Vider();
    FGestionnaireCS.ViderListeProxies();
}

TRef<TInterlocuteur> GetInterlocuteurDeRole(TInterlocuteur* AInterlocuteur, uint32_t ARoles) {
    if (AInterlocuteur)
        for (const TRef<TInterlocuteur>& p : AInterlocuteur->GetInterlocuteursConnectes())
            if (p->GetRoles() & ARoles)
                return p;
    return {};
}

TRef<TInterlocuteur> ExigerInterlocuteurDeRole(TInterlocuteur* AInterlocuteur, uint32_t ARoles) {
    TRef<TInterlocuteur> p = GetInterlocuteurDeRole(AInterlocuteur, ARoles);
    if (!p)
        throw Exception(SInterlocuteurNonTrouve);
    return p;
}

void DeclarerClassesInterlocuteurs() {
    ERoutageImpossible::DeclarerMetaInfoClasse();
    ERoutageImpossibleSilencieux::DeclarerMetaInfoClasse();
    EInterruptionAttenteReponse::DeclarerMetaInfoClasse();
}

} // namespace qv
