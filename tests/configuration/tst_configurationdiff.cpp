/*
 * Tests ConfigurationDiff::compare by comparing the untouched sample, used as the file, with an
 * edited copy of it, used as the master. Expected changes are written as Row values. Both the
 * expected rows and the actual changes are flattened to the same "section port field: file |
 * master" text, so a failing QCOMPARE shows two readable lists. On the actual side a null value
 * prints as "-", while expected rows spell "-" out directly. A second test checks that a parameter
 * change also carries its index, subindex and name.
 */
#include "SampleConfiguration.h"
#include "configuration/ConfigurationDiff.h"

#include <QTest>

#include <functional>

namespace {

using Section = ConfigurationChange::Section;
using Edit = std::function<void(MasterConfiguration&)>;

// One expected row: section, port, field, file value, master value ("-" for none).
struct Row
{
    // The enum is compared as its int value in the flattened text.
    Section section;
    // -1 for rows that belong to no port, such as master and network rows.
    int port;
    QString field;
    QString fileValue;
    QString masterValue;
};

QString shown(const QString& value)
{
    // Null means absent and prints as "-". An empty string stays empty, as the serial number rows
    // below rely on.
    return value.isNull() ? QStringLiteral("-") : value;
}

QStringList rowTexts(const QList<Row>& rows)
{
    QStringList texts;
    for (const Row& r : rows)
        texts << QStringLiteral("%1 %2 %3: %4 | %5")
                     .arg(int(r.section))
                     .arg(r.port)
                     .arg(r.field, r.fileValue, r.masterValue);
    return texts;
}

QStringList changeTexts(const QList<ConfigurationChange>& changes)
{
    QStringList texts;
    for (const ConfigurationChange& c : changes)
        texts << QStringLiteral("%1 %2 %3: %4 | %5")
                     .arg(int(c.section))
                     .arg(c.port)
                     .arg(c.field, shown(c.fileValue), shown(c.masterValue));
    return texts;
}

} // namespace

// Registers the std::function type so it can be used as a QTest data column.
Q_DECLARE_METATYPE(Edit)

class TestConfigurationDiff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rows_data();
    void rows();
    void parameterAddress();
};

void TestConfigurationDiff::rows_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("same") << Edit([](MasterConfiguration&) {}) << QStringList();
    // Compare works on decoded fields, so clearing the raw bytes alone yields no row.
    QTest::newRow("raw block bytes are not a field")
        << Edit([](MasterConfiguration& m) { m.blockBytes.clear(); }) << QStringList();
    QTest::newRow("order number and MAC")
        << Edit([](MasterConfiguration& m) {
               m.master.orderNumber = QStringLiteral("QMPL20-8IOL");
               m.master.mac.clear();
           })
        << rowTexts({{Section::Master, -1, "master.orderNumber", "QMPL10-8IOL", "QMPL20-8IOL"},
                     {Section::Master, -1, "master.mac", "00:1A:2B:3C:4D:5E", "-"}});
    QTest::newRow("network") << Edit([](MasterConfiguration& m) {
        m.network.gateway = 0xC0A800FE;
    }) << rowTexts({{Section::Network, -1, "network.gateway", "192.168.0.1", "192.168.0.254"}});
    // Clearing the network gives one row per address, in the order ip, mask, gateway.
    QTest::newRow("network not read")
        << Edit([](MasterConfiguration& m) { m.network = {}; })
        << rowTexts({{Section::Network, -1, "network.ip", "192.168.0.100", "-"},
                     {Section::Network, -1, "network.mask", "255.255.255.0", "-"},
                     {Section::Network, -1, "network.gateway", "192.168.0.1", "-"}});
    QTest::newRow("block fields")
        << Edit([](MasterConfiguration& m) {
               // The edits are made in the order port 3, 3, 7, 0, yet the rows come out by port
               // and then in field order. Cycle times print in decimal, so 0x44 shows as 68 and
               // 0x45 as 69.
               m.ports[3].settings.validation.deviceId = 0xABCDEF;
               m.ports[3].settings.pin2SafeState = 0;
               m.ports[7].settings.cycleTime = 0x45;
               m.ports[0].settings.validation.serialNumber = QStringLiteral("X");
           })
        << rowTexts({{Section::Block, 0, "validation.serialNumber", "", "X"},
                     {Section::Block, 3, "pin2SafeState", "2", "0"},
                     {Section::Block, 3, "validation.deviceId", "000103", "ABCDEF"},
                     {Section::Block, 7, "cycleTime", "68", "69"}});
    QTest::newRow("32-byte block on the master") << Edit([](MasterConfiguration& m) {
        m.blockHasEntries = false;
        for (auto& port : m.ports)
            port.settings.validation = {};
    }) <<
        [] {
            // Besides the length row, every port reports each named field from index 4 onwards as
            // missing on the master. The first four named fields are unchanged by this edit and
            // give no row.
            QStringList rows = rowTexts({{Section::Block, -1, "portBlock.length", "224", "32"}});
            const MasterConfiguration f = sampleConfiguration();
            for (int port = 0; port < 8; ++port) {
                const auto fields = MasterConfiguration::namedFields(f.ports[port].settings, true);
                for (qsizetype i = 4; i < fields.size(); ++i)
                    rows +=
                        rowTexts({{Section::Block, port, fields[i].field, fields[i].value, "-"}});
            }
            return rows;
        }();
    QTest::newRow("other device attached")
        << Edit([](MasterConfiguration& m) {
               // Only the changed device fields are listed, not the whole device.
               m.ports[5].device.productId = QStringLiteral("DS-80");
               m.ports[5].device.serialNumber = QStringLiteral("77");
           })
        << rowTexts({{Section::Device, 5, "device.productId", "DS-40", "DS-80"},
                     {Section::Device, 5, "device.serialNumber", "", "77"}});
    QTest::newRow("device removed")
        << Edit([](MasterConfiguration& m) { m.ports[1].device = {}; })
        << rowTexts({{Section::Device, 1, "device", "0B7D QS1310", "-"}});
    QTest::newRow("pin configuration")
        << Edit([](MasterConfiguration& m) {
               // Pin words print as eight hexadecimal digits; with hasOutputs false, the outputs
               // side shows "-".
               m.ports[1].device.pinConfiguration.inputs = 0x0202;
               m.ports[1].device.pinConfiguration.hasOutputs = false;
           })
        << rowTexts({{Section::PinConfiguration, 1, "device.pinConfiguration.inputs", "0x00000200",
                      "0x00000202"},
                     {Section::PinConfiguration, 1, "device.pinConfiguration.outputs", "0x00000001",
                      "-"}});
    QTest::newRow("parameters")
        << Edit([](MasterConfiguration& m) {
               auto& p = m.ports[5].device.parameters;
               // One parameter is changed, one removed and one added; the rows come out sorted by
               // address 24.0, 64.2, 65.0 (0x0041 is 65), not in edit order.
               p[1].value = QByteArray::fromHex("0200");
               p.removeFirst();
               p.append({0x0041, 0, QByteArray::fromHex("07"), QStringLiteral("Hysteresis")});
           })
        << rowTexts({{Section::Parameter, 5, "device.parameters[24.0]", "4C696E652033", "-"},
                     {Section::Parameter, 5, "device.parameters[64.2]", "01F4", "0200"},
                     {Section::Parameter, 5, "device.parameters[65.0]", "-", "07"}});
}

void TestConfigurationDiff::rows()
{
    QFETCH(Edit, edit);
    const MasterConfiguration file = sampleConfiguration();
    MasterConfiguration master = file;
    edit(master);
    // The argument order decides the sides: fileValue comes from the first configuration and
    // masterValue from the second.
    QTEST(changeTexts(ConfigurationDiff::compare(file, master)), "expected");
}

void TestConfigurationDiff::parameterAddress()
{
    const MasterConfiguration file = sampleConfiguration();
    MasterConfiguration master = file;
    master.ports[5].device.parameters[1].value = QByteArray::fromHex("0001");
    // The master's entry loses its name, yet the change still reports "Switch point", so the name
    // is taken from the file side. 0x40 is the 64 in the address 64.2.
    master.ports[5].device.parameters[1].name.clear();
    const QList<ConfigurationChange> changes = ConfigurationDiff::compare(file, master);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0].index, quint16(0x40));
    QCOMPARE(changes[0].subindex, quint8(2));
    QCOMPARE(changes[0].name, QStringLiteral("Switch point"));
}

QTEST_GUILESS_MAIN(TestConfigurationDiff)
#include "tst_configurationdiff.moc"
