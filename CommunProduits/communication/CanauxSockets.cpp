#include "CommunProduits/communication/CanauxSockets.h"

#include "CommunProduits/base/Format.h"

#include "platform/canaux/AdressesSockets.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>

namespace qv {

TypeAdresseIp OctetsAdresseNormalises(const sockaddr_storage& AAdresse) {
    if (AAdresse.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&AAdresse);
        const auto* o = reinterpret_cast<const uint8_t*>(&v4->sin_addr);
        return TypeAdresseIp(o, o + 4);
    }
    if (AAdresse.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&AAdresse);
        const auto* o = reinterpret_cast<const uint8_t*>(&v6->sin6_addr);
        static constexpr uint8_t cPrefixeIpv4[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (std::memcmp(o, cPrefixeIpv4, 12) == 0)
            return TypeAdresseIp(o + 12, o + 16);
        return TypeAdresseIp(o, o + 16);
    }
    return {};
}

// --- Filter --------------------------------------------------------------------------------------

TFiltreSocketsParAdresseIp::TFiltreSocketsParAdresseIp()
    : FBlocs(CopierBlocsIp(BlocsIpBouclage())), FIpAutorisees(true) {}

bool TFiltreSocketsParAdresseIp::Accepter(const sockaddr_storage& AAdresse) {
    const TypeAdresseIp adresse = OctetsAdresseNormalises(AAdresse);
    if (adresse.empty())
        return false;
    std::lock_guard verrou(FSectionCritique);
    const bool trouve = !FBlocs.empty() && AdresseDansBlocs(FBlocs, int64_t(FBlocs.size()) - 1, adresse);
    return trouve == FIpAutorisees;
}

void TFiltreSocketsParAdresseIp::DefinirPlages(const std::vector<TypePlageIp>& APlages, bool AAutorisees) {
    TypeBlocsIp blocs;
    for (const TypePlageIp& plage : APlages)
        blocs = FusionnerBlocsIp(blocs, PlageEnBlocsIp(plage));
    std::lock_guard verrou(FSectionCritique);
    FBlocs = std::move(blocs);
    FIpAutorisees = AAutorisees;
}

// --- Attach point --------------------------------------------------------------------------------

TPointDAttacheServeurSockets::TPointDAttacheServeurSockets(const sockaddr_storage& AAdresse, IFiltreSockets* AFiltre,
                                                           int ANbMaxConnexionsEnAttente)
    : FAdresse(AAdresse), FFiltre(AFiltre), FNbMaxConnexionsEnAttente(ANbMaxConnexionsEnAttente) {}

uint32_t TPointDAttacheServeurSockets::Initialiser(const plateforme::TPortTerminaison&) {
    return FMoteur.EcouterTcp(FAdresse, FNbMaxConnexionsEnAttente);
}

uint32_t TPointDAttacheServeurSockets::Finaliser() {
    return FMoteur.FermerEcoute();
}

uint32_t TPointDAttacheServeurSockets::OuvrirCanal(const plateforme::TPortTerminaison& APort,
                                                   plateforme::TOverlapped* AOverlapped, std::vector<uint8_t>&,
                                                   TCanalCommunication& ACanal) {
    return FMoteur.Accepter(APort, AOverlapped, ACanal);
}

bool TPointDAttacheServeurSockets::DecrireCanal(TCanalCommunication ACanal, std::string& ATexte) {
    sockaddr_storage locale, distante;
    if (!FMoteur.AdressesTcp(ACanal, locale, distante))
        return false;
    if (FFiltre && !FFiltre->Accepter(distante))
        return false;
    std::string texteLocale, texteDistante;
    if (plateforme::AdresseSocketEnTexte(locale, texteLocale) ||
        plateforme::AdresseSocketEnTexte(distante, texteDistante))
        return false;
    ATexte = "{\"type\":\"tcp\",\"role\":\"server\",\"localaddress\":\"" + texteLocale + "\",\"remoteaddress\":\"" +
             texteDistante + "\",\"id\":\"CN_" + std::to_string(ACanal) + "\"}";
    return true;
}

bool TPointDAttacheServeurSockets::EstErreurGrave(uint32_t ACode) {
    return ACode != plateforme::cCodeCanalConnexionAbandonnee && ACode != plateforme::cCodeCanalConnexionReinitialisee;
}

// --- Utilities -----------------------------------------------------------------------------------

namespace {

// In each run of digits the leading zeros go, a run of zeros only becoming "0".
std::string SansZerosDeTete(const std::string& ATexte) {
    std::string r;
    size_t k = 0;
    while (k < ATexte.size()) {
        if (ATexte[k] < '0' || ATexte[k] > '9') {
            r += ATexte[k++];
            continue;
        }
        size_t fin = k;
        while (fin < ATexte.size() && ATexte[fin] >= '0' && ATexte[fin] <= '9')
            ++fin;
        size_t debut = k;
        while (debut + 1 < fin && ATexte[debut] == '0')
            ++debut;
        r.append(ATexte, debut, fin - debut);
        k = fin;
    }
    return r;
}

} // namespace

sockaddr_storage TexteVersAdresse(int AFamille, const std::string& ATexte) {
    sockaddr_storage adresse{};
    const std::string texte = AFamille == AF_INET ? SansZerosDeTete(ATexte) : ATexte;
    if (plateforme::TexteEnAdresseSocket(AFamille, texte, adresse))
        throw Exception(Formater(SAdresseInvalideTexte, {int32_t(EINVAL), std::string(strerror(EINVAL))}));
    return adresse;
}

std::string AdresseVersTexte(const sockaddr_storage& AAdresse) {
    std::string texte;
    if (const int erreur = plateforme::AdresseSocketEnTexte(AAdresse, texte))
        throw Exception(Formater(SAdresseInvalideAdresse, {int32_t(erreur), std::string(strerror(erreur))}));
    return texte;
}

std::vector<sockaddr_storage> ResoudreNom(const std::string& ANom, const std::string& AService, int AFlags,
                                          int AFamille, int AType, int AProtocole) {
    std::vector<sockaddr_storage> adresses;
    std::string texte;
    if (const int code =
            plateforme::ResoudreNomSocket(ANom, AService, AFlags, AFamille, AType, AProtocole, adresses, texte))
        throw Exception(Formater(SEchecResolutionDns, {ANom, int32_t(code), texte}));
    return adresses;
}

sockaddr_storage PremiereAdresseIPv4(const std::vector<sockaddr_storage>& AAdresses) {
    for (const sockaddr_storage& a : AAdresses)
        if (a.ss_family == AF_INET)
            return a;
    return AAdresses.empty() ? sockaddr_storage{} : AAdresses.front();
}

const sockaddr_storage& ExigerIPv4(const sockaddr_storage& AAdresse) {
    if (AAdresse.ss_family != AF_INET)
        throw Exception(SAdresseProtocoleInvalide);
    return AAdresse;
}

const sockaddr_storage& ExigerIPv6(const sockaddr_storage& AAdresse) {
    if (AAdresse.ss_family != AF_INET6)
        throw Exception(SAdresseProtocoleInvalide);
    return AAdresse;
}

uint16_t PortIPv4(const sockaddr_storage& AAdresse) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(ExigerIPv4(AAdresse)).sin_port);
}

uint16_t PortIPv6(const sockaddr_storage& AAdresse) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(ExigerIPv6(AAdresse)).sin6_port);
}

bool EstAdresseBouclage(const std::string& ATexte) {
    TypeAdresseIp adresse;
    return TryTexteEnAdresseIp(ATexte, adresse) && !adresse.empty() && EstAdresseIpBouclage(adresse);
}

bool EstAdresseLocale(const std::string& ATexte, bool ABouclageAccepte) {
    TypeAdresseIp adresse;
    if (!TryTexteEnAdresseIp(ATexte, adresse) || adresse.empty())
        return false;
    if (EstAdresseIpBouclage(adresse))
        return ABouclageAccepte;
    std::vector<std::string> locales;
    if (!plateforme::AdressesInterfaces(adresse.size() == 4 ? AF_INET : AF_INET6, locales))
        return false;
    for (const std::string& l : locales) {
        TypeAdresseIp a;
        if (TryTexteEnAdresseIp(l, a) && a == adresse)
            return true;
    }
    return false;
}

bool SontAdressesLocales(const std::vector<std::string>& ATextes) {
    for (const std::string& t : ATextes)
        if (!EstAdresseLocale(t, false))
            return false;
    return true;
}

TypeClassePort ClasserPort(int64_t APort) {
    if (APort < 0 || APort > 65535)
        return cpHorsBornes;
    if (APort == 0)
        return cpAucun;
    if (APort <= 1023)
        return cpSysteme;
    if (APort <= 49151)
        return cpEnregistre;
    return cpDynamique;
}

TypeClassePort AnalyserPort(const std::string& ATexte, uint16_t& APort) {
    APort = 0;
    if (ATexte.empty())
        return cpAucun;
    if (ATexte.find_first_not_of("0123456789") == std::string::npos) {
        if (ATexte.size() > 6)
            return cpHorsBornes;
        const int64_t v = std::stoll(ATexte);
        const TypeClassePort classe = ClasserPort(v);
        if (classe != cpHorsBornes)
            APort = uint16_t(v);
        return classe;
    }
    int port = plateforme::PortService(ATexte, "tcp");
    if (port < 0)
        port = plateforme::PortService(ATexte, "6");
    if (port < 0)
        return cpServiceInconnu;
    APort = uint16_t(port);
    return ClasserPort(port);
}

uint16_t LirePortValide(const std::string& ATexte) {
    uint16_t port = 0;
    const TypeClassePort classe = AnalyserPort(ATexte, port);
    if (classe != cpSysteme && classe != cpEnregistre && classe != cpDynamique)
        throw Exception(Formater(SPortInvalide, {ATexte}));
    return port;
}

std::string NomProcessusPort(uint16_t APort) {
    return plateforme::NomProcessusPortTcp(APort);
}

void LireParametresReseau(std::string& AHote, std::string& ADomaine) {
    if (const int erreur = plateforme::ParametresReseau(AHote, ADomaine))
        throw Exception(Formater(SParametresReseauInaccessibles, {uint32_t(erreur), std::string(strerror(erreur))}));
}

std::string NomCompletMachine() {
    std::string hote, domaine;
    LireParametresReseau(hote, domaine);
    return domaine.empty() ? hote : hote + "." + domaine;
}

std::vector<std::string> AdressesIPv4Locales(std::string* AJointes) {
    std::vector<std::string> adresses = plateforme::AdressesIPv4DuNomDHote();
    if (AJointes) {
        AJointes->clear();
        for (const std::string& a : adresses)
            *AJointes += (AJointes->empty() ? "" : ", ") + a;
    }
    return adresses;
}

int32_t ServiceParNom(const std::string& ANom, const std::string& AProtocole) {
    return plateforme::PortService(ANom, AProtocole);
}

} // namespace qv
