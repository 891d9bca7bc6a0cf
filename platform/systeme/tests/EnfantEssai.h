#pragma once
// Child processes for the tests that need a process of their own (signals, exits, instances), and
// the one-byte messages they exchange with the test through a pipe.
#include <functional>
#include <linux/capability.h>
#include <poll.h>
#include <sys/syscall.h>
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

// Runs AEnfant in a child process that keeps its user but gives up every privilege, so that root
// meets the rights of files and folders as any other user does: the failures they cause are then
// tested whoever runs the tests. Gives what AEnfant returns; 98 when the privileges could not be
// given up, -1 when the child did not end by itself.
inline int ExecuterSansPrivileges(const std::function<int()>& AEnfant) {
    const pid_t pid = LancerEnfant([&] {
        __user_cap_header_struct entete{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct aucun[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capset, &entete, aucun) != 0)
            return 98;
        return AEnfant();
    });
    if (pid < 0)
        return -1;
    const int statut = AttendreEnfant(pid);
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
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
