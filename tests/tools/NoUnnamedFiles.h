#pragma once
// A filesystem without files that have no name, as some network and FUSE filesystems are: a
// process (and what it runs) is refused them, its opening of one failing with EOPNOTSUPP.

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace render_test
{
// Safe between fork and exec; a process it fails in ends at once, with status 126.
inline void refuseUnnamedFiles()
{
    // O_TMPFILE includes O_DIRECTORY; the rest of it is its own bit. The flags are openat's third
    // argument, whose low half comes first on a little-endian machine.
    constexpr unsigned unnamed = O_TMPFILE & ~O_DIRECTORY;
    static sock_filter program[] = {
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, nr)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, args[2])),
        BPF_JUMP (BPF_JMP | BPF_JSET | BPF_K, unnamed, 0, 1),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    static const sock_fprog filter { (unsigned short) (sizeof program / sizeof program[0]), program };
    if (prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
        _exit (126);
}
} // namespace render_test
