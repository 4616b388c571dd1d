/*
 * Drives one complete exchange between the link and a simulated master on loopback, using the
 * link's own global setup, sending and answer tap rather than test sockets. run installs an event
 * recorder as the master window and a tap that counts answers. It starts the link with a port that
 * nothing listens on for the transport not under test and waits for the connect notification. It
 * then sends each frame from requests one at a time, waiting for an answer to each. Every exit,
 * failed or not, removes the tap, shuts the link down and clears the window, in that order.
 */
#include "tests/traffic/TrafficSession.h"

#include "link/MasterConnect.h"
#include "link/UdpServer.h"
#include "link/uProtocoProcessing.h"
#include "protocol/uProtocol.h"
#include "sim/SimHost.h"
#include "tests/support/EventRecorder.h"

#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

#include <atomic>
#include <mutex>

// Addresses of their own: a port found closed here cannot be taken meanwhile by the simulated
// masters of tests running beside these, which serve on 127.0.0.2.
const QHostAddress TrafficSession::kMaster{QStringLiteral("127.0.21.2")};
const QHostAddress TrafficSession::kForeign{QStringLiteral("127.0.21.3")};

// Port 0 lets the system pick free ports for both transports; qFatal ends the process on failure,
// so the result is never null.
std::unique_ptr<SimHost> TrafficSession::startSim()
{
    SimConfig config;
    config.bindAddress = kMaster;
    config.udpPort = 0;
    config.tcpPort = 0;
    auto sim = std::make_unique<SimHost>(config);
    QString error;
    if (!sim->start(&error))
        qFatal("simulated master: %s", qPrintable(error));
    return sim;
}

namespace {

quint16 closedTcpPort()
{
    // The probe closes when it goes out of scope, leaving a port that was just free and on which
    // nothing listens; the link is given it for the transport not under test.
    QTcpServer probe;
    probe.listen(TrafficSession::kMaster, 0);
    return probe.serverPort();
}

quint16 closedUdpPort()
{
    QUdpSocket probe;
    probe.bind(TrafficSession::kMaster, 0);
    return probe.localPort();
}

QByteArray frameOf(const quint8* buf, int n)
{
    return QByteArray(reinterpret_cast<const char*>(buf), n);
}

struct Answers
{
    // Polled without the lock by the waits. last is only touched under mutex, and count rises
    // after last is written, so a waiter that sees the new count reads that answer or a later one.
    std::atomic<int> count{0};
    std::mutex mutex;
    QByteArray last;
};

} // namespace

QList<QByteArray> TrafficSession::requests(bool udp)
{
    quint8 buf[kRequestBufferLen];
    QList<QByteArray> out;
    // Over TCP the link asks for the order number itself once connected.
    if (udp)
        out << frameOf(buf, MakeReadOrderNoFrame(buf));
    out << frameOf(buf, MakeReadHardwareVerFrame(buf))
        << frameOf(buf, MakeReadFirmwareVerFrame(buf))
        << frameOf(buf, MakeReadPortFunctionParametersFrame(buf))
        << frameOf(buf, MakeReadSlaveStationInfoFrame(buf, 0))
        << frameOf(buf, MakeReadSlaveStationInfoFrame(buf, 6))
        << frameOf(buf, MakeReadSingleFrame(buf, 0, 0x10, 0));
    const quint8 data[] = {0x01, 0x00};
    out << frameOf(buf, MakeWriteSingleFrame(buf, 3, 0x40, 0, data, 2));
    return out;
}

bool TrafficSession::run(const SimHost& sim, bool udp, const std::function<bool()>& dropSeen,
                         QString* error)
{
    EventRecorder window;
    curMasterHandle.set(&window);
    const auto fail = [error](const QString& why) {
        *error = why;
        SetAnswerTap({});
        UnInitSocketServer();
        curMasterHandle.set(nullptr);
        return false;
    };
    Answers answers;
    SetAnswerTap([&answers](const quint8* frame, std::size_t len) {
        {
            std::lock_guard lock(answers.mutex);
            answers.last = QByteArray(reinterpret_cast<const char*>(frame), qsizetype(len));
        }
        answers.count.fetch_add(1);
    });
    InitSocketServer(LinkPorts{0, udp ? sim.udpPort() : closedUdpPort(),
                               udp ? closedTcpPort() : sim.tcpPort(), 1000});
    RegistrationFrames frames;
    if (!OpenMasterLink(kMaster, kMaster.toString(), QStringLiteral("127.0.0.1"), &frames, error))
        return fail(*error);
    // The window's signal to go on, as in the tool.
    if (!QTest::qWaitFor([&] { return window.count(kMsgConnect) == 1; }, 10000))
        return fail(QStringLiteral("the master did not answer the connection"));
    const LinkTransport chosen = udp ? LinkTransport::Udp : LinkTransport::Tcp;
    if (linkTransport.load() != chosen)
        return fail(QStringLiteral("the link chose the other transport"));
    // Over TCP, the link's own order-number request brings the first answer, so exactly one must
    // have arrived before the scripted requests start.
    if (!udp && !QTest::qWaitFor([&] { return answers.count.load() == 1; }, 10000))
        return fail(QStringLiteral("no order number over TCP"));

    const auto ask = [&](const QByteArray& frame) {
        // Taken before sending, so an answer that arrives before the wait begins still counts.
        const int before = answers.count.load();
        if (!SendMsg(reinterpret_cast<const quint8*>(frame.constData()), quint32(frame.size()),
                     udp))
            return false;
        return QTest::qWaitFor([&] { return answers.count.load() > before; }, 10000);
    };
    for (const QByteArray& request : requests(udp)) {
        if (!ask(request))
            return fail(QStringLiteral("no answer to %1").arg(QLatin1String(request.toHex(' '))));
        // The block read is written back unchanged.
        if (quint8(request.at(5)) == kFuncPortFunction) {
            QByteArray block;
            {
                std::lock_guard lock(answers.mutex);
                // Strips the six header bytes and the trailing checksum and end byte: a 232-byte
                // answer leaves its 224-byte data field.
                block = answers.last.mid(6, answers.last.size() - 8);
            }
            quint8 buf[kRequestBufferLen + 16];
            const int n = MakeWritePortFunctionParametersFrame(
                buf, reinterpret_cast<const quint8*>(block.constData()), quint32(block.size()));
            if (!ask(frameOf(buf, n)))
                return fail(QStringLiteral("no answer to the block write"));
        }
    }
    if (udp) {
        QUdpSocket stranger;
        // A second address, so the datagram comes from a source other than the master's and the
        // link drops it.
        if (!stranger.bind(kForeign, 0))
            return fail(stranger.errorString());
        const QByteArray orderNo = QByteArray::fromHex(
            "50 00 00 FF FF 03 00 0E 00 00 00 01 04 01 00 68 03 00 01 01 00 02 16");
        stranger.writeDatagram(orderNo, QHostAddress::LocalHost, IocpUdpServer1->listenPort());
        // dropSeen is polled, so the caller decides what counts as the drop having been seen.
        if (!QTest::qWaitFor(dropSeen, 10000))
            return fail(QStringLiteral("the foreign datagram was not seen"));
    }
    SetAnswerTap({});
    UnInitSocketServer();
    curMasterHandle.set(nullptr);
    return true;
}
