#pragma once

#include "sim/SimDevice.h"
#include "sim/SimFaults.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <array>

// Everything the simulated master can be started with. The defaults describe an IO-Link
// master with a few devices that show the features of the tool.
struct SimConfig
{
    static constexpr int kPortCount = 8;

    QHostAddress bindAddress{QStringLiteral("127.0.0.2")};
    quint16 udpPort = 20000; // 0: any free port
    quint16 tcpPort = 12345;
    bool serveUdp = true;
    bool serveTcp = true;

    // Unknown order numbers are served as given, as an IO-Link master.
    QString orderNo = QStringLiteral("QMPL10");
    QString hardwareVersion = QStringLiteral("HW V1.02");
    QString firmwareVersion = QStringLiteral("FW V2.31.7");
    QByteArray mac = QByteArray::fromHex("02005659524B");
    // Host form: the first dotted number in the most significant byte.
    quint32 ipAddress = 0xC0A80002;  // 192.168.0.2
    quint32 subnetMask = 0xFFFFFF00; // 255.255.255.0
    quint32 gateway = 0xC0A80001;    // 192.168.0.1

    std::array<SimDevice, kPortCount> devices = demoDevices();
    SimFaults faults;
    // Newest requests kept for inspection; each master of a large farm keeps fewer.
    int requestLogLimit = 10000;
    // Trace lines show every byte instead of cutting long frames short.
    bool traceFullHex = false;
    // State file (SimState) that SimHost loads on its first start, creates when missing and
    // writes shortly after every request that changed the state; empty: none.
    QString statePath;

    static std::array<SimDevice, kPortCount> demoDevices();
    // "IOLink", "DI", "DO" or "DIDO" from the master catalogue; "IOLink" for an unknown model.
    static QString channelKind(const QString& orderNo);
    // 224 for an IO-Link master, 32 for the digital kinds.
    static int portFunctionBlockLength(const QString& orderNo);
};
