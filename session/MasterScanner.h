#pragma once

#include "session/AddressRange.h"
#include "session/MasterIdentity.h"

#include <QList>
#include <QObject>

class SessionHub;
class SessionTcp;

// Finds the masters in an address range: a TCP connection to each address and an order-number
// request, many addresses at once; then each master's identity. Nothing is registered with any
// master, so a master in use by someone else is not disturbed. The UDP probe, for masters
// that do not answer on TCP, must register this computer with each master it reaches: a
// master then answers here, not to whoever used it before.
class MasterScanner : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        quint16 tcpPort = 12345;
        quint16 udpPort = 20000;
        int concurrency = 64;
        int answerTimeoutMs = 500;
        int resends = 1;
        // Probe over UDP instead of TCP; needs the hub.
        bool overUdp = false;
    };

    // tcp sets the connection time-out; tcp and hub must outlive the scanner. The hub is
    // opened by the first UDP probe.
    MasterScanner(SessionTcp* tcp, const Options& options, QObject* parent = nullptr,
                  SessionHub* hub = nullptr);

    void start(const AddressRange& range);
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void found(const MasterIdentity& identity);
    void progress(int done, int total);
    // Every master found, in address order.
    void finished(const QList<MasterIdentity>& masters);

private:
    void startNext();
    void probe(quint32 address);
    void probeDone(quint32 address, const MasterIdentity* identity);

    SessionTcp* m_tcp;
    SessionHub* m_hub;
    Options m_options;
    AddressRange m_range;
    quint32 m_next = 0;
    int m_active = 0;
    int m_done = 0;
    bool m_running = false;
    QList<MasterIdentity> m_found;
};
