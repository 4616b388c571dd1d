#pragma once

#include "commissioning/PortStatus.h"

#include <QList>
#include <QObject>

class MasterExchange;

// Reads the identity of all eight ports, then the DeviceStatus (ISDU 0x24) of each device
// found, one request at a time through an exchange. A device whose status read goes unanswered
// stays Present without a status; an unanswered identity read ends the refresh (the master is
// gone), and the ports not read by then stay Unknown.
class PortStatusReader : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPortCount = 8;
    static constexpr quint16 kDeviceStatusIndex = 0x24;

    explicit PortStatusReader(MasterExchange* exchange, QObject* parent = nullptr);

    void start();
    // No finished() follows.
    void cancel();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void finished(const QList<PortStatus>& ports);

private:
    void onIdentity(int port, const QByteArray& answer);
    void onDeviceStatus(int port, const QByteArray& answer);
    void settle();
    void giveUp();

    MasterExchange* m_exchange;
    QList<PortStatus> m_ports;
    int m_outstanding = 0;
    bool m_running = false;
    quint64 m_generation = 0;
};
