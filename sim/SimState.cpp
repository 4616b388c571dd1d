/*
 * Saves and restores the simulated master's changeable setup as a JSON document. capture copies it
 * from a SimEngine, toJson renders it, and writeFile stores it through QSaveFile. readFile reads a
 * bounded number of bytes and hands them to fromJson, which checks size, syntax and root type
 * before StateReader walks each section through a JsonChecker that collects every problem; any
 * problem makes the whole load fail. mismatches reports where a loaded state does not fit an
 * engine, while applyTo writes the state into the engine without checking fit itself.
 */
#include "sim/SimState.h"

#include "configuration/JsonChecker.h"
#include "configuration/ValueText.h"
#include "sim/SimEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>
#include <QSet>

namespace {

// Format tag that toJson writes and readHeader requires verbatim.
const QString kFormat = QStringLiteral("vyrk-master-sim-state");

// Formats one problem in the same shape as JsonChecker's own problems, so lines from fromJson,
// readFile and mismatches read alike.
QString line(const QString& file, const QString& path, const QString& what)
{
    return ConfigurationProblem{file, path, what}.text();
}

QStringList texts(const QList<ConfigurationProblem>& problems)
{
    QStringList lines;
    for (const ConfigurationProblem& p : problems)
        lines.append(p.text());
    return lines;
}

// Reads the state's members one section at a time; each problem names its place.
class StateReader
{
public:
    explicit StateReader(const QString& fileName) : m_check(fileName) {}

    // The header is checked first and stops everything on failure, because members of another
    // format or version cannot be read by these rules. Past it, each section is checked on its
    // own, so one load reports every problem at once rather than only the first.
    void read(const QJsonObject& root)
    {
        if (!readHeader(root))
            return;
        m_check.onlyKnown(root, {},
                          {QStringLiteral("format"), QStringLiteral("version"),
                           QStringLiteral("model"), QStringLiteral("mac"),
                           QStringLiteral("network"), QStringLiteral("portFunctionBlock"),
                           QStringLiteral("ports")});
        // The empty test runs only when text() succeeded, so a missing or mistyped model yields
        // one problem, not two.
        if (m_check.text(root, {}, QStringLiteral("model"), SimState::kMaxTextLength,
                         &m_state.model) &&
            m_state.model.isEmpty())
            m_check.problem(QStringLiteral("model"), QStringLiteral("must not be empty"));
        QString mac;
        // parseMac runs only on text that was actually read, and a failed parse quotes what was
        // found.
        if (m_check.text(root, {}, QStringLiteral("mac"), SimState::kMaxTextLength, &mac) &&
            !ValueText::parseMac(mac, &m_state.mac))
            m_check.problem(QStringLiteral("mac"),
                            QStringLiteral("must be six hexadecimal pairs such as "
                                           "02:00:56:59:52:4B, found \"%1\"")
                                .arg(mac));
        readNetwork(root);
        readBlock(root);
        readPorts(root);
    }

    JsonChecker m_check;
    SimState m_state;

private:
    // Returns false on the first problem. The version is first read as an integer in 1..1000000,
    // then must equal kVersion exactly; 2, for example, passes the range but is refused.
    bool readHeader(const QJsonObject& root)
    {
        QString format;
        if (!m_check.text(root, {}, QStringLiteral("format"), SimState::kMaxTextLength, &format))
            return false;
        if (format != kFormat) {
            m_check.problem(QStringLiteral("format"),
                            QStringLiteral("must be \"%1\", found \"%2\"").arg(kFormat, format));
            return false;
        }
        qint64 version = 0;
        if (!m_check.integer(root, {}, QStringLiteral("version"), 1, 1000000, &version))
            return false;
        if (version != SimState::kVersion) {
            m_check.problem(QStringLiteral("version"),
                            QStringLiteral("is %1; this simulated master reads only %2")
                                .arg(version)
                                .arg(SimState::kVersion));
            return false;
        }
        return true;
    }

    void readNetwork(const QJsonObject& root)
    {
        const QString at = QStringLiteral("network");
        QJsonObject network;
        if (!m_check.object(root, {}, at, &network))
            return;
        m_check.onlyKnown(
            network, at, {QStringLiteral("ip"), QStringLiteral("mask"), QStringLiteral("gateway")});
        // Each entry pairs a member name with the field it fills, so one loop reads all three
        // addresses. A failure is reported under the member's path inside network.
        const std::pair<QString, quint32*> addresses[] = {
            {QStringLiteral("ip"), &m_state.ipAddress},
            {QStringLiteral("mask"), &m_state.subnetMask},
            {QStringLiteral("gateway"), &m_state.gateway},
        };
        for (const auto& [key, value] : addresses) {
            QString text;
            if (m_check.text(network, at, key, SimState::kMaxTextLength, &text) &&
                !ValueText::parseIpv4(text, value))
                m_check.problem(JsonChecker::member(at, key),
                                QStringLiteral("must be an IPv4 address such as 192.168.0.2, "
                                               "found \"%1\"")
                                    .arg(text));
        }
    }

    void readBlock(const QJsonObject& root)
    {
        const QString key = QStringLiteral("portFunctionBlock");
        QString hex;
        // text() is given a limit of 448 characters. Below that, only exactly 64 or 448 digits
        // pass, so a block of 100 valid digits is still refused. Whether the length suits the
        // engine's model is left to mismatches.
        if (!m_check.text(root, {}, key, 2 * 224, &hex))
            return;
        if ((hex.size() != 2 * 32 && hex.size() != 2 * 224) ||
            !ValueText::parseHexBytes(hex, &m_state.portFunctionBlock))
            m_check.problem(key, QStringLiteral("must be 64 or 448 hexadecimal digits"));
    }

    void readPorts(const QJsonObject& root)
    {
        const QString at = QStringLiteral("ports");
        QJsonArray ports;
        if (!m_check.array(root, {}, at, SimConfig::kPortCount, &ports))
            return;
        // The exact-count test refuses any other size, so position n in the array always lands on
        // ports[n]. A non-object entry is reported and skipped, while the others are still read.
        if (ports.size() != SimConfig::kPortCount) {
            m_check.problem(at, QStringLiteral("must hold %1 entries, found %2")
                                    .arg(SimConfig::kPortCount)
                                    .arg(ports.size()));
            return;
        }
        for (int port = 0; port < SimConfig::kPortCount; ++port) {
            const QString portAt = JsonChecker::element(at, port);
            if (!ports.at(port).isObject()) {
                m_check.problem(portAt, QStringLiteral("must be an object, found %1")
                                            .arg(JsonChecker::typeName(ports.at(port))));
                continue;
            }
            readPort(ports.at(port).toObject(), portAt, &m_state.ports[port]);
        }
    }

    void readPort(const QJsonObject& object, const QString& at, SimState::Port* port)
    {
        // The device text is only stored here; mismatches later compares it with the engine's
        // device on the same port.
        m_check.onlyKnown(object, at, {QStringLiteral("device"), QStringLiteral("isdu")});
        m_check.text(object, at, QStringLiteral("device"), SimState::kMaxTextLength, &port->device);
        const QString valuesAt = JsonChecker::member(at, QStringLiteral("isdu"));
        QJsonArray values;
        if (!m_check.array(object, at, QStringLiteral("isdu"), SimState::kMaxValuesPerPort,
                           &values))
            return;
        QSet<quint32> seen;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QString valueAt = JsonChecker::element(valuesAt, i);
            if (!values.at(i).isObject()) {
                m_check.problem(valueAt, QStringLiteral("must be an object, found %1")
                                             .arg(JsonChecker::typeName(values.at(i))));
                continue;
            }
            const QJsonObject entry = values.at(i).toObject();
            m_check.onlyKnown(
                entry, valueAt,
                {QStringLiteral("index"), QStringLiteral("subindex"), QStringLiteral("value")});
            qint64 index = 0;
            qint64 subindex = 0;
            QString hex;
            // Both numbers and the value are checked before any early exit, so one entry reports
            // all of its faults together.
            const bool okIndex =
                m_check.integer(entry, valueAt, QStringLiteral("index"), 0, 0xFFFF, &index);
            const bool okSubindex =
                m_check.integer(entry, valueAt, QStringLiteral("subindex"), 0, 0xFF, &subindex);
            // The narrowing casts lose nothing, because the value is kept only after both ranges
            // passed. A value whose hex failed may still be appended, but any problem makes
            // fromJson discard the whole state.
            SimDevice::StoredValue value{quint16(index), quint8(subindex), {}};
            if (m_check.text(entry, valueAt, QStringLiteral("value"), 2 * SimState::kMaxValueBytes,
                             &hex) &&
                !ValueText::parseHexBytes(hex, &value.data))
                m_check.problem(JsonChecker::member(valueAt, QStringLiteral("value")),
                                QStringLiteral("must be pairs of hexadecimal digits"));
            if (!okIndex || !okSubindex)
                continue;
            // The index goes in the upper bits and the subindex in the low eight: index 16 with
            // subindex 3 gives 16*256+3 = 4099. For a repeated pair, only the first entry is kept.
            const quint32 key = quint32(index) << 8 | quint32(subindex);
            if (seen.contains(key)) {
                m_check.problem(
                    valueAt,
                    QStringLiteral("index %1 subindex %2 appears twice").arg(index).arg(subindex));
                continue;
            }
            seen.insert(key);
            port->values.append(value);
        }
    }
};

} // namespace

// Each port's entry is filled from the device the engine reports at the same position. Its
// description becomes the name that mismatches later compares.
SimState SimState::capture(const SimEngine& engine)
{
    SimState state;
    state.model = engine.orderNo();
    state.mac = engine.mac();
    state.ipAddress = engine.ipAddress();
    state.subnetMask = engine.subnetMask();
    state.gateway = engine.gateway();
    state.portFunctionBlock = engine.portFunctionBlock();
    for (int port = 0; port < SimConfig::kPortCount; ++port) {
        const SimDevice device = engine.device(port);
        state.ports[port].device = device.description();
        for (const SimDevice::StoredValue& value : device.storedValues()) {
            if (value.data.size() <= kMaxValueBytes)
                state.ports[port].values.append(value);
        }
    }
    return state;
}

QStringList SimState::mismatches(const SimEngine& engine, const QString& fileName) const
{
    QStringList lines;
    if (model != engine.orderNo()) {
        lines.append(line(fileName, QStringLiteral("model"),
                          QStringLiteral("was saved for %1, this simulated master is %2 (start it "
                                         "with --model %1 or use another state file)")
                              .arg(model, engine.orderNo())));
        // The block and the devices belong to the other model.
        return lines;
    }
    // With the model matching, the block length and each port's device are compared independently,
    // so one call can return several lines.
    if (portFunctionBlock.size() != engine.portFunctionBlockLength())
        lines.append(line(fileName, QStringLiteral("portFunctionBlock"),
                          QStringLiteral("holds %1 bytes, %2 has %3")
                              .arg(portFunctionBlock.size())
                              .arg(model)
                              .arg(engine.portFunctionBlockLength())));
    for (int port = 0; port < SimConfig::kPortCount; ++port) {
        const QString present = engine.device(port).description();
        if (ports[port].device != present)
            lines.append(
                line(fileName,
                     JsonChecker::member(JsonChecker::element(QStringLiteral("ports"), port),
                                         QStringLiteral("device")),
                     QStringLiteral("was saved with \"%1\" on port %2, this simulated "
                                    "master has \"%3\" there (start it with --device "
                                    "%2=... or use another state file)")
                         .arg(ports[port].device)
                         .arg(port)
                         .arg(present)));
    }
    return lines;
}

// Only the MAC, the network settings, the block and the listed ISDU values are written, in file
// order per port. The model and devices are not touched, and nothing here checks fit; mismatches
// is what tells whether the state belongs to this engine.
void SimState::applyTo(SimEngine& engine) const
{
    engine.setMac(mac);
    engine.setNetworkSettings(ipAddress, subnetMask, gateway);
    engine.setPortFunctionBlock(portFunctionBlock);
    for (int port = 0; port < SimConfig::kPortCount; ++port) {
        for (const SimDevice::StoredValue& value : ports[port].values)
            engine.setIsdu(port, value.index, value.subindex, value.data);
    }
}

// Uses exactly the member names StateReader accepts, with bytes as hex text through ValueText.
QByteArray SimState::toJson() const
{
    QJsonArray portArray;
    for (const Port& port : ports) {
        QJsonArray values;
        for (const SimDevice::StoredValue& value : port.values)
            values.append(QJsonObject{
                {QStringLiteral("index"), value.index},
                {QStringLiteral("subindex"), value.subindex},
                {QStringLiteral("value"), ValueText::hexBytes(value.data)},
            });
        portArray.append(
            QJsonObject{{QStringLiteral("device"), port.device}, {QStringLiteral("isdu"), values}});
    }
    const QJsonObject root{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("version"), kVersion},
        {QStringLiteral("model"), model},
        {QStringLiteral("mac"), ValueText::mac(mac)},
        {QStringLiteral("network"),
         QJsonObject{{QStringLiteral("ip"), ValueText::ipv4(ipAddress)},
                     {QStringLiteral("mask"), ValueText::ipv4(subnetMask)},
                     {QStringLiteral("gateway"), ValueText::ipv4(gateway)}}},
        {QStringLiteral("portFunctionBlock"), ValueText::hexBytes(portFunctionBlock)},
        {QStringLiteral("ports"), portArray},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The size test comes before parsing, so oversized input never reaches the parser. Problems are
// appended, so lines already in the caller's list are kept.
std::optional<SimState> SimState::fromJson(const QByteArray& json, const QString& fileName,
                                           QStringList* problems)
{
    const QString document = JsonChecker::kDocumentPath;
    if (json.size() > kMaxFileBytes) {
        problems->append(
            line(fileName, document, QStringLiteral("is larger than %1 bytes").arg(kMaxFileBytes)));
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        problems->append(line(fileName, document,
                              QStringLiteral("is not valid JSON at byte %1: %2")
                                  .arg(error.offset)
                                  .arg(error.errorString())));
        return std::nullopt;
    }
    if (!parsed.isObject()) {
        problems->append(line(fileName, document, QStringLiteral("must be a JSON object")));
        return std::nullopt;
    }
    StateReader reader(fileName);
    reader.read(parsed.object());
    if (reader.m_check.hasProblems()) {
        problems->append(texts(reader.m_check.problems()));
        return std::nullopt;
    }
    return reader.m_state;
}

// A file that does not exist is not a problem: only *missing is set and problems stays untouched.
// This lets a caller tell "nothing saved yet" from a broken file.
std::optional<SimState> SimState::readFile(const QString& path, bool* missing,
                                           QStringList* problems)
{
    const QString document = JsonChecker::kDocumentPath;
    *missing = false;
    if (!QFileInfo::exists(path)) {
        *missing = true;
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problems->append(
            line(path, document, QStringLiteral("cannot be opened: %1").arg(file.errorString())));
        return std::nullopt;
    }
    const QString tooLarge = QStringLiteral("is larger than %1 bytes").arg(kMaxFileBytes);
    if (file.size() > kMaxFileBytes) {
        problems->append(line(path, document, tooLarge));
        return std::nullopt;
    }
    // A file may grow, or report no size, after it was opened.
    const QByteArray json = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        problems->append(
            line(path, document, QStringLiteral("cannot be read: %1").arg(file.errorString())));
        return std::nullopt;
    }
    return fromJson(json, path, problems);
}

bool SimState::writeFile(const QString& path, QString* error) const
{
    // The count is checked against the same limit readPort imposes, so no file is written that
    // fromJson would refuse for having too many values on a port.
    for (int port = 0; port < SimConfig::kPortCount; ++port) {
        if (ports[port].values.size() > kMaxValuesPerPort) {
            *error = QStringLiteral("%1: not saved: port %2 holds %3 ISDU values, at most %4 fit")
                         .arg(path)
                         .arg(port)
                         .arg(ports[port].values.size())
                         .arg(kMaxValuesPerPort);
            return false;
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("%1: cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    // The result of write() is not examined; a failed write makes QSaveFile::commit() fail, and
    // the existing file stays as it was.
    file.write(toJson());
    if (!file.commit()) {
        *error = QStringLiteral("%1: cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
