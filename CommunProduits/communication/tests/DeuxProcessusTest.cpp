// Two peers in two processes over a socket pair: the child publishes a service and sends its
// proxy; the parent calls it synchronously, gets its exceptions, and bounds a wait that the child
// cannot end until the parent lets it.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/AttenteMax.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/communication/CanalSocket.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv;

namespace essai_deux_processus {

struct IServiceEnfant : virtual IInterface {
    QV_INTERFACE("{4B5C6D7E-8F90-4A1B-8C2D-3E4F5A6B7C8D}");
    virtual std::string Saluer(const std::string& ANom) = 0;
    virtual int32_t Diviser(int32_t A, int32_t B) = 0;
    virtual int32_t Bloquer() = 0;
    virtual int32_t RappelerParent(int32_t AValeur) = 0;
    virtual int32_t NombreNotes() = 0;
    virtual int32_t Quitter() = 0;
};
QV_SERVICE_INVOCABLE(IServiceEnfant, QV_METHODE(Saluer, "ANom"), QV_METHODE(Diviser, "A", "B"), QV_METHODE(Bloquer),
                     QV_METHODE(RappelerParent, "AValeur"), QV_METHODE(NombreNotes), QV_METHODE(Quitter));

// Sent without waiting: nothing comes back.
struct INotesEnfant : virtual IInterface {
    QV_INTERFACE("{4B5C6D7E-8F90-4A1B-8C2D-3E4F5A6B7C8E}");
    virtual void Noter(const std::string& ATexte) = 0;
};
QV_SERVICE_INVOCABLE(INotesEnfant, QV_METHODE(Noter, "ATexte"));

// Published by the parent, called back by the child while the parent waits.
struct IServiceParent : virtual IInterface {
    QV_INTERFACE("{4B5C6D7E-8F90-4A1B-8C2D-3E4F5A6B7C8F}");
    virtual int32_t Doubler(int32_t AValeur) = 0;
};
QV_SERVICE_INVOCABLE(IServiceParent, QV_METHODE(Doubler, "AValeur"));

class TProxyNotes : public TProxyAppelant<INotesEnfant> {
public:
    using TProxyAppelant::TProxyAppelant;
    void Noter(const std::string& ATexte) override { Appeler<&INotesEnfant::Noter>(ATexte); }
};
class TProxyParent : public TProxyAppelant<IServiceParent> {
public:
    using TProxyAppelant::TProxyAppelant;
    int32_t Doubler(int32_t AValeur) override { return Appeler<&IServiceParent::Doubler>(AValeur); }
};
class TServiceParent : public TImplemente<TServiceInvocable, IServiceParent> {
public:
    explicit TServiceParent(TListeProxiesServicesInvocables* AListe) : TImplemente(AListe) {}
    void DeclarerProxies() override {
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceParent>(),
                                                            0xFFFFFFFFu, false)
                         .Get());
    }
    int32_t Doubler(int32_t AValeur) override { return 2 * AValeur; }
};

class TProxyEnfant : public TProxyAppelant<IServiceEnfant> {
public:
    using TProxyAppelant::TProxyAppelant;
    std::string Saluer(const std::string& ANom) override { return Appeler<&IServiceEnfant::Saluer>(ANom); }
    int32_t Diviser(int32_t A, int32_t B) override { return Appeler<&IServiceEnfant::Diviser>(A, B); }
    int32_t Bloquer() override { return Appeler<&IServiceEnfant::Bloquer>(); }
    int32_t RappelerParent(int32_t AValeur) override { return Appeler<&IServiceEnfant::RappelerParent>(AValeur); }
    int32_t NombreNotes() override { return Appeler<&IServiceEnfant::NombreNotes>(); }
    int32_t Quitter() override { return Appeler<&IServiceEnfant::Quitter>(); }
};

class TServiceEnfant : public TImplemente<TServiceInvocable, IServiceEnfant, INotesEnfant> {
public:
    TServiceEnfant(TListeProxiesServicesInvocables* AListe, int AFdDeblocage)
        : TImplemente(AListe), FFdDeblocage(AFdDeblocage) {}
    void DeclarerProxies() override {
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceEnfant>(),
                                                            0xFFFFFFFFu, false)
                         .Get());
        AjouterProxy(
            Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<INotesEnfant>(), 0xFFFFFFFFu, true)
                .Get());
    }
    TRef<IServiceParent> Parent;
    std::vector<std::string> Notes;
    int32_t RappelerParent(int32_t AValeur) override { return Parent->Doubler(AValeur) + 1; }
    int32_t NombreNotes() override { return static_cast<int32_t>(Notes.size()); }
    // The process ends without answering: its caller's channel closes under the wait.
    [[noreturn]] int32_t Quitter() override { _exit(0); }
    void Noter(const std::string& ATexte) override { Notes.push_back(ATexte); }
    std::string Saluer(const std::string& ANom) override { return "bonjour " + ANom + " de " + std::to_string(getpid()); }
    int32_t Diviser(int32_t A, int32_t B) override {
        if (B == 0)
            throw ERangeError("division par zéro");
        return A / B;
    }
    // Returns only once the parent writes a byte (30 s at most).
    int32_t Bloquer() override {
        pollfd p{FFdDeblocage, POLLIN, 0};
        uint8_t octet = 0;
        if (poll(&p, 1, 30000) == 1 && read(FFdDeblocage, &octet, 1) == 1)
            return octet;
        return -1;
    }

private:
    int FFdDeblocage;
};

bool EcrireTout(int AFd, const void* ABuffer, size_t ATaille) {
    auto* p = static_cast<const uint8_t*>(ABuffer);
    while (ATaille > 0) {
        ssize_t n = write(AFd, p, ATaille);
        if (n <= 0)
            return false;
        p += n;
        ATaille -= static_cast<size_t>(n);
    }
    return true;
}
bool LireTout(int AFd, void* ABuffer, size_t ATaille) {
    auto* p = static_cast<uint8_t*>(ABuffer);
    while (ATaille > 0) {
        pollfd pfd{AFd, POLLIN, 0};
        if (poll(&pfd, 1, 30000) != 1)
            return false;
        ssize_t n = read(AFd, p, ATaille);
        if (n <= 0)
            return false;
        p += n;
        ATaille -= static_cast<size_t>(n);
    }
    return true;
}

void Declarer() {
    DeclarerClasses_CommunProduitsBase();
    DeclarerClassesProxies();
    DeclarerClassesInterlocuteurs();
    DeclarerProxyAppelant<IServiceEnfant, TProxyEnfant>();
    DeclarerProxyAppelant<INotesEnfant, TProxyNotes>();
    DeclarerProxyAppelant<IServiceParent, TProxyParent>();
}

// The handshake: a peer's identifier, then its proxies (count, then each length and bytes).
bool EnvoyerProxies(int AFd, TInterlocuteur& AInterlocuteur, std::initializer_list<TGuid> AGuids) {
    uint8_t id[16];
    AInterlocuteur.GetIdentifiant().VersOctets(id);
    int32_t n = static_cast<int32_t>(AGuids.size());
    if (!EcrireTout(AFd, id, 16) || !EcrireTout(AFd, &n, 4))
        return false;
    for (const TGuid& guid : AGuids) {
        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        f.EcrireObjet(static_cast<IInterface*>(AInterlocuteur.GetListeProxies().GetProxy(guid).Get()),
                      TFSTout::Classe());
        std::vector<uint8_t> octets = flux.Copier();
        int32_t longueur = static_cast<int32_t>(octets.size());
        if (!EcrireTout(AFd, &longueur, 4) || !EcrireTout(AFd, octets.data(), octets.size()))
            return false;
    }
    return true;
}

// Reads the other side's identifier and proxies, binds them to AInvocateur, lists them.
bool RecevoirProxies(int AFd, TInterlocuteur& AInterlocuteur, TGuid& AIdAutre,
                     const std::function<TRef<IInvocateurService>(const TGuid&)>& AInvocateur) {
    uint8_t id[16];
    int32_t n = 0;
    if (!LireTout(AFd, id, 16) || !LireTout(AFd, &n, 4) || n < 0 || n > 16)
        return false;
    AIdAutre = TGuid::DepuisOctets(id);
    TRef<IInvocateurService> invocateur = AInvocateur(AIdAutre);
    for (int32_t k = 0; k < n; ++k) {
        int32_t longueur = 0;
        if (!LireTout(AFd, &longueur, 4) || longueur <= 0 || longueur > (1 << 20))
            return false;
        std::vector<uint8_t> octets(static_cast<size_t>(longueur));
        if (!LireTout(AFd, octets.data(), octets.size()))
            return false;
        TFluxMemoire flux(octets);
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        TRef<IProxyServiceInvocable> recu = LireObjet<IProxyServiceInvocable>(f, TFSTout::Classe());
        if (!recu)
            return false;
        recu->SetInvocateur(invocateur.Get());
        AInterlocuteur.GetListeProxies().AjouterProxy(recu.Get());
    }
    return true;
}

// The child: it serves, and calls the parent back, until the parent closes.
[[noreturn]] void Enfant(int AFd, int AFdDeblocage) {
    int code = 1;
    try {
        Declarer();
        auto b = Creer<TInterlocuteur>(0x80u);
        auto service = Creer<TServiceEnfant>(&b->GetListeProxies(), AFdDeblocage);
        auto canal = Creer<TCanalSocket>(AFd, *b);
        TGuid parent;
        if (RecevoirProxies(AFd, *b, parent,
                            [&](const TGuid& AId) {
                                b->AjouterRoute(AId, canal.Get());
                                return TRef<IInvocateurService>(
                                    Creer<TInvocateurServiceInterlocuteur>(*b, 0x80u, AId,
                                                                           Creer<TAttenteCanalSocket>(*canal).Get())
                                        .Get());
                            }) &&
            EnvoyerProxies(AFd, *b, {IServiceEnfant::IID, INotesEnfant::IID})) {
            service->Parent = b->GetListeProxies().GetService<IServiceParent>();
            while (canal->Pomper(1000)) {
            }
            code = 0;
        }
        service->Parent = {};
        b->GetListeProxies().Vider();
        b->SetActif(false);
    } catch (...) {
        code = 2;
    }
    _exit(code);
}

TEST(DeuxProcessus, AppelsRepliquesEtAttenteMaximale) {
    Declarer();
    int paire[2], deblocage[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, paire), 0);
    ASSERT_EQ(pipe(deblocage), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(paire[0]);
        close(deblocage[1]);
        Enfant(paire[1], deblocage[0]);
    }
    close(paire[1]);
    close(deblocage[0]);

    auto a = Creer<TInterlocuteur>(0x1u);
    auto servicePapa = Creer<TServiceParent>(&a->GetListeProxies());
    auto canal = Creer<TCanalSocket>(paire[0], *a);
    // The limit comes from the options, read when the manager is made.
    const int32_t delaiOption = OptionsLibrairies.Interlocuteur.DelaiAttenteMax;
    OptionsLibrairies.Interlocuteur.DelaiAttenteMax = 100;
    auto limite = Creer<TTimeoutInterlocuteur>();
    OptionsLibrairies.Interlocuteur.DelaiAttenteMax = delaiOption;
    ASSERT_EQ(limite->GetDuree(), 100);
    auto fabrique = Creer<TFabriqueInvocateursInterlocuteurs>(32u, Creer<TAttenteCanalSocket>(*canal).Get(), limite.Get());
    ASSERT_TRUE(EnvoyerProxies(paire[0], *a, {IServiceParent::IID}));
    TGuid enfant;
    ASSERT_TRUE(RecevoirProxies(paire[0], *a, enfant, [&](const TGuid& AId) {
        a->AjouterRoute(AId, canal.Get());
        return fabrique->CreerInvocateur(*a, AId, 0, 0);
    }));
    TRef<IServiceEnfant> s = a->GetListeProxies().GetService<IServiceEnfant>();

    EXPECT_EQ(s->Saluer("Ana"), "bonjour Ana de " + std::to_string(pid));
    // The child calls the parent back while the parent waits for its reply.
    EXPECT_EQ(s->RappelerParent(20), 41);
    // Notes are sent without waiting; the next synchronous call sees them, in order.
    TRef<INotesEnfant> notes = a->GetListeProxies().GetService<INotesEnfant>();
    notes->Noter("une");
    notes->Noter("deux");
    EXPECT_EQ(s->NombreNotes(), 2);
    EXPECT_EQ(s->Diviser(9, 2), 4);
    try {
        s->Diviser(1, 0);
        ADD_FAILURE();
    } catch (const EExceptionRendueSerialisable& e) {
        EXPECT_EQ(e.Message(), "division par zéro");
        EXPECT_EQ(e.NomClasseExceptionOrigine(), "ERangeError");
    }

    // The child cannot answer before the parent writes: the limit ends the wait.
    try {
        s->Bloquer();
        ADD_FAILURE();
    } catch (const EInterruptionAttenteReponse& e) {
        EXPECT_EQ(e.Message(), SDureeMaximaleDepassee);
    }
    uint8_t sept = 7;
    ASSERT_EQ(write(deblocage[1], &sept, 1), 1);
    // The late reply is dropped; the next call gets its own.
    EXPECT_EQ(s->Diviser(8, 2), 4);
    EXPECT_TRUE(a->GetGestionnaireReponses().AucuneReponseEnAttente());

    // The child goes while the parent waits: the wait ends with the closed channel.
    try {
        s->Quitter();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SCanalFerme);
    }
    EXPECT_FALSE(canal->EstOuvert());
    EXPECT_TRUE(a->GetGestionnaireReponses().AucuneReponseEnAttente());

    a->GetListeProxies().Vider();
    canal->Fermer();
    a->SetActif(false);
    close(deblocage[1]);
    int statut = 0;
    ASSERT_EQ(waitpid(pid, &statut, 0), pid);
    EXPECT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 0);
}

} // namespace essai_deux_processus
