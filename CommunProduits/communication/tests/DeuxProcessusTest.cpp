// Two peers in two processes over a socket pair: the child publishes a service and sends its
// proxy; the parent calls it synchronously, gets its exceptions, and bounds a wait that the child
// cannot end until the parent lets it.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/AttenteMax.h"
#include "CommunProduits/communication/CanalSocket.h"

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
};
QV_SERVICE_INVOCABLE(IServiceEnfant, QV_METHODE(Saluer, "ANom"), QV_METHODE(Diviser, "A", "B"), QV_METHODE(Bloquer));

class TProxyEnfant : public TProxyAppelant<IServiceEnfant> {
public:
    using TProxyAppelant::TProxyAppelant;
    std::string Saluer(const std::string& ANom) override { return Appeler<&IServiceEnfant::Saluer>(ANom); }
    int32_t Diviser(int32_t A, int32_t B) override { return Appeler<&IServiceEnfant::Diviser>(A, B); }
    int32_t Bloquer() override { return Appeler<&IServiceEnfant::Bloquer>(); }
};

class TServiceEnfant : public TImplemente<TServiceInvocable, IServiceEnfant> {
public:
    TServiceEnfant(TListeProxiesServicesInvocables* AListe, int AFdDeblocage)
        : TImplemente(AListe), FFdDeblocage(AFdDeblocage) {
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceEnfant>(),
                                                            0xFFFFFFFFu, false)
                         .Get());
    }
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
}

// The child: its peer's identifier and its proxy go first, then it serves until the parent closes.
[[noreturn]] void Enfant(int AFd, int AFdDeblocage) {
    int code = 1;
    try {
        Declarer();
        auto b = Creer<TInterlocuteur>(0x80u);
        auto service = Creer<TServiceEnfant>(&b->GetListeProxies(), AFdDeblocage);
        uint8_t idParent[16];
        if (LireTout(AFd, idParent, 16)) {
            TFluxMemoire flux;
            TBinaryFormatter f(TEncodage::UTF8(), &flux);
            f.EcrireObjet(static_cast<IInterface*>(b->GetListeProxies().GetProxy(IServiceEnfant::IID).Get()),
                          TFSTout::Classe());
            std::vector<uint8_t> proxy = flux.Copier();
            uint8_t id[16];
            b->GetIdentifiant().VersOctets(id);
            int32_t longueur = static_cast<int32_t>(proxy.size());
            if (EcrireTout(AFd, id, 16) && EcrireTout(AFd, &longueur, 4) && EcrireTout(AFd, proxy.data(), proxy.size())) {
                auto canal = Creer<TCanalSocket>(AFd, *b);
                b->AjouterRoute(TGuid::DepuisOctets(idParent), canal.Get());
                while (canal->Pomper(1000)) {
                }
                code = 0;
                b->SetActif(false);
            }
        }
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
    uint8_t id[16];
    a->GetIdentifiant().VersOctets(id);
    ASSERT_TRUE(EcrireTout(paire[0], id, 16));
    uint8_t idEnfant[16];
    int32_t longueur = 0;
    ASSERT_TRUE(LireTout(paire[0], idEnfant, 16));
    ASSERT_TRUE(LireTout(paire[0], &longueur, 4));
    ASSERT_TRUE(longueur > 0 && longueur < (1 << 20));
    std::vector<uint8_t> octets(static_cast<size_t>(longueur));
    ASSERT_TRUE(LireTout(paire[0], octets.data(), octets.size()));

    auto canal = Creer<TCanalSocket>(paire[0], *a);
    const TGuid enfant = TGuid::DepuisOctets(idEnfant);
    a->AjouterRoute(enfant, canal.Get());
    auto limite = Creer<TTimeoutInterlocuteur>(100);
    auto invocateur = Creer<TInvocateurInterlocuteur>(
        *a, enfant,
        [canal](int32_t AAttenteMs) {
            if (!canal->Pomper(AAttenteMs))
                throw Exception(SCanalFerme);
        },
        limite.Get());
    {
        TFluxMemoire flux(octets);
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        TRef<IProxyServiceInvocable> recu = LireObjet<IProxyServiceInvocable>(f, TFSTout::Classe());
        ASSERT_TRUE(recu);
        recu->SetInvocateur(invocateur.Get());
        a->GetListeProxies().AjouterProxy(recu.Get());
    }
    TRef<IServiceEnfant> s = a->GetListeProxies().GetService<IServiceEnfant>();

    EXPECT_EQ(s->Saluer("Ana"), "bonjour Ana de " + std::to_string(pid));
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
