// Runs a program where close_range(2) fails with ENOSYS, as on Linux before 5.9 or under a
// sandbox's seccomp filter: without-close-range PROGRAM [ARGUMENT...]
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("Usage: without-close-range PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    // Loads the system call number and compares it: a match goes on to the ENOSYS return, anything
    // else skips one instruction to the allow.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close_range, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{.len = static_cast<unsigned short>(sizeof filter / sizeof filter[0]), .filter = filter};
    // An unprivileged process may install a filter only after giving up new privileges, so the
    // order matters. The filter survives execv and passes to child processes.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        std::perror("without-close-range: seccomp");
        return 1;
    }
    ::execv(argv[1], argv + 1);
    // Reached only if execv failed. PROGRAM must be a path, as PATH is not searched.
    std::perror("without-close-range: exec");
    return 127;
}
