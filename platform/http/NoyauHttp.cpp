// The HTTP service: listeners shared by URL prefix, connections, request queues, and the I/O
// threads that run them. Each connection runs on its own strand; a queue's state is guarded by
// the queue's mutex, the registry (sessions, groups, listeners) by the service's mutex, and no
// other lock is taken while the queue's is held, except the port's own.
#include "platform/http/LecteurRequeteHttp.h"
#include "platform/http/ServiceHttp.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/status.hpp>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <set>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace qv::plateforme {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

class TConnexion;
class TFileRequetes;
class TNoyau;

std::string Minuscules(std::string_view ATexte) {
    std::string r(ATexte);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

TAdresseHttp AdresseDepuis(const tcp::endpoint& AFin) {
    TAdresseHttp a;
    a.Port = AFin.port();
    asio::ip::address ip = AFin.address();
    if (ip.is_v6() && ip.to_v6().is_v4_mapped())
        ip = asio::ip::make_address_v4(asio::ip::v4_mapped, ip.to_v6());
    if (ip.is_v4()) {
        a.Famille = 4;
        const auto o = ip.to_v4().to_bytes();
        std::memcpy(a.Octets, o.data(), o.size());
    } else {
        a.Famille = 6;
        const auto o = ip.to_v6().to_bytes();
        std::memcpy(a.Octets, o.data(), o.size());
    }
    return a;
}

// ---------------------------------------------------------------------------------------------
// Prefixes

struct TPrefixeAnalyse {
    bool Https = false;
    std::string Hote; // lower case; "+" or "*" for any
    uint16_t Port = 0;
    std::string Chemin; // lower case, starts and ends with "/"
    std::string Normalise;
};

bool AnalyserPrefixe(std::string_view APrefixe, TPrefixeAnalyse& AResultat) {
    std::string p = Minuscules(APrefixe);
    size_t pos;
    if (p.rfind("http://", 0) == 0) {
        pos = 7;
    } else if (p.rfind("https://", 0) == 0) {
        AResultat.Https = true;
        pos = 8;
    } else {
        return false;
    }
    const size_t barre = p.find('/', pos);
    if (barre == std::string::npos || p.back() != '/')
        return false;
    const std::string hotePort = p.substr(pos, barre - pos);
    const size_t deuxPoints = hotePort.rfind(':');
    if (deuxPoints == std::string::npos || deuxPoints == 0 || deuxPoints + 1 == hotePort.size())
        return false;
    AResultat.Hote = hotePort.substr(0, deuxPoints);
    if (AResultat.Hote.front() == '[') {
        if (AResultat.Hote.back() != ']')
            return false;
        AResultat.Hote = AResultat.Hote.substr(1, AResultat.Hote.size() - 2);
    } else if (AResultat.Hote.find(':') != std::string::npos) {
        return false;
    }
    const std::string port = hotePort.substr(deuxPoints + 1);
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long n = std::stoul(port);
    if (n > 65535 || AResultat.Hote.empty())
        return false;
    AResultat.Port = static_cast<uint16_t>(n);
    AResultat.Chemin = p.substr(barre);
    if (AResultat.Chemin.find_first_of("?#") != std::string::npos)
        return false;
    AResultat.Normalise = p;
    return true;
}

bool EstAdresseIp(const std::string& AHote) {
    beast::error_code ec;
    asio::ip::make_address(AHote, ec);
    return !ec;
}

// ---------------------------------------------------------------------------------------------
// Requests and queues

struct TRequeteService {
    uint64_t Id = 0;
    TDonneesRequeteHttp Donnees;
    std::shared_ptr<TConnexion> Connexion;
    std::weak_ptr<TFileRequetes> File;
    bool Head = false;
    bool GarderConnexion = false;
    std::atomic<bool> CorpsLu{false};
    // Under the queue's mutex: the body read in progress.
    TOverlapped* OpCorps = nullptr;
    void* TamponCorps = nullptr;
};
using TPtrRequete = std::shared_ptr<TRequeteService>;

struct TReceptionEnAttente {
    void* Tampon;
    uint32_t Taille;
    TOverlapped* Overlapped;
};

class TFileRequetes {
public:
    TFileRequetes(uint64_t AId, uint32_t AMax) : Id(AId), FMax(AMax) {}
    const uint64_t Id;

    void AssocierPort(const TPortTerminaison& APort) {
        std::lock_guard v(FMutex);
        FPort = APort;
    }
    // False when the queue is closed or full: the caller answers 503.
    bool Deposer(const TPtrRequete& ARequete);
    uint32_t Recevoir(uint64_t AIdRequete, void* ATampon, uint32_t ATaille, TOverlapped* AOverlapped);
    uint32_t RecevoirCorps(uint64_t AIdRequete, void* ATampon, uint32_t ATaille, TOverlapped* AOverlapped,
                           TPtrRequete& ARequete);
    // Takes the request out of those given to the caller; null when unknown.
    TPtrRequete Retirer(uint64_t AIdRequete);
    // Ends the body read in progress with ACode and the bytes, unless it was cancelled.
    void TerminerCorps(const TPtrRequete& ARequete, uint32_t ACode, const char* ADonnees, uint32_t ANombre);
    void Annuler();
    // Cancels, closes, and gives the requests back to the caller to answer or drop.
    void Fermer(std::vector<TPtrRequete>& AEnAttente, std::vector<TPtrRequete>& ALivrees);
    void Poster(uint32_t ACode, uint32_t ANombre, TOverlapped* AOverlapped) {
        std::lock_guard v(FMutex);
        PosterVerrouille(ACode, ANombre, AOverlapped);
    }

private:
    void PosterVerrouille(uint32_t ACode, uint32_t ANombre, TOverlapped* AOverlapped) {
        if (FPort)
            FPort->Poster(ACode, ANombre, AOverlapped);
    }
    void Livrer(const TPtrRequete& ARequete, const TReceptionEnAttente& AReception);

    std::mutex FMutex;
    uint32_t FMax;
    std::optional<TPortTerminaison> FPort;
    bool FFermee = false;
    std::deque<TPtrRequete> FEnAttente;
    std::deque<TReceptionEnAttente> FReceptions;
    std::unordered_map<uint64_t, TPtrRequete> FLivrees;
};
using TPtrFile = std::shared_ptr<TFileRequetes>;

// ---------------------------------------------------------------------------------------------
// Listeners

struct TEntreePrefixe {
    TPrefixeAnalyse Prefixe;
    uint64_t Groupe = 0;
};

class TEcoute : public std::enable_shared_from_this<TEcoute> {
public:
    TEcoute(TNoyau& ANoyau, bool AHttps, std::shared_ptr<ssl::context> ATls);
    uint32_t Ouvrir(const tcp::endpoint& AFin);
    void Demarrer() { Accepter(); }
    void Fermer();
    uint16_t Port() const {
        beast::error_code ec;
        auto fin = FAccepteur.local_endpoint(ec);
        return ec ? 0 : fin.port();
    }
    const bool Https;
    std::shared_ptr<ssl::context> Tls;
    // Under the service's mutex.
    std::vector<TEntreePrefixe> Entrees;

private:
    void Accepter();
    TNoyau& FNoyau;
    tcp::acceptor FAccepteur;
};
using TPtrEcoute = std::shared_ptr<TEcoute>;

// ---------------------------------------------------------------------------------------------
// The service

struct TGroupe {
    uint64_t Session = 0;
    uint64_t File = 0;
    std::vector<std::pair<TPtrEcoute, std::string>> Urls; // listener and normalised prefix
};

class TNoyau {
public:
    explicit TNoyau(const TParametresServiceHttp& AParametres);
    ~TNoyau();
    void Arreter();

    const TParametresServiceHttp Parametres;
    // Before the I/O context: the handlers it destroys last still count their connections down.
    std::atomic<uint32_t> NbConnexions{0};
    std::atomic<uint64_t> ProchainIdRequete{1};
    std::atomic<uint64_t> ProchainIdConnexion{1};
    asio::io_context Ioc;

    std::mutex Mutex;
    uint64_t ProchainId = 1;
    std::map<uint64_t, std::set<uint64_t>> Sessions;
    std::map<uint64_t, TGroupe> Groupes;
    std::map<uint64_t, TPtrFile> Files;
    std::map<std::string, TPtrEcoute> Ecoutes; // by "scheme address port", fixed ports only
    std::set<std::string> Prefixes;            // registered, normalised (fixed ports)
    std::map<std::string, std::shared_ptr<ssl::context>> ContextesTls;

    // The queue for a request that came to AEcoute; AGroupeTrouve tells whether a prefix matched.
    TPtrFile Router(const TEcoute& AEcoute, std::string_view AHote, std::string_view AChemin, bool& AGroupeTrouve);
    TPtrFile File(uint64_t AId) {
        std::lock_guard v(Mutex);
        auto it = Files.find(AId);
        return it == Files.end() ? nullptr : it->second;
    }
    void FermerGroupeVerrouille(uint64_t AGroupe);

private:
    asio::executor_work_guard<asio::io_context::executor_type> FTravail;
    std::vector<std::thread> FThreads;
};

// ---------------------------------------------------------------------------------------------
// Connections

class TConnexion : public std::enable_shared_from_this<TConnexion> {
public:
    TConnexion(TNoyau& ANoyau, TPtrEcoute AEcoute, tcp::socket ASocket);
    ~TConnexion() { FNoyau.NbConnexions.fetch_sub(1, std::memory_order_relaxed); }

    void Demarrer();
    // Any thread: run on the connection's strand.
    template <class F> void Executer(F&& AFonction) {
        asio::post(FStrand, std::forward<F>(AFonction));
    }
    // Strand.
    void LireCorps(const TPtrRequete& ARequete, uint32_t ATaille);
    void Envoyer(const TPtrRequete& ARequete, std::shared_ptr<std::string> AOctets, bool AFermer,
                 TPtrFile AFile, TOverlapped* AOverlapped);
    // Answers a request the caller will never answer, then closes.
    void RepondreEtFermer(uint16_t AStatut);
    void Fermer();
    bool EstFermee() const noexcept { return FFermee.load(std::memory_order_acquire); }

private:
    using TStrand = asio::strand<asio::io_context::executor_type>;
    tcp::socket& Couche() { return FTls ? FTls->next_layer() : *FSocket; }
    template <class B, class H> void LireQuelque(const B& ABuffers, H&& AGestion) {
        if (FTls)
            FTls->async_read_some(ABuffers, asio::bind_executor(FStrand, std::forward<H>(AGestion)));
        else
            FSocket->async_read_some(ABuffers, asio::bind_executor(FStrand, std::forward<H>(AGestion)));
    }
    template <class B, class H> void Ecrire(const B& ABuffers, H&& AGestion) {
        if (FTls)
            asio::async_write(*FTls, ABuffers, asio::bind_executor(FStrand, std::forward<H>(AGestion)));
        else
            asio::async_write(*FSocket, ABuffers, asio::bind_executor(FStrand, std::forward<H>(AGestion)));
    }
    // At the end of the delay the connection is closed, or, for a body read, the read is
    // cancelled and the client told 408.
    void Armer(uint32_t ADelaiMs, bool ACorps = false);
    void Desarmer();
    void AttendreMinuteur(std::chrono::steady_clock::time_point AExpiration);
    std::chrono::steady_clock::time_point ProchaineExpiration(std::chrono::steady_clock::time_point AMaintenant) const;
    void LireRequete();
    void LireEncore(bool AEntetes);
    void EntetesLus();
    void ContinuerCorps(const TPtrRequete& ARequete, const TPtrFile& AFile);
    void FermerGracieusement();
    static std::string ReponseLocale(uint16_t AStatut);

    TNoyau& FNoyau;
    TPtrEcoute FEcoute;
    TStrand FStrand;
    std::optional<tcp::socket> FSocket;
    std::optional<ssl::stream<tcp::socket>> FTls;
    // The delay in force is FEcheance while FArme. One wait stays pending across requests and
    // is moved only to an earlier time: a timer cancelled per request costs its handler a trip
    // through the I/O context, which wakes another I/O thread.
    asio::steady_timer FMinuteur;
    uint64_t FNoAttente = 0; // the pending wait; older ones were superseded
    bool FAttenteEnCours = false;
    std::chrono::steady_clock::time_point FExpirationAttente;
    std::chrono::steady_clock::time_point FEcheance;
    bool FArme = false;
    bool FArmeCorps = false;
    const uint64_t FId;
    beast::flat_buffer FTampon;
    std::optional<TLecteurRequeteHttp> FLecteur;
    std::vector<char> FCorps;
    size_t FCorpsEcrits = 0;
    bool FAttenteDebut = true; // no byte of the next request yet
    bool FContinueEnvoye = false;
    bool FCorpsExpire = false; // the body read was cancelled by its delay
    int64_t FTempsCorpsMs = 0;   // time spent reading the body
    std::chrono::steady_clock::time_point FDebutLecture;
    TAdresseHttp FLocale, FDistante;
    std::atomic<bool> FFermee{false};
};

// ---- Queues --------------------------------------------------------------------------------

void TFileRequetes::Livrer(const TPtrRequete& ARequete, const TReceptionEnAttente& AReception) {
    const uint32_t besoin = EcrireRequeteHttp(ARequete->Donnees, ARequete->Id, 0, AReception.Tampon, AReception.Taille);
    FLivrees[ARequete->Id] = ARequete;
    PosterVerrouille(besoin <= AReception.Taille ? cErreurAucune : cErreurDonneesSupplementaires, besoin,
                     AReception.Overlapped);
}

bool TFileRequetes::Deposer(const TPtrRequete& ARequete) {
    std::lock_guard v(FMutex);
    if (FFermee)
        return false;
    if (!FReceptions.empty()) {
        const TReceptionEnAttente r = FReceptions.front();
        FReceptions.pop_front();
        Livrer(ARequete, r);
        return true;
    }
    if (FEnAttente.size() >= FMax)
        return false;
    FEnAttente.push_back(ARequete);
    return true;
}

uint32_t TFileRequetes::Recevoir(uint64_t AIdRequete, void* ATampon, uint32_t ATaille, TOverlapped* AOverlapped) {
    if (!ATampon || !AOverlapped)
        return cErreurParametre;
    if (ATaille < sizeof(TRequeteHttp))
        return cErreurTamponTropPetit;
    std::lock_guard v(FMutex);
    if (FFermee)
        return cErreurHandleInvalide;
    if (AIdRequete != 0) {
        auto it = FLivrees.find(AIdRequete);
        if (it == FLivrees.end())
            return cErreurConnexionInvalide;
        if (it->second->Connexion->EstFermee()) {
            FLivrees.erase(it);
            return cErreurConnexionInvalide;
        }
        Livrer(it->second, {ATampon, ATaille, AOverlapped});
        return cErreurES_EnCours;
    }
    if (!FEnAttente.empty()) {
        TPtrRequete r = FEnAttente.front();
        FEnAttente.pop_front();
        Livrer(r, {ATampon, ATaille, AOverlapped});
    } else {
        FReceptions.push_back({ATampon, ATaille, AOverlapped});
    }
    return cErreurES_EnCours;
}

uint32_t TFileRequetes::RecevoirCorps(uint64_t AIdRequete, void* ATampon, uint32_t ATaille, TOverlapped* AOverlapped,
                                      TPtrRequete& ARequete) {
    if (!ATampon || !AOverlapped || ATaille == 0)
        return cErreurParametre;
    std::lock_guard v(FMutex);
    if (FFermee)
        return cErreurHandleInvalide;
    auto it = FLivrees.find(AIdRequete);
    if (it == FLivrees.end())
        return cErreurConnexionInvalide;
    if (it->second->OpCorps)
        return cErreurParametre; // one read at a time
    ARequete = it->second;
    ARequete->OpCorps = AOverlapped;
    ARequete->TamponCorps = ATampon;
    return cErreurES_EnCours;
}

TPtrRequete TFileRequetes::Retirer(uint64_t AIdRequete) {
    std::lock_guard v(FMutex);
    auto it = FLivrees.find(AIdRequete);
    if (it == FLivrees.end())
        return nullptr;
    TPtrRequete r = it->second;
    FLivrees.erase(it);
    if (r->OpCorps) {
        // A response while a body read is pending ends that read.
        PosterVerrouille(cErreurOperationAbandonnee, 0, std::exchange(r->OpCorps, nullptr));
    }
    return r;
}

void TFileRequetes::TerminerCorps(const TPtrRequete& ARequete, uint32_t ACode, const char* ADonnees,
                                  uint32_t ANombre) {
    std::lock_guard v(FMutex);
    // A body that broke off ends the request: the caller will not answer it, and it must not
    // keep its connection alive.
    if (ACode == cErreurConnexionInvalide)
        FLivrees.erase(ARequete->Id);
    TOverlapped* op = std::exchange(ARequete->OpCorps, nullptr);
    if (!op)
        return;
    if (ANombre)
        std::memcpy(ARequete->TamponCorps, ADonnees, ANombre);
    PosterVerrouille(ACode, ANombre, op);
}

void TFileRequetes::Annuler() {
    std::lock_guard v(FMutex);
    for (const TReceptionEnAttente& r : FReceptions)
        PosterVerrouille(cErreurOperationAbandonnee, 0, r.Overlapped);
    FReceptions.clear();
    for (auto& [id, r] : FLivrees)
        if (r->OpCorps)
            PosterVerrouille(cErreurOperationAbandonnee, 0, std::exchange(r->OpCorps, nullptr));
}

void TFileRequetes::Fermer(std::vector<TPtrRequete>& AEnAttente, std::vector<TPtrRequete>& ALivrees) {
    Annuler();
    std::lock_guard v(FMutex);
    FFermee = true;
    AEnAttente.assign(FEnAttente.begin(), FEnAttente.end());
    FEnAttente.clear();
    for (auto& [id, r] : FLivrees)
        ALivrees.push_back(r);
    FLivrees.clear();
    FPort.reset();
}

// ---- Listeners -----------------------------------------------------------------------------

TEcoute::TEcoute(TNoyau& ANoyau, bool AHttps, std::shared_ptr<ssl::context> ATls)
    : Https(AHttps), Tls(std::move(ATls)), FNoyau(ANoyau), FAccepteur(asio::make_strand(ANoyau.Ioc)) {}

uint32_t TEcoute::Ouvrir(const tcp::endpoint& AFin) {
    beast::error_code ec;
    FAccepteur.open(AFin.protocol(), ec);
    if (!ec)
        FAccepteur.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec && AFin.address().is_v6())
        FAccepteur.set_option(asio::ip::v6_only(false), ec);
    if (!ec)
        FAccepteur.bind(AFin, ec);
    if (!ec)
        FAccepteur.listen(asio::socket_base::max_listen_connections, ec);
    return ec ? CodeErreurDepuisErrno(ec.value()) : cErreurAucune;
}

void TEcoute::Fermer() {
    asio::post(FAccepteur.get_executor(), [soi = shared_from_this()] {
        beast::error_code ec;
        soi->FAccepteur.close(ec);
    });
}

void TEcoute::Accepter() {
    FAccepteur.async_accept(asio::make_strand(FNoyau.Ioc), [soi = shared_from_this()](beast::error_code ec,
                                                                                      tcp::socket s) {
        if (ec == asio::error::operation_aborted || !soi->FAccepteur.is_open())
            return;
        if (!ec) {
            if (soi->FNoyau.NbConnexions.load(std::memory_order_relaxed) >= soi->FNoyau.Parametres.NbMaxConnexions) {
                beast::error_code ignore;
                s.close(ignore);
            } else {
                std::make_shared<TConnexion>(soi->FNoyau, soi, std::move(s))->Demarrer();
            }
        }
        soi->Accepter();
    });
}

// ---- Connections ---------------------------------------------------------------------------

TConnexion::TConnexion(TNoyau& ANoyau, TPtrEcoute AEcoute, tcp::socket ASocket)
    : FNoyau(ANoyau), FEcoute(std::move(AEcoute)),
      FStrand(asio::make_strand(ANoyau.Ioc.get_executor())), FMinuteur(FStrand),
      FId(ANoyau.ProchainIdConnexion.fetch_add(1)) {
    FNoyau.NbConnexions.fetch_add(1, std::memory_order_relaxed);
    beast::error_code ec;
    FLocale = AdresseDepuis(ASocket.local_endpoint(ec));
    FDistante = AdresseDepuis(ASocket.remote_endpoint(ec));
    ASocket.set_option(tcp::no_delay(true), ec);
    if (FEcoute->Tls)
        FTls.emplace(std::move(ASocket), *FEcoute->Tls);
    else
        FSocket.emplace(std::move(ASocket));
}

void TConnexion::Armer(uint32_t ADelaiMs, bool ACorps) {
    const auto maintenant = std::chrono::steady_clock::now();
    FEcheance = maintenant + std::chrono::milliseconds(ADelaiMs);
    FArme = true;
    FArmeCorps = ACorps;
    if (FAttenteEnCours && FExpirationAttente <= FEcheance)
        return; // the pending wait comes first and looks again
    AttendreMinuteur(ProchaineExpiration(maintenant));
}

std::chrono::steady_clock::time_point TConnexion::ProchaineExpiration(std::chrono::steady_clock::time_point AMaintenant) const {
    // A wait lasts at most the shortest usual delay, so that the next request's delays, armed
    // later, never need an earlier wait.
    const TParametresServiceHttp& p = FNoyau.Parametres;
    const uint32_t pas = std::max<uint32_t>(1, std::min({p.DelaiEntetesMs, p.DelaiInactiviteMs, p.DelaiEnvoiMs}));
    return std::min(FEcheance, AMaintenant + std::chrono::milliseconds(pas));
}

void TConnexion::AttendreMinuteur(std::chrono::steady_clock::time_point AExpiration) {
    FAttenteEnCours = true;
    FExpirationAttente = AExpiration;
    FMinuteur.expires_at(AExpiration); // a pending wait ends as cancelled, and superseded
    FMinuteur.async_wait([soi = shared_from_this(), no = ++FNoAttente](beast::error_code ec) {
        if (no != soi->FNoAttente)
            return;
        soi->FAttenteEnCours = false;
        if (ec || !soi->FArme || soi->EstFermee())
            return;
        const auto maintenant = std::chrono::steady_clock::now();
        if (maintenant < soi->FEcheance)
            return soi->AttendreMinuteur(soi->ProchaineExpiration(maintenant));
        soi->FArme = false;
        if (!soi->FArmeCorps)
            return soi->Fermer();
        soi->FCorpsExpire = true;
        beast::error_code ignore;
        soi->Couche().cancel(ignore);
    });
}

void TConnexion::Desarmer() {
    FArme = false;
}

void TConnexion::Demarrer() {
    Executer([soi = shared_from_this()] {
        if (!soi->FTls) {
            soi->LireRequete();
            return;
        }
        soi->Armer(soi->FNoyau.Parametres.DelaiEntetesMs);
        soi->FTls->async_handshake(ssl::stream_base::server,
                                   asio::bind_executor(soi->FStrand, [soi](beast::error_code ec) {
                                       if (ec || soi->EstFermee())
                                           return soi->Fermer();
                                       soi->LireRequete();
                                   }));
    });
}

void TConnexion::Fermer() {
    if (FFermee.exchange(true))
        return;
    // The pending wait holds the connection: it ends now.
    FArme = false;
    FMinuteur.cancel();
    beast::error_code ec;
    Couche().shutdown(tcp::socket::shutdown_both, ec);
    Couche().close(ec);
}

void TConnexion::LireRequete() {
    if (EstFermee())
        return;
    const TParametresServiceHttp& p = FNoyau.Parametres;
    FLecteur.emplace(TLimitesLectureHttp{p.TailleMaxEntetes, p.NbMaxEntetes, p.TailleMaxCorps});
    FContinueEnvoye = false;
    FTempsCorpsMs = 0;
    FAttenteDebut = FTampon.size() == 0;
    Armer(FAttenteDebut ? p.DelaiInactiviteMs : p.DelaiEntetesMs);
    switch (FLecteur->LireEntetes(FTampon)) {
    case TEtatLectureHttp::EntetesLus:
        return EntetesLus();
    case TEtatLectureHttp::Erreur:
        return RepondreEtFermer(FLecteur->StatutErreur());
    default:
        return LireEncore(true);
    }
}

void TConnexion::LireEncore(bool AEntetes) {
    auto tampon = FTampon.prepare(16384);
    LireQuelque(tampon, [soi = shared_from_this(), AEntetes](beast::error_code ec, size_t n) {
        if (ec || soi->EstFermee()) {
            soi->Fermer();
            return;
        }
        soi->FTampon.commit(n);
        if (!AEntetes)
            return; // body reads have their own continuation
        if (soi->FAttenteDebut && n > 0) {
            soi->FAttenteDebut = false;
            soi->Armer(soi->FNoyau.Parametres.DelaiEntetesMs);
        }
        switch (soi->FLecteur->LireEntetes(soi->FTampon)) {
        case TEtatLectureHttp::EntetesLus:
            return soi->EntetesLus();
        case TEtatLectureHttp::Erreur:
            return soi->RepondreEtFermer(soi->FLecteur->StatutErreur());
        default:
            return soi->LireEncore(true);
        }
    });
}

void TConnexion::EntetesLus() {
    Desarmer();
    auto r = std::make_shared<TRequeteService>();
    r->Id = FNoyau.ProchainIdRequete.fetch_add(1);
    r->Connexion = shared_from_this();
    FLecteur->RemplirDonnees(r->Donnees, FEcoute->Https, FLocale, FDistante);
    r->Head = r->Donnees.Verbe == HttpVerbeHEAD;
    r->GarderConnexion = FLecteur->GarderConnexion();
    r->CorpsLu = FLecteur->CorpsTermine() || !FLecteur->AvecCorps();
    bool groupeTrouve = false;
    TPtrFile file = FNoyau.Router(*FEcoute, r->Donnees.Hote, r->Donnees.Chemin, groupeTrouve);
    if (!groupeTrouve)
        return RepondreEtFermer(404);
    r->File = file;
    if (!file || !file->Deposer(r))
        return RepondreEtFermer(503);
}

void TConnexion::LireCorps(const TPtrRequete& ARequete, uint32_t ATaille) {
    TPtrFile file = ARequete->File.lock();
    if (!file)
        return;
    if (EstFermee() || !FLecteur || FLecteur->StatutErreur())
        return file->TerminerCorps(ARequete, cErreurConnexionInvalide, nullptr, 0);
    FCorps.resize(ATaille);
    FCorpsEcrits = 0;
    if (FLecteur->AttendContinue() && !FContinueEnvoye && !FLecteur->CorpsTermine()) {
        // The client waits for our word before it sends the body.
        FContinueEnvoye = true;
        Armer(FNoyau.Parametres.DelaiEnvoiMs);
        static const std::string continuer = "HTTP/1.1 100 Continue\r\n\r\n";
        Ecrire(asio::buffer(continuer), [soi = shared_from_this(), ARequete, file](beast::error_code ec, size_t) {
            soi->Desarmer();
            if (ec || soi->EstFermee()) {
                soi->Fermer();
                return file->TerminerCorps(ARequete, cErreurConnexionInvalide, nullptr, 0);
            }
            soi->ContinuerCorps(ARequete, file);
        });
        return;
    }
    ContinuerCorps(ARequete, file);
}

void TConnexion::ContinuerCorps(const TPtrRequete& ARequete, const TPtrFile& AFile) {
    const TParametresServiceHttp& p = FNoyau.Parametres;
    switch (FLecteur->LireCorps(FTampon, FCorps.data(), FCorps.size(), FCorpsEcrits)) {
    case TEtatLectureHttp::TamponPlein:
        return AFile->TerminerCorps(ARequete, cErreurAucune, FCorps.data(), static_cast<uint32_t>(FCorpsEcrits));
    case TEtatLectureHttp::CorpsTermine:
        ARequete->CorpsLu = true;
        return AFile->TerminerCorps(ARequete, cErreurFinFlux, FCorps.data(), static_cast<uint32_t>(FCorpsEcrits));
    case TEtatLectureHttp::Erreur:
        AFile->TerminerCorps(ARequete, cErreurConnexionInvalide, nullptr, 0);
        return RepondreEtFermer(FLecteur->StatutErreur());
    default:
        break;
    }
    // A slow body is cut: each read must bring bytes within DelaiCorpsMs, and past that delay
    // the body must keep up DebitMinCorps on average over the time spent reading it.
    const int64_t permis = int64_t(p.DelaiCorpsMs) +
                           (p.DebitMinCorps ? int64_t(FLecteur->OctetsCorpsLus() * 1000 / p.DebitMinCorps) : INT64_MAX / 4) -
                           FTempsCorpsMs;
    if (permis <= 0) {
        AFile->TerminerCorps(ARequete, cErreurConnexionInvalide, nullptr, 0);
        return RepondreEtFermer(408);
    }
    Armer(static_cast<uint32_t>(std::min<int64_t>(permis, p.DelaiCorpsMs)), true);
    FDebutLecture = std::chrono::steady_clock::now();
    LireQuelque(FTampon.prepare(16384), [soi = shared_from_this(), ARequete, AFile](beast::error_code ec, size_t n) {
        soi->Desarmer();
        soi->FTempsCorpsMs += std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - soi->FDebutLecture)
                                  .count();
        if (ec || soi->EstFermee()) {
            AFile->TerminerCorps(ARequete, cErreurConnexionInvalide, nullptr, 0);
            if (std::exchange(soi->FCorpsExpire, false) && !soi->EstFermee())
                return soi->RepondreEtFermer(408);
            return soi->Fermer();
        }
        soi->FTampon.commit(n);
        soi->ContinuerCorps(ARequete, AFile);
    });
}

void TConnexion::Envoyer(const TPtrRequete& ARequete, std::shared_ptr<std::string> AOctets, bool AFermer,
                         TPtrFile AFile, TOverlapped* AOverlapped) {
    if (EstFermee()) {
        AFile->Poster(cErreurConnexionInvalide, 0, AOverlapped);
        return;
    }
    Armer(FNoyau.Parametres.DelaiEnvoiMs);
    const bool garder = !AFermer && ARequete->GarderConnexion && FLecteur && FLecteur->CorpsTermine();
    Ecrire(asio::buffer(*AOctets), [soi = shared_from_this(), AOctets, AFile, AOverlapped, garder](
                                        beast::error_code ec, size_t n) {
        soi->Desarmer();
        AFile->Poster(ec ? cErreurConnexionInvalide : cErreurAucune, ec ? 0 : static_cast<uint32_t>(n), AOverlapped);
        if (ec || soi->EstFermee())
            return soi->Fermer();
        if (garder)
            soi->LireRequete();
        else
            soi->FermerGracieusement();
    });
}

std::string TConnexion::ReponseLocale(uint16_t AStatut) {
    const std::string raison(beast::http::obsolete_reason(static_cast<beast::http::status>(AStatut)));
    const std::string corps = std::to_string(AStatut) + " " + raison;
    return "HTTP/1.1 " + corps + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           std::to_string(corps.size()) + "\r\nConnection: close\r\nDate: " +
           DateHttp(std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count()) +
           "\r\n\r\n" + corps;
}

void TConnexion::RepondreEtFermer(uint16_t AStatut) {
    if (EstFermee())
        return;
    Armer(FNoyau.Parametres.DelaiEnvoiMs);
    auto octets = std::make_shared<std::string>(ReponseLocale(AStatut));
    Ecrire(asio::buffer(*octets), [soi = shared_from_this(), octets](beast::error_code ec, size_t) {
        if (ec)
            return soi->Fermer();
        soi->FermerGracieusement();
    });
}

void TConnexion::FermerGracieusement() {
    if (EstFermee())
        return;
    // The client may still be sending (an unread body): stop sending, read what comes for a
    // short while, so that the response is not lost to a reset.
    Armer(2000);
    beast::error_code ec;
    if (FTls) {
        FTls->async_shutdown(asio::bind_executor(FStrand, [soi = shared_from_this()](beast::error_code) {
            soi->Fermer();
        }));
        return;
    }
    Couche().shutdown(tcp::socket::shutdown_send, ec);
    struct TVidange {
        std::shared_ptr<TConnexion> Soi;
        std::shared_ptr<std::array<char, 4096>> Tampon;
        size_t Total = 0;
        void operator()(beast::error_code ec, size_t n) {
            Total += n;
            if (ec || Soi->EstFermee() || Total > (1u << 20))
                return Soi->Fermer();
            // The buffer is taken before this handler moves into the next read.
            const asio::mutable_buffer tampon = asio::buffer(*Tampon);
            auto& socket = *Soi->FSocket;
            auto strand = Soi->FStrand;
            socket.async_read_some(tampon, asio::bind_executor(strand, std::move(*this)));
        }
    };
    TVidange{shared_from_this(), std::make_shared<std::array<char, 4096>>()}({}, 0);
}

// ---- The service ---------------------------------------------------------------------------

TNoyau::TNoyau(const TParametresServiceHttp& AParametres)
    // One I/O thread: the context keeps the handlers its thread starts for that thread, instead
    // of waking another for them.
    : Parametres(AParametres), Ioc(AParametres.NbThreads <= 1 ? 1 : BOOST_ASIO_CONCURRENCY_HINT_DEFAULT),
      FTravail(asio::make_work_guard(Ioc)) {
    const uint32_t n = std::max<uint32_t>(1, std::min<uint32_t>(Parametres.NbThreads, 64));
    for (uint32_t i = 0; i < n; ++i)
        FThreads.emplace_back([this] { Ioc.run(); });
}

TNoyau::~TNoyau() {
    Arreter();
}

void TNoyau::Arreter() {
    FTravail.reset();
    Ioc.stop();
    for (std::thread& t : FThreads)
        if (t.joinable())
            t.join();
    FThreads.clear();
    // The threads are gone: what is left is freed here, before the I/O context.
    std::vector<TPtrRequete> enAttente, livrees;
    for (auto& [id, f] : Files)
        f->Fermer(enAttente, livrees);
    Files.clear();
    Groupes.clear();
    Ecoutes.clear();
    Sessions.clear();
}

TPtrFile TNoyau::Router(const TEcoute& AEcoute, std::string_view AHote, std::string_view AChemin,
                        bool& AGroupeTrouve) {
    std::string hote = Minuscules(AHote);
    if (!hote.empty() && hote.front() == '[') {
        hote = hote.substr(1, hote.find(']') - 1);
    } else {
        const size_t p = hote.rfind(':');
        if (p != std::string::npos)
            hote.resize(p);
    }
    std::string chemin = Minuscules(AChemin);
    if (chemin.empty() || chemin.back() != '/')
        chemin += '/'; // "/app" reaches the prefix "/app/"
    std::lock_guard v(Mutex);
    const TEntreePrefixe* meilleure = nullptr;
    int meilleurRang = -1;
    for (const TEntreePrefixe& e : AEcoute.Entrees) {
        const std::string& h = e.Prefixe.Hote;
        // A named host first, then the strong wildcard, then the weak one.
        const int rangHote = h == hote ? 2 : h == "+" ? 1 : h == "*" ? 0 : -1;
        if (rangHote < 0 || chemin.compare(0, e.Prefixe.Chemin.size(), e.Prefixe.Chemin) != 0)
            continue;
        const int rang = static_cast<int>(e.Prefixe.Chemin.size()) * 4 + rangHote;
        if (rang > meilleurRang) {
            meilleurRang = rang;
            meilleure = &e;
        }
    }
    AGroupeTrouve = meilleure != nullptr;
    if (!meilleure)
        return nullptr;
    auto g = Groupes.find(meilleure->Groupe);
    if (g == Groupes.end() || g->second.File == 0)
        return nullptr;
    auto f = Files.find(g->second.File);
    return f == Files.end() ? nullptr : f->second;
}

void TNoyau::FermerGroupeVerrouille(uint64_t AGroupe) {
    auto g = Groupes.find(AGroupe);
    if (g == Groupes.end())
        return;
    for (auto& [ecoute, prefixe] : g->second.Urls) {
        auto& e = ecoute->Entrees;
        e.erase(std::remove_if(e.begin(), e.end(), [&](const TEntreePrefixe& x) { return x.Groupe == AGroupe; }),
                e.end());
        Prefixes.erase(prefixe);
        if (e.empty()) {
            ecoute->Fermer();
            for (auto it = Ecoutes.begin(); it != Ecoutes.end();)
                it = it->second == ecoute ? Ecoutes.erase(it) : std::next(it);
        }
    }
    auto s = Sessions.find(g->second.Session);
    if (s != Sessions.end())
        s->second.erase(AGroupe);
    Groupes.erase(g);
}

std::mutex GMutexNoyau;
std::shared_ptr<TNoyau> GNoyau;
int GNbInitialisations = 0;
std::string GFichierParametres = "/etc/vantrel/http.xml";
std::optional<TParametresServiceHttp> GParametresImposes;

std::shared_ptr<TNoyau> Noyau() {
    std::lock_guard v(GMutexNoyau);
    return GNoyau;
}

// Runs AAction on the service's registry under its lock; cErreurHandleInvalide without a service.
template <class F> uint32_t SousVerrou(F&& AAction) {
    auto n = Noyau();
    if (!n)
        return cErreurHandleInvalide;
    std::lock_guard v(n->Mutex);
    return AAction(*n);
}

TPtrFile FileDe(uint64_t AFile) {
    auto n = Noyau();
    return n ? n->File(AFile) : nullptr;
}

std::string UtilisateurCourant() {
    struct passwd pw, *r = nullptr;
    char tampon[4096];
    if (getpwuid_r(geteuid(), &pw, tampon, sizeof tampon, &r) != 0 || !r)
        return std::to_string(geteuid());
    return r->pw_name;
}

// Root may register any prefix; another user only one covered by a reservation naming them.
bool PrefixeReserve(const TParametresServiceHttp& AParametres, const std::string& APrefixeNormalise) {
    if (geteuid() == 0)
        return true;
    const std::string utilisateur = UtilisateurCourant();
    for (const TReservationUrlHttp& r : AParametres.Reservations) {
        TPrefixeAnalyse p;
        if (!AnalyserPrefixe(r.Prefixe, p) || APrefixeNormalise.compare(0, p.Normalise.size(), p.Normalise) != 0)
            continue;
        for (const std::string& u : r.Utilisateurs)
            if (u == "*" || u == utilisateur)
                return true;
    }
    return false;
}

// The TLS context of an https prefix: the binding of its address and port, else of every address.
uint32_t ContexteTls(TNoyau& ANoyau, const TPrefixeAnalyse& APrefixe, std::shared_ptr<ssl::context>& AContexte) {
    const std::string port = ":" + std::to_string(APrefixe.Port);
    const std::string hote = APrefixe.Hote.find(':') != std::string::npos ? "[" + APrefixe.Hote + "]" : APrefixe.Hote;
    const TLiaisonCertificatHttp* trouvee = nullptr;
    for (const std::string& cle : {hote + port, std::string("0.0.0.0") + port, std::string("[::]") + port})
        for (const TLiaisonCertificatHttp& l : ANoyau.Parametres.Liaisons)
            if (!trouvee && Minuscules(l.Adresse) == cle)
                trouvee = &l;
    if (!trouvee)
        return cErreurIntrouvable;
    auto it = ANoyau.ContextesTls.find(trouvee->Adresse);
    if (it != ANoyau.ContextesTls.end()) {
        AContexte = it->second;
        return cErreurAucune;
    }
    auto ctx = std::make_shared<ssl::context>(ssl::context::tls_server);
    beast::error_code ec;
    ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                         ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use,
                     ec);
    SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx->native_handle(), TLS1_3_VERSION);
    SSL_CTX_set_options(ctx->native_handle(), SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
    if (!ec)
        ctx->use_certificate_chain_file(trouvee->Certificat, ec);
    if (!ec)
        ctx->use_private_key_file(trouvee->Cle, ssl::context::pem, ec);
    if (ec || SSL_CTX_check_private_key(ctx->native_handle()) != 1)
        return cErreurIntrouvable;
    ANoyau.ContextesTls[trouvee->Adresse] = ctx;
    AContexte = ctx;
    return cErreurAucune;
}

bool TexteSur(TChaineHttp AChaine) {
    for (char c : AChaine.Vue())
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

// The bytes of a response; empty when the caller's response cannot be sent as it is.
std::string SerialiserReponse(const TReponseHttp& AReponse, const TRequeteService& ARequete, bool AFermer) {
    if (AReponse.Statut < 100 || AReponse.Statut > 999 || !TexteSur(AReponse.Raison))
        return {};
    std::string raison(AReponse.Raison.Vue());
    if (raison.empty())
        raison = std::string(beast::http::obsolete_reason(static_cast<beast::http::status>(AReponse.Statut)));
    std::string r = "HTTP/1.1 " + std::to_string(AReponse.Statut) + " " + raison + "\r\n";
    uint64_t longueur = 0;
    for (uint32_t i = 0; i < AReponse.NbMorceaux; ++i)
        longueur += AReponse.Morceaux[i].Longueur;
    const bool sansCorps = AReponse.Statut < 200 || AReponse.Statut == 204 || AReponse.Statut == 304;
    for (uint32_t id = 0; id < HttpEnteteReponseMaximum; ++id) {
        const TChaineHttp& v = AReponse.EntetesConnus[id];
        if (v.Longueur == 0 || id == HttpEnteteConnection)
            continue;
        if (!TexteSur(v))
            return {};
        r += NomEnteteReponseHttp(id);
        r += ": ";
        r += v.Vue();
        r += "\r\n";
    }
    for (uint32_t i = 0; i < AReponse.NbEntetesInconnus; ++i) {
        const TEnteteInconnuHttp& e = AReponse.EntetesInconnus[i];
        if (e.Nom.Longueur == 0 || !TexteSur(e.Nom) || !TexteSur(e.Valeur) ||
            e.Nom.Vue().find_first_of(": \t") != std::string_view::npos)
            return {};
        r += e.Nom.Vue();
        r += ": ";
        r += e.Valeur.Vue();
        r += "\r\n";
    }
    if (AReponse.EntetesConnus[HttpEnteteContentLength].Longueur == 0 &&
        AReponse.EntetesConnus[HttpEnteteTransferEncoding].Longueur == 0 && !sansCorps)
        r += "Content-Length: " + std::to_string(longueur) + "\r\n";
    if (AReponse.EntetesConnus[HttpEnteteDate].Longueur == 0)
        r += "Date: " +
             DateHttp(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                          .count()) +
             "\r\n";
    if (AFermer)
        r += "Connection: close\r\n";
    else if (ARequete.Donnees.VersionMineure == 0)
        r += "Connection: keep-alive\r\n";
    r += "\r\n";
    if (!ARequete.Head && !sansCorps)
        for (uint32_t i = 0; i < AReponse.NbMorceaux; ++i)
            r.append(static_cast<const char*>(AReponse.Morceaux[i].Donnees), AReponse.Morceaux[i].Longueur);
    return r;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Settings

std::string FichierParametresHttp() {
    std::lock_guard v(GMutexNoyau);
    return GFichierParametres;
}

void DefinirFichierParametresHttp(const std::string& AChemin) {
    std::lock_guard v(GMutexNoyau);
    GFichierParametres = AChemin;
}

void DefinirParametresHttp(const TParametresServiceHttp* AParametres) {
    std::lock_guard v(GMutexNoyau);
    if (AParametres)
        GParametresImposes = *AParametres;
    else
        GParametresImposes.reset();
}

bool ParametresHttpEnVigueur(TParametresServiceHttp& AParametres, std::string& AErreur) {
    std::string fichier;
    {
        std::lock_guard v(GMutexNoyau);
        if (GParametresImposes) {
            AParametres = *GParametresImposes;
            return true;
        }
        fichier = GFichierParametres;
    }
    return LireParametresHttp(fichier, AParametres, AErreur);
}

bool VerifierLiaisonCertificatHttp(const TLiaisonCertificatHttp& ALiaison, std::string& AErreur) {
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    if (!ctx) {
        AErreur = "contexte TLS indisponible";
        return false;
    }
    if (SSL_CTX_use_certificate_chain_file(ctx.get(), ALiaison.Certificat.c_str()) != 1) {
        AErreur = "certificat illisible (" + ALiaison.Certificat + ")";
        return false;
    }
    if (SSL_CTX_use_PrivateKey_file(ctx.get(), ALiaison.Cle.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx.get()) != 1) {
        AErreur = "clé privée illisible ou sans rapport avec le certificat (" + ALiaison.Cle + ")";
        return false;
    }
    X509* certificat = SSL_CTX_get0_certificate(ctx.get());
    if (!certificat || X509_cmp_current_time(X509_get0_notBefore(certificat)) >= 0 ||
        X509_cmp_current_time(X509_get0_notAfter(certificat)) <= 0) {
        AErreur = "certificat hors de sa période de validité";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The service's operations

uint32_t HttpInitialiser() {
    std::lock_guard v(GMutexNoyau);
    if (GNbInitialisations == 0) {
        TParametresServiceHttp p;
        if (GParametresImposes) {
            p = *GParametresImposes;
        } else {
            std::string erreur;
            if (!LireParametresHttp(GFichierParametres, p, erreur))
                return cErreurParametre;
        }
        GNoyau = std::make_shared<TNoyau>(p);
    }
    ++GNbInitialisations;
    return cErreurAucune;
}

uint32_t HttpTerminer() {
    std::shared_ptr<TNoyau> n;
    {
        std::lock_guard v(GMutexNoyau);
        if (GNbInitialisations == 0)
            return cErreurHandleInvalide;
        if (--GNbInitialisations > 0)
            return cErreurAucune;
        n = std::move(GNoyau);
    }
    n->Arreter();
    return cErreurAucune;
}

uint32_t HttpCreerSessionServeur(uint64_t& ASession) {
    return SousVerrou([&](TNoyau& n) -> uint32_t {
        ASession = n.ProchainId++;
        n.Sessions[ASession];
        return cErreurAucune;
    });
}

uint32_t HttpFermerSessionServeur(uint64_t ASession) {
    return SousVerrou([&](TNoyau& n) -> uint32_t {
        auto s = n.Sessions.find(ASession);
        if (s == n.Sessions.end())
            return cErreurHandleInvalide;
        const std::set<uint64_t> groupes = s->second;
        for (uint64_t g : groupes)
            n.FermerGroupeVerrouille(g);
        n.Sessions.erase(ASession);
        return cErreurAucune;
    });
}

uint32_t HttpCreerGroupeUrl(uint64_t ASession, uint64_t& AGroupe) {
    return SousVerrou([&](TNoyau& n) -> uint32_t {
        auto s = n.Sessions.find(ASession);
        if (s == n.Sessions.end())
            return cErreurHandleInvalide;
        AGroupe = n.ProchainId++;
        n.Groupes[AGroupe].Session = ASession;
        s->second.insert(AGroupe);
        return cErreurAucune;
    });
}

uint32_t HttpFermerGroupeUrl(uint64_t AGroupe) {
    return SousVerrou([&](TNoyau& n) -> uint32_t {
        if (!n.Groupes.count(AGroupe))
            return cErreurHandleInvalide;
        n.FermerGroupeVerrouille(AGroupe);
        return cErreurAucune;
    });
}

uint32_t HttpAjouterUrlAuGroupe(uint64_t AGroupe, std::string_view APrefixe) {
    auto n = Noyau();
    if (!n)
        return cErreurHandleInvalide;
    TPrefixeAnalyse p;
    if (!AnalyserPrefixe(APrefixe, p))
        return cErreurParametre;
    std::lock_guard v(n->Mutex);
    auto g = n->Groupes.find(AGroupe);
    if (g == n->Groupes.end())
        return cErreurHandleInvalide;
    if (p.Port != 0 && n->Prefixes.count(p.Normalise))
        return cErreurDejaExistant;
    if (!PrefixeReserve(n->Parametres, p.Normalise))
        return cErreurAccesRefuse;
    beast::error_code ec;
    const bool hoteIp = EstAdresseIp(p.Hote);
    const asio::ip::address adresse =
        asio::ip::make_address(hoteIp ? p.Hote : n->Parametres.AdresseEcoute, ec);
    if (ec)
        return cErreurParametre;
    const std::string cle = (p.Https ? "https " : "http ") + adresse.to_string() + " " + std::to_string(p.Port);
    TPtrEcoute ecoute;
    if (p.Port != 0) {
        auto it = n->Ecoutes.find(cle);
        if (it != n->Ecoutes.end())
            ecoute = it->second;
        else if (n->Ecoutes.count((p.Https ? "http " : "https ") + adresse.to_string() + " " + std::to_string(p.Port)))
            return cErreurPartage; // one port speaks one scheme
    }
    if (!ecoute) {
        std::shared_ptr<ssl::context> tls;
        if (p.Https)
            if (uint32_t c = ContexteTls(*n, p, tls))
                return c;
        ecoute = std::make_shared<TEcoute>(*n, p.Https, tls);
        if (uint32_t c = ecoute->Ouvrir(tcp::endpoint(adresse, p.Port)))
            return c;
        ecoute->Demarrer();
        if (p.Port == 0) {
            // From now on the prefix is the one of the port given by the system, which other
            // prefixes may share.
            p.Port = ecoute->Port();
            const std::string hote = p.Hote.find(':') != std::string::npos ? "[" + p.Hote + "]" : p.Hote;
            p.Normalise = (p.Https ? "https://" : "http://") + hote + ":" + std::to_string(p.Port) + p.Chemin;
        }
        n->Ecoutes[(p.Https ? "https " : "http ") + adresse.to_string() + " " + std::to_string(p.Port)] = ecoute;
    }
    ecoute->Entrees.push_back({p, AGroupe});
    g->second.Urls.emplace_back(ecoute, p.Normalise);
    n->Prefixes.insert(p.Normalise);
    return cErreurAucune;
}

uint32_t HttpNbConnexions() {
    auto n = Noyau();
    return n ? n->NbConnexions.load(std::memory_order_relaxed) : 0;
}

uint16_t HttpPortEcoute(uint64_t AGroupe) {
    auto n = Noyau();
    if (!n)
        return 0;
    std::lock_guard v(n->Mutex);
    auto g = n->Groupes.find(AGroupe);
    if (g == n->Groupes.end() || g->second.Urls.empty())
        return 0;
    return g->second.Urls.front().first->Port();
}

uint32_t HttpCreerFileRequetes(uint64_t& AFile) {
    return SousVerrou([&](TNoyau& n) -> uint32_t {
        AFile = n.ProchainId++;
        n.Files[AFile] = std::make_shared<TFileRequetes>(AFile, n.Parametres.TailleMaxFileRequetes);
        return cErreurAucune;
    });
}

uint32_t HttpFermerFileRequetes(uint64_t AFile) {
    auto n = Noyau();
    if (!n)
        return cErreurHandleInvalide;
    TPtrFile f;
    {
        std::lock_guard v(n->Mutex);
        auto it = n->Files.find(AFile);
        if (it == n->Files.end())
            return cErreurHandleInvalide;
        f = it->second;
        n->Files.erase(it);
        for (auto& [id, g] : n->Groupes)
            if (g.File == AFile)
                g.File = 0;
    }
    std::vector<TPtrRequete> enAttente, livrees;
    f->Fermer(enAttente, livrees);
    for (const TPtrRequete& r : enAttente)
        r->Connexion->Executer([c = r->Connexion] { c->RepondreEtFermer(503); });
    for (const TPtrRequete& r : livrees)
        r->Connexion->Executer([c = r->Connexion] { c->Fermer(); });
    return cErreurAucune;
}

uint32_t HttpAssocierPort(uint64_t AFile, const TPortTerminaison& APort) {
    TPtrFile f = FileDe(AFile);
    if (!f)
        return cErreurHandleInvalide;
    f->AssocierPort(APort);
    return cErreurAucune;
}

uint32_t HttpLierFileAuGroupe(uint64_t AGroupe, uint64_t AFile) {
    return SousVerrou([&](TNoyau& n) -> uint32_t {
        auto g = n.Groupes.find(AGroupe);
        if (g == n.Groupes.end() || (AFile != 0 && !n.Files.count(AFile)))
            return cErreurHandleInvalide;
        g->second.File = AFile;
        return cErreurAucune;
    });
}

uint32_t HttpAnnulerES(uint64_t AFile) {
    TPtrFile f = FileDe(AFile);
    if (!f)
        return cErreurHandleInvalide;
    f->Annuler();
    return cErreurAucune;
}

uint32_t HttpRecevoirRequete(uint64_t AFile, uint64_t AIdRequete, void* ATampon, uint32_t ATaille,
                             TOverlapped* AOverlapped) {
    TPtrFile f = FileDe(AFile);
    if (!f)
        return cErreurHandleInvalide;
    return f->Recevoir(AIdRequete, ATampon, ATaille, AOverlapped);
}

uint32_t HttpRecevoirCorps(uint64_t AFile, uint64_t AIdRequete, void* ATampon, uint32_t ATaille,
                           TOverlapped* AOverlapped) {
    TPtrFile f = FileDe(AFile);
    if (!f)
        return cErreurHandleInvalide;
    TPtrRequete r;
    const uint32_t code = f->RecevoirCorps(AIdRequete, ATampon, ATaille, AOverlapped, r);
    if (code != cErreurES_EnCours)
        return code;
    r->Connexion->Executer([r, ATaille] { r->Connexion->LireCorps(r, ATaille); });
    return code;
}

uint32_t HttpEnvoyerReponse(uint64_t AFile, uint64_t AIdRequete, uint32_t ADrapeaux, const TReponseHttp& AReponse,
                            TOverlapped* AOverlapped) {
    TPtrFile f = FileDe(AFile);
    if (!f)
        return cErreurHandleInvalide;
    if (!AOverlapped)
        return cErreurParametre;
    TPtrRequete r = f->Retirer(AIdRequete);
    if (!r)
        return cErreurConnexionInvalide;
    const bool fermer = (ADrapeaux & cEnvoiDeconnecter) || !r->GarderConnexion || !r->CorpsLu ||
                        beast::iequals(AReponse.EntetesConnus[HttpEnteteConnection].Vue(), "close");
    auto octets = std::make_shared<std::string>(SerialiserReponse(AReponse, *r, fermer));
    if (octets->empty()) {
        // Never leave the client hanging on a response the caller got wrong.
        r->Connexion->Executer([c = r->Connexion] { c->RepondreEtFermer(500); });
        return cErreurParametre;
    }
    r->Connexion->Executer([r, octets, fermer, f, AOverlapped] { r->Connexion->Envoyer(r, octets, fermer, f, AOverlapped); });
    return cErreurES_EnCours;
}

} // namespace qv::plateforme
