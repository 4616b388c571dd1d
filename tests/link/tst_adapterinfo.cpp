/*
 * Checks how raw adapter records become the physical-adapter list, and tests the small text
 * helpers around that list. GetPhysicalAdapterInfo takes TRawAdapter records, or, with one
 * argument, what AdapterSource reports for this machine. It clears the output list and keeps, in
 * input order, only the entries the filter accepts, copying description, system name, formatted
 * hardware address and IPv4. AdapterSource's device check is tested against a temporary directory
 * tree and its hardware-address parser against text samples. MACToStr and ip2Int are tested
 * against fixed conversions.
 */
#include "link/AdapterSource.h"
#include "link/uAdapterInfo.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Six-byte address used wherever a valid hardware address is needed; formatted, it reads
// 00-1A-2B-3C-4D-5E.
const QByteArray kMac = QByteArray::fromHex("001A2B3C4D5E");

// A record the filter keeps. Tests change only the fields under test, so any drop is caused by
// those fields alone.
TRawAdapter GoodAdapter()
{
    TRawAdapter raw;
    raw.Description = QStringLiteral("Gigabit Ethernet Adapter");
    raw.SystemName = QStringLiteral("enp3s0");
    raw.Type = 6;
    raw.IPv4 = QStringLiteral("192.168.0.10");
    raw.HardwareAddress = kMac;
    raw.HasDevice = true;
    return raw;
}

} // namespace

class tst_AdapterInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filter_data();
    void filter();
    void keptAdaptersInSystemOrder();
    void nullListIsHarmless();
    void deviceCheck_data();
    void deviceCheck();
    void hardwareAddressText_data();
    void hardwareAddressText();
    void systemAdapters();
    void macToStr_data();
    void macToStr();
    void ip2Int_data();
    void ip2Int();
};

// Each row overrides the description, type, address, hardware address and device flag of
// GoodAdapter, and says whether exactly one entry survives.
void tst_AdapterInfo::filter_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QString>("ipv4");
    QTest::addColumn<QByteArray>("hardware");
    QTest::addColumn<bool>("hasDevice");
    QTest::addColumn<bool>("kept");

    const QString good = QStringLiteral("Gigabit Ethernet Adapter");
    const QString ip = QStringLiteral("192.168.0.10");
    QTest::newRow("good") << good << 6u << ip << kMac << true << true;
    // Both the description and the device flag are checked. The 'VMWare Virtual' text is dropped
    // even with a device, while 'VMware Network Adapter' is kept only when HasDevice is set.
    QTest::newRow("VMWare") << QStringLiteral("VMWare Virtual Ethernet Adapter") << 6u << ip << kMac
                            << true << false;
    QTest::newRow("VMware physical")
        << QStringLiteral("VMware Network Adapter") << 6u << ip << kMac << true << true;
    QTest::newRow("VMware virtual")
        << QStringLiteral("VMware Network Adapter") << 6u << ip << kMac << false << false;
    QTest::newRow("type 24") << good << 24u << ip << kMac << true << false;
    QTest::newRow("Loopback") << QStringLiteral("Microsoft Loopback Adapter") << 6u << ip << kMac
                              << true << false;
    // An address of all zeros drops the entry, but only as the whole text, as the three rows after
    // it show.
    QTest::newRow("no address") << good << 6u << QStringLiteral("0.0.0.0") << kMac << true << false;
    // Addresses that merely contain the unassigned address as text are real ones.
    QTest::newRow("10.0.0.0") << good << 6u << QStringLiteral("10.0.0.0") << kMac << true << true;
    QTest::newRow("100.0.0.0") << good << 6u << QStringLiteral("100.0.0.0") << kMac << true << true;
    QTest::newRow("200.0.0.0") << good << 6u << QStringLiteral("200.0.0.0") << kMac << true << true;
    QTest::newRow("no hardware address") << good << 6u << ip << QByteArray() << true << false;
    QTest::newRow("not physical") << good << 6u << ip << kMac << false << false;
    // A type number other than the good adapter's is kept here, so refusal is not simply "any type
    // but one".
    QTest::newRow("wireless") << QStringLiteral("Wireless LAN") << 71u << ip << kMac << true
                              << true;
}

void tst_AdapterInfo::filter()
{
    QFETCH(QString, description);
    QFETCH(quint32, type);
    QFETCH(QString, ipv4);
    QFETCH(QByteArray, hardware);
    QFETCH(bool, hasDevice);
    QFETCH(bool, kept);

    // Starting from GoodAdapter keeps the system name enp3s0, which a kept entry reports as its
    // GUID.
    TRawAdapter raw = GoodAdapter();
    raw.Description = description;
    raw.Type = type;
    raw.IPv4 = ipv4;
    raw.HardwareAddress = hardware;
    raw.HasDevice = hasDevice;

    TAdapterInfoList list;
    GetPhysicalAdapterInfo(&list, {raw});
    QCOMPARE(list.size(), kept ? 1 : 0);
    if (kept) {
        QCOMPARE(list.at(0).AdapterName, description);
        QCOMPARE(list.at(0).GUID, QStringLiteral("enp3s0"));
        // The hardware address comes back as upper-case hex pairs joined by dashes.
        QCOMPARE(list.at(0).MAC, QStringLiteral("00-1A-2B-3C-4D-5E"));
        QCOMPARE(list.at(0).IP, ipv4);
    }
}

void tst_AdapterInfo::keptAdaptersInSystemOrder()
{
    // The loopback record sits between two good ones, so the result shows that both survivors keep
    // their input order and only the dropped record disappears.
    TRawAdapter first = GoodAdapter();
    TRawAdapter loopback = GoodAdapter();
    loopback.Type = 24;
    TRawAdapter second = GoodAdapter();
    second.Description = QStringLiteral("Second Port");
    second.SystemName = QStringLiteral("enp4s0");
    second.IPv4 = QStringLiteral("10.1.2.3");
    second.HardwareAddress = QByteArray::fromHex("A0B1C2D3E4F5");

    // Stale entries from an earlier fill must go.
    TAdapterInfoList list{TAdapterInfo{QStringLiteral("old"), {}, {}, {}}};
    GetPhysicalAdapterInfo(&list, {first, loopback, second});
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).GUID, QStringLiteral("enp3s0"));
    QCOMPARE(list.at(1).AdapterName, QStringLiteral("Second Port"));
    QCOMPARE(list.at(1).GUID, QStringLiteral("enp4s0"));
    QCOMPARE(list.at(1).MAC, QStringLiteral("A0-B1-C2-D3-E4-F5"));
    QCOMPARE(list.at(1).IP, QStringLiteral("10.1.2.3"));

    // An empty input also clears the list instead of leaving the previous result in place.
    GetPhysicalAdapterInfo(&list, {});
    QVERIFY(list.isEmpty());
}

void tst_AdapterInfo::nullListIsHarmless()
{
    // Passes as long as neither call crashes: a null output list is ignored, both with given
    // records and with the machine's own adapters.
    GetPhysicalAdapterInfo(nullptr, {GoodAdapter()});
    GetPhysicalAdapterInfo(nullptr);
}

void tst_AdapterInfo::deviceCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");
    QTest::newRow("device link") << QStringLiteral("eth0") << true;
    QTest::newRow("surrounding blanks") << QStringLiteral(" eth0 ") << true;
    QTest::newRow("virtual") << QStringLiteral("veth0") << false;
    QTest::newRow("missing") << QStringLiteral("eth9") << false;
    QTest::newRow("empty") << QString() << false;
    // Names that step out of the net directory are refused, even when the path they form would
    // reach a device, as '../net/eth0' does.
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("path") << QStringLiteral("../net/eth0") << false;
}

void tst_AdapterInfo::deviceCheck()
{
    QFETCH(QString, name);
    QFETCH(bool, expected);

    // A net directory in which eth0 has a device subdirectory and veth0 does not, while eth9 does
    // not exist at all.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("net/eth0/device")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("net/veth0")));

    const AdapterSource source(root.filePath(QStringLiteral("net")));
    QCOMPARE(source.hasDevice(name), expected);
}

void tst_AdapterInfo::hardwareAddressText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Colon-separated pairs of hex digits, in any case and of any count, are accepted.
    QTest::newRow("mixed case") << QStringLiteral("00:1a:2B:3c:4D:5e") << kMac;
    QTest::newRow("eight bytes") << QStringLiteral("01:02:03:04:05:06:07:08")
                                 << QByteArray::fromHex("0102030405060708");
    QTest::newRow("empty") << QString() << QByteArray();
    // Single digits, dashes, non-hex characters, a leading blank and a trailing colon each make
    // the whole text yield an empty array.
    QTest::newRow("one digit") << QStringLiteral("0:1A") << QByteArray();
    QTest::newRow("dashes") << QStringLiteral("00-1A-2B-3C-4D-5E") << QByteArray();
    QTest::newRow("not hex") << QStringLiteral("zz:00") << QByteArray();
    QTest::newRow("blank") << QStringLiteral(" 1:00") << QByteArray();
    QTest::newRow("trailing colon") << QStringLiteral("00:1A:") << QByteArray();
}

void tst_AdapterInfo::hardwareAddressText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(AdapterSource::parseHardwareAddress(text), bytes);
}

// Whatever this machine has: loopback is reported as such and never survives the filter.
void tst_AdapterInfo::systemAdapters()
{
    // Reads this machine's adapters, so the checks must hold for whatever hardware it has. Each
    // reported record carries an IPv4 text, and the names of loopback records are collected to be
    // looked for after filtering.
    const TRawAdapterList raw = AdapterSource().adapters();
    QStringList loopbackNames;
    for (const TRawAdapter& adapter : raw) {
        QVERIFY(!adapter.IPv4.isEmpty());
        if (adapter.Type == AdapterSource::TypeSoftwareLoopback)
            loopbackNames.append(adapter.SystemName);
    }

    TAdapterInfoList list;
    GetPhysicalAdapterInfo(&list);
    for (const TAdapterInfo& info : list) {
        QVERIFY(!loopbackNames.contains(info.GUID));
        // Every kept entry must also pass IsPhysicalAdapter by its system name, and must have a
        // non-zero address and a MAC text.
        QVERIFY(IsPhysicalAdapter(info.GUID));
        QVERIFY(info.IP != QLatin1String("0.0.0.0"));
        QVERIFY(!info.MAC.isEmpty());
    }
}

void tst_AdapterInfo::macToStr_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Each byte becomes two upper-case hex digits, joined by dashes whatever the count. No bytes
    // give an empty string.
    QTest::newRow("six bytes") << kMac << QStringLiteral("00-1A-2B-3C-4D-5E");
    QTest::newRow("upper case") << QByteArray::fromHex("abcdef") << QStringLiteral("AB-CD-EF");
    QTest::newRow("one byte") << QByteArray::fromHex("0f") << QStringLiteral("0F");
    QTest::newRow("eight bytes") << QByteArray::fromHex("00ff10e0000000fe")
                                 << QStringLiteral("00-FF-10-E0-00-00-00-FE");
    QTest::newRow("none") << QByteArray() << QString();
}

void tst_AdapterInfo::macToStr()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // The array is passed as a raw byte pointer and a length, which is the form MACToStr takes.
    QCOMPARE(MACToStr(reinterpret_cast<const quint8*>(bytes.constData()), int(bytes.size())), text);
}

void tst_AdapterInfo::ip2Int_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<bool>("ok");
    QTest::newRow("typical") << QStringLiteral("192.168.0.10") << 0xC0A8000Au << true;
    QTest::newRow("all ones") << QStringLiteral("255.255.255.255") << 0xFFFFFFFFu << true;
    QTest::newRow("last byte") << QStringLiteral("0.0.0.1") << 0x00000001u << true;
    // Empty text counts as success with value 0, unlike an empty piece inside an address.
    QTest::newRow("empty") << QString() << 0u << true;
    QTest::newRow("three pieces") << QStringLiteral("10.1.2") << 0x0A010200u << true;
    QTest::newRow("letters") << QStringLiteral("192.168.x.1") << 0u << false;
    QTest::newRow("empty piece") << QStringLiteral("192..0.1") << 0u << false;
    QTest::newRow("five pieces") << QStringLiteral("1.2.3.4.5") << 0u << false;
    QTest::newRow("trailing dot") << QStringLiteral("1.2.3.4.") << 0u << false;
    // Every failure returns 0, whether the cause is a piece over 255, too many digits, a sign, a
    // blank or a dot with nothing after it.
    QTest::newRow("above 255") << QStringLiteral("256.0.0.1") << 0u << false;
    QTest::newRow("huge") << QStringLiteral("1.99999999999.0.0") << 0u << false;
    QTest::newRow("negative") << QStringLiteral("-1.0.0.0") << 0u << false;
    QTest::newRow("blank") << QStringLiteral(" 1.2.3.4") << 0u << false;
}

void tst_AdapterInfo::ip2Int()
{
    QFETCH(QString, text);
    QFETCH(quint32, value);
    QFETCH(bool, ok);
    // Starting converted at the opposite of the expected flag proves that ip2Int writes it. The
    // second call checks that the flag pointer is optional and that the value is the same without
    // it.
    bool converted = !ok;
    QCOMPARE(::ip2Int(text, &converted), value);
    QCOMPARE(converted, ok);
    QCOMPARE(::ip2Int(text), value);
}

QTEST_GUILESS_MAIN(tst_AdapterInfo)
#include "tst_adapterinfo.moc"
