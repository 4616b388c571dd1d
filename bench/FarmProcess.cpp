/*
 * Drives a server program through QProcess. start reads its merged output line by line until a
 * line containing " masters on " appears. stop terminates the program, waits for it, and takes the
 * request count from its stop line.
 */
#include "bench/FarmProcess.h"

#include <QRegularExpression>

bool FarmProcess::start(const QStringList& arguments)
{
    m_error.clear();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(m_program, arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    QByteArray seen;
    while (m_process.state() == QProcess::Running) {
        // Each wait allows 10 s of silence. A process that stays quieter than that, or exits, ends
        // the loop as a failed start.
        if (m_process.canReadLine() || m_process.waitForReadyRead(10000)) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine();
                seen += line;
                if (line.contains(" masters on "))
                    return true;
            }
        } else {
            break;
        }
    }
    // Everything read so far, plus whatever is still buffered, becomes the error text.
    m_error = QString::fromLocal8Bit(seen + m_process.readAll());
    m_process.kill();
    m_process.waitForFinished();
    return false;
}

qint64 FarmProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return -1;
    // terminate gives the program up to 30 s to write its stop line; after a kill no such line is
    // expected, hence -1.
    m_process.terminate();
    if (!m_process.waitForFinished(30000)) {
        m_process.kill();
        m_process.waitForFinished();
        return -1;
    }
    const QString rest = QString::fromLocal8Bit(m_process.readAll());
    static const QRegularExpression stopped(
        QStringLiteral("stopped, \\d+ masters, (\\d+) requests"));
    const QRegularExpressionMatch m = stopped.match(rest);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}
