#include "web-server/sessions/SurveillantModificationFichier.h"

#include "CommunProduits/base/ErreursSysteme.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

// The change kinds of the notification filter, as inotify events. A write counts once the file is
// closed or renamed into place, never while it is being written.
uint32_t MasqueInotify(uint32_t AFlagNotifications) {
    uint32_t masque = 0;
    if (AFlagNotifications & 0x01) // file names
        masque |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (AFlagNotifications & 0x04) // attributes
        masque |= IN_ATTRIB;
    if (AFlagNotifications & (0x08 | cNotificationDerniereEcriture)) // size, write time
        masque |= IN_CLOSE_WRITE | IN_MOVED_TO;
    return masque ? masque : IN_CLOSE_WRITE | IN_MOVED_TO;
}

struct TDescripteur {
    int Fd;
    ~TDescripteur() {
        if (Fd >= 0)
            ::close(Fd);
    }
};

// The write time, with what tells two writes apart within one tick of the file system's clock:
// the size, and the inode of a file renamed into place.
bool EtatEcriture(const std::string& ANomFichier, TEtatFichierSurveille& AEtat) {
    struct stat s;
    if (::stat(ANomFichier.c_str(), &s) != 0)
        return false;
    AEtat = {int64_t(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec, uint64_t(s.st_ino), int64_t(s.st_size)};
    return true;
}

} // namespace

TThreadNotificationsFichier::TThreadNotificationsFichier(std::string ANomFichier, uint32_t AFlagNotifications,
                                                         TRef<IReveilThread> AReveil)
    : TQVThread(std::move(AReveil), false, "NotifFichier"), FNomFichier(std::move(ANomFichier)),
      FFlagNotifications(AFlagNotifications) {
    FEventFinThreadPrincipal = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FEventFinThreadPrincipal < 0)
        throw CreerExceptionErreurSysteme(SErreurInterneSysteme, "eventfd");
}

TThreadNotificationsFichier::~TThreadNotificationsFichier() {
    if (FEventFinThreadPrincipal >= 0)
        ::close(FEventFinThreadPrincipal);
}

void TThreadNotificationsFichier::TerminatedSet() {
    const uint64_t un = 1;
    [[maybe_unused]] ssize_t n = ::write(FEventFinThreadPrincipal, &un, sizeof un);
}

void TThreadNotificationsFichier::Arreter() {
    Terminate();
    AttendreFin(DelaiAttenteInfini);
}

void TThreadNotificationsFichier::Execute() {
    const std::filesystem::path chemin(FNomFichier);
    const std::string dossier = chemin.has_parent_path() ? chemin.parent_path().string() : ".";
    const std::string nom = chemin.filename().string();

    TDescripteur notifications{::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)};
    if (notifications.Fd < 0)
        throw CreerExceptionErreurSysteme(SErreurInterneSysteme, "inotify_init1");
    if (::inotify_add_watch(notifications.Fd, dossier.c_str(), MasqueInotify(FFlagNotifications) | IN_ONLYDIR) < 0)
        throw CreerExceptionErreurSysteme(SErreurInterneSysteme, "inotify_add_watch");

    alignas(struct inotify_event) char tampon[16 * 1024];
    for (;;) {
        pollfd attentes[2] = {{FEventFinThreadPrincipal, POLLIN, 0}, {notifications.Fd, POLLIN, 0}};
        if (::poll(attentes, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            throw CreerExceptionErreurSysteme(SErreurInterneSysteme, "poll");
        }
        if (attentes[0].revents != 0 || Terminated())
            return;
        if (attentes[1].revents == 0)
            continue;

        bool concerne = false;
        for (;;) {
            const ssize_t lus = ::read(notifications.Fd, tampon, sizeof tampon);
            if (lus < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN)
                    break;
                throw CreerExceptionErreurSysteme(SErreurInterneSysteme, "read");
            }
            for (ssize_t p = 0; p + ssize_t(sizeof(inotify_event)) <= lus;) {
                const auto* e = reinterpret_cast<const inotify_event*>(tampon + p);
                if (e->mask & IN_Q_OVERFLOW)
                    concerne = true; // events were lost: look at the file
                else if (e->len > 0 && nom == e->name)
                    concerne = true;
                p += ssize_t(sizeof(inotify_event)) + e->len;
            }
        }
        TEtatFichierSurveille etat;
        if (concerne && EtatEcriture(FNomFichier, etat) && etat != FLastWriteTime) {
            FLastWriteTime = etat;
            FFichierModifie.store(true, std::memory_order_release);
            if (IReveilThread* reveil = ReveilThreadControle())
                reveil->Reveiller();
            else
                TFileTravauxThreadPrincipal::Reveiller();
        }
    }
}

TSurveillantModificationFichier::TSurveillantModificationFichier(std::string ANomFichier,
                                                                 TRef<ITraitementSurModificationFichier> ATraitement,
                                                                 uint32_t AFlagNotifications, TRef<IReveilThread> AReveil,
                                                                 THorloge AHorloge)
    : FTraitement(std::move(ATraitement)), FNomFichier(std::move(ANomFichier)), FFlagNotifications(AFlagNotifications),
      FReveil(std::move(AReveil)), FHorloge(std::move(AHorloge)) {
    if (!FHorloge)
        FHorloge = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    DemarrerThread();
}

TSurveillantModificationFichier::~TSurveillantModificationFichier() {
    if (FThread && !FThread->Termine())
        FThread->Arreter();
}

bool TSurveillantModificationFichier::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (AIID == IServiceVantrel::IID) {
        *AObj = static_cast<IServiceVantrel*>(this);
        _AddRef();
        return true;
    }
    return TImplemente::ObtenirInterface(AIID, AObj);
}

void TSurveillantModificationFichier::DemarrerThread() {
    FThread.reset(new TThreadNotificationsFichier(FNomFichier, FFlagNotifications, FReveil));
    FThread->Demarrer();
}

bool TSurveillantModificationFichier::Traiter() {
    if (!FTraitement)
        return true;
    if (FThread) {
        if (FThread->Termine()) {
            if (std::exception_ptr e = FThread->ExceptionFatale()) {
                FThread.reset();
                FHeureRedemarrage = 0;
                FTraitement->SurErreurSurveillance(FNomFichier, e);
            }
        } else if (FThread->PrendreModification()) {
            FTraitement->SurModificationFichier(FNomFichier);
        }
        return true;
    }
    const int64_t maintenant = FHorloge();
    if (FHeureRedemarrage == 0)
        FHeureRedemarrage = maintenant + cDelaiRedemarrageMs;
    else if (maintenant >= FHeureRedemarrage) {
        FHeureRedemarrage = 0;
        DemarrerThread();
    }
    return true;
}

} // namespace qv
