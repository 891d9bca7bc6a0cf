// Invokers of a peer and maximum waits: synchronous calls ended by their reply, an exception, the
// closing of the peer, an early end asked by the wait object or the time limit; one-way calls;
// call-backs and their end; notifications to the identifiers a peer stands for.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/communication/AttenteMax.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"

#include "NotesEssai.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;

namespace essai_invocateurs {

using essai::TAbonneNote;
using essai::TCanalNote;

struct IServiceCalcul : virtual IInterface {
    QV_INTERFACE("{2C3D4E5F-6071-4829-A3B4-C5D6E7F80911}");
    virtual int32_t Doubler(int32_t AValeur) = 0;
    virtual int32_t Echouer(int32_t AValeur) = 0;
};
QV_SERVICE_INVOCABLE(IServiceCalcul, QV_METHODE(Doubler, "AValeur"), QV_METHODE(Echouer, "AValeur"));

class TServiceCalcul : public TImplemente<TServiceInvocable, IServiceCalcul> {
public:
    using TImplemente::TImplemente;
    void DeclarerProxies() override {
        AjouterProxy(
            Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceCalcul>(), 0xFFFFFFFFu, false)
                .Get());
    }
    std::function<void()> PendantAppel;
    int32_t Doubler(int32_t AValeur) override {
        if (PendantAppel)
            PendantAppel();
        return 2 * AValeur;
    }
    int32_t Echouer(int32_t AValeur) override { throw ERangeError("échec " + std::to_string(AValeur)); }
};

// A wait object of the test: each turn asks the condition, with the early-end request when set,
// then runs the turn's action. Records the periods it was given.
class TAttenteEssai : public TImplementeAttente<TObjetInterfacable> {
public:
    TAttenteEssai() : TImplementeAttente(true) {}
    bool ArretEnCours = false;
    std::function<void()> Tour;
    std::vector<int64_t> Periodes;
    void Attendre(IConditionFinDAttente* ACondition, int64_t ADelaiMaxAvantVerif) override {
        Periodes.push_back(ADelaiMaxAvantVerif);
        for (int k = 0; k < 100; ++k) {
            if (ACondition->EstAtteinte(ArretEnCours, false))
                return;
            if (Tour)
                Tour();
        }
        throw Exception("attente sans fin");
    }
    bool EstEnAttente() override { return false; }
    void Reveiller() override {}
    void ActiverReveilSurInactiviteLongue() override {}
    void DesactiverReveilSurInactiviteLongue() override {}
    void* DesactiverFenetres() override { return nullptr; }
    void ReactiverFenetres(void*) override {}
};



const TGuid IdDistantA = TGuid::Parse("{00000000-0000-0000-0000-00000000000A}");
const TGuid IdDistantB = TGuid::Parse("{00000000-0000-0000-0000-00000000000B}");

class InvocateursInterlocuteurs : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesProxies();
        DeclarerClassesInterlocuteurs();
        RelierInterlocuteurs(*Client, *Serveur);
        Service = Creer<TServiceCalcul>(&Serveur->GetListeProxies());
    }
    void TearDown() override {
        Client->SetActif(false);
        Serveur->SetActif(false);
    }
    // A call of method AIndice (3: Doubler, 4: Echouer) with AValeur, through AInvocateur.
    static std::vector<uint8_t> Appeler(IInvocateurService& AInvocateur, int32_t AIndice, int32_t AValeur,
                                        uint32_t AAutorisations = 0, bool AAsynchrone = false) {
        std::vector<uint8_t> p(4);
        std::memcpy(p.data(), &AValeur, 4);
        return AInvocateur.Invoquer(IServiceCalcul::IID, AIndice, std::move(p), AAutorisations, AAsynchrone);
    }
    // The other side's reply AValeur to the last request the channel carried.
    void Repondre(TCanalNote& ACanal, int32_t AValeur) {
        const TMessageInvocation& m = ACanal.Messages.back();
        std::vector<uint8_t> corps(4);
        std::memcpy(corps.data(), &AValeur, 4);
        Client->TraiterMessage(&ACanal, m.IdCible, m.IdSource, m.IdEchange, aiReponse, EcrireReponse(false, corps));
    }
    static int32_t Entier(const std::vector<uint8_t>& AOctets) {
        int32_t v = 0;
        EXPECT_EQ(AOctets.size(), 4u);
        if (AOctets.size() == 4)
            std::memcpy(&v, AOctets.data(), 4);
        return v;
    }
    TRef<TInterlocuteur> Client = Creer<TInterlocuteur>(0x1u), Serveur = Creer<TInterlocuteur>(0x80u);
    TRef<TServiceCalcul> Service;
    TRef<TAttenteEssai> Attente = Creer<TAttenteEssai>();
};

TEST_F(InvocateursInterlocuteurs, LaFabriqueFaitLInvocateurDeServiceOuDeCallback) {
    auto fabrique = Creer<TFabriqueInvocateursInterlocuteurs>(2048u, Attente.Get());
    TRef<IInvocateurService> service = fabrique->CreerInvocateur(*Client, Serveur->GetIdentifiant(), 0, 0);
    ASSERT_NE(dynamic_cast<TInvocateurServiceInterlocuteur*>(service.Get()), nullptr);
    EXPECT_EQ(service->GetTypeDeClient(), 2048u);
    EXPECT_FALSE(service->GetSansReponse());
    EXPECT_EQ(service->GetContexteSerialisation(), Client->GetContexteSerialisation());
    TRef<IInvocateurService> callback = fabrique->CreerInvocateur(*Client, Serveur->GetIdentifiant(), 7, 0x20u);
    auto* c = dynamic_cast<TInvocateurCallbackInterlocuteur*>(callback.Get());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(callback->GetSansReponse());
    EXPECT_EQ(c->GetAutorisations(), 0x81020u);
    TRef<IInvocateurService> notification = CreerInvocateurNotification(*Client);
    EXPECT_EQ(notification->GetTypeDeClient(), 256u);
    EXPECT_TRUE(notification->GetSansReponse());
}

TEST_F(InvocateursInterlocuteurs, AppelSynchroneReponseEtException) {
    auto invocateur = Creer<TInvocateurServiceInterlocuteur>(*Client, 0x1u, Serveur->GetIdentifiant(), Attente.Get());
    EXPECT_EQ(Entier(Appeler(*invocateur, 3, 21)), 42);
    // Without a maximum wait, the wait has no forced re-check.
    EXPECT_EQ(Attente->Periodes, std::vector<int64_t>{0});
    try {
        Appeler(*invocateur, 4, 5);
        ADD_FAILURE();
    } catch (const EExceptionRendueSerialisable& e) {
        EXPECT_EQ(e.Message(), "échec 5");
    }
    EXPECT_TRUE(Client->GetGestionnaireReponses().AucuneReponseEnAttente());
}

TEST_F(InvocateursInterlocuteurs, AppelSansAttenteNEnregistreRien) {
    auto canal = Creer<TCanalNote>();
    Client->AjouterRoute(IdDistantA, canal.Get());
    auto invocateur = Creer<TInvocateurServiceInterlocuteur>(*Client, 0x1u, IdDistantA, Attente.Get());
    EXPECT_TRUE(Appeler(*invocateur, 3, 1, 0, true).empty());
    ASSERT_EQ(canal->Messages.size(), 1u);
    EXPECT_EQ(canal->Messages[0].IdEchange, 0);
    EXPECT_EQ(canal->Messages[0].IdSource, Client->GetIdentifiant());
    EXPECT_TRUE(Attente->Periodes.empty());
    EXPECT_TRUE(Client->GetGestionnaireReponses().AucuneReponseEnAttente());
}

TEST_F(InvocateursInterlocuteurs, FinAnticipeeDemandeeParLAttente) {
    auto canal = Creer<TCanalNote>();
    Client->AjouterRoute(IdDistantA, canal.Get());
    auto invocateur = Creer<TInvocateurServiceInterlocuteur>(*Client, 0x1u, IdDistantA, Attente.Get());
    Attente->ArretEnCours = true;
    try {
        Appeler(*invocateur, 3, 1);
        ADD_FAILURE();
    } catch (const EAbort& e) {
        EXPECT_EQ(e.Message(), "L'attente a été interrompue avant d'obtenir une réponse.");
    }
    // The number is over: the late reply finds nobody.
    EXPECT_TRUE(Client->GetGestionnaireReponses().AucuneReponseEnAttente());

    // Under 0x40000000 the early end is not heard: the call ends with its reply.
    int32_t tours = 0;
    Attente->Tour = [&] {
        if (++tours == 3)
            Repondre(*canal, 7);
    };
    EXPECT_EQ(Entier(Appeler(*invocateur, 3, 1, aiAttenteNonInterruptible)), 7);
    EXPECT_EQ(tours, 3);
}

TEST_F(InvocateursInterlocuteurs, PeerFermePendantLAttente) {
    auto canal = Creer<TCanalNote>();
    Client->AjouterRoute(IdDistantA, canal.Get());
    auto invocateur = Creer<TInvocateurServiceInterlocuteur>(*Client, 0x1u, IdDistantA, Attente.Get());
    Attente->Tour = [&] { Client->SetActif(false); };
    try {
        Appeler(*invocateur, 3, 1);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(typeid(e), typeid(Exception));
        EXPECT_EQ(e.Message(), "Le canal de communication a été fermé.");
    }
}

// The route to the callee goes while the caller waits (its channel closed): no reply can come,
// the call ends at once although the caller's peer stays active. Losing another route does not.
TEST_F(InvocateursInterlocuteurs, RouteDisparuePendantLAttente) {
    auto canal = Creer<TCanalNote>();
    Client->AjouterRoute(IdDistantA, canal.Get());
    Client->AjouterRoute(IdDistantB, canal.Get());
    auto invocateur = Creer<TInvocateurServiceInterlocuteur>(*Client, 0x1u, IdDistantA, Attente.Get());
    int tours = 0;
    Attente->Tour = [&] {
        ++tours;
        if (tours == 1)
            Client->RetirerRoute(IdDistantB);
        if (tours == 3)
            Client->RetirerRoute(IdDistantA);
    };
    try {
        Appeler(*invocateur, 3, 1);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SCanalFerme);
    }
    EXPECT_EQ(tours, 3);
    EXPECT_TRUE(Client->EstActif());
    EXPECT_TRUE(Client->GetGestionnaireReponses().AucuneReponseEnAttente());
    // A later call whose route is back waits for its reply as usual.
    Client->AjouterRoute(IdDistantA, canal.Get());
    tours = 0;
    Attente->Tour = [&] { Repondre(*canal, 8); };
    EXPECT_EQ(Entier(Appeler(*invocateur, 3, 4)), 8);
}

// The target comes back by another channel while the call waits (a peer that reconnected before
// its first channel's end was heard): the reply would never come back by the new one.
TEST_F(InvocateursInterlocuteurs, RouteReprisePendantLAttenteParUnAutreCanal) {
    auto premier = Creer<TCanalNote>();
    auto second = Creer<TCanalNote>();
    Client->AjouterRoute(IdDistantA, premier.Get());
    Client->AjouterRoute(IdDistantB, premier.Get());
    auto invocateur = Creer<TInvocateurServiceInterlocuteur>(*Client, 0x1u, IdDistantA, Attente.Get());
    int tours = 0;
    Attente->Tour = [&] {
        ++tours;
        // Another target moving changes nothing for this call.
        if (tours == 1)
            Client->AjouterRoute(IdDistantB, second.Get());
        if (tours == 3)
            Client->AjouterRoute(IdDistantA, second.Get());
    };
    try {
        Appeler(*invocateur, 3, 1);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SCanalFerme);
    }
    EXPECT_EQ(tours, 3);
    EXPECT_TRUE(Client->GetGestionnaireReponses().AucuneReponseEnAttente());
    // A call sent by the new channel waits for its reply there.
    tours = 0;
    Attente->Tour = [&] { Repondre(*second, 8); };
    EXPECT_EQ(Entier(Appeler(*invocateur, 3, 4)), 8);
}

TEST(AbonneReponseSynchrone, SurFinGardeLaPremiereException) {
    auto a = Creer<TAbonneReponseServiceInvocableSynchrone>(true);
    a->SurException(std::make_unique<EInterruptionAttenteReponse>("première"));
    a->SurFin(true, "seconde");
    a->SurFin(true, "troisième");
    EXPECT_TRUE(a->EstFini());
    auto attente = Creer<TAttenteEssai>();
    try {
        a->Attendre(*attente, 0);
        ADD_FAILURE();
    } catch (const EInterruptionAttenteReponse& e) {
        EXPECT_EQ(e.Message(), "première");
    }
    // An interruption without exception is raised with its message.
    auto b = Creer<TAbonneReponseServiceInvocableSynchrone>(true);
    b->SurFin(true, "raison");
    EXPECT_THROW(
        try { b->Attendre(*attente, 0); } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "raison");
            throw;
        },
        Exception);
}

TEST_F(InvocateursInterlocuteurs, AttenteMaximaleDepasseeParLeServiceDInactivite) {
    static int64_t horloge = 0;
    const int32_t option = OptionsLibrairies.Interlocuteur.DelaiAttenteMax;
    OptionsLibrairies.Interlocuteur.DelaiAttenteMax = 1000;
    auto limite = Creer<TTimeoutInterlocuteur>();
    OptionsLibrairies.Interlocuteur.DelaiAttenteMax = option;
    limite->DefinirCompteur([] { return horloge; });
    auto canal = Creer<TCanalNote>();
    Client->AjouterRoute(IdDistantA, canal.Get());
    auto fabrique = Creer<TFabriqueInvocateursInterlocuteurs>(32u, Attente.Get(), limite.Get());
    TRef<IInvocateurService> invocateur = fabrique->CreerInvocateur(*Client, IdDistantA, 0, 0);
    // Each turn of the wait is an idle pass, a little later each time.
    bool actifPendantLAttente = false;
    Attente->Tour = [&] {
        actifPendantLAttente = limite->GetService().GetActif();
        horloge += 400;
        TServicesApplication::Invoquer(dsiIdle);
    };
    try {
        Appeler(*invocateur, 3, 1);
        ADD_FAILURE();
    } catch (const EInterruptionAttenteReponse& e) {
        EXPECT_EQ(e.Message(), "La durée d'exécution maximale est dépassée.");
    }
    EXPECT_TRUE(actifPendantLAttente);
    EXPECT_EQ(Attente->Periodes, std::vector<int64_t>{500});
    EXPECT_EQ(limite->NombreEchanges(), 0u);
    EXPECT_FALSE(limite->GetService().GetActif());
    EXPECT_TRUE(Client->GetGestionnaireReponses().AucuneReponseEnAttente());
    // The next call arms a new deadline and gets its reply.
    int32_t tours = 0;
    Attente->Tour = [&] {
        if (++tours == 2)
            Repondre(*canal, 8);
        horloge += 400;
        TServicesApplication::Invoquer(dsiIdle);
    };
    EXPECT_EQ(Entier(Appeler(*invocateur, 3, 4)), 8);
}

// ---- Maximum-wait manager on its own ----

class AttenteMaxInterlocuteur : public InvocateursInterlocuteurs {
protected:
    int32_t Enregistrer(TRef<TAbonneNote>& AAbonne) {
        AAbonne = Creer<TAbonneNote>();
        return Client->GetGestionnaireReponses().AjouterAbonne(AAbonne.Get());
    }
    TRef<TTimeoutInterlocuteur> Limite(int32_t ADuree) {
        const int32_t option = OptionsLibrairies.Interlocuteur.DelaiAttenteMax;
        OptionsLibrairies.Interlocuteur.DelaiAttenteMax = ADuree;
        auto l = Creer<TTimeoutInterlocuteur>();
        OptionsLibrairies.Interlocuteur.DelaiAttenteMax = option;
        l->DefinirCompteur([] { return Horloge; });
        return l;
    }
    void Ajouter(TTimeoutInterlocuteur& ALimite, int32_t ANumero) {
        ALimite.AjouterEchange(Client.Get(), Client->GetIdentifiant(), Serveur->GetIdentifiant(), ANumero, 0);
    }
    static inline int64_t Horloge = 0;
};

TEST_F(AttenteMaxInterlocuteur, DeuxEchangesInterrompusCinqMinutesApresLePremier) {
    Horloge = 1000;
    auto limite = Limite(TypeOptionsLibrairies().Interlocuteur.DelaiAttenteMax);
    EXPECT_EQ(limite->GetDuree(), 300000);
    TRef<TAbonneNote> a, b, c;
    const int32_t na = Enregistrer(a), nb = Enregistrer(b);
    Ajouter(*limite, na);
    Horloge += 240000;
    Ajouter(*limite, nb);
    Horloge += 60000;
    limite->Verifier();
    EXPECT_TRUE(a->Evenements.empty());
    Horloge += 1;
    limite->Verifier();
    const std::vector<std::string> interrompu = {
        "exception La durée d'exécution maximale est dépassée.", "fin "};
    EXPECT_EQ(a->Evenements, interrompu);
    EXPECT_EQ(b->Evenements, interrompu);
    // Refused until both interrupted exchanges are removed.
    const int32_t nc = Enregistrer(c);
    try {
        Ajouter(*limite, nc);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Interruption en cours.");
    }
    limite->RetirerEchange(Client.Get(), 9999); // not registered: nothing changes
    EXPECT_EQ(limite->NombreEchanges(), 2u);
    limite->RetirerEchange(Client.Get(), na);
    EXPECT_THROW(Ajouter(*limite, nc), Exception);
    limite->RetirerEchange(Client.Get(), nb);
    Ajouter(*limite, nc);
    Horloge += 299999;
    limite->Verifier();
    EXPECT_TRUE(c->Evenements.empty());
    Horloge += 2;
    limite->Verifier();
    EXPECT_EQ(c->Evenements, interrompu);
}

TEST_F(AttenteMaxInterlocuteur, DureeNulleNInterromptJamais) {
    Horloge = 0;
    auto limite = Limite(0);
    TRef<TAbonneNote> a;
    Ajouter(*limite, Enregistrer(a));
    EXPECT_TRUE(limite->GetService().GetActif());
    Horloge = INT64_MAX / 2;
    TServicesApplication::Invoquer(dsiIdle);
    EXPECT_TRUE(a->Evenements.empty());
    Client->GetGestionnaireReponses().Interrompre(0, true, {});
}

// ---- Call-backs ----

TEST_F(InvocateursInterlocuteurs, CallbackPuisFinDeLEchange) {
    // The server waits for call-backs under a number of its own; the client calls it back.
    auto attenteRappels = Creer<TAbonneNote>();
    const int32_t numero = Serveur->GetGestionnaireReponses().AjouterAbonne(attenteRappels.Get());
    auto fabrique = Creer<TFabriqueInvocateursInterlocuteurs>(32u, Attente.Get());
    TRef<IInvocateurService> rappel =
        fabrique->CreerInvocateur(*Client, Serveur->GetIdentifiant(), numero, aiRappel);
    EXPECT_TRUE(Appeler(*rappel, 5, 3).empty());
    ASSERT_EQ(attenteRappels->Evenements.size(), 1u);
    EXPECT_EQ(attenteRappels->Evenements[0], "reponse 5 4 " + std::to_string(aiRappel | 0x81000u));
    rappel = {};
    EXPECT_EQ(attenteRappels->Evenements.back(), "fin ");
    EXPECT_TRUE(Serveur->GetGestionnaireReponses().AucuneReponseEnAttente());
}

TEST_F(InvocateursInterlocuteurs, CallbackVersUneCibleDisparue) {
    auto canal = Creer<TCanalNote>();
    Client->AjouterRoute(IdDistantA, canal.Get());
    Client->SetIdentifiantsImage({IdDistantA});
    {
        auto rappel = Creer<TInvocateurCallbackInterlocuteur>(*Client, 32u, IdDistantA, 12, aiRappel);
        Appeler(*rappel, 3, 1);
        ASSERT_EQ(canal->Messages.size(), 1u);
        EXPECT_EQ(canal->Messages[0].IdEchange, 12);
        EXPECT_EQ(canal->Messages[0].Autorisations, aiRappel | 0x81000u | aiRequete);
    }
    // Its destruction ends the exchange: null GUID, method -1, no parameters.
    ASSERT_EQ(canal->Messages.size(), 2u);
    TRequeteLue fin = LireRequete(canal->Messages[1].Donnees);
    EXPECT_EQ(fin.GuidService, TGuid());
    EXPECT_EQ(fin.IndiceMethode, -1);
    EXPECT_TRUE(fin.Parametres.empty());

    auto rappel = Creer<TInvocateurCallbackInterlocuteur>(*Client, 32u, IdDistantA, 13, aiRappel);
    Client->SetIdentifiantsImage({IdDistantB});
    EXPECT_TRUE(rappel->CibleDisparue());
    Appeler(*rappel, 3, 1);
    rappel = {};
    EXPECT_EQ(canal->Messages.size(), 2u);
}

// ---- Notifications ----

class TAbonneRefus : public TAbonneInterlocuteurVide {
public:
    TGuid Refuse;
    std::vector<std::pair<TGuid, int32_t>> Vus;
    void SurEnvoiNotification(IInterlocuteur*, const TGuid& AIdCible, int32_t AAutorisations,
                              bool& AAutoriserEnvoi) override {
        Vus.emplace_back(AIdCible, AAutorisations);
        if (AIdCible == Refuse)
            AAutoriserEnvoi = false;
    }
};

TEST_F(InvocateursInterlocuteurs, NotificationsAuxIdentifiantsImage) {
    auto canal = Creer<TCanalNote>();
    Client->AjouterRoute(IdDistantA, canal.Get());
    Client->AjouterRoute(IdDistantB, canal.Get());
    TRef<IInvocateurService> notification = CreerInvocateurNotification(*Client);
    // No image identifier: nothing is sent.
    EXPECT_TRUE(Appeler(*notification, 3, 1).empty());
    EXPECT_TRUE(canal->Messages.empty());

    Client->SetIdentifiantsImage({IdDistantA, IdDistantB});
    auto abonne = Creer<TAbonneRefus>();
    abonne->Refuse = IdDistantB;
    Client->AjouterAbonne(abonne.Get());
    Appeler(*notification, 3, 1, 0x20);
    ASSERT_EQ(canal->Messages.size(), 1u);
    EXPECT_EQ(canal->Messages[0].IdCible, IdDistantA);
    EXPECT_EQ(canal->Messages[0].IdEchange, 0);
    EXPECT_EQ(canal->Messages[0].Autorisations, 0x1034u);
    EXPECT_EQ(abonne->Vus.size(), 2u);

    // Under 0x2000 only the target is told, and the target is reset afterwards.
    abonne->Refuse = TGuid();
    Client->SetIdCibleNotifications(IdDistantB);
    Appeler(*notification, 3, 1, aiCibleNotifications);
    ASSERT_EQ(canal->Messages.size(), 2u);
    EXPECT_EQ(canal->Messages[1].IdCible, IdDistantB);
    EXPECT_TRUE(Client->GetIdCibleNotifications().EstNul());
    // Without a target, 0x2000 lets every identifier be told.
    Appeler(*notification, 3, 1, aiCibleNotifications);
    EXPECT_EQ(canal->Messages.size(), 4u);
}

} // namespace essai_invocateurs
