/*
 * Probes every address of a range with at most `concurrency` sessions open at once. start() resets
 * the counters and queues startNext(), which starts probes up to that limit. Each probe's end in
 * probeDone() frees a slot and calls startNext() again. A probe opens a MasterSession and, once it
 * is ready, runs an IdentityReader over it. When no probe is active and the range is used up,
 * finished() carries the masters found, sorted by IPv4 address.
 */
#include "session/MasterScanner.h"

#include "session/IdentityReader.h"
#include "session/MasterSession.h"

#include <QHostAddress>

#include <algorithm>

MasterScanner::MasterScanner(SessionTcp* tcp, const Options& options, QObject* parent,
                             SessionHub* hub)
    : QObject(parent), m_tcp(tcp), m_hub(hub), m_options(options)
{
    // Values outside 1..1024 are clamped: 0 becomes 1 and 5000 becomes 1024.
    m_options.concurrency = std::clamp(m_options.concurrency, 1, 1024);
}

void MasterScanner::start(const AddressRange& range)
{
    m_range = range;
    m_next = 0;
    m_active = 0;
    m_done = 0;
    m_found.clear();
    m_running = true;
    // Queued, so the first probes start from the event loop and not inside start().
    QMetaObject::invokeMethod(this, &MasterScanner::startNext, Qt::QueuedConnection);
}

void MasterScanner::startNext()
{
    while (m_running && m_active < m_options.concurrency && m_next < m_range.count())
        probe(m_range.at(m_next++));
    // m_running lets the end happen once. An empty range gets here on the first call and finishes
    // with no masters.
    if (m_running && m_active == 0 && m_next >= m_range.count()) {
        m_running = false;
        std::sort(m_found.begin(), m_found.end(),
                  [](const MasterIdentity& a, const MasterIdentity& b) {
                      return QHostAddress(a.address).toIPv4Address() <
                             QHostAddress(b.address).toIPv4Address();
                  });
        Q_EMIT finished(m_found);
    }
}

void MasterScanner::probe(quint32 address)
{
    ++m_active;
    MasterSession::Options options;
    options.tcpPort = m_options.tcpPort;
    options.udpPort = m_options.udpPort;
    options.transport =
        m_options.overUdp ? MasterSession::Transport::Udp : MasterSession::Transport::Tcp;
    options.answerTimeoutMs = m_options.answerTimeoutMs;
    options.resends = m_options.resends;
    auto* session = new MasterSession(QHostAddress(address), options, m_tcp,
                                      m_options.overUdp ? m_hub : nullptr, this);
    connect(session, &MasterSession::failed, this, [this, session, address] {
        session->deleteLater();
        probeDone(address, nullptr);
    });
    connect(session, &MasterSession::ready, this, [this, session, address] {
        // The reader is the session's child, so deleting the session later also deletes the
        // reader.
        auto* reader = new IdentityReader(session->exchange(), session->addressText(), session);
        connect(reader, &IdentityReader::notAMaster, this, [this, session, address] {
            session->close();
            session->deleteLater();
            probeDone(address, nullptr);
        });
        connect(reader, &IdentityReader::finished, this,
                [this, session, address](const MasterIdentity& identity) {
                    session->close();
                    session->deleteLater();
                    probeDone(address, &identity);
                });
        reader->start();
    });
    session->open();
}

void MasterScanner::probeDone(quint32 /*address*/, const MasterIdentity* identity)
{
    --m_active;
    ++m_done;
    if (identity != nullptr) {
        // Masters are kept in the order they answered; they are sorted by address only when the
        // scan ends.
        m_found.append(*identity);
        Q_EMIT found(*identity);
    }
    Q_EMIT progress(m_done, int(m_range.count()));
    startNext();
}
