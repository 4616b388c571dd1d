#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One run of a program as a child process, through bench_launch (beside this program): timed
// from the start until it has exited, with its own peak resident size as the kernel counted it.
struct ChildRun
{
    bool started = false;
    int exitCode = -1;
    double wallMs = 0;
    double cpuMs = 0;
    double maxRssMiB = 0;
    QByteArray output; // standard output, at most kMaxOutput bytes

    static constexpr qsizetype kMaxOutput = 16 * 1024 * 1024;

    // Standard error is passed on to the caller's.
    static ChildRun run(const QString& program, const QStringList& arguments);
};
