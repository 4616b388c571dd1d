/*
 * Tests that a master configuration survives conversion to JSON and back, both in memory and
 * through files, and that the reader rejects malformed or out-of-range input. Each rejection is
 * reported as a problem that names the file, a JSON path and a message. Fixtures start from the
 * sample configuration: sampleJson serialises it, replaced edits one item at a nested path, and
 * with turns the edited tree back into bytes, so each hostile row differs from a valid document in
 * exactly one place. Other tests decode a handcrafted port block, check how many problems are
 * listed, and check the file-level limits.
 */
#include "SampleConfiguration.h"
#include "configuration/ConfigurationReader.h"
#include "configuration/ConfigurationWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// The name handed to fromJson; hostile checks that every first problem carries it back, and
// problemText expects it as the prefix of the problem text.
const QString kFile = QStringLiteral("plant.json");

QJsonObject sampleJson()
{
    // Going through the writer means every edit starts from exactly the document the writer
    // produces for the sample, not from a hand-kept copy.
    return QJsonDocument::fromJson(ConfigurationWriter::toJson(sampleConfiguration())).object();
}

// Replaces (or with an undefined value removes) the item at a path such as
// {"ports", 3, "validation", "deviceId"}.
QJsonValue replaced(const QJsonValue& at, const QVariantList& path, const QJsonValue& value)
{
    // An empty path means the current item is the one to replace, which ends the recursion. A
    // QJsonValue::Undefined value is passed back up so the object branch below can delete the key.
    if (path.isEmpty())
        return value;
    const QVariantList rest = path.mid(1);
    // An int selects an array element and anything else is used as an object key, so {"ports", 3}
    // indexes the ports array instead of looking up a key named "3".
    if (path.first().typeId() == QMetaType::Int) {
        QJsonArray array = at.toArray();
        const int i = path.first().toInt();
        // QJsonArray and QJsonObject are values, so each level edits a copy and returns it, and
        // the caller stores it in its own copy on the way back up.
        array.replace(i, replaced(array.at(i), rest, value));
        return array;
    }
    QJsonObject object = at.toObject();
    const QString key = path.first().toString();
    const QJsonValue inner = replaced(object.value(key), rest, value);
    // For example, with({"schemaVersion"}, QJsonValue::Undefined) yields the sample without a
    // schemaVersion key, while any defined value is inserted or overwrites.
    if (inner.isUndefined())
        object.remove(key);
    else
        object.insert(key, inner);
    return object;
}

// Returns the whole sample document as JSON bytes, with only the item at path changed.
QByteArray with(const QVariantList& path, const QJsonValue& value)
{
    return QJsonDocument(replaced(sampleJson(), path, value).toObject()).toJson();
}

QByteArray nested(int depth)
{
    // nested(3) gives "[[[]]]": depth opening brackets followed by depth closing ones.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

// Qt Test runs each slot in turn; every slot ending in _data supplies the rows for the slot of the
// same name without the suffix.
class TestConfiguration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void fileRoundTrip();
    void documentedFormat();
    void blockFieldsMatchCodec();
    void hostile_data();
    void hostile();
    void problemText();
    void fileLimits();
};

// One row keeps the full sample with its 224-byte block; the other strips it down to a 32-byte
// block.
void TestConfiguration::roundTrip_data()
{
    QTest::addColumn<bool>("ioLink");
    QTest::newRow("224-byte block") << true;
    QTest::newRow("32-byte block, nothing optional") << false;
}

void TestConfiguration::roundTrip()
{
    QFETCH(bool, ioLink);
    MasterConfiguration c = sampleConfiguration();
    // Every item that exists only alongside block entries or a read-back master is cleared: cycle
    // time, validation, device, raw block bytes, network and MAC. This way the round trip also
    // covers a configuration that carries none of the optional items.
    if (!ioLink) {
        c.blockHasEntries = false;
        for (auto& port : c.ports) {
            port.settings.cycleTime = 0;
            port.settings.validation = {};
            port.device = {};
        }
        c.blockBytes.clear();
        c.network = {};
        c.master.mac.clear();
    }
    const ConfigurationReadResult r =
        ConfigurationReader::fromJson(ConfigurationWriter::toJson(c), kFile);
    // value(0) returns a default-constructed problem when the list is empty, so the failure
    // message can be built without a bounds check.
    QVERIFY2(r.ok(), qPrintable(r.problems.value(0).text()));
    // Whole-struct equality, so any field the writer drops or the reader misreads fails here.
    QVERIFY(r.configuration == c);
}

void TestConfiguration::fileRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("master.json"));
    QString error;
    QVERIFY(ConfigurationWriter::writeFile(path, sampleConfiguration(), &error));
    // A second save replaces the first and leaves no temporary file behind.
    MasterConfiguration changed = sampleConfiguration();
    // Changes a decoded block field and then regenerates blockBytes from the decoded block, so the
    // raw bytes and the fields agree. The "block hex disagrees" row in hostile_data shows the
    // reader rejects them when they differ.
    changed.ports[7].settings.pin4Function = 0;
    changed.blockBytes = changed.block().toBytes();
    QVERIFY(ConfigurationWriter::writeFile(path, changed, &error));
    // Exactly one file remains in the directory, so the replacing save left nothing else beside
    // the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("master.json")});
    const ConfigurationReadResult r = ConfigurationReader::readFile(path);
    QVERIFY2(r.ok(), qPrintable(r.problems.value(0).text()));
    QVERIFY(r.configuration == changed);

    // Writing into a directory that does not exist must fail, and the error text must name the
    // path so the user can see which file was not saved.
    QVERIFY(!ConfigurationWriter::writeFile(dir.filePath(QStringLiteral("no/such/dir.json")),
                                            changed, &error));
    QVERIFY(error.contains(QStringLiteral("no/such/dir.json")));
}

void TestConfiguration::documentedFormat()
{
    // A file in the documented format, written without this tool: keys renamed in both the
    // writer and the reader would go unnoticed by a round trip.
    const ConfigurationReadResult r =
        ConfigurationReader::readFile(QStringLiteral(VYRK_TEST_DATA "/plant.json"));
    // Reading this fixed file checks the key names and the value encodings against the documented
    // layout, independently of the writer.
    QVERIFY2(r.ok(), qPrintable(r.problems.value(0).text()));
    const MasterConfiguration& c = r.configuration;
    QCOMPARE(c.master.orderNumber, QStringLiteral("QMPL10-8IOL"));
    QCOMPARE(c.master.mac, QByteArray::fromHex("001A2B3C4D5E"));
    // 0xC0A80064 is the address the diff test prints as 192.168.0.100.
    QCOMPARE(c.network.ip, quint32(0xC0A80064));
    QCOMPARE(c.network.gateway, quint32(0xC0A80001));
    QVERIFY(c.blockHasEntries);
    QCOMPARE(c.blockBytes.size(), 224);
    QCOMPARE(c.ports[3].settings.pin4Function, 3);
    QCOMPARE(c.ports[3].settings.pin2SafeState, 2);
    QCOMPARE(c.ports[3].settings.cycleTime, quint8(0x44));
    QCOMPARE(c.ports[3].settings.validation.deviceId, quint32(0x000103));
    QCOMPARE(c.ports[3].settings.validation.serialNumber, QStringLiteral("SN3"));
    // Port 1's pin configuration is stored as plain whole numbers: 512 for inputs and 1 for
    // outputs.
    QCOMPARE(c.ports[1].device.pinConfiguration.inputs, quint32(512));
    QCOMPARE(c.ports[1].device.pinConfiguration.outputs, quint32(1));
    QCOMPARE(c.ports[5].device.parameters.size(), 2);
    QCOMPARE(c.ports[5].device.parameters[1].index, quint16(64));
    QCOMPARE(c.ports[5].device.parameters[1].subindex, quint8(2));
    // Parameter values are stored as hexadecimal text and read back as raw bytes.
    QCOMPARE(c.ports[5].device.parameters[1].value, QByteArray::fromHex("01F4"));
    // The file has no device on port 0, so the reader must leave present false.
    QVERIFY(!c.ports[0].device.present);
}

void TestConfiguration::blockFieldsMatchCodec()
{
    // Port 5: pin 4 code 3, pin 2 code 1, safe states 2 and 0; entry with cycle time 0x44,
    // mode 1, vendor 0x0B7D, device 0x010203, serial "AB".
    QByteArray bytes(224, '\0');
    // Only port 5's fields are set and every other byte stays zero. The other ports therefore
    // decode to all zeros, and re-encoding must reproduce exactly these bytes.
    bytes[1] = char(3 << 2);
    bytes[3] = char(1 << 2);
    bytes[5] = char(2 << 2);
    // Entries follow the 32-byte header at 24 bytes per port, so port 5's entry starts at 32 + 24
    // * 5 = 152; with 8 ports that ends at 32 + 24 * 8 = 224. The multi-byte IDs are stored low
    // byte first: "7D0B" is vendor 0x0B7D and "030201" is device 0x010203.
    bytes.replace(32 + 24 * 5, 9,
                  QByteArray::fromHex("4401"
                                      "7D0B"
                                      "030201"
                                      "4142"));
    MasterConfiguration c;
    c.setBlock(PortFunctionBlock::fromBytes(reinterpret_cast<const quint8*>(bytes.constData()),
                                            int(bytes.size())));
    const MasterConfiguration::PortSettings& s = c.ports[5].settings;
    QCOMPARE(s.pin4Function, 3);
    QCOMPARE(s.pin2Function, 1);
    QCOMPARE(s.pin4SafeState, 2);
    QCOMPARE(s.pin2SafeState, 0);
    QCOMPARE(s.cycleTime, quint8(0x44));
    QCOMPARE(s.validation.mode, 1);
    QCOMPARE(s.validation.vendorId, quint16(0x0B7D));
    QCOMPARE(s.validation.deviceId, quint32(0x010203));
    QCOMPARE(s.validation.serialNumber, QStringLiteral("AB"));
    // Encoding the decoded block must give back the input unchanged, so no bit is dropped or moved
    // by the codec.
    QCOMPARE(c.block().toBytes(), bytes);
}

void TestConfiguration::hostile_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");

    // The path used for problems about the document as a whole, rather than about one item in it.
    const QString doc = JsonChecker::kDocumentPath;
    const QByteArray good = ConfigurationWriter::toJson(sampleConfiguration());
    // Each row gives the input bytes, the exact path of the first problem, and a text that its
    // message must contain.
    QTest::newRow("empty") << QByteArray() << doc << "is not valid JSON at line 1, column 1";
    QTest::newRow("truncated") << good.left(good.size() / 2) << doc << "is not valid JSON";
    QTest::newRow("not an object") << QByteArray("[1, 2]") << doc << "must be a JSON object";
    // The length is passed explicitly so the leading NUL byte does not cut the array short.
    QTest::newRow("binary") << QByteArray("\x00\xFF{}", 4) << doc << "is not valid JSON";
    // 5000 levels must be rejected as invalid JSON. The 200-level array in the next row is
    // accepted, because fromJson parses it while the row is built.
    QTest::newRow("deep nesting") << QByteArray("{\"x\":" + nested(5000) + "}") << doc
                                  << "is not valid JSON";
    // The deep array parses, so the reader must report the key as unknown rather than fail on its
    // contents.
    QTest::newRow("deep nesting in an unknown item")
        << with({"ports", 0, "extra"}, QJsonDocument::fromJson(nested(200)).array())
        << "ports[0].extra"
        << "unknown item";

    QTest::newRow("no schema version")
        << with({"schemaVersion"}, QJsonValue::Undefined) << "schemaVersion"
        << "missing";
    QTest::newRow("newer schema") << with({"schemaVersion"}, 2) << "schemaVersion"
                                  << "is 2; this version of the tool reads only 1";
    // Type errors name what was found, here text instead of a number.
    QTest::newRow("schema as text") << with({"schemaVersion"}, "1") << "schemaVersion"
                                    << "must be a whole number from 1 to 1000000, found text";
    QTest::newRow("fractional schema") << with({"schemaVersion"}, 1.5) << "schemaVersion"
                                       << "must be a whole number from 1 to 1000000, found 1.5";
    QTest::newRow("unknown top-level item") << with({"comment"}, "hi") << "comment"
                                            << "unknown item";
    // Keys that cannot be written after a dot are quoted in brackets, so an empty key appears as
    // ports[4][""].
    QTest::newRow("empty key") << with({"ports", 4, ""}, 1) << "ports[4][\"\"]"
                               << "unknown item";
    QTest::newRow("key with quote and newline")
        << with({"master", "a\"b\nc"}, 1) << "master[\"a\\\"b\\u000ac\"]"
        << "unknown item";
    // A 1000-character key is cut to 40 characters followed by "...", which keeps the path short.
    QTest::newRow("long key") << with({QString(1000, u'k')}, 1)
                              << "[\"" + QString(40, u'k') + "...\"]"
                              << "unknown item";

    QTest::newRow("no master") << with({"master"}, QJsonValue::Undefined) << "master"
                               << "missing";
    QTest::newRow("empty order number")
        << with({"master", "orderNumber"}, "") << "master.orderNumber"
        << "must not be empty";
    QTest::newRow("long order number")
        << with({"master", "orderNumber"}, QString(65, u'Q')) << "master.orderNumber"
        << "must be at most 64 characters long, found 65";
    QTest::newRow("control character")
        << with({"master", "orderNumber"}, "QMPL10\n") << "master.orderNumber"
        << "must not hold control characters";
    QTest::newRow("lone surrogate")
        << QByteArray(with({"master", "hardwareVersion"}, "V1").replace("\"V1\"", "\"\\ud800\""))
        << "master.hardwareVersion"
        << "is not valid Unicode text";
    // A MAC is text holding six colon-separated hexadecimal pairs, or is empty; five pairs are
    // rejected.
    QTest::newRow("short MAC") << with({"master", "mac"}, "00:1A:2B:3C:4D") << "master.mac"
                               << "must be empty or six hexadecimal pairs";
    QTest::newRow("MAC as number") << with({"master", "mac"}, 12) << "master.mac"
                                   << "must be text, found a number";

    QTest::newRow("network as list") << with({"network"}, QJsonArray{}) << "network"
                                     << "must be an object or null, found a list";
    QTest::newRow("octet too large") << with({"network", "ip"}, "192.168.0.256") << "network.ip"
                                     << "must be an IPv4 address";
    // An octet with a leading zero is rejected even though its value is in range.
    QTest::newRow("leading zero") << with({"network", "gateway"}, "192.168.0.01")
                                  << "network.gateway"
                                  << "must be an IPv4 address";
    QTest::newRow("short address") << with({"network", "mask"}, "255.255") << "network.mask"
                                   << "must be an IPv4 address";

    QTest::newRow("block length") << with({"portBlock", "length"}, 100) << "portBlock.length"
                                  << "must be 32 or 224, found 100";
    // 448 is two hexadecimal digits for each of the 224 bytes.
    QTest::newRow("block hex short") << with({"portBlock", "hex"}, "00") << "portBlock.hex"
                                     << "must be 448 hexadecimal digits";
    // Only the decoded field changes while portBlock.hex keeps the sample's value, so the reader
    // must cross-check each field against the hex.
    QTest::newRow("block hex disagrees")
        << with({"ports", 3, "pin4Function"}, 0) << "ports[3].pin4Function"
        << "is 0 but portBlock.hex holds 3";

    QTest::newRow("seven ports") << with({"ports"}, QJsonArray{1, 2, 3, 4, 5, 6, 7}) << "ports"
                                 << "must hold 8 ports, found 7";
    QJsonArray many;
    for (int i = 0; i < 100000; ++i)
        many.append(QJsonObject{});
    // 100000 entries are reported by their count against the limit of 8.
    QTest::newRow("huge port list") << with({"ports"}, many) << "ports"
                                    << "must hold at most 8 entries, found 100000";
    QTest::newRow("port as number") << with({"ports", 2}, 5) << "ports[2]"
                                    << "must be an object, found a number";
    QTest::newRow("pin function too large")
        << with({"ports", 1, "pin2Function"}, 4) << "ports[1].pin2Function"
        << "must be a whole number from 0 to 3, found 4";
    QTest::newRow("negative safe state")
        << with({"ports", 0, "pin4SafeState"}, -1) << "ports[0].pin4SafeState"
        << "must be a whole number from 0 to 2, found -1";
    // The found value is printed to 17 significant digits, which is why 1e300 appears as
    // 1.0000000000000001e+300.
    QTest::newRow("huge number") << with({"ports", 0, "pin4Function"}, 1e300)
                                 << "ports[0].pin4Function"
                                 << "found 1.0000000000000001e+300";
    // 0xC0 is 192, one above the highest value the message allows.
    QTest::newRow("reserved cycle time base")
        << with({"ports", 6, "cycleTime"}, 0xC0) << "ports[6].cycleTime"
        << "must be a whole number from 0 to 191";
    QTest::newRow("validation mode")
        << with({"ports", 3, "validation", "mode"}, 3) << "ports[3].validation.mode"
        << "must be a whole number from 0 to 2, found 3";
    // Seven digits, one more than the six a device ID takes.
    QTest::newRow("device ID too long")
        << with({"ports", 3, "validation", "deviceId"}, "1000000") << "ports[3].validation.deviceId"
        << "must be 6 hexadecimal digits, found \"1000000\"";
    QTest::newRow("vendor ID not hex")
        << with({"ports", 4, "validation", "vendorId"}, "0B7G") << "ports[4].validation.vendorId"
        << "must be 4 hexadecimal digits";
    QTest::newRow("serial too long")
        << with({"ports", 0, "validation", "serialNumber"}, "12345678901234567")
        << "ports[0].validation.serialNumber"
        << "must be at most 16 characters long";
    // Six characters are within the 16-character limit, but each takes 3 bytes in UTF-8, giving 18
    // bytes in a 16-byte field.
    QTest::newRow("serial does not fit")
        << with({"ports", 0, "validation", "serialNumber"},
                QStringLiteral("\u4E2D\u6587\u4E2D\u6587\u4E2D\u6587"))
        << "ports[0].validation.serialNumber"
        << "does not fit the 16 bytes";
    // With only a length of 32, the sample's per-port entry items become unknown; the first one
    // met is ports[0].cycleTime.
    QTest::newRow("validation in a 32-byte block")
        << with({"portBlock"}, QJsonObject{{"length", 32}}) << "ports[0].cycleTime"
        << "unknown item";
    QTest::newRow("unknown port item")
        << with({"ports", 3, "pin4Functon"}, 1) << "ports[3].pin4Functon"
        << "unknown item";

    QTest::newRow("device vendor ID")
        << with({"ports", 5, "device", "vendorId"}, "A1C") << "ports[5].device.vendorId"
        << "must be 4 hexadecimal digits, found \"A1C\"";
    // The message limits pin configurations to vendor 0B7D, so port 5's sample device must have
    // another vendor.
    QTest::newRow("foreign pin configuration")
        << with({"ports", 5, "device", "pinConfiguration"}, QJsonObject{{"inputs", 1}})
        << "ports[5].device.pinConfiguration"
        << "exists only for devices with vendor ID 0B7D";
    // 4294967296 is 2^32, one past the largest 32-bit value.
    QTest::newRow("channel bits beyond 32")
        << with({"ports", 1, "device", "pinConfiguration", "inputs"}, 4294967296.0)
        << "ports[1].device.pinConfiguration.inputs"
        << "must be a whole number from 0 to 4294967295";
    QTest::newRow("parameter index")
        << with({"ports", 5, "device", "parameters", 1, "index"}, 65536)
        << "ports[5].device.parameters[1].index"
        << "must be a whole number from 0 to 65535";
    QTest::newRow("parameter subindex")
        << with({"ports", 5, "device", "parameters", 0, "subindex"}, 256)
        << "ports[5].device.parameters[0].subindex"
        << "must be a whole number from 0 to 255";
    // Three digits cannot form whole bytes.
    QTest::newRow("parameter value odd")
        << with({"ports", 5, "device", "parameters", 1, "value"}, "1F4")
        << "ports[5].device.parameters[1].value"
        << "must be 1 to 232 bytes";
    QTest::newRow("parameter value empty")
        << with({"ports", 5, "device", "parameters", 1, "value"}, "")
        << "ports[5].device.parameters[1].value"
        << "must be 1 to 232 bytes";
    // 466 characters exceed 464, which is twice the 232-byte maximum, so the text length is
    // checked before the value is decoded.
    QTest::newRow("parameter value too long")
        << with({"ports", 5, "device", "parameters", 1, "value"}, QString(466, u'0'))
        << "ports[5].device.parameters[1].value"
        << "must be at most 464 characters long";
    // Makes the second parameter repeat the first one's address, 24.0, so the duplicate is
    // reported at the later entry.
    QTest::newRow("parameter twice")
        << with({"ports", 5, "device", "parameters", 1},
                QJsonObject{{"index", 24}, {"subindex", 0}, {"value", "00"}, {"name", ""}})
        << "ports[5].device.parameters[1]"
        << "index 24, subindex 0 is listed twice";
    QJsonArray parameters;
    // Indexes 0 to 1024 are all distinct, so only the count limit can trigger.
    for (int i = 0; i < 1025; ++i)
        parameters.append(
            QJsonObject{{"index", i}, {"subindex", 0}, {"value", "00"}, {"name", ""}});
    QTest::newRow("too many parameters")
        << with({"ports", 5, "device", "parameters"}, parameters) << "ports[5].device.parameters"
        << "must hold at most 1024 entries, found 1025";
}

void TestConfiguration::hostile()
{
    QFETCH(QByteArray, json);
    const ConfigurationReadResult r = ConfigurationReader::fromJson(json, kFile);
    // Only the first problem is checked. The configuration must be default-constructed, so a
    // failed read returns nothing partial.
    QVERIFY(!r.ok());
    const ConfigurationProblem& first = r.problems.first();
    QCOMPARE(first.file, kFile);
    QTEST(first.path, "path");
    QFETCH(QString, message);
    QVERIFY2(first.message.contains(message), qPrintable(first.message));
    QVERIFY(r.configuration == MasterConfiguration{});
}

void TestConfiguration::problemText()
{
    // Every problem is listed, up to a bound, so that one reading shows what to correct.
    QJsonValue root = sampleJson();
    // 8 ports times 7 keys gives 56 problems. -5 is out of range for the five known fields, and
    // "extra" and "more" are unknown items.
    for (int port = 0; port < 8; ++port) {
        for (const char* key : {"pin4Function", "pin2Function", "pin4SafeState", "pin2SafeState",
                                "cycleTime", "extra", "more"})
            root = replaced(root, {"ports", port, key}, -5);
    }
    const ConfigurationReadResult r =
        ConfigurationReader::fromJson(QJsonDocument(root.toObject()).toJson(), kFile);
    // kMaxProblems entries are listed, plus one summary line. Since the summary counts 6 further
    // problems, 56 - 6 = 50 are listed.
    QCOMPARE(r.problems.size(), JsonChecker::kMaxProblems + 1);
    // The port's unknown item is listed before its out-of-range values, even though cycleTime
    // sorts earlier by key.
    QCOMPARE(r.problems.first().text(), QStringLiteral("plant.json: ports[0].extra: unknown item"));
    QCOMPARE(r.problems.last().message, QStringLiteral("6 further problems not listed"));
}

void TestConfiguration::fileLimits()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.json"));
    ConfigurationReadResult r = ConfigurationReader::readFile(missing);
    // A missing file gives exactly one problem, which carries the full path as its file.
    QCOMPARE(r.problems.size(), 1);
    QCOMPARE(r.problems.first().file, missing);
    QVERIFY(r.problems.first().message.startsWith(QStringLiteral("cannot be opened")));

    const QString large = dir.filePath(QStringLiteral("large.json"));
    QFile file(large);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // resize alone makes the file one byte over the limit, with no content needed.
    QVERIFY(file.resize(ConfigurationReader::kMaxFileBytes + 1));
    file.close();
    r = ConfigurationReader::readFile(large);
    QCOMPARE(r.problems.size(), 1);
    // 8388608 is kMaxFileBytes, printed in the message.
    QCOMPARE(r.problems.first().message, QStringLiteral("is larger than 8388608 bytes"));
}

QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_configuration.moc"
