/*
 * Runs a program under the bench_launch helper found beside this executable and captures its
 * standard output and error in temporary files. It then parses the helper's last report line on
 * standard error into timing and memory figures. On platforms other than Unix the result keeps
 * started false.
 */
#include "bench/ChildRun.h"

#include <QCoreApplication>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include <cstdio>
#include <vector>

ChildRun ChildRun::run(const QString& program, const QStringList& arguments)
{
    ChildRun result;
#ifdef Q_OS_UNIX
    // Output goes to files, not pipes: a child never waits for its reader.
    QTemporaryFile out;
    QTemporaryFile err;
    if (!out.open() || !err.open())
        return result;
    // argv[0] is the helper, argv[1] the measured program and its arguments follow. The
    // QByteArrays must outlive posix_spawn because argv points into them.
    std::vector<QByteArray> strings{
        (QCoreApplication::applicationDirPath() + QStringLiteral("/bench_launch")).toLocal8Bit(),
        program.toLocal8Bit()};
    for (const QString& a : arguments)
        strings.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr become the temporary files' descriptors; the parent's own
    // descriptors are left unchanged.
    posix_spawn_file_actions_adddup2(&actions, int(out.handle()), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, int(err.handle()), STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waiting for the exit before reading means the files hold all of the output.
    if (spawned != 0 || waitpid(pid, &status, 0) != pid)
        return result;
    out.seek(0);
    result.output = out.read(kMaxOutput);
    err.seek(0);
    const QByteArray errors = err.read(kMaxOutput);
    // The last occurrence is used, so an earlier line from the child with the same text is not
    // parsed as the report.
    const qsizetype mark = errors.lastIndexOf("bench_launch: ");
    if (mark < 0) {
        std::fwrite(errors.constData(), 1, std::size_t(errors.size()), stderr);
        return result;
    }
    // Everything before the report is the child's own error output and is passed on.
    std::fwrite(errors.constData(), 1, std::size_t(mark), stderr);
    // 14 is the length of "bench_launch: ". Example: "2500000 40 10240 0" gives 2.5 ms wall, 0.04
    // ms CPU, 10 MiB and exit code 0.
    const QList<QByteArray> figures = errors.mid(mark + 14).trimmed().split(' ');
    if (figures.size() != 4)
        return result;
    result.started = true;
    result.wallMs = figures[0].toDouble() / 1e6;
    result.cpuMs = figures[1].toDouble() / 1e3;
    result.maxRssMiB = figures[2].toDouble() / 1024.0; // KiB on Linux
    result.exitCode = figures[3].toInt();
#else
    Q_UNUSED(program);
    Q_UNUSED(arguments);
#endif
    return result;
}
