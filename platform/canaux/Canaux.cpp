#include "platform/canaux/Canaux.h"

#include <boost/asio/basic_socket_acceptor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/generic/seq_packet_protocol.hpp>
#include <boost/asio/generic/stream_protocol.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <grp.h>
#include <map>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/service/Instances.h"

namespace qv::plateforme {

namespace asio = boost::asio;
using TFlux = asio::generic::stream_protocol;
using TPaquets = asio::generic::seq_packet_protocol;
using TErreur = boost::system::error_code;

namespace {

uint32_t CodeErrno(int AErrno, bool ATcp) {
    switch (AErrno) {
    case 0: return 0;
    case ECANCELED: return cCodeCanalAnnule;
    case ECONNRESET: return ATcp ? cCodeCanalConnexionReinitialisee : cCodeCanalTubeCasse;
    case ECONNABORTED: return ATcp ? cCodeCanalConnexionAbandonnee : cCodeCanalTubeCasse;
    case EPIPE: return ATcp ? cCodeCanalConnexionReinitialisee : cCodeCanalTubeFerme;
    case EBADF: return cCodeCanalHandleInvalide;
    case EADDRINUSE: return ATcp ? cCodeCanalAdresseUtilisee : cCodeCanalTubeOccupe;
    case ECONNREFUSED: return ATcp ? cCodeCanalConnexionRefusee : cCodeCanalFichierIntrouvable;
    case ENOENT: return cCodeCanalFichierIntrouvable;
    case EACCES:
    case EPERM: return cCodeCanalAccesRefuse;
    case ENOTCONN: return cCodeCanalTubeNonConnecte;
    case EAGAIN: return cCodeCanalTubeOccupe;
    case EMSGSIZE: return cCodeCanalDonneesInvalides;
    case EINVAL:
    case ENAMETOOLONG:
    case EAFNOSUPPORT: return cCodeCanalParametreIncorrect;
    default: return 31; // a device attached to the system does not work
    }
}

uint32_t Code(const TErreur& AErreur, bool ATcp) {
    if (!AErreur)
        return 0;
    if (AErreur == asio::error::operation_aborted)
        return cCodeCanalAnnule;
    if (AErreur.category() == boost::system::system_category() ||
        AErreur.category() == boost::system::generic_category())
        return CodeErrno(AErreur.value(), ATcp);
    return 31;
}

} // namespace

std::string TexteCodeCanal(uint32_t ACode) {
    switch (ACode) {
    case 0: return "L'opération a réussi.";
    case cCodeCanalFichierIntrouvable: return "Le fichier spécifié est introuvable.";
    case cCodeCanalAccesRefuse: return "Accès refusé.";
    case cCodeCanalHandleInvalide: return "Descripteur non valide.";
    case cCodeCanalDonneesInvalides: return "Données non valides.";
    case cCodeCanalParametreIncorrect: return "Paramètre incorrect.";
    case cCodeCanalTubeCasse: return "Le canal de communication a été fermé.";
    case cCodeCanalTubeOccupe: return "Toutes les instances du canal de communication sont occupées.";
    case cCodeCanalTubeFerme: return "Le canal de communication est en cours de fermeture.";
    case cCodeCanalTubeNonConnecte: return "Aucun processus n'est à l'autre extrémité du canal de communication.";
    case cCodeCanalDonneesSuivent: return "D'autres données sont disponibles.";
    case cCodeCanalAnnule: return "L'opération d'entrée/sortie a été abandonnée.";
    case cCodeCanalEnCours: return "Opération d'entrée/sortie en cours.";
    case cCodeCanalConnexionAbandonnee: return "Une connexion établie a été abandonnée par un logiciel de votre ordinateur hôte.";
    case cCodeCanalConnexionReinitialisee: return "Une connexion existante a dû être fermée par l'hôte distant.";
    case cCodeCanalAdresseUtilisee: return "Une seule utilisation de chaque adresse de socket est habituellement autorisée.";
    case cCodeCanalConnexionRefusee: return "Aucune connexion n'a pu être établie car l'ordinateur cible l'a expressément refusée.";
    default: return "Erreur d'entrée/sortie.";
    }
}

int CheminTubeNomme(const std::string& ANomTube, std::string& AChemin) {
    std::string dossier;
    if (const int erreur = DossierExecution(dossier))
        return erreur;
    std::string_view nom = ANomTube;
    for (std::string_view prefixe : {"\\\\.\\pipe\\", "\\\\.\\PIPE\\"})
        if (nom.substr(0, prefixe.size()) == prefixe) {
            nom.remove_prefix(prefixe.size());
            break;
        }
    // sun_path holds 107 bytes and a name: the object name is cut short with a hash past that.
    std::string fichier = NomFichierObjet("tube." + std::string(nom));
    const size_t place = sizeof(sockaddr_un::sun_path) - 1 - dossier.size() - 1;
    if (dossier.size() + 2 >= sizeof(sockaddr_un::sun_path))
        return ENAMETOOLONG;
    if (fichier.size() > place) {
        uint64_t h = 1469598103934665603ull; // FNV-1a: stable from one build to the next
        for (unsigned char c : fichier)
            h = (h ^ c) * 1099511628211ull;
        char suffixe[18];
        snprintf(suffixe, sizeof suffixe, "~%016llx", static_cast<unsigned long long>(h));
        if (place < sizeof suffixe)
            return ENAMETOOLONG;
        fichier = fichier.substr(0, place - (sizeof suffixe - 1)) + suffixe;
    }
    AChemin = dossier + "/" + fichier;
    return 0;
}

bool UtilisateurAutorise(uid_t AUtilisateur, const std::string& AGroupe) {
    if (AUtilisateur == geteuid() || AUtilisateur == 0)
        return true;
    if (AGroupe.empty())
        return false;
    std::vector<char> tampon(16384);
    group g{};
    group* trouve = nullptr;
    if (getgrnam_r(AGroupe.c_str(), &g, tampon.data(), tampon.size(), &trouve) != 0 || !trouve)
        return false;
    const gid_t groupe = trouve->gr_gid;
    passwd p{};
    passwd* utilisateur = nullptr;
    std::vector<char> tamponUtilisateur(16384);
    if (getpwuid_r(AUtilisateur, &p, tamponUtilisateur.data(), tamponUtilisateur.size(), &utilisateur) != 0 ||
        !utilisateur)
        return false;
    if (utilisateur->pw_gid == groupe)
        return true;
    int nb = 64;
    std::vector<gid_t> groupes(static_cast<size_t>(nb));
    if (getgrouplist(utilisateur->pw_name, utilisateur->pw_gid, groupes.data(), &nb) < 0) {
        groupes.resize(static_cast<size_t>(nb));
        if (getgrouplist(utilisateur->pw_name, utilisateur->pw_gid, groupes.data(), &nb) < 0)
            return false;
    }
    for (int k = 0; k < nb; ++k)
        if (groupes[static_cast<size_t>(k)] == groupe)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------

namespace {

struct TConnexion {
    std::unique_ptr<TFlux::socket> Flux;
    std::unique_ptr<TPaquets::socket> Paquets;
    // A stream connection's descriptor, for the loop thread's own reads and writes; set while the
    // connection is open and listed among the direct ones.
    int DescripteurDirect = -1;
    // Writes handed to the I/O thread and not finished: the loop thread writes directly only when
    // there is none, so that the bytes keep their order.
    std::atomic<int> EcrituresEnCours{0};
    bool Tcp = false;
    bool EnAcceptation = false;
    bool Fermee = false;
    // Loop thread only: the read and the writes of a stream connection that wait for the socket in
    // the loop's own wait (the port's epoll) rather than on the I/O thread; writes in their order.
    struct TOperationSurveillee {
        TPortTerminaison Port;
        TOverlapped* Overlapped = nullptr;
        const uint8_t* Donnees = nullptr;
        uint32_t Taille = 0;
        uint32_t Faits = 0;
    };
    std::optional<TOperationSurveillee> LectureSurveillee;
    std::deque<TOperationSurveillee> EcrituresSurveillees;
    // Message mode: the rest of a message longer than the reader's buffer.
    std::vector<uint8_t> Reste;
    size_t PositionReste = 0;

    int Descripteur() {
        if (Flux && Flux->is_open())
            return Flux->native_handle();
        if (Paquets && Paquets->is_open())
            return Paquets->native_handle();
        return -1;
    }
    void Fermer() {
        Fermee = true;
        TErreur e;
        if (Flux)
            Flux->close(e);
        if (Paquets)
            Paquets->close(e);
    }
};
using TPtrConnexion = std::shared_ptr<TConnexion>;

} // namespace

struct TMoteurCanaux::TEtat {
    asio::io_context Ioc{1};
    asio::executor_work_guard<asio::io_context::executor_type> Travail{Ioc.get_executor()};
    std::thread Thread;
    std::atomic<uint64_t> ProchainCanal{1};

    // I/O thread only.
    std::map<THandleCanal, TPtrConnexion> Canaux;
    // The open stream connections, which the loop thread reads and writes itself, at once or in its
    // own wait on the port: no hand-over to the I/O thread and back for those.
    std::mutex SectionDirects;
    std::map<THandleCanal, TPtrConnexion> Directs;

    void AjouterDirect(THandleCanal ACanal, const TPtrConnexion& AConnexion) {
        if (!AConnexion->Flux || !AConnexion->Flux->is_open())
            return;
        AConnexion->DescripteurDirect = AConnexion->Flux->native_handle();
        std::lock_guard v(SectionDirects);
        Directs[ACanal] = AConnexion;
    }
    void RetirerDirect(THandleCanal ACanal) {
        std::lock_guard v(SectionDirects);
        Directs.erase(ACanal);
    }
    TPtrConnexion Direct(THandleCanal ACanal) {
        std::lock_guard v(SectionDirects);
        auto it = Directs.find(ACanal);
        return it == Directs.end() ? nullptr : it->second;
    }
    // --- Loop thread: operations finished inside the port's own wait ------------------------------

    // The read waits for the socket in the loop's wait. False when the port cannot watch it.
    static bool SurveillerLecture(const TPtrConnexion& AConnexion, const TPortTerminaison& APort,
                                  TOverlapped* AOverlapped, uint8_t* ATampon, uint32_t ATaille) {
        const int fd = AConnexion->DescripteurDirect;
        std::weak_ptr<TConnexion> faible = AConnexion;
        AConnexion->LectureSurveillee = TConnexion::TOperationSurveillee{APort, AOverlapped, nullptr, ATaille, 0};
        const bool ok = APort.Surveiller(fd, false, [faible, fd, AOverlapped, ATampon, ATaille](TPaquetTerminaison& APaquet) {
            const TPtrConnexion c = faible.lock();
            if (!c || !c->LectureSurveillee) { // the channel went without stopping its watch
                APaquet = {cCodeCanalHandleInvalide, 0, AOverlapped};
                return true;
            }
            ssize_t n;
            do
                n = ::recv(fd, ATampon, ATaille, MSG_DONTWAIT);
            while (n < 0 && errno == EINTR);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return false;
            c->LectureSurveillee.reset();
            APaquet = {n >= 0 ? 0 : CodeErrno(errno, c->Tcp), n >= 0 ? static_cast<uint32_t>(n) : 0, AOverlapped};
            return true;
        });
        if (!ok)
            AConnexion->LectureSurveillee.reset();
        return ok;
    }

    // The first queued write goes on as the socket takes bytes; each write ends with its packet and
    // hands the watch to the next one. False when the port cannot watch the socket.
    static bool SurveillerEcriture(const TPtrConnexion& AConnexion) {
        const int fd = AConnexion->DescripteurDirect;
        std::weak_ptr<TConnexion> faible = AConnexion;
        const TPortTerminaison port = AConnexion->EcrituresSurveillees.front().Port;
        return port.Surveiller(fd, true, [faible, fd](TPaquetTerminaison& APaquet) {
            const TPtrConnexion c = faible.lock();
            if (!c || c->EcrituresSurveillees.empty())
                return true; // nothing left to report to
            TConnexion::TOperationSurveillee& e = c->EcrituresSurveillees.front();
            int erreur = 0;
            while (e.Faits < e.Taille) {
                const ssize_t n =
                    ::send(fd, e.Donnees + e.Faits, e.Taille - e.Faits, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n > 0)
                    e.Faits += static_cast<uint32_t>(n);
                else if (n < 0 && errno == EINTR)
                    continue;
                else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK)
                    return false;
                else {
                    erreur = errno;
                    break;
                }
            }
            APaquet = {CodeErrno(erreur, c->Tcp), e.Faits, e.Overlapped};
            c->EcrituresSurveillees.pop_front();
            if (!c->EcrituresSurveillees.empty() && !SurveillerEcriture(c)) {
                // The port refuses the watch: the writes behind end as the socket would have failed.
                for (const TConnexion::TOperationSurveillee& suivante : c->EcrituresSurveillees)
                    suivante.Port.Poster(CodeErrno(EIO, c->Tcp), suivante.Faits, suivante.Overlapped);
                c->EcrituresSurveillees.clear();
            }
            return true;
        });
    }

    // The watched operations of a connection stop; with a code each ends with its packet.
    static void ArreterSurveillances(TConnexion& AConnexion, std::optional<uint32_t> ACode) {
        const int fd = AConnexion.DescripteurDirect;
        if (AConnexion.LectureSurveillee) {
            const TConnexion::TOperationSurveillee l = *AConnexion.LectureSurveillee;
            AConnexion.LectureSurveillee.reset();
            l.Port.CesserSurveillance(fd, false);
            if (ACode)
                l.Port.Poster(*ACode, 0, l.Overlapped);
        }
        if (!AConnexion.EcrituresSurveillees.empty()) {
            std::deque<TConnexion::TOperationSurveillee> ecritures;
            ecritures.swap(AConnexion.EcrituresSurveillees);
            ecritures.front().Port.CesserSurveillance(fd, true);
            if (ACode)
                for (const TConnexion::TOperationSurveillee& e : ecritures)
                    e.Port.Poster(*ACode, e.Faits, e.Overlapped);
        }
    }

    std::unique_ptr<asio::basic_socket_acceptor<TFlux>> EcouteFlux;
    std::unique_ptr<asio::basic_socket_acceptor<TPaquets>> EcoutePaquets;
    bool Tcp = false;
    bool ModeMessage = false;
    int Famille = AF_UNSPEC;
    int Protocole = 0;
    std::string Fichier;

    TEtat() {
        Thread = std::thread([this] { Ioc.run(); });
    }

    template <class F> auto Executer(F&& AFonction) -> decltype(AFonction()) {
        using R = decltype(AFonction());
        auto tache = std::make_shared<std::packaged_task<R()>>(std::forward<F>(AFonction));
        std::future<R> resultat = tache->get_future();
        asio::post(Ioc, [tache] { (*tache)(); });
        return resultat.get();
    }

    TPtrConnexion Trouver(THandleCanal ACanal) {
        auto it = Canaux.find(ACanal);
        return it == Canaux.end() ? nullptr : it->second;
    }

    void CompleterMessage(const TPtrConnexion& AConnexion, const TPortTerminaison& APort, TOverlapped* AOverlapped,
                          uint8_t* ATampon, uint32_t ATaille) {
        const size_t reste = AConnexion->Reste.size() - AConnexion->PositionReste;
        const size_t n = std::min<size_t>(reste, ATaille);
        std::memcpy(ATampon, AConnexion->Reste.data() + AConnexion->PositionReste, n);
        AConnexion->PositionReste += n;
        const bool fini = AConnexion->PositionReste == AConnexion->Reste.size();
        if (fini) {
            AConnexion->Reste.clear();
            AConnexion->PositionReste = 0;
        }
        APort.Poster(fini ? 0 : cCodeCanalDonneesSuivent, static_cast<uint32_t>(n), AOverlapped);
    }

    // A whole message is taken from the socket (its size read first, bounded), then handed out in
    // buffer-sized pieces.
    void LireMessage(const TPtrConnexion& AConnexion, const TPortTerminaison& APort, TOverlapped* AOverlapped,
                     uint8_t* ATampon, uint32_t ATaille) {
        AConnexion->Paquets->async_wait(
            asio::socket_base::wait_read, [this, AConnexion, APort, AOverlapped, ATampon, ATaille](const TErreur& e) {
                if (e) {
                    APort.Poster(Code(e, false), 0, AOverlapped);
                    return;
                }
                const int fd = AConnexion->Descripteur();
                if (fd < 0) {
                    APort.Poster(cCodeCanalAnnule, 0, AOverlapped);
                    return;
                }
                const ssize_t taille = ::recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
                if (taille < 0) {
                    if (errno == EAGAIN || errno == EINTR)
                        LireMessage(AConnexion, APort, AOverlapped, ATampon, ATaille);
                    else
                        APort.Poster(CodeErrno(errno, false), 0, AOverlapped);
                    return;
                }
                if (static_cast<size_t>(taille) > cTailleMaxMessageCanal) {
                    APort.Poster(cCodeCanalDonneesInvalides, 0, AOverlapped);
                    return;
                }
                AConnexion->Reste.resize(static_cast<size_t>(taille));
                const ssize_t lus = ::recv(fd, AConnexion->Reste.data(), AConnexion->Reste.size(), MSG_DONTWAIT);
                if (lus < 0) {
                    AConnexion->Reste.clear();
                    APort.Poster(CodeErrno(errno, false), 0, AOverlapped);
                    return;
                }
                AConnexion->Reste.resize(static_cast<size_t>(lus));
                AConnexion->PositionReste = 0;
                if (lus == 0) { // end of stream (no message of ours is empty)
                    APort.Poster(0, 0, AOverlapped);
                    return;
                }
                CompleterMessage(AConnexion, APort, AOverlapped, ATampon, ATaille);
            });
    }
};

TMoteurCanaux::TMoteurCanaux() : FEtat(std::make_unique<TEtat>()) {}

TMoteurCanaux::~TMoteurCanaux() {
    {
        std::lock_guard v(FEtat->SectionDirects);
        for (auto& [h, c] : FEtat->Directs)
            TEtat::ArreterSurveillances(*c, std::nullopt);
    }
    FEtat->Executer([this] {
        {
            std::lock_guard v(FEtat->SectionDirects);
            FEtat->Directs.clear();
        }
        for (auto& [h, c] : FEtat->Canaux)
            c->Fermer();
        FEtat->Canaux.clear();
        TErreur e;
        if (FEtat->EcouteFlux)
            FEtat->EcouteFlux->close(e);
        if (FEtat->EcoutePaquets)
            FEtat->EcoutePaquets->close(e);
        return 0;
    });
    FermerEcoute();
    FEtat->Travail.reset();
    FEtat->Ioc.stop();
    FEtat->Thread.join();
}

uint32_t TMoteurCanaux::EcouterUnix(const std::string& AChemin, bool AModeMessage, const TDroitsCanalLocal& ADroits) {
    sockaddr_un adresse{};
    if (AChemin.size() >= sizeof adresse.sun_path)
        return cCodeCanalParametreIncorrect;
    adresse.sun_family = AF_UNIX;
    std::memcpy(adresse.sun_path, AChemin.data(), AChemin.size());
    const socklen_t longueur = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + AChemin.size() + 1);
    const int type = AModeMessage ? SOCK_SEQPACKET : SOCK_STREAM;

    // A socket file left by a dead server is replaced; one somebody listens on is busy; anything
    // else at that path is not ours to remove.
    struct stat etat {};
    if (lstat(AChemin.c_str(), &etat) == 0) {
        if (!S_ISSOCK(etat.st_mode) || etat.st_uid != geteuid())
            return cCodeCanalAccesRefuse;
        const int essai = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
        if (essai < 0)
            return CodeErrno(errno, false);
        const bool vivant = ::connect(essai, reinterpret_cast<const sockaddr*>(&adresse), longueur) == 0 ||
                            errno == EAGAIN;
        ::close(essai);
        if (vivant)
            return cCodeCanalTubeOccupe;
        ::unlink(AChemin.c_str());
    }
    return FEtat->Executer([&]() -> uint32_t {
        TErreur e;
        const TFlux::endpoint pointFlux(&adresse, longueur, 0);
        const TPaquets::endpoint pointPaquets(&adresse, longueur, 0);
        if (AModeMessage) {
            auto ecoute = std::make_unique<asio::basic_socket_acceptor<TPaquets>>(FEtat->Ioc);
            if ((ecoute->open(TPaquets(AF_UNIX, 0), e), e) || (ecoute->bind(pointPaquets, e), e))
                return Code(e, false);
            FEtat->EcoutePaquets = std::move(ecoute);
        } else {
            auto ecoute = std::make_unique<asio::basic_socket_acceptor<TFlux>>(FEtat->Ioc);
            if ((ecoute->open(TFlux(AF_UNIX, 0), e), e) || (ecoute->bind(pointFlux, e), e))
                return Code(e, false);
            FEtat->EcouteFlux = std::move(ecoute);
        }
        FEtat->Fichier = AChemin;
        // Owner and the administrators' group only; without that group, the owner alone.
        mode_t mode = 0600;
        if (!ADroits.GroupeAdministrateurs.empty()) {
            std::vector<char> tampon(16384);
            group g{};
            group* trouve = nullptr;
            if (getgrnam_r(ADroits.GroupeAdministrateurs.c_str(), &g, tampon.data(), tampon.size(), &trouve) == 0 &&
                trouve && ::chown(AChemin.c_str(), static_cast<uid_t>(-1), trouve->gr_gid) == 0)
                mode = 0660;
        }
        if (::chmod(AChemin.c_str(), mode) != 0)
            return CodeErrno(errno, false);
        if (AModeMessage)
            FEtat->EcoutePaquets->listen(asio::socket_base::max_listen_connections, e);
        else
            FEtat->EcouteFlux->listen(asio::socket_base::max_listen_connections, e);
        if (e)
            return Code(e, false);
        FEtat->Tcp = false;
        FEtat->ModeMessage = AModeMessage;
        FEtat->Famille = AF_UNIX;
        FEtat->Protocole = 0;
        return 0;
    });
}

uint32_t TMoteurCanaux::EcouterTcp(const sockaddr_storage& AAdresse, int ANbMaxConnexionsEnAttente) {
    return FEtat->Executer([&]() -> uint32_t {
        const int famille = AAdresse.ss_family;
        if (famille != AF_INET && famille != AF_INET6)
            return CodeErrno(EAFNOSUPPORT, true);
        const size_t longueur = famille == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        TErreur e;
        auto ecoute = std::make_unique<asio::basic_socket_acceptor<TFlux>>(FEtat->Ioc);
        if ((ecoute->open(TFlux(famille, IPPROTO_TCP), e), e))
            return Code(e, true);
        ecoute->set_option(asio::socket_base::reuse_address(true), e);
        const int attente = ANbMaxConnexionsEnAttente <= 0 || ANbMaxConnexionsEnAttente > SOMAXCONN
                                ? SOMAXCONN
                                : ANbMaxConnexionsEnAttente;
        if ((ecoute->bind(TFlux::endpoint(&AAdresse, longueur, IPPROTO_TCP), e), e) || (ecoute->listen(attente, e), e))
            return Code(e, true);
        FEtat->EcouteFlux = std::move(ecoute);
        FEtat->Tcp = true;
        FEtat->ModeMessage = false;
        FEtat->Famille = famille;
        FEtat->Protocole = IPPROTO_TCP;
        return 0;
    });
}

uint32_t TMoteurCanaux::FermerEcoute() {
    return FEtat->Executer([this]() -> uint32_t {
        TErreur e;
        if (FEtat->EcouteFlux)
            FEtat->EcouteFlux->close(e);
        if (FEtat->EcoutePaquets)
            FEtat->EcoutePaquets->close(e);
        FEtat->EcouteFlux.reset();
        FEtat->EcoutePaquets.reset();
        if (!FEtat->Fichier.empty()) {
            ::unlink(FEtat->Fichier.c_str());
            FEtat->Fichier.clear();
        }
        return Code(e, FEtat->Tcp);
    });
}

bool TMoteurCanaux::AdresseEcoute(sockaddr_storage& AAdresse) {
    return FEtat->Executer([&]() -> bool {
        if (!FEtat->EcouteFlux)
            return false;
        TErreur e;
        const TFlux::endpoint point = FEtat->EcouteFlux->local_endpoint(e);
        if (e)
            return false;
        AAdresse = {};
        std::memcpy(&AAdresse, point.data(), std::min<size_t>(point.size(), sizeof AAdresse));
        return true;
    });
}

uint32_t TMoteurCanaux::Accepter(const TPortTerminaison& APort, TOverlapped* AOverlapped, THandleCanal& ACanal) {
    ACanal = cCanalInvalide;
    const THandleCanal canal = FEtat->ProchainCanal++;
    const uint32_t code = FEtat->Executer([&]() -> uint32_t {
        if (!FEtat->EcouteFlux && !FEtat->EcoutePaquets)
            return cCodeCanalHandleInvalide;
        auto connexion = std::make_shared<TConnexion>();
        connexion->Tcp = FEtat->Tcp;
        connexion->EnAcceptation = true;
        FEtat->Canaux[canal] = connexion;
        auto fin = [this, canal, connexion, APort, AOverlapped](const TErreur& e) {
            connexion->EnAcceptation = false;
            if (!e && connexion->Fermee)
                connexion->Fermer();
            else if (!e)
                FEtat->AjouterDirect(canal, connexion);
            APort.Poster(Code(e, connexion->Tcp), 0, AOverlapped);
        };
        if (FEtat->EcoutePaquets) {
            connexion->Paquets = std::make_unique<TPaquets::socket>(FEtat->Ioc);
            FEtat->EcoutePaquets->async_accept(*connexion->Paquets, fin);
        } else {
            connexion->Flux = std::make_unique<TFlux::socket>(FEtat->Ioc);
            FEtat->EcouteFlux->async_accept(*connexion->Flux, fin);
        }
        return cCodeCanalEnCours;
    });
    if (code == cCodeCanalEnCours)
        ACanal = canal;
    return code;
}

uint32_t TMoteurCanaux::ConnecterUnix(const std::string& AChemin, bool AModeMessage, THandleCanal& ACanal) {
    ACanal = cCanalInvalide;
    sockaddr_un adresse{};
    if (AChemin.size() >= sizeof adresse.sun_path)
        return cCodeCanalParametreIncorrect;
    adresse.sun_family = AF_UNIX;
    std::memcpy(adresse.sun_path, AChemin.data(), AChemin.size());
    const size_t longueur = offsetof(sockaddr_un, sun_path) + AChemin.size() + 1;
    const THandleCanal canal = FEtat->ProchainCanal++;
    const uint32_t code = FEtat->Executer([&]() -> uint32_t {
        TErreur e;
        auto connexion = std::make_shared<TConnexion>();
        if (AModeMessage) {
            connexion->Paquets = std::make_unique<TPaquets::socket>(FEtat->Ioc);
            if ((connexion->Paquets->open(TPaquets(AF_UNIX, 0), e), e) ||
                (connexion->Paquets->connect(TPaquets::endpoint(&adresse, longueur, 0), e), e))
                return Code(e, false);
        } else {
            connexion->Flux = std::make_unique<TFlux::socket>(FEtat->Ioc);
            if ((connexion->Flux->open(TFlux(AF_UNIX, 0), e), e) ||
                (connexion->Flux->connect(TFlux::endpoint(&adresse, longueur, 0), e), e))
                return Code(e, false);
        }
        FEtat->Canaux[canal] = connexion;
        FEtat->AjouterDirect(canal, connexion);
        return 0;
    });
    if (code == 0)
        ACanal = canal;
    return code;
}

uint32_t TMoteurCanaux::ConnecterTcp(const sockaddr_storage& AAdresse, THandleCanal& ACanal) {
    ACanal = cCanalInvalide;
    const int famille = AAdresse.ss_family;
    if (famille != AF_INET && famille != AF_INET6)
        return CodeErrno(EAFNOSUPPORT, false);
    const size_t longueur = famille == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    const THandleCanal canal = FEtat->ProchainCanal++;
    const uint32_t code = FEtat->Executer([&]() -> uint32_t {
        TErreur e;
        auto connexion = std::make_shared<TConnexion>();
        connexion->Tcp = true; // its failures are reported with the socket codes
        connexion->Flux = std::make_unique<TFlux::socket>(FEtat->Ioc);
        if ((connexion->Flux->open(TFlux(famille, IPPROTO_TCP), e), e) ||
            (connexion->Flux->connect(TFlux::endpoint(&AAdresse, longueur, IPPROTO_TCP), e), e))
            return Code(e, false);
        const int un = 1;
        setsockopt(connexion->Flux->native_handle(), IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
        FEtat->Canaux[canal] = connexion;
        FEtat->AjouterDirect(canal, connexion);
        return 0;
    });
    if (code == 0)
        ACanal = canal;
    return code;
}

uint32_t TMoteurCanaux::Lire(THandleCanal ACanal, const TPortTerminaison& APort, TOverlapped* AOverlapped,
                             uint8_t* ATampon, uint32_t ATaille) {
    // Bytes already waiting are taken at once; an empty socket is watched by the loop's own wait, by
    // the I/O thread only when the port cannot watch it.
    if (TPtrConnexion c = FEtat->Direct(ACanal)) {
        ssize_t n;
        do
            n = ::recv(c->DescripteurDirect, ATampon, ATaille, MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            // A socket reports its failure once: it is the answer of this read.
            APort.Poster(n >= 0 ? 0 : CodeErrno(errno, c->Tcp), n >= 0 ? static_cast<uint32_t>(n) : 0, AOverlapped);
            return cCodeCanalEnCours;
        }
        // An empty socket is watched by the loop's own wait: its bytes wake no other thread.
        if (TEtat::SurveillerLecture(c, APort, AOverlapped, ATampon, ATaille))
            return cCodeCanalEnCours;
    }
    asio::post(FEtat->Ioc, [this, ACanal, APort, AOverlapped, ATampon, ATaille] {
        TPtrConnexion c = FEtat->Trouver(ACanal);
        if (!c || c->Fermee || c->EnAcceptation) {
            APort.Poster(c ? cCodeCanalTubeNonConnecte : cCodeCanalHandleInvalide, 0, AOverlapped);
            return;
        }
        if (c->Paquets) {
            if (c->PositionReste < c->Reste.size())
                FEtat->CompleterMessage(c, APort, AOverlapped, ATampon, ATaille);
            else
                FEtat->LireMessage(c, APort, AOverlapped, ATampon, ATaille);
            return;
        }
        c->Flux->async_read_some(asio::buffer(ATampon, ATaille),
                                 [c, APort, AOverlapped](const TErreur& e, size_t n) {
                                     if (e == asio::error::eof)
                                         APort.Poster(0, 0, AOverlapped);
                                     else
                                         APort.Poster(Code(e, c->Tcp), static_cast<uint32_t>(n), AOverlapped);
                                 });
    });
    return cCodeCanalEnCours;
}

uint32_t TMoteurCanaux::Ecrire(THandleCanal ACanal, const TPortTerminaison& APort, TOverlapped* AOverlapped,
                               const uint8_t* ADonnees, uint32_t ATaille) {
    // What the socket takes at once is written here; the rest waits for the socket in the loop's
    // own wait, behind the writes already waiting there. The I/O thread writes only when the port
    // cannot watch the socket, and then every later write follows it there to keep the order.
    uint32_t faits = 0;
    TPtrConnexion direct = FEtat->Direct(ACanal);
    if (direct && direct->EcrituresEnCours.load(std::memory_order_acquire) == 0 &&
        !direct->EcrituresSurveillees.empty()) {
        direct->EcrituresSurveillees.push_back({APort, AOverlapped, ADonnees, ATaille, 0});
        return cCodeCanalEnCours;
    }
    if (direct && direct->EcrituresEnCours.load(std::memory_order_acquire) == 0) {
        int erreur = 0;
        while (faits < ATaille) {
            const ssize_t n =
                ::send(direct->DescripteurDirect, ADonnees + faits, ATaille - faits, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0)
                faits += static_cast<uint32_t>(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else {
                erreur = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK ? errno : 0;
                break;
            }
        }
        if (faits == ATaille || erreur != 0) {
            APort.Poster(CodeErrno(erreur, direct->Tcp), faits, AOverlapped);
            return cCodeCanalEnCours;
        }
        direct->EcrituresSurveillees.push_back({APort, AOverlapped, ADonnees, ATaille, faits});
        if (TEtat::SurveillerEcriture(direct))
            return cCodeCanalEnCours;
        direct->EcrituresSurveillees.clear();
    }
    if (direct)
        direct->EcrituresEnCours.fetch_add(1, std::memory_order_acq_rel);
    asio::post(FEtat->Ioc, [this, ACanal, APort, AOverlapped, ADonnees, ATaille, faits, direct] {
        auto terminer = [direct, APort, AOverlapped](uint32_t ACode, uint32_t ANbOctets) {
            if (direct)
                direct->EcrituresEnCours.fetch_sub(1, std::memory_order_acq_rel);
            APort.Poster(ACode, ANbOctets, AOverlapped);
        };
        TPtrConnexion c = FEtat->Trouver(ACanal);
        if (!c || c->Fermee || c->EnAcceptation) {
            terminer(c ? cCodeCanalTubeNonConnecte : cCodeCanalHandleInvalide, 0);
            return;
        }
        auto fin = [c, terminer, faits](const TErreur& e, size_t n) {
            terminer(Code(e, c->Tcp), faits + static_cast<uint32_t>(n));
        };
        if (c->Paquets)
            c->Paquets->async_send(asio::buffer(ADonnees, ATaille), 0, fin);
        else
            asio::async_write(*c->Flux, asio::buffer(ADonnees + faits, ATaille - faits), fin);
    });
    return cCodeCanalEnCours;
}

uint32_t TMoteurCanaux::Annuler(THandleCanal ACanal) {
    if (TPtrConnexion c = FEtat->Direct(ACanal))
        TEtat::ArreterSurveillances(*c, cCodeCanalAnnule);
    return FEtat->Executer([&]() -> uint32_t {
        TPtrConnexion c = FEtat->Trouver(ACanal);
        if (!c)
            return cCodeCanalHandleInvalide;
        TErreur e;
        if (c->EnAcceptation) {
            // A pending accept belongs to the listening socket: only a stop cancels one.
            if (FEtat->EcouteFlux)
                FEtat->EcouteFlux->cancel(e);
            if (FEtat->EcoutePaquets)
                FEtat->EcoutePaquets->cancel(e);
            return 0;
        }
        if (c->Flux)
            c->Flux->cancel(e);
        if (c->Paquets)
            c->Paquets->cancel(e);
        return 0;
    });
}

uint32_t TMoteurCanaux::Fermer(THandleCanal ACanal) {
    if (TPtrConnexion c = FEtat->Direct(ACanal))
        TEtat::ArreterSurveillances(*c, cCodeCanalAnnule);
    return FEtat->Executer([&]() -> uint32_t {
        FEtat->RetirerDirect(ACanal);
        auto it = FEtat->Canaux.find(ACanal);
        if (it == FEtat->Canaux.end())
            return cCodeCanalHandleInvalide;
        TPtrConnexion c = it->second;
        FEtat->Canaux.erase(it);
        if (c->EnAcceptation) {
            c->Fermee = true;
            TErreur e;
            if (FEtat->EcouteFlux)
                FEtat->EcouteFlux->cancel(e);
            if (FEtat->EcoutePaquets)
                FEtat->EcoutePaquets->cancel(e);
            return 0;
        }
        c->Fermer();
        return 0;
    });
}

bool TMoteurCanaux::IdentiteDistante(THandleCanal ACanal, uid_t& AUtilisateur, gid_t& AGroupe, pid_t& AProcessus) {
    return FEtat->Executer([&]() -> bool {
        TPtrConnexion c = FEtat->Trouver(ACanal);
        if (!c || c->Tcp)
            return false;
        const int fd = c->Descripteur();
        ucred identite{};
        socklen_t taille = sizeof identite;
        if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &identite, &taille) != 0)
            return false;
        AUtilisateur = identite.uid;
        AGroupe = identite.gid;
        AProcessus = identite.pid;
        return true;
    });
}

bool TMoteurCanaux::AdressesTcp(THandleCanal ACanal, sockaddr_storage& ALocale, sockaddr_storage& ADistante) {
    return FEtat->Executer([&]() -> bool {
        TPtrConnexion c = FEtat->Trouver(ACanal);
        if (!c || !c->Tcp || !c->Flux || !c->Flux->is_open())
            return false;
        TErreur e1, e2;
        const TFlux::endpoint locale = c->Flux->local_endpoint(e1);
        const TFlux::endpoint distante = c->Flux->remote_endpoint(e2);
        if (e1 || e2)
            return false;
        ALocale = {};
        ADistante = {};
        std::memcpy(&ALocale, locale.data(), std::min<size_t>(locale.size(), sizeof ALocale));
        std::memcpy(&ADistante, distante.data(), std::min<size_t>(distante.size(), sizeof ADistante));
        return true;
    });
}

bool TMoteurCanaux::DefinirTaillesTampons(THandleCanal ACanal, int AReception, int AEnvoi) {
    return FEtat->Executer([&]() -> bool {
        TPtrConnexion c = FEtat->Trouver(ACanal);
        const int fd = c ? c->Descripteur() : -1;
        if (fd < 0)
            return false;
        bool ok = true;
        if (AReception > 0)
            ok &= setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &AReception, sizeof AReception) == 0;
        if (AEnvoi > 0)
            ok &= setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &AEnvoi, sizeof AEnvoi) == 0;
        return ok;
    });
}

size_t TMoteurCanaux::NbCanaux() {
    return FEtat->Executer([this] { return FEtat->Canaux.size(); });
}

} // namespace qv::plateforme
