/*
 * Builds an ApplyPlan from a configuration file and a reading of the connected master, using only
 * values already in memory. make first refuses the whole plan when the order numbers or the block
 * lengths differ. Otherwise it diffs file and master once with ConfigurationDiff and turns the
 * differences into steps: a single block step if any block field differs, then per port a pin or
 * parameter step for each difference on a device that matches the one on the port, and finally one
 * network step. Each step holds a prebuilt write frame and read frame, and changes collects the
 * written differences in step order.
 */
#include "commissioning/ApplyPlan.h"

#include "codecs/ChannelBits.h"
#include "configuration/ConfigurationDiff.h"
#include "configuration/ValueText.h"
#include "deviceparameters/IsduFrames.h"
#include "protocol/uProtocol.h"

#include <QCoreApplication>

#include <array>

namespace {

using Section = ConfigurationChange::Section;
using Config = MasterConfiguration;

// Free functions have no QObject tr, so texts are translated under the "ApplyPlan" context.
QString tr(const char* text)
{
    return QCoreApplication::translate("ApplyPlan", text);
}

// Copies the n bytes a Make…Frame builder wrote into buf. blockStep and networkStep reuse one buf
// for the write and the read frame, so each frame must be copied out before the next build
// overwrites it.
QByteArray frameOf(const std::array<quint8, 512>& buf, int n)
{
    return QByteArray(reinterpret_cast<const char*>(buf.data()), n);
}

// Wraps one ISDU request for a port into its frame; data stays empty for reads.
QByteArray isdu(int port, ParameterRequest::Kind kind, quint16 index, quint8 subindex,
                const QByteArray& data = QByteArray())
{
    return IsduFrames::build(quint8(port), ParameterRequest{kind, index, subindex, data});
}

// A device matches only when both sides are present, the vendor IDs are equal ignoring case and
// the product IDs are exactly equal. An absent device on either side never matches.
bool sameDevice(const Config::Device& a, const Config::Device& b)
{
    return a.present && b.present && a.vendorId.compare(b.vendorId, Qt::CaseInsensitive) == 0 &&
           a.productId == b.productId;
}

QString deviceText(const Config::Device& d)
{
    return d.present ? tr("vendor %1, product %2").arg(d.vendorId, d.productId) : tr("no device");
}

// The write carries the file's whole block, not only the fields that differ. Its length (32 bytes,
// or 224 with entries) follows the block's hasEntries. The same bytes are kept as expected,
// although the runner compares the read-back field by field.
ApplyStep blockStep(const Config& file, const Config& master)
{
    ApplyStep step;
    step.kind = ApplyStep::Kind::Block;
    step.what = tr("port-function block");
    const QByteArray bytes = file.block().toBytes();
    step.oldValue = ValueText::hexBytes(master.blockBytes);
    step.newValue = ValueText::hexBytes(bytes);
    std::array<quint8, 512> buf{};
    step.writeFrame =
        frameOf(buf, MakeWritePortFunctionParametersFrame(
                         buf.data(), reinterpret_cast<const quint8*>(bytes.constData()),
                         quint32(bytes.size())));
    step.readFrame = frameOf(buf, MakeReadPortFunctionParametersFrame(buf.data()));
    step.expected = bytes;
    return step;
}

// Index 0x40 holds the input pin configuration and 0x41 the output one. ChannelBits::putField lays
// the value into exactly length bytes, the field size the master reported for this port. The same
// bytes are written and expected back byte for byte.
ApplyStep pinStep(int port, bool outputs, quint32 value, quint32 old, int length)
{
    const quint16 index = outputs ? 0x41 : 0x40;
    ApplyStep step;
    step.kind = outputs ? ApplyStep::Kind::PinOutputs : ApplyStep::Kind::PinInputs;
    step.port = port;
    step.what = outputs ? tr("pin configuration (outputs, index 0x41)")
                        : tr("pin configuration (inputs, index 0x40)");
    step.oldValue = QStringLiteral("0x") + ValueText::hexNumber(old, 8);
    step.newValue = QStringLiteral("0x") + ValueText::hexNumber(value, 8);
    QByteArray data(length, '\0');
    ChannelBits::putField(value, length, reinterpret_cast<quint8*>(data.data()));
    step.writeFrame = isdu(port, ParameterRequest::Kind::Write, index, 0, data);
    step.readFrame = isdu(port, ParameterRequest::Kind::Read, index, 0);
    step.expected = data;
    return step;
}

// The title reads like "ISDU 0x0018.0", followed by the parameter name when the change has one.
// value is the file's raw data, written as is and expected back unchanged.
ApplyStep parameterStep(int port, const ConfigurationChange& change, const QByteArray& value)
{
    ApplyStep step;
    step.kind = ApplyStep::Kind::Parameter;
    step.port = port;
    step.what = QStringLiteral("ISDU 0x%1.%2")
                    .arg(ValueText::hexNumber(change.index, 4))
                    .arg(change.subindex);
    if (!change.name.isEmpty())
        step.what += u' ' + change.name;
    step.oldValue = change.masterValue;
    step.newValue = change.fileValue;
    step.writeFrame =
        isdu(port, ParameterRequest::Kind::Write, change.index, change.subindex, value);
    step.readFrame = isdu(port, ParameterRequest::Kind::Read, change.index, change.subindex);
    step.expected = value;
    return step;
}

// Both sides are shown as ip / mask / gateway, or as empty text when a side has no network
// section. expected stays empty because the runner checks the read-back against the plan's file,
// one field at a time.
ApplyStep networkStep(const Config::Network& file, const Config::Network& master)
{
    const auto text = [](const Config::Network& n) {
        return n.present ? QStringLiteral("%1 / %2 / %3")
                               .arg(ValueText::ipv4(n.ip), ValueText::ipv4(n.mask),
                                    ValueText::ipv4(n.gateway))
                         : QString();
    };
    ApplyStep step;
    step.kind = ApplyStep::Kind::Network;
    step.what = tr("network settings");
    step.oldValue = text(master);
    step.newValue = text(file);
    std::array<quint8, 512> buf{};
    step.writeFrame =
        frameOf(buf, MakeWriteNetworkFrame(buf.data(), file.ip, file.mask, file.gateway));
    step.readFrame = frameOf(buf, MakeReadNetworkFrame(buf.data()));
    return step;
}

// Linear search that returns the first parameter with this index and subindex, or null. make skips
// a difference whose parameter is not found.
const Config::DeviceParameter* parameterOf(const Config::Device& d, quint16 index, quint8 sub)
{
    for (const Config::DeviceParameter& p : d.parameters) {
        if (p.index == index && p.subindex == sub)
            return &p;
    }
    return nullptr;
}

} // namespace

ApplyPlan ApplyPlan::make(const MasterConfiguration& file, const MasterReading& reading)
{
    ApplyPlan plan;
    plan.file = file;
    const Config& master = reading.configuration;
    // Another master model gets only the refusal: steps and changes stay empty, so isEmpty is true
    // and nothing can be run.
    if (file.master.orderNumber != master.master.orderNumber) {
        plan.refusal = tr("The file is for a master with the order number \"%1\"; the connected "
                          "master has \"%2\". Nothing was written.")
                           .arg(file.master.orderNumber, master.master.orderNumber);
        return plan;
    }
    // The block step writes the file's whole block, so a 32-byte file cannot go to a 224-byte
    // master or the other way round.
    if (file.blockHasEntries != master.blockHasEntries) {
        plan.refusal = tr("The file's port-function block has another length than the "
                          "master's. Nothing was written.");
        return plan;
    }
    // One diff serves every section. Network differences are kept only when the file has a network
    // section, so a file without one never rewrites the master's address.
    const QList<ConfigurationChange> changes = ConfigurationDiff::compare(file, master);
    QList<ConfigurationChange> blockChanges;
    QList<ConfigurationChange> networkChanges;
    for (const ConfigurationChange& c : changes) {
        if (c.section == Section::Block)
            blockChanges.append(c);
        else if (c.section == Section::Network && file.network.present)
            networkChanges.append(c);
    }
    // All block differences together make one step, placed before every port step.
    if (!blockChanges.isEmpty()) {
        plan.steps.append(blockStep(file, master));
        plan.changes += blockChanges;
    }
    // Ports are visited from 0 upward, and within a port the steps follow the diff's order.
    for (int port = 0; port < Config::kPortCount; ++port) {
        const Config::Device& f = file.ports[port].device;
        const Config::Device& m = master.ports[port].device;
        // A port is skipped silently, with no note, when the file has no device there or its
        // device carries neither a pin configuration nor parameters.
        const bool hasSettings = f.pinConfiguration.present || !f.parameters.isEmpty();
        if (!f.present || !hasSettings)
            continue;
        // A different or missing device on the port gets a note naming both sides, and none of
        // that port's differences are written.
        if (!sameDevice(f, m)) {
            plan.notes << tr("Port %1: the file's device (%2) is not the one on the port (%3); "
                             "its settings are not written.")
                              .arg(port)
                              .arg(deviceText(f), deviceText(m));
            continue;
        }
        for (const ConfigurationChange& c : changes) {
            // A difference without a file value (present only on the master) is never written.
            if (c.port != port || c.fileValue.isNull())
                continue;
            if (c.section == Section::PinConfiguration) {
                // The field name decides inputs against outputs. The length is the byte size the
                // reading found for that field on this port.
                const bool outputs = c.field.endsWith(QLatin1String("outputs"));
                const int length = outputs ? reading.outputBytes[port] : reading.inputBytes[port];
                // A zero length, or a master without a value, means the device has no such field
                // to write into.
                if (length <= 0 || c.masterValue.isNull()) {
                    plan.notes << tr("Port %1: the device has no %2 field; not written.")
                                      .arg(port)
                                      .arg(outputs ? tr("output") : tr("input"));
                    continue;
                }
                const quint32 value =
                    outputs ? f.pinConfiguration.outputs : f.pinConfiguration.inputs;
                // The write would cut the channels the field has no room for.
                if (length < 4 && (value >> (8 * length)) != 0) {
                    // Example: with length 2, the value 0x00012345 shifted right by 16 gives 1, so
                    // it is noted instead of written. At length 4 the test is skipped, which also
                    // keeps the shift below 32 bits.
                    plan.notes << tr("Port %1: the file's %2 bits 0x%3 do not fit the device's "
                                     "%4-byte field; not written.")
                                      .arg(port)
                                      .arg(outputs ? tr("output") : tr("input"),
                                           ValueText::hexNumber(value, 8))
                                      .arg(length);
                    continue;
                }
                // The master's current value from the reading becomes the step's old value, for
                // the log.
                plan.steps.append(pinStep(
                    port, outputs, value,
                    outputs ? m.pinConfiguration.outputs : m.pinConfiguration.inputs, length));
                plan.changes.append(c);
            } else if (c.section == Section::Parameter) {
                // A parameter difference is written only when the file's device holds that index
                // and subindex; otherwise it is dropped without a note.
                const Config::DeviceParameter* p = parameterOf(f, c.index, c.subindex);
                if (p == nullptr)
                    continue;
                plan.steps.append(parameterStep(port, c, p->value));
                plan.changes.append(c);
            }
        }
    }
    // The network step is appended after every block and port step.
    if (!networkChanges.isEmpty()) {
        plan.steps.append(networkStep(file.network, master.network));
        plan.changes += networkChanges;
    }
    return plan;
}
