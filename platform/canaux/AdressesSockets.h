#pragma once
// Socket addresses and the machine's own addresses, as the socket utilities need them.
#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace qv::plateforme {

// A numeric address text ("1.2.3.4", "1.2.3.4:80", "::1", "[::1]:80", "[fe80::1%2]:80") of the
// family (AF_INET, AF_INET6, or AF_UNSPEC for either) into AAdresse (zeroed first). 0 or EINVAL.
int TexteEnAdresseSocket(int AFamille, const std::string& ATexte, sockaddr_storage& AAdresse);
// "1.2.3.4:80", "[::1]:80"; the port is left out when 0 ("1.2.3.4", "::1"). 0 or EAFNOSUPPORT.
int AdresseSocketEnTexte(const sockaddr_storage& AAdresse, std::string& ATexte);
// The port of a service name for the protocol ("tcp"), -1 when unknown.
int PortService(const std::string& ANom, const std::string& AProtocole);
// Name resolution: every address with its own length. 0 or the getaddrinfo code, with its text.
int ResoudreNomSocket(const std::string& ANom, const std::string& AService, int AFlags, int AFamille, int AType,
                      int AProtocole, std::vector<sockaddr_storage>& AAdresses, std::string& ATexteErreur);
// The unicast addresses of the machine's interfaces of that family (getifaddrs), as texts.
bool AdressesInterfaces(int AFamille, std::vector<std::string>& AAdresses);

} // namespace qv::plateforme

namespace qv::plateforme {

// The executable name of the process that holds the first IPv4 TCP endpoint whose local port is
// APort (/proc/net/tcp, then the sockets of the processes this one may inspect); empty when none
// is found.
std::string NomProcessusPortTcp(uint16_t APort);
// SO_RCVBUF and SO_SNDBUF of a socket descriptor, 0 when unreadable; set only when above 0.
void LireTaillesTamponsSocket(int ASocket, int& AReception, int& AEnvoi);
void DefinirTaillesTamponsSocket(int ASocket, int AReception, int AEnvoi);

} // namespace qv::plateforme

namespace qv::plateforme {

// The machine's host name (without domain) and DNS domain (from the name itself or its canonical
// name; empty when none). 0 or an errno.
int ParametresReseau(std::string& AHote, std::string& ADomaine);
// The IPv4 addresses the machine's own host name resolves to, as dotted texts.
std::vector<std::string> AdressesIPv4DuNomDHote();

} // namespace qv::plateforme
