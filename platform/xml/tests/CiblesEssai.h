#pragma once
// What a hostile document tries to reach: a file outside the document and a network address. The
// tests check that neither is read nor contacted.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace qv::essai {

// A new file of the temporary folder holding "CONTENU-SECRET".
class TFichierSecret {
public:
    TFichierSecret() {
        std::string modele = (std::filesystem::temp_directory_path() / "xml-secret-XXXXXX").string();
        const int fd = ::mkstemp(modele.data());
        EXPECT_GE(fd, 0);
        Chemin = modele;
        const std::string contenu = "CONTENU-SECRET";
        EXPECT_EQ(::write(fd, contenu.data(), contenu.size()), static_cast<ssize_t>(contenu.size()));
        ::close(fd);
    }
    ~TFichierSecret() { std::remove(Chemin.c_str()); }
    TFichierSecret(const TFichierSecret&) = delete;
    TFichierSecret& operator=(const TFichierSecret&) = delete;
    std::string Chemin;
};

// A loopback listener: any connection attempt shows up as a pending accept.
class TEcouteLocale {
public:
    TEcouteLocale() {
        Fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(Fd, 4), 0);
        socklen_t n = sizeof a;
        ::getsockname(Fd, reinterpret_cast<sockaddr*>(&a), &n);
        Port = ntohs(a.sin_port);
    }
    ~TEcouteLocale() { ::close(Fd); }
    TEcouteLocale(const TEcouteLocale&) = delete;
    TEcouteLocale& operator=(const TEcouteLocale&) = delete;
    // "http://127.0.0.1:<port><AChemin>".
    std::string Url(std::string_view AChemin) const {
        return "http://127.0.0.1:" + std::to_string(Port) + std::string(AChemin);
    }
    bool ConnexionRecue() const {
        pollfd p{Fd, POLLIN, 0};
        return ::poll(&p, 1, 50) > 0;
    }
    int Fd;
    int Port;
};

} // namespace qv::essai
