// The TCP layer's activation error names the process that holds the port, or asks to check the
// port when nobody holds it.
#include "CommunProduits/communication/LienReseau.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <unistd.h>

using namespace qv;

namespace essai_lien_reseau {

// A loopback listener on a port the system chose; -1 on failure.
int Ecouter(uint16_t& APort) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l) != 0)
        return -1;
    APort = ntohs(a.sin_port);
    return fd;
}

TEST(LienReseau, ActivationImpossibleNommeLeProcessusDuPort) {
    uint16_t port = 0;
    const int fd = Ecouter(port);
    ASSERT_GE(fd, 0);
    EActivationImpossible e(port);
    EXPECT_EQ(e.PortNum(), port);
    EXPECT_EQ(e.Message(), e.Texte());
    EXPECT_NE(e.Texte().find("sur le port TCP " + std::to_string(port) + " car l'application "), std::string::npos)
        << e.Texte();
    EXPECT_NE(e.Texte().find(" utilise ce port."), std::string::npos);
    close(fd);
}

TEST(LienReseau, ActivationImpossibleSurUnPortLibre) {
    uint16_t port = 0;
    const int fd = Ecouter(port);
    ASSERT_GE(fd, 0);
    close(fd);
    EActivationImpossible e(port);
    EXPECT_EQ(e.Texte(), "Impossible d'activer l'application sur le port TCP " + std::to_string(port) +
                             ". Vérifiez qu'il n'est pas déjà utilisé par une autre application.");
    const EExceptionReseau& reseau = e;
    EXPECT_STREQ(reseau.what(), e.Texte().c_str());
}

} // namespace essai_lien_reseau
