// The table of connections of a TCP server: each lookup finds the right connection, a search by
// socket alone finds a connection whatever its identifier, and the relayed connections exclude the
// relaying one.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/ClientsConnectes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

using namespace qv;

namespace essai_clients_connectes {

sockaddr_in Adresse(const char* AIp, uint16_t APort) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(APort);
    inet_pton(AF_INET, AIp, &a.sin_addr);
    return a;
}

class ClientsConnectes : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        // Connection 10 is direct on socket 5; 11 and 12 are relayed through it on the same socket;
        // 20 is direct on socket 7.
        Ajouter(10, 5, 10, 100, "10.0.0.1");
        Ajouter(11, 5, 10, 101, "10.0.0.2");
        Ajouter(12, 5, 10, 0, "10.0.0.2");
        Ajouter(20, 7, 20, 200, "10.0.0.3");
    }
    void Ajouter(int32_t AIdent, int ASocket, int32_t AParent, int32_t AIdentServeur, const char* AIp) {
        TypeClientIP c;
        c.IdentConnexion = AIdent;
        c.SocketClient = ASocket;
        c.IdentConnexionParent = AParent;
        c.IdentConnexionServeur = AIdentServeur;
        c.Adresse = Adresse(AIp, 4000);
        c.NomCanal = "canal " + std::to_string(AIdent);
        Numeros[AIdent] = Xi->Ajouter(c);
    }
    int32_t Ident(uint32_t ANumero) { return Xi->GetArticle(ANumero).IdentConnexion; }
    std::vector<int32_t> Idents(const std::vector<uint32_t>& ANumeros) {
        std::vector<int32_t> r;
        for (uint32_t n : ANumeros)
            r.push_back(Ident(n));
        std::sort(r.begin(), r.end());
        return r;
    }
    TRef<TXiClientConnecte> Xi = Creer<TXiClientConnecte>();
    std::map<int32_t, uint32_t> Numeros;
};

TEST_F(ClientsConnectes, RecherchesParIdentifiantEtIdentifiantServeur) {
    EXPECT_EQ(Xi->NumeroParIdent(11), Numeros[11]);
    EXPECT_EQ(Xi->NumeroParIdent(99), 0u);
    uint32_t n = 0;
    EXPECT_TRUE(Xi->ChercherParIdentServeur(200, n));
    EXPECT_EQ(n, Numeros[20]);
    EXPECT_FALSE(Xi->ChercherParIdentServeur(999, n));
}

TEST_F(ClientsConnectes, UneSocketSeuleTrouveUneConnexionQuelQueSoitSonIdentifiant) {
    uint32_t n = 0;
    TypeClientIP c;
    ASSERT_TRUE(Xi->ChercherParSocket(7, n, c));
    EXPECT_EQ(c.IdentConnexion, 20);
    EXPECT_EQ(c.NomCanal, "canal 20");
    ASSERT_TRUE(Xi->ChercherParSocket(5, n, c));
    EXPECT_EQ(c.SocketClient, 5);
    EXPECT_FALSE(Xi->ChercherParSocket(6, n, c));
}

TEST_F(ClientsConnectes, ConnexionsRelayeesEtParAdresse) {
    EXPECT_EQ(Idents(Xi->ConnexionsRelayees(10)), (std::vector<int32_t>{11, 12}));
    EXPECT_TRUE(Xi->ConnexionsRelayees(20).empty());
    EXPECT_EQ(Idents(Xi->ConnexionsDeLAdresse(Adresse("10.0.0.2", 4000))), (std::vector<int32_t>{11, 12}));
    EXPECT_TRUE(Xi->ConnexionsDeLAdresse(Adresse("10.0.0.2", 4001)).empty());
}

TEST_F(ClientsConnectes, UnIdentifiantEnDoubleEstRefuse) {
    TypeClientIP c;
    c.IdentConnexion = 10;
    c.SocketClient = 9;
    EXPECT_EQ(Xi->Ajouter(c), 0u);
    EXPECT_EQ(Xi->NumeroParIdent(10), Numeros[10]);
    uint32_t n = 0;
    TypeClientIP lu;
    EXPECT_FALSE(Xi->ChercherParSocket(9, n, lu));
}

} // namespace essai_clients_connectes
