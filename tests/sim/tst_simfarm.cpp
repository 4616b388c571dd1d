/*
 * Checks that a SimFarm built from one address range runs one simulated master per address and
 * keeps them apart, and that SimAddressRange turns range text into those addresses or a message.
 * Helpers turn the protocol's frame makers into byte arrays, wrap UDP requests with envelope, and
 * cut answers out of TCP streams with readFrames and dataOf. Each farm slot starts a farm,
 * connects one client per master through Clients, sends requests to all masters before reading any
 * answer, then checks the bytes and each master's own log, engine and fault state. The last two
 * slots run the simulator binary and read its output, errors and exit code.
 */
#include "protocol/uProtocol.h"
#include "sim/SimAddressRange.h"
#include "sim/SimFarm.h"
#include "sim/SimHost.h"
#include "sim/SimState.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Addresses of their own, away from those other tests and demos use.
const QHostAddress kFirst(QStringLiteral("127.0.77.1"));
const QHostAddress kLast(QStringLiteral("127.0.77.24"));
// Must equal the number of addresses from kFirst to kLast: .1 to .24 inclusive is 24.
constexpr int kMasters = 24;
// Masters take these in turn: master i reports kModels[i % 3], so master 4 reports the second
// entry.
const QStringList kModels{QStringLiteral("QMPL10"), QStringLiteral("QMPI10"),
                          QStringLiteral("QMEL10")};

// Copies len bytes out of a maker's local buffer, so the result outlives that buffer.
QByteArray bytes(const quint8* buf, int len)
{
    return QByteArray(reinterpret_cast<const char*>(buf), len);
}

QByteArray readOrderNo()
{
    quint8 buf[16];
    // Each maker writes into buf and returns the length written; every buffer here has to hold the
    // longest frame its maker writes.
    return bytes(buf, MakeReadOrderNoFrame(buf));
}

QByteArray readNetwork()
{
    quint8 buf[16];
    return bytes(buf, MakeReadNetworkFrame(buf));
}

QByteArray writeNetwork(quint32 ip)
{
    quint8 buf[32];
    // Only ip varies; the two other values are fixed, and networkData repeats the same three for
    // comparing the read-back.
    return bytes(buf, MakeWriteNetworkFrame(buf, ip, 0xFFFFFF00, 0x0A000001));
}

QByteArray envelope(const QByteArray& frame)
{
    quint8 buf[512];
    // Requests over UDP travel inside this envelope; answers carry their frame after a 15-byte
    // head.
    return bytes(buf, MakeCCLinkUDPFrame(reinterpret_cast<const quint8*>(frame.constData()),
                                         quint32(frame.size()), buf));
}

QByteArray registration(quint16 port)
{
    quint8 buf[16];
    return bytes(buf, MakeReadIPPortFrame(1, QHostAddress(QHostAddress::LocalHost).toIPv4Address(),
                                          port, buf));
}

// The data field of an answer frame, without the text's terminating zeros.
QByteArray dataOf(const QByteArray& frame)
{
    // Anything shorter than the 6 head bytes plus 2 tail bytes gives a marker text, so a failed
    // QCOMPARE prints something readable.
    if (frame.size() < 8)
        return QByteArray("(no answer)");
    // Drops the 6-byte head and the last 2 bytes. Network data survives the zero stripping because
    // its last byte is the top byte of 0x0A000001, which is not zero.
    QByteArray data = frame.mid(6, frame.size() - 8);
    while (data.endsWith('\0'))
        data.chop(1);
    return data;
}

// The network settings as they travel: each address little-endian.
QByteArray networkData(quint32 ip)
{
    QByteArray data;
    // Same values and order as writeNetwork sends, each lowest byte first: 0x0A000100 becomes 00
    // 01 00 0A.
    for (quint32 value : {ip, 0xFFFFFF00u, 0x0A000001u}) {
        for (int shift = 0; shift < 32; shift += 8)
            data.append(char((value >> shift) & 0xFF));
    }
    return data;
}

// Whole answer frames from a TCP stream, once count of them are there.
QList<QByteArray> readFrames(QTcpSocket& socket, int count)
{
    QByteArray data;
    QList<QByteArray> frames;
    QElapsedTimer timer;
    timer.start();
    // Gives up after 20 s in all and returns what it has, so a silent master fails the size check
    // instead of hanging the run.
    while (frames.size() < count && timer.elapsed() < 20000) {
        while (data.size() >= 3) {
            // Bytes 1 and 2 hold a little-endian length that is 5 less than the frame: a field of
            // 10 means a 15-byte frame. A frame not yet complete stays in data until more arrives.
            const int length = (quint8(data[1]) | quint8(data[2]) << 8) + 5;
            if (data.size() < length)
                break;
            // Every whole frame already buffered is taken, so the list can come back longer than
            // count.
            frames.append(data.left(length));
            data.remove(0, length);
        }
        // Waits at most 200 ms per round and only when nothing is pending, so the deadline is
        // checked often.
        if (frames.size() < count && socket.bytesAvailable() == 0)
            socket.waitForReadyRead(200);
        data.append(socket.readAll());
    }
    return frames;
}

// Port 0 for both leaves the choice of port to each master; the slots read the ports back from the
// master before connecting.
SimConfig farmConfig()
{
    SimConfig config;
    config.udpPort = 0;
    config.tcpPort = 0;
    return config;
}

// One TCP client per master of the farm.
struct Clients
{
    // Connections are only started here; connected() has to succeed before anything is written.
    explicit Clients(const SimFarm& farm)
    {
        for (int i = 0; i < farm.size(); ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(farm.master(i)->bindAddress(), farm.master(i)->tcpPort());
        }
    }
    bool connected()
    {
        for (const auto& socket : sockets) {
            // Up to 10 s per socket, one after the other; the first failure ends the check.
            if (!socket->waitForConnected(10000))
                return false;
        }
        return true;
    }
    QTcpSocket& operator[](int i) { return *sockets[std::size_t(i)]; }
    // unique_ptr keeps each QTcpSocket at a fixed place, since a QObject cannot be copied or moved
    // into the vector.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
};

} // namespace

class tst_SimFarm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addressRanges_data();
    void addressRanges();
    void mastersKeepTheirOwnState();
    void udpRegistrationIsPerMaster();
    void faultStaysOnItsMaster_data();
    void faultStaysOnItsMaster();
    void stateFolderHasAFilePerMaster();
    void programServesARange();
    void programRefusesBadBind();
};

void tst_SimFarm::addressRanges_data()
{
    // Rows with an empty error must parse to count consecutive addresses from first to last; rows
    // with an error must be refused with a message containing that text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("error");

    QTest::newRow("single") << "127.0.0.2" << 1 << "127.0.0.2"
                            << "127.0.0.2"
                            << "";
    // A single address may be IPv6; ranges must be IPv4, as the row "IPv6 range" shows.
    QTest::newRow("single IPv6 as before") << "::1" << 1 << "::1"
                                           << "::1"
                                           << "";
    QTest::newRow("range") << "127.0.1.1-127.0.1.200" << 200 << "127.0.1.1"
                           << "127.0.1.200"
                           << "";
    QTest::newRow("range with blanks") << " 127.0.1.1 - 127.0.1.3 " << 3 << "127.0.1.1"
                                       << "127.0.1.3"
                                       << "";
    // Counting runs across the octet boundary: .0.255, .1.0 and .1.1 make 3.
    QTest::newRow("range over an octet") << "127.0.0.255-127.0.1.1" << 3 << "127.0.0.255"
                                         << "127.0.1.1"
                                         << "";
    QTest::newRow("range of one") << "127.0.1.9-127.0.1.9" << 1 << "127.0.1.9"
                                  << "127.0.1.9"
                                  << "";
    QTest::newRow("largest range") << "127.0.0.1-127.0.4.0" << 1024 << "127.0.0.1"
                                   << "127.0.4.0"
                                   << "";
    // For /30 and wider the lowest and highest address of the block are left out: /24 gives .1 to
    // .254, /30 gives .5 and .6; /31 and /32 keep every address.
    QTest::newRow("cidr /24") << "127.0.1.0/24" << 254 << "127.0.1.1"
                              << "127.0.1.254"
                              << "";
    QTest::newRow("cidr /30") << "127.0.1.4/30" << 2 << "127.0.1.5"
                              << "127.0.1.6"
                              << "";
    QTest::newRow("cidr /31") << "127.0.1.4/31" << 2 << "127.0.1.4"
                              << "127.0.1.5"
                              << "";
    QTest::newRow("cidr /32") << "127.0.1.4/32" << 1 << "127.0.1.4"
                              << "127.0.1.4"
                              << "";

    // Null text for error rows; never compared, since those rows return before first and last are
    // used.
    const QString none;
    QTest::newRow("empty") << "" << 0 << none << none << "no address given";
    QTest::newRow("not an address")
        << "master7" << 0 << none << none << "\"master7\" is not an address, FIRST-LAST";
    QTest::newRow("reversed") << "127.0.1.9-127.0.1.1" << 0 << none << none
                              << "127.0.1.9-127.0.1.1: the first address comes after the last";
    QTest::newRow("open end") << "127.0.1.1-" << 0 << none << none << "\"\" is not an IPv4 address";
    QTest::newRow("last octet only")
        << "127.0.1.1-200" << 0 << none << none << "\"200\" is not an IPv4 address";
    QTest::newRow("IPv6 range") << "::1-::5" << 0 << none << none
                                << "\"::1\" is not an IPv4 address";
    QTest::newRow("too many") << "127.0.0.1-127.0.4.1" << 0 << none << none
                              << "127.0.0.1-127.0.4.1 has 1025 addresses; at most 1024 masters";
    QTest::newRow("whole loopback")
        << "127.0.0.0/8" << 0 << none << none << "127.0.0.0/8 has 16777214 addresses; at most 1024";
    // Counts go beyond 32 bits: the whole space as a range is 2^32 = 4294967296 addresses, one
    // more than a quint32 can hold.
    QTest::newRow("everything") << "0.0.0.0/0" << 0 << none << none
                                << "0.0.0.0/0 has 4294967294 addresses";
    QTest::newRow("whole space as range")
        << "0.0.0.0-255.255.255.255" << 0 << none << none << "has 4294967296 addresses";
    QTest::newRow("prefix too long")
        << "127.0.1.0/33" << 0 << none << none << "\"33\" is not a prefix length from 0 to 32";
    QTest::newRow("prefix not a number")
        << "127.0.1.0/x" << 0 << none << none << "\"x\" is not a prefix length";
    // Host bits under the prefix are refused, not rounded away, and the message names the network
    // the text would stand for.
    QTest::newRow("host bits") << "127.0.1.5/24" << 0 << none << none
                               << "127.0.1.5/24 has host bits set; the network is 127.0.1.0/24";
}

void tst_SimFarm::addressRanges()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, error);

    QString message;
    const std::optional<QList<QHostAddress>> addresses = SimAddressRange::parse(text, &message);
    // Messages are matched as substrings, so error rows give only the part that has to appear.
    if (!error.isEmpty()) {
        QVERIFY(!addresses);
        QVERIFY2(message.contains(error), qPrintable(message));
        return;
    }
    QVERIFY2(addresses, qPrintable(message));
    QCOMPARE(addresses->size(), count);
    QCOMPARE(addresses->first(), QHostAddress(first));
    QCOMPARE(addresses->last(), QHostAddress(last));
    // Each address must be one above the one before; for the single IPv6 row the loop never runs,
    // so toIPv4Address is not relied on there.
    for (qsizetype i = 1; i < addresses->size(); ++i)
        QCOMPARE(addresses->at(i).toIPv4Address(), addresses->at(i - 1).toIPv4Address() + 1);
}

void tst_SimFarm::mastersKeepTheirOwnState()
{
    SimFarm farm;
    farm.setModels(kModels);
    // Three workers serve the 24 masters; workerCount must report the number set before start.
    farm.setWorkerCount(3);
    QString error;
    QVERIFY2(farm.start(kFirst, kLast, farmConfig(), &error), qPrintable(error));
    QCOMPARE(farm.size(), kMasters);
    QCOMPARE(farm.workerCount(), 3);
    Clients clients(farm);
    QVERIFY(clients.connected());

    // Every master gets its own write, all in flight at once, so that the workers serve
    // side by side; then each reads back.
    for (int i = 0; i < kMasters; ++i)
        clients[i].write(writeNetwork(0x0A000100u + quint32(i)) + readOrderNo() + readNetwork());
    // Answers come in request order on each connection: frames[0] acknowledges the write,
    // frames[1] holds the model of master i, frames[2] the address just written, so a mix-up
    // between masters shows as a wrong value.
    for (int i = 0; i < kMasters; ++i) {
        const QList<QByteArray> frames = readFrames(clients[i], 3);
        QCOMPARE(frames.size(), 3);
        QCOMPARE(dataOf(frames[1]), kModels.at(i % kModels.size()).toLatin1());
        QCOMPARE(dataOf(frames[2]), networkData(0x0A000100u + quint32(i)));
    }
    for (int i = 0; i < kMasters; ++i) {
        SimHost* master = farm.master(i);
        // Exactly three logged requests per master shows each request reached only its own master;
        // no violations means every frame arrived whole.
        QCOMPARE(master->requestLog().size(), 3);
        QCOMPARE(master->violationCount(), 0);
        // The engine keeps the address written, distinct for each i.
        QCOMPARE(master->withEngine([](SimEngine& engine) { return engine.ipAddress(); }),
                 0x0A000100u + quint32(i));
        // Each master has a MAC of its own, ending in its address.
        QCOMPARE(master->withEngine([](SimEngine& engine) { return engine.mac(); }).right(1),
                 QByteArray(1, char(i + 1)));
    }
    // Lookup by address: index i holds 127.0.77.(i+1), so .5 is index 4; .25 lies past the range
    // and gives null.
    QCOMPARE(farm.master(QHostAddress(QStringLiteral("127.0.77.5"))), farm.master(4));
    QVERIFY(!farm.master(QHostAddress(QStringLiteral("127.0.77.25"))));

    // The in-process farm is bounded as the program is.
    SimFarm huge;
    // Far more than 1024 addresses; start must fail with this message and leave no master running,
    // so size stays 0.
    QVERIFY(!huge.start(QHostAddress(QStringLiteral("127.0.0.1")),
                        QHostAddress(QStringLiteral("127.255.255.254")), farmConfig(), &error));
    QCOMPARE(error,
             QStringLiteral("127.0.0.1-127.255.255.254: at most 1024 masters in one process"));
    QCOMPARE(huge.size(), 0);
}

void tst_SimFarm::udpRegistrationIsPerMaster()
{
    SimFarm farm;
    QString error;
    QVERIFY2(farm.start(kFirst, kLast, farmConfig(), &error), qPrintable(error));
    QUdpSocket tool;
    QVERIFY(tool.bind(QHostAddress::LocalHost, 0));
    // Each datagram goes to master i's own bind address and UDP port.
    const auto send = [&](int i, const QByteArray& frame) {
        tool.writeDatagram(envelope(frame), farm.master(i)->bindAddress(),
                           farm.master(i)->udpPort());
    };
    // Only the even masters are registered with; each acknowledges from its own address.
    for (int i = 0; i < kMasters; i += 2)
        send(i, registration(tool.localPort()));
    // Every master then gets a read; unregistered ones log it but stay silent.
    for (int i = 0; i < kMasters; ++i)
        send(i, readOrderNo());
    QHash<QString, int> answers;
    // Even masters take two requests, the registration and the read, odd ones one; waiting here
    // first makes sure all requests were taken in before answers are counted.
    for (int i = 0; i < kMasters; ++i)
        QTRY_COMPARE_WITH_TIMEOUT(farm.master(i)->requestCount(), i % 2 ? 1u : 2u, 20000);
    // Drains every datagram that has arrived on each try; the condition holds once exactly
    // kMasters / 2 = 12 senders each sent two datagrams, the acknowledgement and the answer.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 while (tool.hasPendingDatagrams()) {
                                     const QNetworkDatagram datagram = tool.receiveDatagram();
                                     ++answers[datagram.senderAddress().toString()];
                                 }
                                 return answers.size() == kMasters / 2 &&
                                        std::all_of(answers.cbegin(), answers.cend(),
                                                    [](int n) { return n == 2; });
                             }()),
                             20000);
    for (int i = 0; i < kMasters; ++i) {
        const bool registered = i % 2 == 0;
        // Answers are counted by sender address, so a master has to answer from its own bind
        // address to be recognised here.
        QCOMPARE(answers.contains(farm.master(i)->bindAddress().toString()), registered);
        QCOMPARE(
            farm.master(i)->withEngine([](SimEngine& engine) { return engine.isRegistered(); }),
            registered);
    }
}

void tst_SimFarm::faultStaysOnItsMaster_data()
{
    QTest::addColumn<SimFaults>("faults");
    SimFaults ignoreNext;
    ignoreNext.ignoreNext = 1;
    SimFaults ignoreFunction;
    // Byte 5 of the read frame is set as ignoreFunction, so this fault matches the very request
    // sent below.
    ignoreFunction.ignoreFunction = quint8(readOrderNo().at(5));
    SimFaults dropAll;
    dropAll.dropShare = 1.0;
    QTest::newRow("ignore next") << ignoreNext;
    QTest::newRow("ignore function") << ignoreFunction;
    QTest::newRow("drop all") << dropAll;
}

void tst_SimFarm::faultStaysOnItsMaster()
{
    QFETCH(SimFaults, faults);
    // Index 7 is the master on 127.0.77.8.
    constexpr int kFaulty = 7;
    SimFarm farm;
    QString error;
    QVERIFY2(farm.start(kFirst, kLast, farmConfig(), &error), qPrintable(error));
    // Faults are set on one master after start and before any client connects.
    farm.master(kFaulty)->setFaults(faults);
    Clients clients(farm);
    QVERIFY(clients.connected());

    for (int i = 0; i < kMasters; ++i)
        clients[i].write(readOrderNo());
    for (int i = 0; i < kMasters; ++i) {
        // Every other master answers; readFrames gives up after 20 s, so a fault that spread to
        // them fails the size check.
        if (i != kFaulty)
            QCOMPARE(readFrames(clients[i], 1).size(), 1);
    }
    // The faulty master has taken the request in and stays silent.
    QTRY_COMPARE_WITH_TIMEOUT(farm.master(kFaulty)->requestCount(), 1u, 20000);
    // Once the request is counted, 300 ms without data stands for no answer.
    QVERIFY(!clients[kFaulty].waitForReadyRead(300));
    QCOMPARE(clients[kFaulty].bytesAvailable(), 0);
    for (int i = 0; i < kMasters; ++i) {
        QCOMPARE(farm.master(i)->requestCount(), 1u);
        // Only master 7 carries the row's dropShare, all others keep 0.0; in the two rows that do
        // not drop, 0.0 is expected everywhere.
        QCOMPARE(farm.master(i)->faults().dropShare, i == kFaulty ? faults.dropShare : 0.0);
    }
}

void tst_SimFarm::stateFolderHasAFilePerMaster()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder does not exist beforehand; it appears only through the farm.
    const QString folder = dir.filePath(QStringLiteral("states"));
    const QHostAddress last(QStringLiteral("127.0.77.3"));
    SimConfig config = farmConfig();
    // Only TCP is needed here.
    config.serveUdp = false;
    QString error;
    {
        // The farm is stopped and then destroyed at the end of this block, before any file is
        // read.
        SimFarm farm;
        farm.setStateFolder(folder);
        QVERIFY2(farm.start(kFirst, last, config, &error), qPrintable(error));
        Clients clients(farm);
        QVERIFY(clients.connected());
        clients[1].write(writeNetwork(0x0A000005));
        QCOMPARE(readFrames(clients[1], 1).size(), 1);
        farm.stop();
    }
    for (int i = 0; i < 3; ++i) {
        bool missing = false;
        QStringList problems;
        // One file per master, named by its address: 127.0.77.1.json to 127.0.77.3.json.
        const QString path = QStringLiteral("%1/127.0.77.%2.json").arg(folder).arg(i + 1);
        const std::optional<SimState> state = SimState::readFile(path, &missing, &problems);
        QVERIFY2(state, qPrintable(path + problems.join(u'\n')));
        // Master 1 holds the address written to it; the two others keep a starting value that
        // differs by one between neighbouring masters.
        QCOMPARE(state->ipAddress, i == 1 ? 0x0A000005u : 0x7F004D01u + quint32(i));
    }

    // A new farm on the same folder loads those files, so each master reports what was saved, not
    // a fresh value.
    SimFarm again;
    again.setStateFolder(folder);
    QVERIFY2(again.start(kFirst, last, config, &error), qPrintable(error));
    Clients clients(again);
    QVERIFY(clients.connected());
    for (int i = 0; i < 3; ++i) {
        clients[i].write(readNetwork());
        const QList<QByteArray> frames = readFrames(clients[i], 1);
        QCOMPARE(frames.size(), 1);
        // Only the first 4 bytes, the ip lowest byte first, are compared; the two fixed values are
        // not checked here.
        QCOMPARE(dataOf(frames[0]).left(4),
                 networkData(i == 1 ? 0x0A000005u : 0x7F004D01u + quint32(i)).left(4));
    }
}

void tst_SimFarm::programServesARange()
{
    QProcess sim;
    // VYRK_SIM_BINARY is a macro holding the program's path.
    sim.start(QStringLiteral(VYRK_SIM_BINARY),
              {QStringLiteral("--bind"), QStringLiteral("127.0.78.1-127.0.78.20"),
               QStringLiteral("--models"), QStringLiteral("QMPL10,QMPI10"),
               QStringLiteral("--quiet")});
    QVERIFY(sim.waitForStarted(30000));
    QString output;
    QTRY_VERIFY_WITH_TIMEOUT(
        (output += QString::fromLocal8Bit(sim.readAllStandardOutput()),
         output.contains(QStringLiteral("127.0.78.20: QMPI10 (DI), udp 20000, tcp 12345"))),
        30000);
    QVERIFY2(output.startsWith(QStringLiteral("vyrk-master-sim: 20 masters on "
                                              "127.0.78.1-127.0.78.20")),
             qPrintable(output));

    // Two models alternate: an odd last octet means an even index and QMPL10, so .1 gives QMPL10,
    // .10 and .20 give QMPI10.
    for (int last : {1, 10, 20}) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QStringLiteral("127.0.78.%1").arg(last)), 12345);
        QVERIFY(socket.waitForConnected(10000));
        socket.write(readOrderNo());
        const QList<QByteArray> frames = readFrames(socket, 1);
        QCOMPARE(frames.size(), 1);
        QCOMPARE(dataOf(frames[0]), last % 2 ? QByteArray("QMPL10") : QByteArray("QMPI10"));
    }
    QUdpSocket tool;
    QVERIFY(tool.bind(QHostAddress::LocalHost, 0));
    const QHostAddress udpMaster(QStringLiteral("127.0.78.7"));
    tool.writeDatagram(envelope(registration(tool.localPort())), udpMaster, 20000);
    tool.writeDatagram(envelope(readOrderNo()), udpMaster, 20000);
    QList<QNetworkDatagram> datagrams;
    // The first datagram is the registration acknowledgement, the second the answer.
    QTRY_VERIFY_WITH_TIMEOUT(
        (tool.hasPendingDatagrams() ? datagrams.append(tool.receiveDatagram()) : void(),
         datagrams.size() == 2),
        20000);
    QCOMPARE(datagrams.at(1).senderAddress(), udpMaster);
    // The frame follows the 15-byte UDP head.
    QCOMPARE(dataOf(datagrams.at(1).data().mid(15)), QByteArray("QMPL10"));

    // terminate asks the program to exit; it has to end with code 0 and print a summary line.
    sim.terminate();
    QVERIFY(sim.waitForFinished(30000));
    QCOMPARE(sim.exitCode(), 0);
    output += QString::fromLocal8Bit(sim.readAllStandardOutput());
    // 5 requests: three TCP reads, plus the registration and the read over UDP.
    QVERIFY2(output.contains(QStringLiteral("stopped, 20 masters, 5 requests, 0 violations")),
             qPrintable(output));
}

void tst_SimFarm::programRefusesBadBind()
{
    QProcess sim;
    // A /16 holds 2^16 - 2 = 65534 addresses once the lowest and highest are left out, far over
    // 1024.
    sim.start(QStringLiteral(VYRK_SIM_BINARY),
              {QStringLiteral("--bind"), QStringLiteral("127.0.0.0/16")});
    QVERIFY(sim.waitForFinished(30000));
    // A refused --bind ends the program with exit code 2 and the reason on standard error.
    QCOMPARE(sim.exitCode(), 2);
    const QString text = QString::fromLocal8Bit(sim.readAllStandardError());
    QVERIFY2(text.contains(QStringLiteral("vyrk-master-sim: --bind: 127.0.0.0/16 has 65534 "
                                          "addresses; at most 1024 masters in one process")),
             qPrintable(text));
}

QTEST_GUILESS_MAIN(tst_SimFarm)
#include "tst_simfarm.moc"
