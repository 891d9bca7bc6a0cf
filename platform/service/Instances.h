#pragma once
// System-wide named objects of the programs on Linux: the runtime folder that holds them, the
// instance slots (flock'ed files: the lock goes with its holder, even when the process dies) and
// the file names of named objects.
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qv::plateforme {

// The runtime folder of the user's programs, created mode 0700 when missing:
//   "$XDG_RUNTIME_DIR/vantrel" when XDG_RUNTIME_DIR is an absolute folder of the user's that gives
//   nobody else access; otherwise "/run/vantrel" for root and "/tmp/vantrel-<uid>" for other users.
// Every user has a folder of their own: a folder shared between users would let anyone hold the
// slots of another user's server or send it requests. 0 and the path in ADossier, or the error:
// EPERM when the folder is a link, is not the user's or gives others access.
int DossierExecution(std::string& ADossier);
// The folder DossierExecution uses for that XDG_RUNTIME_DIR value (null: unset) and user, without
// creating anything.
std::string ChoisirDossierExecution(const char* AXdgRuntimeDir, uid_t AUtilisateur);

// A file name for a named object: ASCII letters, digits, '.', '-' and '_' kept, every other byte
// written "%XX"; a name whose form would pass 200 bytes is cut and ends with a hash of the whole.
// A name made only of dots is escaped too.
std::string NomFichierObjet(std::string_view ANom);

// One instance slot. Moved, never copied; released by its destructor.
class TSlotInstance {
public:
    TSlotInstance() = default;
    ~TSlotInstance() { Liberer(); }
    TSlotInstance(TSlotInstance&& AAutre) noexcept;
    TSlotInstance& operator=(TSlotInstance&& AAutre) noexcept;
    TSlotInstance(const TSlotInstance&) = delete;
    TSlotInstance& operator=(const TSlotInstance&) = delete;

    // Takes the slot of file AChemin. 0: taken and kept; EWOULDBLOCK: another holder has it (another
    // process, or another slot object of this process); another error code otherwise (EACCES...).
    // Atomic against other takers: two processes never both keep the same slot.
    int Prendre(const std::string& AChemin);
    // Removes the slot's file and lets it go; nothing when not held.
    void Liberer() noexcept;
    bool EstPris() const noexcept { return FDescripteur >= 0; }

private:
    int FDescripteur = -1;
    std::string FChemin;
};

} // namespace qv::plateforme
