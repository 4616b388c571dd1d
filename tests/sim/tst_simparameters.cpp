/*
 * Checks the simulated devices' parameter answers: standard ISDU objects on each port, values
 * taken from IODD defaults, stored writes, switchable device status, and how the simulator program
 * refuses bad status options. Reads go through SimEngine::handleFrame with frames built by
 * testFrame, and readIsdu cuts the data field out of the answer. The status test talks to a
 * SimDevice directly. The command-line test starts the simulator binary and checks its exit code
 * and standard error.
 */
#include "sim/SimDevice.h"
#include "sim/SimEngine.h"
#include "tests/support/TestFrames.h"

#include <QProcess>
#include <QtTest>

namespace {

// Turns hex digit text into raw bytes, so expected answers can be written compactly.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// The data of the ISDU read answer for (port, index).
QByteArray readIsdu(SimEngine& engine, quint8 port, quint16 index, quint8 subindex = 0)
{
    // The request data is the index low byte first, then its high byte, then the subindex; index
    // 0x0125 with subindex 2 gives 25 01 02.
    QByteArray address;
    address.append(char(index & 0xFF));
    address.append(char(index >> 8));
    address.append(char(subindex));
    const QByteArray request = testFrame(0x01, port, 0xA1, address);
    const QList<QByteArray> answers = engine.handleFrame(request);
    // A marker instead of empty data, so a missing or doubled answer never matches an expected
    // empty value such as the empty port's.
    if (answers.size() != 1)
        return "no answer";
    const QByteArray& a = answers.first();
    // Byte 9 of the answer holds the data length and the data starts at byte 10; a length of 2
    // yields bytes 10 and 11.
    return a.mid(10, quint8(a.at(9)));
}

} // namespace

class TestSimParameters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void standardObjects_data();
    void standardObjects();
    void ioddDefaultsAndWrites();
    void statusSwitchable();
    void commandLineStatus_data();
    void commandLineStatus();
};

void TestSimParameters::standardObjects_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("data");

    // Port 0 QS0410 (vendor 0B7D, device 000410), port 4 the foreign PS-100 (0001, 000001).
    QTest::newRow("page 1 of QS0410") << 0 << 0x00 << hex("00000A011182000B7D00041000000000");
    QTest::newRow("page 1 of PS-100") << 4 << 0x00 << hex("00000A01118200000100000100000000");
    QTest::newRow("access locks") << 0 << 0x0C << hex("0000");
    QTest::newRow("function tag") << 4 << 0x19 << QByteArray("***");
    QTest::newRow("location tag") << 4 << 0x1A << QByteArray("***");
    QTest::newRow("error count") << 4 << 0x20 << hex("0000");
    QTest::newRow("device status") << 4 << 0x24 << hex("00");
    QTest::newRow("detailed status") << 4 << 0x25 << hex("000000000000000000000000");
    QTest::newRow("process data input") << 4 << 0x28 << hex("000001");
    // Port 6 has no device, so its read answer carries no data.
    QTest::newRow("empty port page 1") << 6 << 0x00 << QByteArray();
}

void TestSimParameters::standardObjects()
{
    QFETCH(int, port);
    QFETCH(int, index);
    QFETCH(QByteArray, data);
    SimEngine engine;
    QCOMPARE(readIsdu(engine, quint8(port), quint16(index)), data);
}

void TestSimParameters::ioddDefaultsAndWrites()
{
    SimEngine engine;
    // PS-100: switch point 10 bar (float), output function 0, short tag, record zeroed; a
    // variable without default stays without value.
    QCOMPARE(readIsdu(engine, 4, 64), hex("41200000"));
    QCOMPARE(readIsdu(engine, 4, 66), hex("00"));
    QCOMPARE(readIsdu(engine, 4, 74), QByteArray("PS-100"));
    QCOMPARE(readIsdu(engine, 4, 73), hex("0000"));
    QCOMPARE(readIsdu(engine, 4, 76), hex("C0FFEE01"));
    QCOMPARE(readIsdu(engine, 4, 75), QByteArray());
    // QS0410: its channel contacts stay as configured, the filter comes from the IODD.
    QCOMPARE(readIsdu(engine, 0, 0x40), hex("05"));
    QCOMPARE(readIsdu(engine, 0, 80), hex("01"));
    QCOMPARE(readIsdu(engine, 0, 81), hex("FF"));
    // A written tag is stored.
    engine.handleFrame(testFrame(0x05, 4, 0xA1, hex("190000") + char(7) + QByteArray("Press 7")));
    QCOMPARE(readIsdu(engine, 4, 0x19), QByteArray("Press 7"));
}

void TestSimParameters::statusSwitchable()
{
    SimDevice device = SimDevice::foreign(0x0001, QStringLiteral("PS-100 pressure sensor"));
    device.setDeviceStatus(4);
    device.setDetailedDeviceStatus(hex("F44210"));
    QCOMPARE(device.readIsdu(0x24, 0), hex("04"));
    // Three bytes were set, so nine zero bytes fill the answer up to twelve.
    QCOMPARE(device.readIsdu(0x25, 0), hex("F44210000000000000000000"));
    device.setDetailedDeviceStatus(hex("F44210F44210F44210F44210F44210"));
    // Fifteen bytes were set, and the answer is cut to the same twelve.
    QCOMPARE(device.readIsdu(0x25, 0)->size(), 12);
}

void TestSimParameters::commandLineStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    // Port 9 lies outside 0..7; every row expects exit code 2 and a hint in the error text.
    QTest::newRow("bad port") << QStringList{"--device-status", "9=1"} << 2 << "PORT 0..7";
    QTest::newRow("bad status") << QStringList{"--device-status", "4=x"} << 2 << "not a number";
    QTest::newRow("bad entry") << QStringList{"--detailed-status", "4=F4-4210"} << 2 << "QQ:CCCC";
    // Five entries where the expected message allows at most four.
    QTest::newRow("too many entries")
        << QStringList{"--detailed-status", "4=1:1,1:1,1:1,1:1,1:1"} << 2 << "at most 4";
}

void TestSimParameters::commandLineStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QProcess sim;
    // The bind and port options are added to every run, with port 0 for both UDP and TCP.
    sim.start(QStringLiteral(VYRK_SIM_BINARY),
              arguments + QStringList{"--bind", "127.0.0.1", "--udp-port", "0", "--tcp-port", "0"});
    QVERIFY(sim.waitForFinished(60000));
    QCOMPARE(sim.exitCode(), exitCode);
    const QString text = QString::fromLocal8Bit(sim.readAllStandardError());
    QVERIFY2(text.contains(output), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestSimParameters)
#include "tst_simparameters.moc"
