/*
 * Turns a MasterConfiguration into the JSON that ConfigurationReader accepts, and saves it. The
 * helpers in the anonymous namespace build one JSON value per section and mirror the reader's
 * rules: null where a section is absent, cycleTime and validation only when the block has entries,
 * hex only when raw bytes are held. storable is meant to run first on a configuration read from a
 * master, replacing cycle times the reader would refuse. writeFile then serializes, reads the
 * result back through ConfigurationReader::fromJson, and writes the file only when that read finds
 * no problem.
 */
#include "configuration/ConfigurationWriter.h"

#include "configuration/ConfigurationReader.h"
#include "configuration/ValueText.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

using Config = MasterConfiguration;

QJsonObject masterObject(const Config::Identity& id)
{
    return {
        {QStringLiteral("orderNumber"), id.orderNumber},
        {QStringLiteral("hardwareVersion"), id.hardwareVersion},
        {QStringLiteral("firmwareVersion"), id.firmwareVersion},
        {QStringLiteral("mac"), id.mac.isEmpty() ? QString() : ValueText::mac(id.mac)},
    };
}

QJsonValue networkValue(const Config::Network& n)
{
    // Absent network settings become null, the form readNetwork takes as no network.
    if (!n.present)
        return QJsonValue::Null;
    return QJsonObject{
        {QStringLiteral("ip"), ValueText::ipv4(n.ip)},
        {QStringLiteral("mask"), ValueText::ipv4(n.mask)},
        {QStringLiteral("gateway"), ValueText::ipv4(n.gateway)},
    };
}

QJsonObject blockObject(const Config& config)
{
    // The length alone tells the reader which block layout, and so which port members, to expect.
    QJsonObject block{{QStringLiteral("length"), config.blockHasEntries
                                                     ? PortFunctionBlock::kIoLinkLength
                                                     : PortFunctionBlock::kHeaderLength}};
    // hex is left out when no raw bytes are held, and the reader then skips its cross-check.
    if (!config.blockBytes.isEmpty())
        block.insert(QStringLiteral("hex"), ValueText::hexBytes(config.blockBytes));
    return block;
}

QJsonValue pinConfigurationValue(const Config::PinConfiguration& pins)
{
    if (!pins.present)
        return QJsonValue::Null;
    // Cast to qint64 so that inputs above 0x7FFFFFFF stay non-negative JSON numbers within the
    // reader's range.
    QJsonObject object{{QStringLiteral("inputs"), qint64(pins.inputs)}};
    // outputs is written only when the source had it, so a round trip keeps the key's presence.
    if (pins.hasOutputs)
        object.insert(QStringLiteral("outputs"), qint64(pins.outputs));
    return object;
}

QJsonValue deviceValue(const Config::Device& d)
{
    if (!d.present)
        return QJsonValue::Null;
    QJsonArray parameters;
    // Parameters keep their list order, and each value is written as pairs of hexadecimal digits.
    for (const Config::DeviceParameter& p : d.parameters) {
        parameters.append(QJsonObject{
            {QStringLiteral("index"), p.index},
            {QStringLiteral("subindex"), p.subindex},
            {QStringLiteral("value"), ValueText::hexBytes(p.value)},
            {QStringLiteral("name"), p.name},
        });
    }
    return QJsonObject{
        {QStringLiteral("vendorId"), d.vendorId},
        {QStringLiteral("vendorName"), d.vendorName},
        {QStringLiteral("vendorText"), d.vendorText},
        {QStringLiteral("productName"), d.productName},
        {QStringLiteral("productId"), d.productId},
        {QStringLiteral("productText"), d.productText},
        {QStringLiteral("serialNumber"), d.serialNumber},
        {QStringLiteral("hardwareRevision"), d.hardwareRevision},
        {QStringLiteral("firmwareRevision"), d.firmwareRevision},
        {QStringLiteral("applicationSpecificTag"), d.applicationSpecificTag},
        {QStringLiteral("pinConfiguration"), pinConfigurationValue(d.pinConfiguration)},
        {QStringLiteral("parameters"), parameters},
    };
}

QJsonObject portObject(const Config::Port& port, bool withEntries)
{
    const Config::PortSettings& s = port.settings;
    QJsonObject object{
        {QStringLiteral("pin4Function"), s.pin4Function},
        {QStringLiteral("pin2Function"), s.pin2Function},
        {QStringLiteral("pin4SafeState"), s.pin4SafeState},
        {QStringLiteral("pin2SafeState"), s.pin2SafeState},
        {QStringLiteral("device"), deviceValue(port.device)},
    };
    // A header-only block carries no per-port entries, and the reader would refuse cycleTime and
    // validation there as unknown items.
    if (!withEntries)
        return object;
    object.insert(QStringLiteral("cycleTime"), s.cycleTime);
    object.insert(
        QStringLiteral("validation"),
        QJsonObject{
            {QStringLiteral("mode"), s.validation.mode},
            {QStringLiteral("vendorId"),
             ValueText::hexNumber(s.validation.vendorId, PortFunctionBlock::kVendorIdDigits)},
            {QStringLiteral("deviceId"),
             ValueText::hexNumber(s.validation.deviceId, PortFunctionBlock::kDeviceIdDigits)},
            {QStringLiteral("serialNumber"), s.validation.serialNumber},
        });
    return object;
}

} // namespace

MasterConfiguration ConfigurationWriter::storable(const MasterConfiguration& read,
                                                  QStringList* notes)
{
    MasterConfiguration config = read;
    // Without entries there is no cycle-time byte to check, and the copy is returned as it is.
    if (!config.blockHasEntries)
        return config;
    for (int port = 0; port < Config::kPortCount; ++port) {
        quint8& cycle = config.ports[port].settings.cycleTime;
        // 0xBF is the highest accepted byte; 0xC5, for example, gets a note and is replaced by 0.
        if (cycle <= ConfigurationReader::kMaxCycleTime)
            continue;
        notes->append(QCoreApplication::translate("ConfigurationWriter",
                                                  "Port %1: the cycle time 0x%2 has the reserved "
                                                  "time base and is left out; the file holds 0 "
                                                  "(automatic) and not the block's raw bytes.")
                          .arg(port)
                          .arg(ValueText::hexNumber(cycle, 2)));
        cycle = 0;
        // The raw bytes still hold the reserved byte, and keeping them would make checkBlockBytes
        // report this port's cycleTime as differing from 0.
        config.blockBytes.clear();
    }
    return config;
}

QByteArray ConfigurationWriter::toJson(const MasterConfiguration& config)
{
    QJsonArray ports;
    for (const Config::Port& port : config.ports)
        ports.append(portObject(port, config.blockHasEntries));
    // Trimmed and cut to 64 characters, the reader's kMaxTextLength, so a long application name
    // cannot make the file unreadable.
    const QString application =
        (QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion())
            .trimmed()
            .left(64);
    QJsonObject root{
        {QStringLiteral("schemaVersion"), config.schemaVersion},
        {QStringLiteral("master"), masterObject(config.master)},
        {QStringLiteral("network"), networkValue(config.network)},
        {QStringLiteral("portBlock"), blockObject(config)},
        {QStringLiteral("ports"), ports},
    };
    // With no name or version there is nothing to record, and the reader accepts a file without
    // application.
    if (!application.isEmpty())
        root.insert(QStringLiteral("application"), application);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool ConfigurationWriter::writeFile(const QString& path, const MasterConfiguration& config,
                                    QString* error)
{
    const QByteArray json = toJson(config);
    // A backup that Open would refuse is no backup: say what the file cannot keep instead.
    const ConfigurationReadResult back = ConfigurationReader::fromJson(json, path);
    // Problems are listed by path and message only, since the file name already opens the error.
    if (!back.ok()) {
        QStringList problems;
        for (const ConfigurationProblem& p : back.problems)
            problems << p.path + QStringLiteral(": ") + p.message;
        *error = QStringLiteral("%1: not written, since it would not open again: the master "
                                "holds values a configuration file cannot keep (%2)")
                     .arg(path, problems.join(QStringLiteral("; ")));
        return false;
    }
    QSaveFile file(path);
    // A write that returns fewer bytes than json holds counts as failure, and the file is renamed
    // into place only by commit().
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit()) {
        *error = QStringLiteral("%1: cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
