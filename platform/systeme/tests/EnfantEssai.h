#pragma once
// Child processes for the tests that need a process of their own (signals, exits, instances), and
// the one-byte messages they exchange with the test through a pipe.
#include <functional>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::essai {

// Runs AEnfant in a child process whose exit code is what it returns; an exception gives 99.
inline pid_t LancerEnfant(const std::function<int()>& AEnfant) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = AEnfant();
        } catch (...) {
        }
        ::_exit(code);
    }
    return pid;
}

// The child's wait status.
inline int AttendreEnfant(pid_t APid) {
    int statut = 0;
    ::waitpid(APid, &statut, 0);
    return statut;
}

// One byte from the pipe within 10 s, -1 otherwise.
inline int LireOctet(int AFd) {
    pollfd p{AFd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0)
        return -1;
    unsigned char c;
    return ::read(AFd, &c, 1) == 1 ? c : -1;
}

inline void EcrireOctet(int AFd, char AOctet) {
    (void)::write(AFd, &AOctet, 1);
}

} // namespace qv::essai
