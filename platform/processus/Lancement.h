#pragma once
// Starting another program, never through a shell: the program is named by an absolute path (no
// search of PATH), and each argument reaches it as one entry of its argv, byte for byte, whatever
// blanks, quotes or shell characters it holds. The child gets the caller's environment, an empty
// signal mask with default signal actions, and only the standard input, output and error: the
// caller's other descriptors (sockets, locked instance files) stay with the caller.
#include <cstdint>
#include <string>
#include <vector>

namespace qv::plateforme {

// Starts AChemin with AArguments as argv (AArguments[0] is argv[0]; the path itself when the list is
// empty). 0 and the child's identifier in AIdentifiant on success, else the system error code:
// EINVAL for a path that is not absolute or holds a null byte, or an argument holding one.
int LancerProgramme(const std::string& AChemin, const std::vector<std::string>& AArguments,
                    uint32_t& AIdentifiant) noexcept;
// The same, with the child's standard output and error sent to AFichierSortie (created or emptied,
// mode 0600) when it is not empty.
int LancerProgramme(const std::string& AChemin, const std::vector<std::string>& AArguments,
                    const std::string& AFichierSortie, uint32_t& AIdentifiant) noexcept;
// Waits for the end of a child started by LancerProgramme. True with its exit code (128 + the
// signal number when a signal ended it); False when AIdentifiant is not a child of the caller.
bool AttendreFinProgramme(uint32_t AIdentifiant, int& ACodeSortie) noexcept;
// Without blocking: 1 with the exit code when the child has ended (it is then reaped), 0 while it
// runs, -1 when AIdentifiant is not a child of the caller.
int EtatFinProgramme(uint32_t AIdentifiant, int& ACodeSortie) noexcept;
// Ends a running child at once (SIGKILL); reap it afterwards with AttendreFinProgramme. False
// when it cannot be signalled.
bool TerminerProgramme(uint32_t AIdentifiant) noexcept;

} // namespace qv::plateforme
