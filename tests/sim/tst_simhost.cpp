/*
 * Checks one SimHost on its own: start and stop on free ports, the UDP rule that answers go out
 * only after a registration and to the address and port it names, bad envelopes and TCP framing
 * errors counted as violations, each SimFaults setting, noise sent on request, and trace lines.
 * Each slot builds a host from hostConfig, starts it, then talks to it as a tool would, through
 * UdpPeer for UDP and a plain QTcpSocket for TCP. Requests come from the protocol's frame makers;
 * answers are compared with fixed frames such as kOrderNoAnswer. Faults are set with setFaults
 * after start, and results are read back through withEngine, requestLog and violationCount.
 */
#include "protocol/uProtocol.h"
#include "sim/SimHost.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

namespace {

// The tool's side and the host's side are different loopback addresses, so a sender address shows
// which side sent.
const QHostAddress kLocal(QStringLiteral("127.0.0.1"));
const QHostAddress kSimAddress(QStringLiteral("127.0.0.2"));

QByteArray hex(const char* text)
{
    // fromHex skips the spaces, so frames can be written byte by byte.
    return QByteArray::fromHex(QByteArray(text));
}

QByteArray bytes(const quint8* buf, int len)
{
    return QByteArray(reinterpret_cast<const char*>(buf), len);
}

QByteArray readOrderNo()
{
    quint8 buf[16];
    return bytes(buf, MakeReadOrderNoFrame(buf));
}

QByteArray readIdentity(quint8 port)
{
    quint8 buf[16];
    return bytes(buf, MakeReadSlaveStationInfoFrame(buf, port));
}

QByteArray readIsdu(quint8 port, quint32 index)
{
    quint8 buf[16];
    return bytes(buf, MakeReadSingleFrame(buf, port, index, 0));
}

QByteArray registration(quint32 ip, quint16 port)
{
    quint8 buf[16];
    return bytes(buf, MakeReadIPPortFrame(1, ip, port, buf));
}

QByteArray envelope(const QByteArray& frame)
{
    quint8 buf[512];
    const int len = MakeCCLinkUDPFrame(reinterpret_cast<const quint8*>(frame.constData()),
                                       quint32(frame.size()), buf);
    return bytes(buf, len);
}

// The 15-byte answer to readOrderNo from a host whose orderNo is QMPL10, as hostConfig sets.
const QByteArray kOrderNoAnswer = hex("68 0A 00 01 01 00 51 4D 50 4C 31 30 00 9D 16");
// The 8-byte answer a host gives to a registration.
const QByteArray kRegistrationAck = hex("68 03 00 05 20 00 25 16");

// Port 0 lets the host pick free ports, read back with udpPort and tcpPort; orderNo fixes what
// kOrderNoAnswer expects.
SimConfig hostConfig(const QHostAddress& bind = kSimAddress)
{
    SimConfig config;
    config.bindAddress = bind;
    config.udpPort = 0;
    config.tcpPort = 0;
    config.orderNo = QStringLiteral("QMPL10");
    return config;
}

// A UDP peer on loopback standing in for the tool.
struct UdpPeer
{
    // Port 0 picks a free port; a failed bind is not reported, and leaves port() at 0.
    explicit UdpPeer(const QHostAddress& address = kLocal) { socket.bind(address, 0); }
    quint16 port() const { return socket.localPort(); }
    void send(const SimHost& host, const QByteArray& frame)
    {
        socket.writeDatagram(envelope(frame), host.bindAddress(), host.udpPort());
    }
    // The next datagram, or an invalid one after timeoutMs.
    QNetworkDatagram receive(int timeoutMs = 5000)
    {
        // A datagram already queued is taken without waiting; otherwise waits up to timeoutMs and
        // returns a default, invalid datagram, which the slots use to prove silence.
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(timeoutMs))
            return {};
        return socket.receiveDatagram();
    }
    // ip is the reply address the host is asked to use; the port is always this peer's own.
    void registerWith(const SimHost& host, quint32 ip) { send(host, registration(ip, port())); }
    QUdpSocket socket;
};

QByteArray frameOf(const QNetworkDatagram& datagram)
{
    // The UDP head is 15 bytes; the frame follows it.
    return datagram.data().mid(15);
}

// Reads from a TCP socket until count bytes are there or timeoutMs passes.
QByteArray readTcp(QTcpSocket& socket, qsizetype count, int timeoutMs = 5000, int* reads = nullptr)
{
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    // Each wait gets only the time left, at least 1 ms, so the total stays near timeoutMs; it
    // stops as soon as count bytes are in and may return more.
    while (data.size() < count && timer.elapsed() < timeoutMs) {
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(int(qMax<qint64>(1, timeoutMs - timer.elapsed()))))
            break;
        data.append(socket.readAll());
        // reads counts the rounds that brought data, which shows whether an answer arrived in
        // pieces.
        if (reads)
            ++*reads;
    }
    return data;
}

bool connectTo(QTcpSocket& socket, const SimHost& host)
{
    socket.connectToHost(host.bindAddress(), host.tcpPort());
    // Up to 5 s to connect to the host's own address and current TCP port.
    return socket.waitForConnected(5000);
}

} // namespace

class tst_SimHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsOnFreePortsAndStops();
    void udpAnswersOnlyAfterRegistration();
    void udpRepliesToRegisteredPort();
    void udpZeroAddressRepliesToSender();
    void udpBadEnvelopeIsCounted();
    void coexistsWithToolOnSamePort();
    void tcpSeveralFramesInOneWrite();
    void tcpFrameSplitOverWrites();
    void tcpSeveralClients();
    void tcpOutOfStepBytes();
    void faultIgnoreNext();
    void faultIgnoreFunction();
    void faultIgnoreReadsOnly();
    void faultAlterWrites_data();
    void faultAlterWrites();
    void faultAlterWritesStillChecks_data();
    void faultAlterWritesStillChecks();
    void faultDropShare();
    void faultReplyDelay();
    void faultDuplicate();
    void faultTcpWriteChunks();
    void faultTcpCloseAfterFrames();
    void faultWrongChecksum();
    void faultGarbage();
    void garbageOnDemand();
    void traceLines();
};

void tst_SimHost::startsOnFreePortsAndStops()
{
    SimHost host(hostConfig());
    QVERIFY(!host.isRunning());
    QString error;
    QVERIFY2(host.start(&error), qPrintable(error));
    QVERIFY(host.isRunning());
    QVERIFY(host.udpPort() != 0);
    QVERIFY(host.tcpPort() != 0);
    QVERIFY(host.start()); // already running

    // A second host cannot take the same TCP port.
    SimConfig clash = hostConfig();
    // UDP off so the clash is only on the TCP port; start must fail with a message and leave that
    // host stopped.
    clash.serveUdp = false;
    clash.tcpPort = host.tcpPort();
    SimHost second(clash);
    QVERIFY(!second.start(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!second.isRunning());

    // A second stop is allowed; after stop the UDP port reads 0.
    host.stop();
    host.stop();
    QVERIFY(!host.isRunning());
    QCOMPARE(host.udpPort(), quint16(0));

    // Restarting serves again, with the state kept.
    QVERIFY(host.start());
    QTcpSocket client;
    QVERIFY(connectTo(client, host));
    client.write(readOrderNo());
    // The answer after the restart is the same as before it.
    QCOMPARE(readTcp(client, kOrderNoAnswer.size()), kOrderNoAnswer);
}

void tst_SimHost::udpAnswersOnlyAfterRegistration()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    UdpPeer tool;

    tool.send(host, readOrderNo());
    // The read before registration is logged but not answered; 200 ms of quiet counts as no
    // answer.
    QTRY_COMPARE(host.requestLog().size(), 1);
    QVERIFY(!tool.receive(200).isValid());

    tool.registerWith(host, kLocal.toIPv4Address());
    const QNetworkDatagram ack = tool.receive();
    QVERIFY(ack.isValid());
    // The acknowledgement comes from the host's own address and UDP port.
    QCOMPARE(ack.senderAddress(), kSimAddress);
    QCOMPARE(ack.senderPort(), int(host.udpPort()));
    QCOMPARE(ack.data(), envelope(kRegistrationAck));

    tool.send(host, readOrderNo());
    const QNetworkDatagram answer = tool.receive();
    QVERIFY(answer.isValid());
    // The envelope the tool accepts: 50 00 00 FF and data length = frame + 6.
    QCOMPARE(answer.data().left(4), hex("50 00 00 FF"));
    // The datagram is the 15-byte head plus the frame, and byte 7 holds frame length + 6: 15 + 6 =
    // 21 for this answer.
    QCOMPARE(answer.data().size(), 15 + kOrderNoAnswer.size());
    QCOMPARE(int(quint8(answer.data().at(7))), kOrderNoAnswer.size() + 6);
    QCOMPARE(frameOf(answer), kOrderNoAnswer);

    // Arrival order: the unanswered read, the registration, then the answered read; frames are
    // logged without the UDP envelope.
    const QList<SimLogEntry> log = host.requestLog();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log.at(0).transport, SimTransport::Udp);
    QCOMPARE(log.at(0).frame, readOrderNo());
    QCOMPARE(log.at(1).frame, registration(kLocal.toIPv4Address(), tool.port()));
    QCOMPARE(host.violationCount(), 0);
}

void tst_SimHost::udpRepliesToRegisteredPort()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    UdpPeer sender;
    UdpPeer listener;

    // Sent from one socket but naming the other's port: answers follow the registered port, not
    // the sender's.
    sender.send(host, registration(kLocal.toIPv4Address(), listener.port()));
    QCOMPARE(frameOf(listener.receive()), kRegistrationAck);
    sender.send(host, readOrderNo());
    QCOMPARE(frameOf(listener.receive()), kOrderNoAnswer);
    // The sender itself gets nothing within 200 ms.
    QVERIFY(!sender.receive(200).isValid());
    QCOMPARE(host.withEngine([](SimEngine& engine) { return engine.replyPort(); }),
             listener.port());
}

void tst_SimHost::udpZeroAddressRepliesToSender()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    // Bound to an address of its own, so that only a reply to the sender's address arrives.
    const QHostAddress own(QStringLiteral("127.0.0.3"));
    UdpPeer tool(own);
    QVERIFY(tool.port() != 0);

    tool.registerWith(host, 0);
    const QNetworkDatagram ack = tool.receive();
    QVERIFY(ack.isValid());
    QCOMPARE(frameOf(ack), kRegistrationAck);
    tool.send(host, readOrderNo());
    QCOMPARE(frameOf(tool.receive()), kOrderNoAnswer);
    QCOMPARE(host.withEngine([](SimEngine& engine) { return engine.replyAddress(); }), own);
}

void tst_SimHost::udpBadEnvelopeIsCounted()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    UdpPeer tool;
    tool.registerWith(host, kLocal.toIPv4Address());
    QVERIFY(tool.receive().isValid());

    QByteArray datagram = envelope(readOrderNo());
    // Byte 3 is the last byte of the fixed head 50 00 00 FF; changing it makes the head wrong.
    datagram[3] = char(0xFE);
    tool.socket.writeDatagram(datagram, host.bindAddress(), host.udpPort());
    // One byte beyond the length the head gives.
    tool.socket.writeDatagram(envelope(readOrderNo()) + hex("00"), host.bindAddress(),
                              host.udpPort());
    // Both are counted as violations, neither is answered, and neither is logged: the log still
    // holds only the registration.
    QTRY_COMPARE(host.violationCount(), 2);
    QVERIFY(!tool.receive(200).isValid());
    QCOMPARE(host.requestLog().size(), 1);
}

void tst_SimHost::coexistsWithToolOnSamePort()
{
    // The tool listens on all addresses; the simulated master takes the same port number on
    // its own loopback address.
    QUdpSocket tool;
    // ShareAddress and ReuseAddressHint leave room for the host to bind the same port number on
    // its own address.
    QVERIFY(tool.bind(QHostAddress::AnyIPv4, 0,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    SimConfig config = hostConfig();
    config.serveTcp = false;
    config.udpPort = tool.localPort();
    SimHost host(config);
    QString error;
    QVERIFY2(host.start(&error), qPrintable(error));
    QCOMPARE(host.udpPort(), tool.localPort());

    // Requests reach the simulated master, replies reach the tool.
    QUdpSocket sender;
    QVERIFY(sender.bind(kLocal, 0));
    sender.writeDatagram(envelope(registration(kLocal.toIPv4Address(), tool.localPort())),
                         kSimAddress, host.udpPort());
    QVERIFY(tool.waitForReadyRead(5000));
    const QNetworkDatagram ack = tool.receiveDatagram();
    QCOMPARE(frameOf(ack), kRegistrationAck);
    QCOMPARE(ack.senderAddress(), kSimAddress);
    // The request reached the host, not the tool that listens on every address.
    QCOMPARE(host.requestLog().size(), 1);
}

void tst_SimHost::tcpSeveralFramesInOneWrite()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    QTcpSocket client;
    QVERIFY(connectTo(client, host));

    // Three requests in one write; the host answers them in order.
    client.write(readOrderNo() + readIsdu(0, 0x40) + readIdentity(6));
    const QByteArray isduAnswer = hex("68 08 00 01 00 A1 40 00 00 01 05 E8 16");
    // The identity answer is 521 bytes; only its length is checked.
    const QByteArray data = readTcp(client, kOrderNoAnswer.size() + isduAnswer.size() + 521);
    QCOMPARE(data.left(kOrderNoAnswer.size()), kOrderNoAnswer);
    QCOMPARE(data.mid(kOrderNoAnswer.size(), isduAnswer.size()), isduAnswer);
    QCOMPARE(data.size(), kOrderNoAnswer.size() + isduAnswer.size() + 521);
    QCOMPARE(host.requestLog().size(), 3);
    // Entry 2 is the identity request, taken over TCP.
    QCOMPARE(host.requestLog().at(2).transport, SimTransport::Tcp);
    QCOMPARE(host.violationCount(), 0);
}

void tst_SimHost::tcpFrameSplitOverWrites()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    QTcpSocket client;
    QVERIFY(connectTo(client, host));
    // LowDelay turns off Nagle's delay, and the wait after each piece lets it go out on its own
    // instead of merged with the next.
    client.setSocketOption(QAbstractSocket::LowDelayOption, 1);

    // Two frames cut at odd places: the header, the middle and across the frame boundary.
    const QByteArray request = readOrderNo() + readOrderNo();
    // Pieces of 2, 3 and 6 bytes, then the rest.
    const int cuts[] = {0, 2, 5, 11, int(request.size())};
    for (int i = 0; i + 1 < int(std::size(cuts)); ++i) {
        client.write(request.mid(cuts[i], cuts[i + 1] - cuts[i]));
        QVERIFY(client.waitForBytesWritten(5000));
        QTest::qWait(30);
    }
    // Both answers arrive and no violation is counted, so partial frames are held until they are
    // complete.
    QCOMPARE(readTcp(client, 2 * kOrderNoAnswer.size()), kOrderNoAnswer + kOrderNoAnswer);
    QCOMPARE(host.requestLog().size(), 2);
    QCOMPARE(host.violationCount(), 0);
}

void tst_SimHost::tcpSeveralClients()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    {
        // The first client is answered and disconnects; the host has to keep serving afterwards.
        QTcpSocket first;
        QVERIFY(connectTo(first, host));
        first.write(readOrderNo());
        QCOMPARE(readTcp(first, kOrderNoAnswer.size()), kOrderNoAnswer);
        first.disconnectFromHost();
    }
    QTcpSocket second;
    QTcpSocket third;
    QVERIFY(connectTo(second, host));
    QVERIFY(connectTo(third, host));
    // The third writes before the second; each gets its answer on its own connection.
    third.write(readOrderNo());
    second.write(readOrderNo());
    QCOMPARE(readTcp(second, kOrderNoAnswer.size()), kOrderNoAnswer);
    QCOMPARE(readTcp(third, kOrderNoAnswer.size()), kOrderNoAnswer);
}

void tst_SimHost::tcpOutOfStepBytes()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    QTcpSocket client;
    QVERIFY(connectTo(client, host));

    // Three stray bytes ahead of a valid frame count as one violation, described as out of step,
    // and the frame after them is still answered.
    client.write(hex("01 02 03") + readOrderNo());
    QCOMPARE(readTcp(client, kOrderNoAnswer.size()), kOrderNoAnswer);
    QCOMPARE(host.violationCount(), 1);
    QVERIFY(host.violations().first().contains(QLatin1String("out of step")));
}

void tst_SimHost::faultIgnoreNext()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    SimFaults faults;
    // Two requests are ignored, then the count is back to 0 and answering resumes.
    faults.ignoreNext = 2;
    host.setFaults(faults);
    QTcpSocket client;
    QVERIFY(connectTo(client, host));

    quint8 buf[16];
    const quint8 mac[6] = {1, 2, 3, 4, 5, 6};
    client.write(bytes(buf, MakeWriteMACFrame(buf, mac)));
    client.write(readOrderNo());
    // Both requests are logged though neither is answered.
    QTRY_COMPARE(host.requestLog().size(), 2);
    QVERIFY(readTcp(client, 1, 200).isEmpty());
    QCOMPARE(host.faults().ignoreNext, 0);
    // An ignored write changes nothing.
    QVERIFY(host.withEngine([](SimEngine& engine) { return engine.mac(); }) != hex("010203040506"));

    client.write(readOrderNo());
    QCOMPARE(readTcp(client, kOrderNoAnswer.size()), kOrderNoAnswer);
}

void tst_SimHost::faultIgnoreFunction()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    QTcpSocket client;
    QVERIFY(connectTo(client, host));
    // The first 7 bytes of the identity answer for port 6.
    const QByteArray emptyIdentityHead = hex("68 04 02 01 06 AB 00");

    SimFaults faults;
    faults.ignoreFunction = 0xAB; // every identity request
    host.setFaults(faults);
    // The identity request is dropped; only the order-number answer arrives.
    client.write(readIdentity(6) + readOrderNo());
    QCOMPARE(readTcp(client, kOrderNoAnswer.size()), kOrderNoAnswer);

    faults.ignoreFunction = 0x00; // only the firmware version of the master items
    faults.ignoreAddress = 0x03;
    host.setFaults(faults);
    quint8 buf[16];
    // The firmware read goes unanswered, while the identity read after it is answered again
    // because ignoreFunction no longer matches it.
    client.write(bytes(buf, MakeReadFirmwareVerFrame(buf)) + readIdentity(6));
    QCOMPARE(readTcp(client, 521).left(7), emptyIdentityHead);
    QVERIFY(readTcp(client, 1, 200).isEmpty());
    // All four requests are logged, ignored or not.
    QCOMPARE(host.requestLog().size(), 4);
}

void tst_SimHost::faultIgnoreReadsOnly()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    QTcpSocket client;
    QVERIFY(connectTo(client, host));
    SimFaults faults;
    faults.ignoreFunction = 0x00;
    faults.ignoreAddress = 0x10;
    faults.ignoreControl = 0x01; // MAC reads only
    host.setFaults(faults);
    quint8 buf[16];
    const quint8 mac[6] = {1, 2, 3, 4, 5, 6};
    // MAC read, then MAC write: the read is dropped and the write answered with its 8-byte
    // acknowledgement, and the write is applied, so ignoreControl 0x01 leaves writes alone.
    client.write(bytes(buf, MakeReadMACFrame(buf)) + bytes(buf, MakeWriteMACFrame(buf, mac)));
    QCOMPARE(readTcp(client, 8), hex("68 03 00 05 10 00 15 16"));
    QVERIFY(readTcp(client, 1, 200).isEmpty());
    QCOMPARE(host.withEngine([](SimEngine& engine) { return engine.mac(); }), hex("010203040506"));
}

void tst_SimHost::faultAlterWrites_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("kept");

    quint8 buf[300];
    const quint8 mac[6] = {1, 2, 3, 4, 5, 6};
    // In both altered rows the first byte stored is one higher than sent, 01 to 02 and 41 to 42;
    // the isdu index 0x18 is left as sent.
    QTest::newRow("mac") << bytes(buf, MakeWriteMACFrame(buf, mac)) << hex("020203040506");
    const quint8 value[2] = {0x41, 0x42};
    QTest::newRow("isdu value, not its index")
        << bytes(buf, MakeWriteSingleFrame(buf, 2, 0x18, 0, value, 2)) << hex("4242");
    // A registration is stored unaltered: the reply port stays 4000.
    QTest::newRow("registration untouched") << registration(0x7F000001, 4000) << QByteArray();
}

void tst_SimHost::faultAlterWrites()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, kept);
    SimHost host(hostConfig());
    QVERIFY(host.start());
    SimFaults faults;
    faults.alterWrites = true;
    host.setFaults(faults);
    QTcpSocket client;
    QVERIFY(connectTo(client, host));
    client.write(request);
    // Acknowledged as if kept as sent; the log holds what was sent.
    QVERIFY(readTcp(client, 8).size() >= 8);
    QCOMPARE(host.requestLog().last().frame, request);
    QCOMPARE(host.violationCount(), 0);
    // The data tag picks which stored value to read back.
    if (QTest::currentDataTag() == QByteArray("mac"))
        QCOMPARE(host.withEngine([](SimEngine& e) { return e.mac(); }), kept);
    else if (QTest::currentDataTag() == QByteArray("isdu value, not its index"))
        QCOMPARE(host.withEngine([](SimEngine& e) { return e.device(2).readIsdu(0x18, 0); }),
                 std::optional<QByteArray>(kept));
    else
        QCOMPARE(host.withEngine([](SimEngine& e) { return e.replyPort(); }), quint16(4000));
}

void tst_SimHost::faultAlterWritesStillChecks_data()
{
    QTest::addColumn<int>("offsetFromEnd");
    // Offset from the end: the checksum is the second to last byte, the end byte the last.
    QTest::newRow("checksum") << 2;
    QTest::newRow("end byte") << 1;
}

void tst_SimHost::faultAlterWritesStillChecks()
{
    QFETCH(int, offsetFromEnd);
    SimHost host(hostConfig());
    QVERIFY(host.start());
    SimFaults faults;
    faults.alterWrites = true;
    host.setFaults(faults);
    const QByteArray before = host.withEngine([](SimEngine& e) { return e.mac(); });
    quint8 buf[32];
    const quint8 mac[6] = {1, 2, 3, 4, 5, 6};
    QByteArray damaged = bytes(buf, MakeWriteMACFrame(buf, mac));
    // XOR with 0x5A always changes that byte, so the frame no longer checks.
    damaged[damaged.size() - offsetFromEnd] =
        char(damaged.at(damaged.size() - offsetFromEnd) ^ 0x5A);
    QTcpSocket client;
    QVERIFY(connectTo(client, host));
    client.write(damaged + readOrderNo());
    // The damaged write is refused as without the fault; the read behind it is answered.
    QCOMPARE(readTcp(client, kOrderNoAnswer.size()), kOrderNoAnswer);
    // alterWrites does not turn a broken frame into an accepted write: one violation, MAC
    // unchanged.
    QCOMPARE(host.violationCount(), 1);
    QCOMPARE(host.withEngine([](SimEngine& e) { return e.mac(); }), before);
}

void tst_SimHost::faultDropShare()
{
    // Builds a fresh host each run so every count starts from its own seed; returns -1 if setup
    // fails, which fails the checks below.
    const auto answered = [](double share, quint32 seed) {
        SimHost host(hostConfig());
        if (!host.start())
            return -1;
        SimFaults faults;
        faults.dropShare = share;
        faults.seed = seed;
        host.setFaults(faults);
        QTcpSocket client;
        if (!connectTo(client, host))
            return -1;
        QByteArray requests;
        for (int i = 0; i < 40; ++i)
            requests += readOrderNo();
        client.write(requests);
        QElapsedTimer timer;
        timer.start();
        // Waits until all 40 reads are logged, then takes answers for up to 300 ms more; the
        // result is the number of whole 15-byte answers.
        while (host.requestLog().size() < 40 && timer.elapsed() < 5000)
            QTest::qWait(10);
        const QByteArray data = readTcp(client, 40 * kOrderNoAnswer.size(), 300);
        return int(data.size() / kOrderNoAnswer.size());
    };
    QCOMPARE(answered(1.0, 1), 0);
    QCOMPARE(answered(0.0, 1), 40);
    const int half = answered(0.5, 7);
    // With share 0.5 about 20 of 40 come back; the check allows 6 to 34.
    QVERIFY2(half > 5 && half < 35, qPrintable(QString::number(half)));
    QCOMPARE(answered(0.5, 7), half); // the seed makes it repeatable
}

void tst_SimHost::faultReplyDelay()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    SimFaults faults;
    faults.replyDelayMs = 300;
    host.setFaults(faults);
    UdpPeer tool;

    QElapsedTimer timer;
    timer.start();
    tool.registerWith(host, kLocal.toIPv4Address());
    // Nothing within 100 ms, the acknowledgement later; 290 ms leaves 10 ms slack against the 300
    // ms delay.
    QVERIFY(!tool.receive(100).isValid());
    QCOMPARE(frameOf(tool.receive()), kRegistrationAck);
    QVERIFY(timer.elapsed() >= 290);

    QTcpSocket client;
    QVERIFY(connectTo(client, host));
    timer.restart();
    client.write(readOrderNo());
    // TCP answers are delayed the same way.
    QCOMPARE(readTcp(client, kOrderNoAnswer.size()), kOrderNoAnswer);
    QVERIFY(timer.elapsed() >= 290);
}

void tst_SimHost::faultDuplicate()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    SimFaults faults;
    faults.duplicateResponses = true;
    host.setFaults(faults);

    UdpPeer tool;
    tool.registerWith(host, kLocal.toIPv4Address());
    QCOMPARE(frameOf(tool.receive()), kRegistrationAck);
    // The acknowledgement arrives twice over UDP.
    QCOMPARE(frameOf(tool.receive()), kRegistrationAck);

    QTcpSocket client;
    QVERIFY(connectTo(client, host));
    client.write(readOrderNo());
    // Two copies of the answer and nothing after, so each answer is sent exactly twice.
    QCOMPARE(readTcp(client, 2 * kOrderNoAnswer.size()), kOrderNoAnswer + kOrderNoAnswer);
    QVERIFY(readTcp(client, 1, 200).isEmpty());
}

void tst_SimHost::faultTcpWriteChunks()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    SimFaults faults;
    // Answers are written 4 bytes at a time: 521 + 15 = 536 bytes make 134 writes.
    faults.tcpWriteChunk = 4;
    host.setFaults(faults);
    QTcpSocket client;
    QVERIFY(connectTo(client, host));

    client.write(readIdentity(1) + readOrderNo());
    int reads = 0;
    const QByteArray data = readTcp(client, 521 + kOrderNoAnswer.size(), 10000, &reads);
    QCOMPARE(data.size(), 521 + kOrderNoAnswer.size());
    QCOMPARE(data.left(7), hex("68 04 02 01 01 AB 01"));
    // Chunking changes no bytes; the order-number answer starts right after the 521-byte identity
    // answer.
    QCOMPARE(data.mid(521), kOrderNoAnswer);
    // Over a hundred writes a millisecond apart do not arrive in one piece.
    QVERIFY2(reads > 1, qPrintable(QString::number(reads)));
}

void tst_SimHost::faultTcpCloseAfterFrames()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    SimFaults faults;
    // After 2 answer frames the host closes the connection, so the third request is never
    // answered.
    faults.tcpCloseAfterFrames = 2;
    host.setFaults(faults);
    QTcpSocket client;
    QVERIFY(connectTo(client, host));

    client.write(readOrderNo() + readOrderNo() + readOrderNo());
    // Asks for three answers but gets two within 2 s.
    QCOMPARE(readTcp(client, 3 * kOrderNoAnswer.size(), 2000), kOrderNoAnswer + kOrderNoAnswer);
    QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);

    // A new connection starts counting afresh.
    QTcpSocket again;
    QVERIFY(connectTo(again, host));
    again.write(readOrderNo());
    QCOMPARE(readTcp(again, kOrderNoAnswer.size()), kOrderNoAnswer);
    QCOMPARE(again.state(), QAbstractSocket::ConnectedState);
}

void tst_SimHost::faultWrongChecksum()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    SimFaults faults;
    faults.wrongChecksum = true;
    host.setFaults(faults);
    QTcpSocket client;
    QVERIFY(connectTo(client, host));

    client.write(readOrderNo());
    QByteArray expected = kOrderNoAnswer;
    // Only the checksum, the second to last byte, differs; the rest is as without the fault.
    expected[expected.size() - 2] = char(0x9E);
    QCOMPARE(readTcp(client, expected.size()), expected);
}

void tst_SimHost::faultGarbage()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    SimFaults faults;
    // 5 noise bytes go ahead of each answer.
    faults.garbageBytes = 5;
    host.setFaults(faults);

    QTcpSocket client;
    QVERIFY(connectTo(client, host));
    client.write(readOrderNo());
    const QByteArray data = readTcp(client, 5 + kOrderNoAnswer.size());
    QCOMPARE(data.size(), 5 + kOrderNoAnswer.size());
    // The first noise byte differs from 0x68, the first byte of kOrderNoAnswer, so it cannot pass
    // for the start of that answer.
    QVERIFY(quint8(data.at(0)) != 0x68);
    QCOMPARE(data.mid(5), kOrderNoAnswer);

    UdpPeer tool;
    tool.registerWith(host, kLocal.toIPv4Address());
    // Over UDP the noise is a datagram of its own, ahead of the acknowledgement, and does not
    // begin with the envelope's first byte.
    const QNetworkDatagram noise = tool.receive();
    QCOMPARE(noise.data().size(), 5);
    QVERIFY(!noise.data().startsWith(char(0x50)));
    QCOMPARE(frameOf(tool.receive()), kRegistrationAck);
}

void tst_SimHost::garbageOnDemand()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    QTcpSocket client;
    QVERIFY(connectTo(client, host));
    UdpPeer tool;
    tool.registerWith(host, kLocal.toIPv4Address());
    QCOMPARE(frameOf(tool.receive()), kRegistrationAck);
    // Make sure the connection is known on the server side before asking for noise.
    client.write(readOrderNo());
    QCOMPARE(readTcp(client, kOrderNoAnswer.size()), kOrderNoAnswer);

    // 7 noise bytes go to the connected TCP client and to the registered UDP tool alike.
    host.sendGarbage(7);
    QCOMPARE(readTcp(client, 7).size(), 7);
    QCOMPARE(tool.receive().data().size(), 7);
}

void tst_SimHost::traceLines()
{
    SimHost host(hostConfig());
    QVERIFY(host.start());
    QStringList lines;
    // Lines are collected through the trace signal.
    connect(&host, &SimHost::trace, this, [&lines](const QString& line) { lines.append(line); });
    QTcpSocket client;
    QVERIFY(connectTo(client, host));
    client.write(readOrderNo());
    QCOMPARE(readTcp(client, kOrderNoAnswer.size()), kOrderNoAnswer);
    // Gives queued trace signals time to arrive before checking that none came.
    QTest::qWait(50);
    QVERIFY(lines.isEmpty()); // off by default

    host.setTraceEnabled(true);
    // A good read and a frame that differs from it only in its checksum byte; only the good one is
    // answered.
    client.write(readOrderNo() + hex("68 03 00 01 01 00 03 16"));
    QCOMPARE(readTcp(client, kOrderNoAnswer.size()), kOrderNoAnswer);
    // Three lines: the request in, the answer out, and the violation for the second frame.
    QTRY_COMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).startsWith(QLatin1String("<- tcp 127.0.0.1:")), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(0).contains(QLatin1String("68 03 00 01 01 00 02 16 | read order number")),
             qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith(QLatin1String("-> tcp ")), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(1).endsWith(QLatin1String("| order number: QMPL10")),
             qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).contains(QLatin1String("violation: checksum 0x03, expected 0x02")),
             qPrintable(lines.at(2)));
}

QTEST_GUILESS_MAIN(tst_SimHost)
#include "tst_simhost.moc"
