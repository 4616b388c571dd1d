#pragma once

#include "session/AddressRange.h"
#include "session/MasterIdentity.h"

#include <QList>
#include <QObject>

class SessionTcp;

// Finds the masters in an address range: a TCP connection to each address and an order-number
// request, many addresses at once; then each master's identity. Nothing is registered with any
// master, so a master in use by someone else is not disturbed.
class MasterScanner : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        quint16 tcpPort = 12345;
        int concurrency = 64;
        int answerTimeoutMs = 500;
        int resends = 1;
    };

    // tcp sets the connection time-out and must outlive the scanner.
    MasterScanner(SessionTcp* tcp, const Options& options, QObject* parent = nullptr);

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
    Options m_options;
    AddressRange m_range;
    quint32 m_next = 0;
    int m_active = 0;
    int m_done = 0;
    bool m_running = false;
    QList<MasterIdentity> m_found;
};
