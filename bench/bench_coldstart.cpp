// Cold start of programs that print "painted" once their first window has been drawn (the tool
// under VYRK_EXIT_AFTER_FIRST_PAINT, and bench_emptydialog): each is started in turn, round
// after round, and timed from the spawn until it reports its first paint and until it has
// exited; its processor time, minor page faults and peak resident size come from the kernel.
//
//   bench_coldstart [--runs N] <floor program> <program> [<program>...]
//
// A program given as "path arg..." is started with those arguments. Every figure is the median
// over the runs; a ratio is the median of the rounds' ratios to the floor's run of the same
// round (paired). The first program after the floor is the one the goal is about.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoal = 1.05;

struct Run
{
    double paintMs = 0;
    double exitMs = 0;
    double cpuMs = 0;
    double minorFaults = 0;
    double maxRssMiB = 0;
    bool ok = false;
};

struct Program
{
    std::string text;
    std::vector<std::string> argv;
    std::vector<Run> runs;
};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// runtimeDir: a directory of the children's own, so that a copy of the tool the user has open
// does not keep them from starting.
std::vector<char*> childEnvironment(std::vector<std::string>* storage,
                                    const std::string& runtimeDir)
{
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 &&
            std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
            storage->emplace_back(*e);
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    storage->push_back(std::string("QT_QPA_PLATFORM=") + (platform ? platform : "offscreen"));
    storage->push_back("XDG_RUNTIME_DIR=" + runtimeDir);
    storage->emplace_back("VYRK_EXIT_AFTER_FIRST_PAINT=1");
    std::vector<char*> env;
    for (std::string& s : *storage)
        env.push_back(s.data());
    env.push_back(nullptr);
    return env;
}

Run runOnce(Program& program, char* const* env)
{
    Run run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<char*> argv;
    for (std::string& a : program.argv)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
        return run;
    }
    std::string text;
    char buf[512];
    bool painted = false;
    for (;;) {
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, std::size_t(n));
        if (!painted && text.find("painted\n") != std::string::npos) {
            run.paintMs = msSince(start);
            painted = true;
        }
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.exitMs = msSince(start);
    run.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.minorFaults = double(usage.ru_minflt);
    run.maxRssMiB = double(usage.ru_maxrss) / 1024.0;
    run.ok = painted && WIFEXITED(status);
    if (!run.ok)
        std::fprintf(stderr, "%s did not report its first paint:\n%s\n", argv[0], text.c_str());
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double median(const std::vector<Run>& runs, double Run::*field)
{
    std::vector<double> v;
    for (const Run& r : runs)
        v.push_back(r.*field);
    return median(std::move(v));
}

// Median over the rounds of a program's first paint divided by the floor's in the same round.
double pairedRatio(const Program& p, const Program& floor)
{
    std::vector<double> v;
    for (std::size_t i = 0; i < p.runs.size() && i < floor.runs.size(); ++i)
        v.push_back(p.runs[i].paintMs / floor.runs[i].paintMs);
    return median(std::move(v));
}

Program program(const char* text)
{
    Program p;
    p.text = text;
    std::istringstream words(text);
    for (std::string w; words >> w;)
        p.argv.push_back(w);
    return p;
}

// The program as given, cut from the left to fit its column.
std::string shortName(const Program& p)
{
    constexpr std::size_t kWidth = 34;
    return p.text.size() <= kWidth ? p.text : "..." + p.text.substr(p.text.size() - kWidth + 3);
}

} // namespace

int main(int argc, char* argv[])
{
    int runs = 21;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: %s [--runs N] <floor program> <program>...\n", argv[0]);
        return 2;
    }
    std::vector<Program> programs;
    for (int i = first; i < argc; ++i)
        programs.push_back(program(argv[i]));
    char runtimeDir[] = "/tmp/bench_coldstart.XXXXXX";
    if (mkdtemp(runtimeDir) == nullptr) {
        std::fprintf(stderr, "cannot create a runtime directory: %s\n", std::strerror(errno));
        return 1;
    }
    struct RemoveDir
    {
        const char* path;
        ~RemoveDir() { rmdir(path); }
    } removeRuntimeDir{runtimeDir};
    std::vector<std::string> storage;
    std::vector<char*> env = childEnvironment(&storage, runtimeDir);

    // One unmeasured run each fills the page cache and the font cache.
    for (Program& p : programs) {
        if (!runOnce(p, env.data()).ok)
            return 1;
    }
    // Round after round, each in a rotating order, so that drift hits all alike.
    for (int i = 0; i < runs; ++i) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            Program& p = programs[(k + std::size_t(i)) % programs.size()];
            const Run r = runOnce(p, env.data());
            if (!r.ok)
                return 1;
            p.runs.push_back(r);
        }
    }

    std::printf("cold start to the first paint, median of %d runs each, programs taking turns\n",
                runs);
    std::printf("  %-34s %9s %7s %9s %9s %7s %9s\n", "", "painted", "ratio", "exited", "CPU",
                "faults", "peak RSS");
    for (const Program& p : programs) {
        const double paint = median(p.runs, &Run::paintMs);
        std::printf("  %-34s %6.1f ms %6.2fx %6.1f ms %6.1f ms %7.0f %5.1f MiB\n",
                    shortName(p).c_str(), paint, pairedRatio(p, programs[0]),
                    median(p.runs, &Run::exitMs), median(p.runs, &Run::cpuMs),
                    median(p.runs, &Run::minorFaults), median(p.runs, &Run::maxRssMiB));
    }
    const double ratio = pairedRatio(programs[1], programs[0]);
    std::printf("  %s: %.2fx its floor (goal <= %.2fx) %s\n", shortName(programs[1]).c_str(), ratio,
                kGoal, ratio <= kGoal ? "ok" : "MISSED");
    return 0;
}
