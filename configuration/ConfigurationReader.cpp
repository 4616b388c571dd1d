/*
 * Turns the bytes of a configuration file into a MasterConfiguration, or into the list of
 * everything wrong with them. readFile bounds and reads the file and hands the bytes to fromJson,
 * which parses them and runs a fresh reader over the root object. readDocument then walks the
 * sections in a fixed order, each read going through the shared JsonChecker, which records
 * problems as it goes. m_config is filled even while problems pile up, and fromJson discards it
 * when any problem was recorded. portBlock is read before ports, since its length decides which
 * port members are allowed, and the hex cross-check runs last.
 */
#include "configuration/ConfigurationReader.h"

#include "configuration/ValueText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

namespace {

using Config = MasterConfiguration;

// The maker's IO-Link vendor ID: only its modules have a pin configuration.
const QString kMakerVendorId = QStringLiteral("0B7D");

// Turns a parser byte offset into a 1-based position for messages; columns count bytes, not
// characters. For "{\n  x" and offset 4, one newline lies before the offset, so the line is 2, and
// that newline is at index 1, so the column is 4 - 2 + 1 = 3, the x. With no newline, lastIndexOf
// gives -1 and the column is offset + 1.
QString lineAndColumn(const QByteArray& json, qsizetype offset)
{
    // Keeps the view inside the buffer whatever offset the parser reports.
    offset = std::clamp<qsizetype>(offset, 0, json.size());
    const QByteArrayView before(json.constData(), offset);
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = offset - (before.lastIndexOf('\n') + 1) + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

} // namespace

// Every problem this reader records is labelled with fileName; m_config starts
// default-constructed.
ConfigurationReader::ConfigurationReader(const QString& fileName) : m_check(fileName) {}

// Problems with the file itself are reported at the document path, with an empty configuration.
ConfigurationReadResult ConfigurationReader::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{},
                {{path, JsonChecker::kDocumentPath,
                  QStringLiteral("cannot be opened: %1").arg(file.errorString())}}};
    const QString tooLarge = QStringLiteral("is larger than %1 bytes").arg(kMaxFileBytes);
    // The reported size is checked before any byte is read, so an oversized file is refused
    // without loading it.
    if (file.size() > kMaxFileBytes)
        return {{}, {{path, JsonChecker::kDocumentPath, tooLarge}}};
    // A file may grow, or report no size, after it was opened.
    const QByteArray json = file.read(kMaxFileBytes + 1);
    // Reading one byte past the limit lets a file that grew after the size check be caught here,
    // rather than being cut silently at the limit and parsed in part.
    if (json.size() > kMaxFileBytes)
        return {{}, {{path, JsonChecker::kDocumentPath, tooLarge}}};
    // A read error is reported rather than parsing whatever part of the file arrived.
    if (file.error() != QFileDevice::NoError)
        return {{},
                {{path, JsonChecker::kDocumentPath,
                  QStringLiteral("cannot be read: %1").arg(file.errorString())}}};
    return fromJson(json, path);
}

// Also the entry point for ConfigurationWriter's round-trip check, whose bytes never pass through
// readFile, so the size bound is applied again here.
ConfigurationReadResult ConfigurationReader::fromJson(const QByteArray& json,
                                                      const QString& fileName)
{
    if (json.size() > kMaxFileBytes)
        return {{},
                {{fileName, JsonChecker::kDocumentPath,
                  QStringLiteral("is larger than %1 bytes").arg(kMaxFileBytes)}}};
    // error.offset is a byte offset into json, which lineAndColumn turns into a line and column
    // for the message.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return {{},
                {{fileName, JsonChecker::kDocumentPath,
                  QStringLiteral("is not valid JSON at %1: %2")
                      .arg(lineAndColumn(json, error.offset), error.errorString())}}};
    // An array or a scalar at the top level is refused before any member is looked at.
    if (!document.isObject())
        return {{},
                {{fileName, JsonChecker::kDocumentPath, QStringLiteral("must be a JSON object")}}};

    // Each call uses its own reader, so no problems or values carry over from one file to the
    // next.
    ConfigurationReader reader(fileName);
    reader.readDocument(document.object());
    // A single problem discards the whole configuration: the caller gets either a fully checked
    // configuration or none.
    if (reader.m_check.hasProblems())
        return {{}, reader.m_check.problems()};
    return {reader.m_config, {}};
}

void ConfigurationReader::readDocument(const QJsonObject& root)
{
    // Nothing else is read from a file of another version.
    if (!readSchemaVersion(root))
        return;
    // Unknown top-level members are reported, but reading goes on, so one run lists as many
    // problems as it can.
    m_check.onlyKnown(root, {},
                      {QStringLiteral("schemaVersion"), QStringLiteral("application"),
                       QStringLiteral("master"), QStringLiteral("network"),
                       QStringLiteral("portBlock"), QStringLiteral("ports")});
    // application is optional; when present it is checked for length and control characters, and
    // its text is then dropped.
    if (root.contains(QStringLiteral("application"))) {
        QString ignored;
        m_check.text(root, {}, QStringLiteral("application"), kMaxTextLength, &ignored);
    }
    // readPortBlock sets blockHasEntries, which readPorts then uses to decide whether cycleTime
    // and validation are allowed and read.
    readMaster(root);
    readNetwork(root);
    readPortBlock(root);
    readPorts(root);
    // The cross-check compares the hex with the named values, which are all known to have been
    // read only when no problem exists.
    if (!m_check.hasProblems())
        checkBlockBytes();
}

// Returns false, which stops readDocument, when schemaVersion is missing, is not a whole number
// from 1 to 1000000, or differs from the one version this build reads.
bool ConfigurationReader::readSchemaVersion(const QJsonObject& root)
{
    qint64 version = 0;
    if (!m_check.integer(root, {}, QStringLiteral("schemaVersion"), 1, 1000000, &version))
        return false;
    if (version != Config::kSchemaVersion) {
        m_check.problem(QStringLiteral("schemaVersion"),
                        QStringLiteral("is %1; this version of the tool reads only %2")
                            .arg(version)
                            .arg(Config::kSchemaVersion));
        return false;
    }
    m_config.schemaVersion = int(version);
    return true;
}

void ConfigurationReader::readMaster(const QJsonObject& root)
{
    const QString at = QStringLiteral("master");
    QJsonObject master;
    // master is required; when it is missing or not an object, the checker has already recorded
    // that.
    if (!m_check.object(root, {}, at, &master))
        return;
    m_check.onlyKnown(master, at,
                      {QStringLiteral("orderNumber"), QStringLiteral("hardwareVersion"),
                       QStringLiteral("firmwareVersion"), QStringLiteral("mac")});
    Config::Identity& id = m_config.master;
    // An orderNumber that is present but empty gets its own problem; a missing one was already
    // reported by text().
    if (m_check.text(master, at, QStringLiteral("orderNumber"), kMaxTextLength, &id.orderNumber) &&
        id.orderNumber.isEmpty())
        m_check.problem(JsonChecker::member(at, QStringLiteral("orderNumber")),
                        QStringLiteral("must not be empty"));
    // Informational, never written: kept as the master reported them.
    m_check.text(master, at, QStringLiteral("hardwareVersion"), kMaxTextLength, &id.hardwareVersion,
                 JsonChecker::Controls::Kept);
    m_check.text(master, at, QStringLiteral("firmwareVersion"), kMaxTextLength, &id.firmwareVersion,
                 JsonChecker::Controls::Kept);
    QString mac;
    // An empty mac is accepted and leaves id.mac as it was, which the writer writes back as an
    // empty string; any other text must parse as a MAC address.
    if (m_check.text(master, at, QStringLiteral("mac"), kMaxTextLength, &mac) && !mac.isEmpty() &&
        !ValueText::parseMac(mac, &id.mac))
        m_check.problem(JsonChecker::member(at, QStringLiteral("mac")),
                        QStringLiteral("must be empty or six hexadecimal pairs such as "
                                       "00:1A:2B:3C:4D:5E, found \"%1\"")
                            .arg(mac));
}

void ConfigurationReader::readNetwork(const QJsonObject& root)
{
    const QString at = QStringLiteral("network");
    QJsonObject network;
    bool isNull = false;
    // A null network leaves network.present unset and the addresses unread; the writer writes null
    // for it in turn.
    if (!m_check.objectOrNull(root, {}, at, &network, &isNull) || isNull)
        return;
    m_check.onlyKnown(network, at,
                      {QStringLiteral("ip"), QStringLiteral("mask"), QStringLiteral("gateway")});
    Config::Network& n = m_config.network;
    n.present = true;
    // Each address is parsed straight into its field of m_config.network through the pointer.
    const std::pair<QString, quint32*> addresses[] = {
        {QStringLiteral("ip"), &n.ip},
        {QStringLiteral("mask"), &n.mask},
        {QStringLiteral("gateway"), &n.gateway},
    };
    for (const auto& [key, value] : addresses) {
        QString text;
        // parseIpv4 runs only on text that text() accepted, so a missing or non-text address
        // yields one problem, not two.
        if (m_check.text(network, at, key, kMaxTextLength, &text) &&
            !ValueText::parseIpv4(text, value))
            m_check.problem(JsonChecker::member(at, key),
                            QStringLiteral("must be an IPv4 address such as 192.168.0.100, "
                                           "found \"%1\"")
                                .arg(text));
    }
}

void ConfigurationReader::readPortBlock(const QJsonObject& root)
{
    const QString at = QStringLiteral("portBlock");
    QJsonObject block;
    if (!m_check.object(root, {}, at, &block))
        return;
    m_check.onlyKnown(block, at, {QStringLiteral("length"), QStringLiteral("hex")});
    qint64 length = 0;
    // When length fails this check, blockHasEntries keeps its default and readPorts works with
    // that; the problem already rules out a result.
    if (!m_check.integer(block, at, QStringLiteral("length"), 0, PortFunctionBlock::kMaxLength,
                         &length))
        return;
    // Only the two lengths named by PortFunctionBlock are accepted; any other length in range is
    // its own problem.
    if (length != PortFunctionBlock::kHeaderLength && length != PortFunctionBlock::kIoLinkLength) {
        m_check.problem(JsonChecker::member(at, QStringLiteral("length")),
                        QStringLiteral("must be %1 or %2, found %3")
                            .arg(PortFunctionBlock::kHeaderLength)
                            .arg(PortFunctionBlock::kIoLinkLength)
                            .arg(length));
        return;
    }
    // With entries, each port must also carry cycleTime and validation; without them those two
    // members are unknown items.
    m_config.blockHasEntries = length == PortFunctionBlock::kIoLinkLength;
    // hex is optional; without it blockBytes stays empty and checkBlockBytes has nothing to
    // compare.
    if (!block.contains(QStringLiteral("hex")))
        return;
    QString hex;
    if (!m_check.text(block, at, QStringLiteral("hex"), 2 * PortFunctionBlock::kMaxLength, &hex))
        return;
    // The digit count must match length exactly, two digits per byte: a length of N needs 2N
    // digits, whatever parseHexBytes would accept.
    if (hex.size() != 2 * length || !ValueText::parseHexBytes(hex, &m_config.blockBytes))
        m_check.problem(JsonChecker::member(at, QStringLiteral("hex")),
                        QStringLiteral("must be %1 hexadecimal digits").arg(2 * length));
}

void ConfigurationReader::readPorts(const QJsonObject& root)
{
    const QString at = QStringLiteral("ports");
    QJsonArray ports;
    // The array is capped at kPortCount entries, and the count must then equal it exactly, so
    // m_config.ports[i] below stays in range.
    if (!m_check.array(root, {}, at, Config::kPortCount, &ports))
        return;
    if (ports.size() != Config::kPortCount) {
        m_check.problem(at, QStringLiteral("must hold %1 ports, found %2")
                                .arg(Config::kPortCount)
                                .arg(ports.size()));
        return;
    }
    for (int i = 0; i < Config::kPortCount; ++i) {
        const QString portAt = JsonChecker::element(at, i);
        // A non-object port is reported and skipped, so the remaining ports are still checked.
        if (!ports.at(i).isObject()) {
            m_check.problem(portAt, QStringLiteral("must be an object, found %1")
                                        .arg(JsonChecker::typeName(ports.at(i))));
            continue;
        }
        const QJsonObject port = ports.at(i).toObject();
        QStringList known = {QStringLiteral("pin4Function"), QStringLiteral("pin2Function"),
                             QStringLiteral("pin4SafeState"), QStringLiteral("pin2SafeState"),
                             QStringLiteral("device")};
        if (m_config.blockHasEntries)
            known += {QStringLiteral("cycleTime"), QStringLiteral("validation")};
        m_check.onlyKnown(port, portAt, known);
        readPortSettings(port, portAt, &m_config.ports[i].settings);
        readDevice(port, portAt, &m_config.ports[i].device);
    }
}

void ConfigurationReader::readPortSettings(const QJsonObject& port, const QString& at,
                                           Config::PortSettings* settings)
{
    // Pin functions are two-bit codes; safe states are "0", "1" and "Last Value".
    const std::tuple<QString, qint64, int*> codes[] = {
        {QStringLiteral("pin4Function"), 3, &settings->pin4Function},
        {QStringLiteral("pin2Function"), 3, &settings->pin2Function},
        {QStringLiteral("pin4SafeState"), 2, &settings->pin4SafeState},
        {QStringLiteral("pin2SafeState"), 2, &settings->pin2SafeState},
    };
    // Each code is stored only when its range check passes; a failed one keeps the field's earlier
    // value, and its problem decides the result.
    for (const auto& [key, max, value] : codes) {
        qint64 code = 0;
        if (m_check.integer(port, at, key, 0, max, &code))
            *value = int(code);
    }
    // A header-only block has no per-port entries to read.
    if (!m_config.blockHasEntries)
        return;
    qint64 cycle = 0;
    // The bound kMaxCycleTime keeps the reserved time base out and makes the cast to quint8
    // lossless.
    if (m_check.integer(port, at, QStringLiteral("cycleTime"), 0, kMaxCycleTime, &cycle))
        settings->cycleTime = quint8(cycle);
    readValidation(port, at, &settings->validation);
}

void ConfigurationReader::readValidation(const QJsonObject& port, const QString& portAt,
                                         Config::Validation* validation)
{
    QJsonObject v;
    if (!m_check.object(port, portAt, QStringLiteral("validation"), &v))
        return;
    const QString at = JsonChecker::member(portAt, QStringLiteral("validation"));
    m_check.onlyKnown(v, at,
                      {QStringLiteral("mode"), QStringLiteral("vendorId"),
                       QStringLiteral("deviceId"), QStringLiteral("serialNumber")});
    qint64 mode = 0;
    // Validation modes are 0 to 2; anything else is a problem at validation.mode.
    if (m_check.integer(v, at, QStringLiteral("mode"), 0, 2, &mode))
        validation->mode = int(mode);
    quint32 vendor = 0;
    // The vendor ID is parsed into a quint32 by hexNumber and then narrowed to the quint16 field.
    if (hexNumber(v, at, QStringLiteral("vendorId"), PortFunctionBlock::kVendorIdDigits, &vendor))
        validation->vendorId = quint16(vendor);
    hexNumber(v, at, QStringLiteral("deviceId"), PortFunctionBlock::kDeviceIdDigits,
              &validation->deviceId);
    QString serial;
    // The character limit alone does not settle the fit: serialBytes decides whether the text fits
    // the entry's bytes.
    if (!m_check.text(v, at, QStringLiteral("serialNumber"), PortFunctionBlock::kSerialLength,
                      &serial))
        return;
    QByteArray bytes;
    if (!PortFunctionBlock::serialBytes(serial, &bytes)) {
        m_check.problem(JsonChecker::member(at, QStringLiteral("serialNumber")),
                        QStringLiteral("does not fit the %1 bytes of the port entry")
                            .arg(PortFunctionBlock::kSerialLength));
        return;
    }
    // serialNumber is stored only after both checks pass; the encoded bytes are not kept.
    validation->serialNumber = serial;
}

void ConfigurationReader::readDevice(const QJsonObject& port, const QString& portAt,
                                     Config::Device* device)
{
    const QString at = JsonChecker::member(portAt, QStringLiteral("device"));
    QJsonObject d;
    bool isNull = false;
    // A null device means nothing is recorded for the port, and device->present stays unset.
    if (!m_check.objectOrNull(port, portAt, QStringLiteral("device"), &d, &isNull) || isNull)
        return;
    device->present = true;
    const std::pair<QString, QString*> texts[] = {
        {QStringLiteral("vendorId"), &device->vendorId},
        {QStringLiteral("vendorName"), &device->vendorName},
        {QStringLiteral("vendorText"), &device->vendorText},
        {QStringLiteral("productName"), &device->productName},
        {QStringLiteral("productId"), &device->productId},
        {QStringLiteral("productText"), &device->productText},
        {QStringLiteral("serialNumber"), &device->serialNumber},
        {QStringLiteral("hardwareRevision"), &device->hardwareRevision},
        {QStringLiteral("firmwareRevision"), &device->firmwareRevision},
        {QStringLiteral("applicationSpecificTag"), &device->applicationSpecificTag},
    };
    // The known list is built from the same table, so a text field added to texts is also accepted
    // by onlyKnown.
    QStringList known = {QStringLiteral("pinConfiguration"), QStringLiteral("parameters")};
    for (const auto& [key, value] : texts)
        known.append(key);
    m_check.onlyKnown(d, at, known);
    bool vendorOk = false;
    for (const auto& [key, value] : texts) {
        // Device texts are kept as the device reported them, so control characters are allowed
        // here.
        const bool ok =
            m_check.text(d, at, key, kMaxTextLength, value, JsonChecker::Controls::Kept);
        // Only vendorId's result is remembered, to gate its hex check and the pin-configuration
        // check.
        if (value == &device->vendorId)
            vendorOk = ok;
    }
    quint32 ignored = 0;
    // vendorId is stored as text but must still be 4 hexadecimal digits; the parsed number is
    // thrown away.
    if (vendorOk && !ValueText::parseHexNumber(device->vendorId, 4, &ignored))
        m_check.problem(
            JsonChecker::member(at, QStringLiteral("vendorId")),
            QStringLiteral("must be 4 hexadecimal digits, found \"%1\"").arg(device->vendorId));
    readPinConfiguration(d, at, &device->pinConfiguration);
    // A pin configuration is allowed only for the maker's vendor ID, compared case-insensitively
    // so that 0b7d matches too; the check is skipped when vendorId could not be read at all.
    if (device->pinConfiguration.present && vendorOk &&
        device->vendorId.compare(kMakerVendorId, Qt::CaseInsensitive) != 0)
        m_check.problem(
            JsonChecker::member(at, QStringLiteral("pinConfiguration")),
            QStringLiteral("exists only for devices with vendor ID %1").arg(kMakerVendorId));
    readParameters(d, at, &device->parameters);
}

void ConfigurationReader::readPinConfiguration(const QJsonObject& device, const QString& deviceAt,
                                               Config::PinConfiguration* pins)
{
    const QString at = JsonChecker::member(deviceAt, QStringLiteral("pinConfiguration"));
    QJsonObject p;
    bool isNull = false;
    if (!m_check.objectOrNull(device, deviceAt, QStringLiteral("pinConfiguration"), &p, &isNull) ||
        isNull)
        return;
    pins->present = true;
    m_check.onlyKnown(p, at, {QStringLiteral("inputs"), QStringLiteral("outputs")});
    qint64 value = 0;
    // The bounds cover the whole quint32 range, so the cast keeps the value.
    if (m_check.integer(p, at, QStringLiteral("inputs"), 0, 0xFFFFFFFF, &value))
        pins->inputs = quint32(value);
    // outputs is optional; hasOutputs records that the key was there, so the writer writes it back
    // only then.
    if (!p.contains(QStringLiteral("outputs")))
        return;
    // hasOutputs is set from the key's presence, before its value is checked.
    pins->hasOutputs = true;
    if (m_check.integer(p, at, QStringLiteral("outputs"), 0, 0xFFFFFFFF, &value))
        pins->outputs = quint32(value);
}

void ConfigurationReader::readParameters(const QJsonObject& device, const QString& deviceAt,
                                         QList<Config::DeviceParameter>* parameters)
{
    const QString at = JsonChecker::member(deviceAt, QStringLiteral("parameters"));
    QJsonArray list;
    // A list longer than kMaxParameters is refused whole, before any item is looked at.
    if (!m_check.array(device, deviceAt, QStringLiteral("parameters"), kMaxParameters, &list))
        return;
    QSet<quint32> seen;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString itemAt = JsonChecker::element(at, i);
        if (!list.at(i).isObject()) {
            m_check.problem(itemAt, QStringLiteral("must be an object, found %1")
                                        .arg(JsonChecker::typeName(list.at(i))));
            continue;
        }
        const QJsonObject item = list.at(i).toObject();
        m_check.onlyKnown(item, itemAt,
                          {QStringLiteral("index"), QStringLiteral("subindex"),
                           QStringLiteral("value"), QStringLiteral("name")});
        Config::DeviceParameter parameter;
        qint64 index = 0;
        qint64 subindex = 0;
        // index and subindex are both read, so each bad one gets its own problem; a failed read
        // leaves its variable at 0 for the casts below.
        const bool indexOk =
            m_check.integer(item, itemAt, QStringLiteral("index"), 0, 0xFFFF, &index);
        const bool subindexOk =
            m_check.integer(item, itemAt, QStringLiteral("subindex"), 0, 0xFF, &subindex);
        parameter.index = quint16(index);
        parameter.subindex = quint8(subindex);
        QString value;
        // The text limit of 2 * kMaxValueBytes digits caps the value at kMaxValueBytes bytes; an
        // empty value is refused, as is one parseHexBytes rejects.
        if (m_check.text(item, itemAt, QStringLiteral("value"), 2 * kMaxValueBytes, &value) &&
            (value.isEmpty() || !ValueText::parseHexBytes(value, &parameter.value)))
            m_check.problem(JsonChecker::member(itemAt, QStringLiteral("value")),
                            QStringLiteral("must be 1 to %1 bytes as pairs of hexadecimal "
                                           "digits")
                                .arg(kMaxValueBytes));
        // name is required like the other members: text of at most kMaxNameLength characters with
        // no control characters.
        m_check.text(item, itemAt, QStringLiteral("name"), kMaxNameLength, &parameter.name);
        // Duplicates are looked for only when both parts are valid, so a bad number is not also
        // reported as a clash.
        if (indexOk && subindexOk) {
            // subindex fits in 8 bits, so the shift gives each pair its own key: index 0x0010 with
            // subindex 2 becomes 0x1002.
            const quint32 key = quint32(index) << 8 | quint32(subindex);
            if (seen.contains(key))
                m_check.problem(itemAt, QStringLiteral("index %1, subindex %2 is listed twice")
                                            .arg(index)
                                            .arg(subindex));
            seen.insert(key);
        }
        // Items with problems are still appended; the list is discarded with everything else when
        // any problem exists.
        parameters->append(parameter);
    }
}

// Decodes portBlock.hex into a separate configuration and compares, port by port, the values it
// holds with the ones named in the file; each difference is a problem at the named field, so a
// file cannot say one thing in its named values and another in its raw bytes.
void ConfigurationReader::checkBlockBytes()
{
    const QByteArray& bytes = m_config.blockBytes;
    if (bytes.isEmpty())
        return;
    Config fromHex;
    fromHex.setBlock(PortFunctionBlock::fromBytes(reinterpret_cast<const quint8*>(bytes.data()),
                                                  int(bytes.size())));
    for (int port = 0; port < Config::kPortCount; ++port) {
        const auto named =
            Config::namedFields(m_config.ports[port].settings, m_config.blockHasEntries);
        const auto hex = Config::namedFields(fromHex.ports[port].settings, fromHex.blockHasEntries);
        // Fields are matched by their position in the two lists that namedFields returns.
        for (qsizetype i = 0; i < named.size(); ++i) {
            if (named[i].value == hex[i].value)
                continue;
            m_check.problem(
                JsonChecker::member(JsonChecker::element(QStringLiteral("ports"), port),
                                    named[i].field),
                QStringLiteral("is %1 but portBlock.hex holds %2; correct one or remove the hex")
                    .arg(named[i].value, hex[i].value));
        }
    }
}

// Returns true, with *out set by parseHexNumber, only when the member is acceptable text that
// parses as digits hexadecimal digits; otherwise exactly one problem has been recorded for it.
bool ConfigurationReader::hexNumber(const QJsonObject& object, const QString& at,
                                    const QString& key, int digits, quint32* out)
{
    QString text;
    if (!m_check.text(object, at, key, kMaxTextLength, &text))
        return false;
    if (!ValueText::parseHexNumber(text, digits, out)) {
        m_check.problem(
            JsonChecker::member(at, key),
            QStringLiteral("must be %1 hexadecimal digits, found \"%2\"").arg(digits).arg(text));
        return false;
    }
    return true;
}
