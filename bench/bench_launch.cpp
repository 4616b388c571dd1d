// Starts a program and reports, on its last line of standard error, its wall time, processor
// time, peak resident size and exit code:
//
//   bench_launch PROGRAM [ARGUMENT]...
//   -> "bench_launch: wall_ns cpu_us maxrss_kib exit"
//
// The kernel counts a program's peak resident size from the process it was started from
// (the memory of that process when it called exec), so a large benchmark that started the
// program itself would see its own size; this small launcher, without the toolkit, keeps that
// part to a megabyte or two.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_launch PROGRAM [ARGUMENT]...\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return 127;
    if (pid == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return 127;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    const long long cpuUs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                            usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::fprintf(stderr, "bench_launch: %lld %lld %ld %d\n", static_cast<long long>(ns), cpuUs,
                 usage.ru_maxrss, code);
    return code;
}
