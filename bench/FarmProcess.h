#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// vyrk-master-sim serving a range of addresses in a process of its own, so that what the
// measured programs use is not mixed with what the simulated masters use.
class FarmProcess
{
public:
    explicit FarmProcess(QString program) : m_program(std::move(program)) {}
    ~FarmProcess() { stop(); }

    // Starts the program with these arguments and waits until every master is bound (its
    // start line); false with the program's output in error() when it did not come up.
    bool start(const QStringList& arguments);
    // Ends it as a user would (SIGTERM: pending state files are written) and returns the
    // number of requests its stop line counts, or -1.
    qint64 stop();
    QString error() const { return m_error; }

private:
    QString m_program;
    QProcess m_process;
    QString m_error;
};
