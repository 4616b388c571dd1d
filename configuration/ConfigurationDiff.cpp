/*
 * Compares a file's configuration with one read from a master and returns one ConfigurationChange
 * per differing field. Each compare function turns both sides into display texts, using a null
 * text for an item a side lacks, and hands the pair to Collector. Collector keeps only pairs that
 * differ in text or in absence. compare runs master identity, network and block length once, then
 * for each port its block fields and, only when both sides have a device, that device's identity,
 * pins and parameters.
 */
#include "configuration/ConfigurationDiff.h"

#include "configuration/ValueText.h"

#include <QMap>

namespace {

using Config = MasterConfiguration;
using Change = ConfigurationChange;
using Section = ConfigurationChange::Section;

// An empty text of an item that exists is a value, unlike the null of an item that does not.
QString existing(const QString& text)
{
    // Example: a file orderNumber of "" and a null master orderNumber both become "", so no row is
    // produced.
    return text.isNull() ? QStringLiteral("") : text;
}

class Collector
{
public:
    void add(Section section, int port, const QString& field, const QString& fileValue,
             const QString& masterValue)
    {
        // QString's == treats null and empty as equal, so nullness is compared too. "" against a
        // null text makes a row; null against null does not.
        if (fileValue == masterValue && fileValue.isNull() == masterValue.isNull())
            return;
        Change change;
        change.section = section;
        change.port = port;
        change.field = field;
        change.fileValue = fileValue;
        change.masterValue = masterValue;
        changes.append(change);
    }

    QList<Change> changes;
};

void compareMaster(const Config::Identity& file, const Config::Identity& master, Collector* out)
{
    const auto macText = [](const QByteArray& mac) {
        // An empty MAC counts as absent, not as an empty value.
        return mac.isEmpty() ? QString() : ValueText::mac(mac);
    };
    out->add(Section::Master, -1, QStringLiteral("master.orderNumber"), existing(file.orderNumber),
             existing(master.orderNumber));
    out->add(Section::Master, -1, QStringLiteral("master.hardwareVersion"),
             existing(file.hardwareVersion), existing(master.hardwareVersion));
    out->add(Section::Master, -1, QStringLiteral("master.firmwareVersion"),
             existing(file.firmwareVersion), existing(master.firmwareVersion));
    out->add(Section::Master, -1, QStringLiteral("master.mac"), macText(file.mac),
             macText(master.mac));
}

void compareNetwork(const Config::Network& file, const Config::Network& master, Collector* out)
{
    const auto text = [](const Config::Network& n, quint32 address) {
        // When present is false, all three addresses are null on that side. So a file without
        // network settings, compared with a master that has them, gives three rows.
        return n.present ? ValueText::ipv4(address) : QString();
    };
    out->add(Section::Network, -1, QStringLiteral("network.ip"), text(file, file.ip),
             text(master, master.ip));
    out->add(Section::Network, -1, QStringLiteral("network.mask"), text(file, file.mask),
             text(master, master.mask));
    out->add(Section::Network, -1, QStringLiteral("network.gateway"), text(file, file.gateway),
             text(master, master.gateway));
}

void compareBlock(const Config& file, const Config& master, int port, Collector* out)
{
    const auto fileFields = Config::namedFields(file.ports[port].settings, file.blockHasEntries);
    const auto masterFields =
        Config::namedFields(master.ports[port].settings, master.blockHasEntries);
    // A field only one form of the block has is compared against nothing.
    for (const Config::NamedValue& f : fileFields) {
        QString masterValue;
        for (const Config::NamedValue& m : masterFields) {
            if (m.field == f.field)
                masterValue = existing(m.value);
        }
        out->add(Section::Block, port, f.field, existing(f.value), masterValue);
    }
    // Master fields at positions past the file list's length are added with a null file value.
    for (qsizetype i = fileFields.size(); i < masterFields.size(); ++i)
        out->add(Section::Block, port, masterFields[i].field, QString(),
                 existing(masterFields[i].value));
}

QList<std::pair<QString, QString>> identityTexts(const Config::Device& d)
{
    return {
        {QStringLiteral("device.vendorId"), d.vendorId},
        {QStringLiteral("device.productId"), d.productId},
        {QStringLiteral("device.vendorName"), d.vendorName},
        {QStringLiteral("device.vendorText"), d.vendorText},
        {QStringLiteral("device.productName"), d.productName},
        {QStringLiteral("device.productText"), d.productText},
        {QStringLiteral("device.serialNumber"), d.serialNumber},
        {QStringLiteral("device.hardwareRevision"), d.hardwareRevision},
        {QStringLiteral("device.firmwareRevision"), d.firmwareRevision},
        {QStringLiteral("device.applicationSpecificTag"), d.applicationSpecificTag},
    };
}

void compareIdentity(const Config::Device& file, const Config::Device& master, int port,
                     Collector* out)
{
    // Both lists come from identityTexts in the same fixed order, so index i names the same field
    // on both sides.
    const auto fileTexts = identityTexts(file);
    const auto masterTexts = identityTexts(master);
    for (qsizetype i = 0; i < fileTexts.size(); ++i)
        out->add(Section::Device, port, fileTexts[i].first, existing(fileTexts[i].second),
                 existing(masterTexts[i].second));
}

// A device on one side only is one row; nothing of it can be compared field by field.
bool compareAttached(const Config::Device& file, const Config::Device& master, int port,
                     Collector* out)
{
    // Both present returns true, so the caller compares field by field. Both absent returns false
    // with no row, since two null texts are equal.
    if (file.present == master.present)
        return file.present;
    const auto text = [](const Config::Device& d) {
        // The single row shows vendorId and productId, joined by a space, for the side that has
        // the device.
        return d.present ? d.vendorId + u' ' + d.productId : QString();
    };
    out->add(Section::Device, port, QStringLiteral("device"), text(file), text(master));
    return false;
}

void comparePins(const Config::PinConfiguration& file, const Config::PinConfiguration& master,
                 int port, Collector* out)
{
    const auto text = [](const Config::PinConfiguration& p, bool has, quint32 bits) {
        // Inputs always count when the configuration is present. Outputs count only when
        // hasOutputs is set, so a side without outputs shows null.
        return p.present && has ? QStringLiteral("0x") + ValueText::hexNumber(bits, 8) : QString();
    };
    out->add(Section::PinConfiguration, port, QStringLiteral("device.pinConfiguration.inputs"),
             text(file, true, file.inputs), text(master, true, master.inputs));
    out->add(Section::PinConfiguration, port, QStringLiteral("device.pinConfiguration.outputs"),
             text(file, file.hasOutputs, file.outputs),
             text(master, master.hasOutputs, master.outputs));
}

void compareParameters(const Config::Device& file, const Config::Device& master, int port,
                       Collector* out)
{
    // Keyed by address; the file's order first, then what only the master lists.
    QMap<quint32, const Config::DeviceParameter*> masterByKey;
    for (const Config::DeviceParameter& p : master.parameters)
        masterByKey.insert(quint32(p.index) << 8 | p.subindex, &p);
    QList<const Config::DeviceParameter*> order;
    QMap<quint32, const Config::DeviceParameter*> fileByKey;
    for (const Config::DeviceParameter& p : file.parameters) {
        fileByKey.insert(quint32(p.index) << 8 | p.subindex, &p);
        order.append(&p);
    }
    // Addresses that only the master lists follow the file's list, in the master's order; their
    // file value is null.
    for (const Config::DeviceParameter& p : master.parameters) {
        if (!fileByKey.contains(quint32(p.index) << 8 | p.subindex))
            order.append(&p);
    }
    for (const Config::DeviceParameter* p : order) {
        const quint32 key = quint32(p->index) << 8 | p->subindex;
        const Config::DeviceParameter* f = fileByKey.value(key);
        const Config::DeviceParameter* m = masterByKey.value(key);
        const QString fileValue = f != nullptr ? ValueText::hexBytes(f->value) : QString();
        const QString masterValue = m != nullptr ? ValueText::hexBytes(m->value) : QString();
        const qsizetype before = out->changes.size();
        out->add(Section::Parameter, port,
                 QStringLiteral("device.parameters[%1.%2]").arg(p->index).arg(p->subindex),
                 fileValue, masterValue);
        // add may drop an equal pair. Only a grown list means this parameter's row was just
        // appended and can take its address and name.
        if (out->changes.size() > before) {
            Change& change = out->changes.last();
            change.index = p->index;
            change.subindex = p->subindex;
            // The name comes from the file entry when it has one, otherwise from the visited
            // entry, which is the master's for master-only addresses.
            change.name = f != nullptr && !f->name.isEmpty() ? f->name : p->name;
        }
    }
}

} // namespace

QList<ConfigurationChange> ConfigurationDiff::compare(const MasterConfiguration& file,
                                                      const MasterConfiguration& master)
{
    Collector out;
    compareMaster(file.master, master.master, &out);
    compareNetwork(file.network, master.network, &out);
    // A block-length mismatch is reported once, for port -1, as the two lengths in decimal. The
    // per-port block fields are still compared below.
    if (file.blockHasEntries != master.blockHasEntries)
        out.add(Section::Block, -1, QStringLiteral("portBlock.length"),
                QString::number(file.blockHasEntries ? PortFunctionBlock::kIoLinkLength
                                                     : PortFunctionBlock::kHeaderLength),
                QString::number(master.blockHasEntries ? PortFunctionBlock::kIoLinkLength
                                                       : PortFunctionBlock::kHeaderLength));
    for (int port = 0; port < Config::kPortCount; ++port) {
        compareBlock(file, master, port, &out);
        const Config::Device& f = file.ports[port].device;
        const Config::Device& m = master.ports[port].device;
        // compareAttached has already written the only row for a device present on one side, and
        // no row when neither side has one.
        if (!compareAttached(f, m, port, &out))
            continue;
        compareIdentity(f, m, port, &out);
        comparePins(f.pinConfiguration, m.pinConfiguration, port, &out);
        compareParameters(f, m, port, &out);
    }
    return out.changes;
}
