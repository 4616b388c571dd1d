/*
 * Reads a whole master into a MasterReading through a MasterExchange as a tree of requests that
 * grows as answers arrive. The master's own fields and its port-function block come first; for an
 * IO-Link block, each port's identity follows. Each device found then gets its Direct Parameter
 * Page 1 read, and after that its pin fields and the settings its IODD lists. Every request goes
 * through ask(), which counts it; the first unanswered one fails the whole save, and finished()
 * follows when nothing is outstanding. A generation number bumped by cancel() silences callbacks
 * of an abandoned run, the IODD lookup's included.
 */
#include "commissioning/SaveCollector.h"

#include "codecs/ChannelBits.h"
#include "commissioning/MasterExchange.h"
#include "configuration/ConfigurationReader.h"
#include "deviceparameters/IsduFrames.h"
#include "deviceparameters/ParameterModel.h"
#include "deviceparameters/StandardObjects.h"
#include "protocol/ResponseDecoder.h"
#include "protocol/uProtocol.h"

#include <array>

namespace {

// Devices with this vendor ID are asked for the two pin-configuration fields below, and those
// indexes are kept out of their parameter list.
constexpr quint16 kMakerVendorId = 0x0B7D;
constexpr quint16 kPinInputIndex = 0x40;
constexpr quint16 kPinOutputIndex = 0x41;

using BuildFrame = int (*)(quint8*);

QByteArray frameOf(BuildFrame build)
{
    std::array<quint8, 128> buf{};
    // The builder fills the buffer and returns the length used, which sizes the copy.
    return QByteArray(reinterpret_cast<const char*>(buf.data()), build(buf.data()));
}

const quint8* bytes(const QByteArray& frame)
{
    return reinterpret_cast<const quint8*>(frame.constData());
}

quint32 readLe32(const quint8* p)
{
    // Little-endian: the bytes 01 02 03 04 give 0x04030201.
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

QByteArray isduRead(int port, quint16 index)
{
    return IsduFrames::build(quint8(port),
                             ParameterRequest{ParameterRequest::Kind::Read, index, 0, {}});
}

QString portText(int port)
{
    return SaveCollector::tr("Port %1").arg(port);
}

} // namespace

SaveCollector::SaveCollector(MasterExchange* exchange, QObject* parent)
    : QObject(parent), m_exchange(exchange)
{}

void SaveCollector::start()
{
    // A run already in progress is abandoned; its callbacks see the old generation.
    cancel();
    m_running = true;
    m_reading = MasterReading();
    m_outstanding = m_done = m_total = 0;
    // Every outcome, also a first request that cannot be sent, comes from the event loop.
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            // Drops the call when cancel() or another start() comes before the event loop runs it.
            if (generation == m_generation)
                askMaster();
        },
        Qt::QueuedConnection);
}

void SaveCollector::askMaster()
{
    MasterConfiguration& c = m_reading.configuration;
    // The six requests go out in this order, one at a time; if one is refused on the spot, the
    // asks after it return at once because m_running is false.
    ask(frameOf(MakeReadOrderNoFrame), tr("order number"), [&c](const QByteArray& a) {
        c.master.orderNumber = DecodeResponse(bytes(a), a.size()).text;
    });
    ask(frameOf(MakeReadHardwareVerFrame), tr("hardware version"), [&c](const QByteArray& a) {
        c.master.hardwareVersion = DecodeResponse(bytes(a), a.size()).text;
    });
    ask(frameOf(MakeReadFirmwareVerFrame), tr("firmware version"), [&c](const QByteArray& a) {
        c.master.firmwareVersion = DecodeResponse(bytes(a), a.size()).text;
    });
    ask(frameOf(MakeReadMACFrame), tr("MAC address"), [&c](const QByteArray& a) {
        // The MAC arrives as hex text: twelve hex digits become six bytes.
        c.master.mac = QByteArray::fromHex(DecodeResponse(bytes(a), a.size()).text.toLatin1());
    });
    ask(frameOf(MakeReadNetworkFrame), tr("network settings"), [&c](const QByteArray& a) {
        const DecodedResponse r = DecodeResponse(bytes(a), a.size());
        c.network.present = true;
        // Three little-endian 32-bit values at offsets 0, 4 and 8: IP address, mask and gateway.
        c.network.ip = readLe32(r.network.data());
        c.network.mask = readLe32(r.network.data() + 4);
        c.network.gateway = readLe32(r.network.data() + 8);
    });
    ask(frameOf(MakeReadPortFunctionParametersFrame), tr("port-function block"),
        [this](const QByteArray& a) { onBlock(a); });
}

void SaveCollector::cancel()
{
    ++m_generation;
    // An idle collector leaves the exchange's queue alone.
    if (m_running)
        m_exchange->cancel();
    m_running = false;
}

void SaveCollector::ask(const QByteArray& frame, const QString& what, Handler handler)
{
    // A request refused on the spot has already failed the save.
    if (!m_running)
        return;
    // Both counts rise before request() because a refusal runs done inside it. m_total grows as
    // answers add requests, so progress can show 6 of 6 and then 7 of 14 once the block adds a
    // read per port.
    ++m_outstanding;
    ++m_total;
    const quint64 generation = m_generation;
    m_exchange->request(frame, [this, generation, what,
                                handler = std::move(handler)](const ExchangeResult& result) {
        if (generation != m_generation)
            return;
        --m_outstanding;
        if (!result.answered()) {
            fail(result.status == ExchangeResult::Status::NotSent
                     ? tr("Could not send the request for the %1: %2").arg(what, result.error)
                     : tr("The master did not answer the request for the %1.").arg(what));
            return;
        }
        ++m_done;
        Q_EMIT progress(m_done, m_total, what);
        if (generation != m_generation)
            return; // cancelled by a progress slot
        handler(result.answer);
        // settle() follows the handler, which may have added requests, so finished() waits for
        // them.
        settle();
    });
}

void SaveCollector::onBlock(const QByteArray& answer)
{
    const DecodedResponse r = DecodeResponse(bytes(answer), answer.size());
    MasterConfiguration& c = m_reading.configuration;
    // The raw block bytes are kept beside the parsed form.
    c.blockBytes = QByteArray(reinterpret_cast<const char*>(r.block.data), qsizetype(r.block.size));
    c.setBlock(PortFunctionBlock::fromBytes(r.block.data, int(r.block.size)));
    // Only the IO-Link form of the block belongs to a master with devices on its ports.
    if (!c.blockHasEntries)
        return;
    // The block was asked last and the exchange sends in order, so the five earlier master reads
    // have all answered before these are queued.
    for (int port = 0; port < MasterConfiguration::kPortCount; ++port) {
        std::array<quint8, 128> buf{};
        const int n = MakeReadSlaveStationInfoFrame(buf.data(), quint8(port));
        ask(QByteArray(reinterpret_cast<const char*>(buf.data()), n),
            tr("device identity of port %1").arg(port),
            [this, port](const QByteArray& a) { onIdentity(port, a); });
    }
}

void SaveCollector::onIdentity(int port, const QByteArray& answer)
{
    IdentityRecord record;
    // An empty port, or an answer that does not decode, leaves the device not present and asks
    // nothing more of that port.
    if (!DecodeIdentity(bytes(answer), answer.size(), &record) || !record.hasIdentity)
        return;
    MasterConfiguration::Device& d = m_reading.configuration.ports[port].device;
    d.present = true;
    d.vendorId = record.VendorID;
    d.vendorName = record.VendorName;
    d.vendorText = record.VendorText;
    d.productName = record.ProductName;
    d.productId = record.ProductID;
    d.productText = record.ProductText;
    d.serialNumber = record.SerialNumber;
    d.hardwareRevision = record.HardwareRev;
    d.firmwareRevision = record.FirmwareRev;
    d.applicationSpecificTag = record.AppSpecific;
    // Page 1 supplies the vendor and device IDs that key the IODD lookup and decide whether the
    // maker's pin fields are read.
    ask(isduRead(port, StandardObjects::kDirectParameterPage1),
        tr("identity of the device on port %1").arg(port),
        [this, port](const QByteArray& a) { onDirectPage(port, a); });
}

void SaveCollector::onDirectPage(int port, const QByteArray& answer)
{
    IsduReadResult isdu;
    // An answer that does not decode leaves both IDs 0 and reads no parameters, without a note.
    if (!DecodeIsduRead(bytes(answer), answer.size(), &isdu))
        return;
    const DirectParameterIdentity identity = StandardObjects::decodeDirectParameterPage(
        QByteArray(reinterpret_cast<const char*>(isdu.data.data()), isdu.len));
    if (!identity.valid) {
        m_reading.notes << tr("%1: the device gave no identity; its parameters are left out.")
                               .arg(portText(port));
        return;
    }
    m_reading.vendorIds[port] = identity.vendorId;
    m_reading.deviceIds[port] = identity.deviceId;
    if (identity.vendorId == kMakerVendorId)
        askPinField(port, kPinInputIndex);
    // Without a lookup, onDocument() gets an empty IoddDocument at once.
    if (!m_lookup) {
        onDocument(port, IoddDocument());
        return;
    }
    // The lookup counts as outstanding, so finished() cannot come while it is pending; it is not
    // added to m_total, so progress does not show it.
    ++m_outstanding;
    const quint64 generation = m_generation;
    m_lookup(identity.vendorId, identity.deviceId,
             [this, generation, port](const IoddDocument& document) {
                 if (generation != m_generation)
                     return;
                 --m_outstanding;
                 onDocument(port, document);
                 settle();
             });
}

void SaveCollector::askPinField(int port, quint16 index)
{
    ask(isduRead(port, index), tr("pin configuration of port %1").arg(port),
        [this, port, index](const QByteArray& a) {
            IsduReadResult isdu;
            // No data: the module has no such field.
            if (!DecodeIsduRead(bytes(a), a.size(), &isdu) || isdu.len == 0)
                return;
            MasterConfiguration::PinConfiguration& pins =
                m_reading.configuration.ports[port].device.pinConfiguration;
            const quint32 value = ChannelBits::valueOf(isdu.data.data(), isdu.len);
            if (index == kPinInputIndex) {
                pins.present = true;
                pins.inputs = value;
                m_reading.inputBytes[port] = isdu.len;
                // The output field is asked only after the input field answered with data, so a
                // module without inputs is never asked for outputs.
                askPinField(port, kPinOutputIndex);
            } else {
                pins.hasOutputs = true;
                pins.outputs = value;
                m_reading.outputBytes[port] = isdu.len;
            }
        });
}

void SaveCollector::onDocument(int port, const IoddDocument& document)
{
    for (const ParameterVariable& v : ParameterModel::variablesOf(document)) {
        // Values the device changes itself are not settings.
        if (!v.readable() || !v.writable() || v.dynamic)
            continue;
        // Page 1 and the system-command index are never saved as parameters, whatever the IODD
        // says of them.
        if (v.index == StandardObjects::kDirectParameterPage1 ||
            v.index == StandardObjects::kSystemCommand)
            continue;
        // The maker's channel fields are kept as the pin configuration.
        if (m_reading.vendorIds[port] == kMakerVendorId &&
            (v.index == kPinInputIndex || v.index == kPinOutputIndex))
            continue;
        // Each remaining variable becomes one read of its own, so a device with many settings adds
        // as many requests to the total.
        askParameter(port, v);
    }
}

void SaveCollector::askParameter(int port, const ParameterVariable& variable)
{
    ask(isduRead(port, variable.index), tr("parameter %1 of port %2").arg(variable.name).arg(port),
        [this, port, index = variable.index, name = variable.name](const QByteArray& a) {
            IsduReadResult isdu;
            // An answer that does not decode drops the parameter without a note, unlike an empty
            // or oversized value.
            if (!DecodeIsduRead(bytes(a), a.size(), &isdu))
                return;
            if (isdu.len == 0) {
                m_reading.notes << tr("%1: %2 (index %3) gave no value; left out.")
                                       .arg(portText(port), name)
                                       .arg(index);
                return;
            }
            // A file keeps only what one write can carry back.
            if (isdu.len > ConfigurationReader::kMaxValueBytes) {
                m_reading.notes << tr("%1: %2 (index %3) holds %4 bytes, more than one write "
                                      "carries (%5); left out.")
                                       .arg(portText(port), name)
                                       .arg(index)
                                       .arg(isdu.len)
                                       .arg(ConfigurationReader::kMaxValueBytes);
                return;
            }
            // For each port, parameters are appended in the IODD's variable order, because the
            // exchange answers requests in the order they were queued.
            m_reading.configuration.ports[port].device.parameters.append(
                MasterConfiguration::DeviceParameter{
                    index, 0, QByteArray(reinterpret_cast<const char*>(isdu.data.data()), isdu.len),
                    name});
        });
}

void SaveCollector::settle()
{
    if (!m_running || m_outstanding > 0)
        return;
    // m_running is cleared before the emit, so a slot may call start() again without cancelling
    // the exchange.
    m_running = false;
    Q_EMIT finished(m_reading);
}

void SaveCollector::fail(const QString& text)
{
    // cancel() drops the exchange's remaining queue and bumps the generation, so no finished()
    // follows failed().
    cancel();
    Q_EMIT failed(text);
}
