// The address ranges a user types: every accepted form, and untrusted text refused with a
// reason.
#include "session/AddressRange.h"

#include <QHostAddress>
#include <QTest>

// QtTest runs parse once for each row that parse_data adds, and parse fetches that row's columns
// by name.
class TestAddressRange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
};

// Each row gives the typed text, the expected first and last address in dotted form, and a
// fragment the error must contain. An empty first marks a row that must be refused, and reason is
// ignored for accepted rows.
void TestAddressRange::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first"); // empty: refused
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("reason"); // part of the error text

    QTest::newRow("cidr /24") << "127.0.1.0/24"
                              << "127.0.1.1"
                              << "127.0.1.254"
                              << "";
    QTest::newRow("cidr not on its boundary") << "127.0.1.77/24"
                                              << "127.0.1.1"
                                              << "127.0.1.254"
                                              << "";
    QTest::newRow("cidr /31 keeps both") << "10.0.0.4/31"
                                         << "10.0.0.4"
                                         << "10.0.0.5"
                                         << "";
    QTest::newRow("cidr /32") << "10.0.0.4/32"
                              << "10.0.0.4"
                              << "10.0.0.4"
                              << "";
    // The prefix limit sits between /16, which is accepted with 65534 hosts, and /15, which is
    // refused; /0 is refused by the same rule.
    QTest::newRow("cidr /16 is the largest") << "10.1.0.0/16"
                                             << "10.1.0.1"
                                             << "10.1.255.254"
                                             << "";
    QTest::newRow("cidr /15 too large") << "10.0.0.0/15"
                                        << ""
                                        << ""
                                        << "/16 or longer";
    QTest::newRow("cidr /0") << "0.0.0.0/0"
                             << ""
                             << ""
                             << "/16 or longer";
    // A prefix above 32, a non-numeric prefix or a missing prefix is a different refusal from a
    // prefix that is merely too short.
    QTest::newRow("cidr prefix 33") << "10.0.0.0/33"
                                    << ""
                                    << ""
                                    << "prefix length";
    QTest::newRow("cidr prefix text") << "10.0.0.0/x"
                                      << ""
                                      << ""
                                      << "prefix length";
    QTest::newRow("cidr prefix empty") << "10.0.0.0/"
                                       << ""
                                       << ""
                                       << "prefix length";
    // Dash ranges are inclusive at both ends and, unlike CIDR, keep every address; whitespace
    // around the parts is tolerated.
    QTest::newRow("range") << "127.0.1.1-127.0.1.200"
                           << "127.0.1.1"
                           << "127.0.1.200"
                           << "";
    QTest::newRow("range with spaces") << " 127.0.1.1 - 127.0.1.3 "
                                       << "127.0.1.1"
                                       << "127.0.1.3"
                                       << "";
    QTest::newRow("range, last number") << "127.0.1.1-200"
                                        << "127.0.1.1"
                                        << "127.0.1.200"
                                        << "";
    // Ranges may cross an octet boundary: .250 to .255 and .0 to .5 make twelve addresses.
    QTest::newRow("range across octets") << "10.0.0.250-10.0.1.5"
                                         << "10.0.0.250"
                                         << "10.0.1.5"
                                         << "";
    QTest::newRow("range of 65536") << "10.0.0.0-10.0.255.255"
                                    << "10.0.0.0"
                                    << "10.0.255.255"
                                    << "";
    QTest::newRow("range of 65537") << "10.0.0.0-10.1.0.0"
                                    << ""
                                    << ""
                                    << "at most 65536";
    QTest::newRow("whole space") << "0.0.0.0-255.255.255.255"
                                 << ""
                                 << ""
                                 << "at most 65536";
    // A reversed range is refused rather than swapped.
    QTest::newRow("backwards") << "10.0.0.9-10.0.0.1"
                               << ""
                               << ""
                               << "ends before it starts";
    // The short form is checked as an octet too, so 256 fails the same way a full address would.
    QTest::newRow("last number 256") << "10.0.0.1-256"
                                     << ""
                                     << ""
                                     << "not an IPv4 address";
    QTest::newRow("one address") << "127.0.1.9"
                                 << "127.0.1.9"
                                 << "127.0.1.9"
                                 << "";
    QTest::newRow("octet 256") << "127.0.1.256"
                               << ""
                               << ""
                               << "not an IPv4 address";
    // Leading zeros, missing octets and host names are all refused as not an address.
    QTest::newRow("leading zero") << "127.0.1.09"
                                  << ""
                                  << ""
                                  << "not an IPv4 address";
    QTest::newRow("three numbers") << "127.0.1"
                                   << ""
                                   << ""
                                   << "not an IPv4 address";
    QTest::newRow("name") << "master.local"
                          << ""
                          << ""
                          << "not an IPv4 address";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "empty";
    QTest::newRow("overlong") << QString(1000, u'1') << ""
                              << ""
                              << "too long";
}

// Success must match whether first is non-empty; then either the error text or the parsed bounds
// are checked.
void TestAddressRange::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, reason);
    AddressRange range;
    QString error;
    const bool ok = AddressRange::parse(text, &range, &error);
    QCOMPARE(ok, !first.isEmpty());
    if (!ok) {
        QVERIFY2(error.contains(reason), qPrintable(error));
        return;
    }
    // The bounds are held as numbers; QHostAddress turns them back into dotted text for comparison
    // with the row.
    QCOMPARE(QHostAddress(range.first).toString(), first);
    QCOMPARE(QHostAddress(range.last).toString(), last);
    QCOMPARE(range.count(), range.last - range.first + 1);
}

QTEST_GUILESS_MAIN(TestAddressRange)
#include "tst_addressrange.moc"
