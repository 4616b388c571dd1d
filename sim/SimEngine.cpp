/*
 * Implements the socket-free simulated master: handleFrame checks each bare request through
 * SimRequestCheck, then dispatches on its function byte to the master items, the port-function
 * block, ISDU access or the identity answer. A request that fails the check is counted by
 * addViolation and gets no answer. UDP frames go first through handleUdpFrame, which holds
 * everything back until an address registration has been handled, and records that registration's
 * sender for replyAddress. Writes that change readable setup raise m_stateGeneration, while
 * registrations raise only m_registrationCount.
 */
#include "sim/SimEngine.h"

#include "sim/SimFrame.h"
#include "sim/SimRequestCheck.h"

namespace {

// Least significant byte first, so 0x0A000001 is appended as 01 00 00 0A.
void appendLe32(QByteArray& out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Reverse of appendLe32; there is no bounds check, so the caller needs offset + 4 <= data.size().
quint32 readLe32(const QByteArray& data, int offset)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(data.at(offset + i))) << (8 * i);
    return value;
}

// Master read items answer Latin-1 text with one trailing NUL; an empty string gives a single zero
// byte.
QByteArray zeroTerminated(const QString& text)
{
    QByteArray bytes = text.toLatin1();
    bytes.append('\0');
    return bytes;
}

// Looks at the raw header bytes 3..5 (control write, registration item, master function) before
// any frame check, so handleUdpFrame can let a registration through while nothing is registered
// yet.
bool isRegistration(const QByteArray& frame)
{
    return frame.size() >= 6 && quint8(frame.at(3)) == SimFrame::kControlWrite &&
           quint8(frame.at(4)) == SimFrame::kItemRegistration &&
           quint8(frame.at(5)) == SimFrame::kFuncMaster;
}

// Frame offsets of the identity answer; the data field starts at 6.
constexpr int kIdentityDataLength = 513;
// Data byte = frame offset - 6, so VendorName at 23 starts at data byte 17, right after the state
// byte and the 16-byte parameter page at 1..16; ApplicationTag ends at 487 + 32 = 519 = 6 + 513,
// the end of the data.
constexpr struct
{
    SimDevice::IdentityText text;
    int offset;
    int width;
} kIdentityFields[] = {
    {SimDevice::VendorName, 23, 64},        {SimDevice::VendorText, 87, 64},
    {SimDevice::ProductName, 151, 64},      {SimDevice::ProductId, 215, 64},
    {SimDevice::ProductText, 279, 64},      {SimDevice::SerialNumber, 343, 16},
    {SimDevice::HardwareRevision, 359, 64}, {SimDevice::FirmwareRevision, 423, 64},
    {SimDevice::ApplicationTag, 487, 32},
};

} // namespace

// setOrderNo runs in the body so the kind and a port-function block of matching length are set;
// setMac pads the MAC to six bytes.
SimEngine::SimEngine(const SimConfig& config)
    : m_hardwareVersion(config.hardwareVersion), m_firmwareVersion(config.firmwareVersion),
      m_devices(config.devices)
{
    setOrderNo(config.orderNo);
    setMac(config.mac);
    setNetworkSettings(config.ipAddress, config.subnetMask, config.gateway);
}

QList<QByteArray> SimEngine::handleFrame(const QByteArray& deviceFrame)
{
    // The violation is already counted by checkFrame; a faulty request changes nothing.
    if (!checkFrame(deviceFrame))
        return {};
    const quint8 control = SimFrame::control(deviceFrame);
    const quint8 address = SimFrame::address(deviceFrame);
    const QByteArray data = SimFrame::data(deviceFrame);

    switch (SimFrame::function(deviceFrame)) {
    case SimFrame::kFuncMaster:
        return answerMaster(control, address, data);
    case SimFrame::kFuncPortFunction:
        // A write replaces the whole block and is acknowledged without data; a read returns the
        // stored block.
        if (control == SimFrame::kControlWrite) {
            m_block = data;
            ++m_stateGeneration;
            return {SimFrame::build(control, 0, SimFrame::kFuncPortFunction)};
        }
        return {SimFrame::build(control, 0, SimFrame::kFuncPortFunction, m_block)};
    case SimFrame::kFuncIsdu:
        return {answerIsdu(control, address, data)};
    case SimFrame::kFuncIdentity:
        return {answerIdentity(address)};
    }
    // A function byte not handled above gives no answer.
    return {};
}

QList<QByteArray> SimEngine::answerMaster(quint8 control, quint8 item, const QByteArray& data)
{
    QByteArray answer;
    // An item not listed leaves the answer empty, so it is answered with no data.
    if (control == SimFrame::kControlRead) {
        switch (item) {
        case SimFrame::kItemOrderNo:
            answer = zeroTerminated(m_orderNo);
            break;
        case SimFrame::kItemHardwareVersion:
            answer = zeroTerminated(m_hardwareVersion);
            break;
        case SimFrame::kItemFirmwareVersion:
            answer = zeroTerminated(m_firmwareVersion);
            break;
        case SimFrame::kItemMac:
            answer = m_mac;
            break;
        case SimFrame::kItemNetwork:
            answer = networkSettings();
            break;
        }
        return {SimFrame::build(control, item, SimFrame::kFuncMaster, answer)};
    }

    // MAC and network writes raise the state generation; a registration does not.
    switch (item) {
    case SimFrame::kItemMac:
        m_mac = data;
        ++m_stateGeneration;
        break;
    case SimFrame::kItemNetwork:
        setNetworkSettings(readLe32(data, 0), readLe32(data, 4), readLe32(data, 8));
        ++m_stateGeneration;
        break;
    case SimFrame::kItemRegistration:
        // Registration data: protocol byte, IPv4 address little-endian at 1..4, port little-endian
        // at 5..6, so bytes 0x90 0x1F give port 8080. The old sender is cleared so handleUdpFrame
        // records the new one.
        m_registeredProtocol = quint8(data.at(0));
        m_registeredIp = readLe32(data, 1);
        m_registeredPort = quint16(quint8(data.at(5)) | quint8(data.at(6)) << 8);
        m_registrationSender.clear();
        ++m_registrationCount;
        break;
    }
    return {SimFrame::build(control, item, SimFrame::kFuncMaster)};
}

QByteArray SimEngine::answerIsdu(quint8 control, quint8 port, const QByteArray& data)
{
    // Index little-endian in bytes 0..1, subindex in byte 2; the answer starts by echoing these
    // three bytes.
    const quint16 index = quint16(quint8(data.at(0)) | quint8(data.at(1)) << 8);
    const quint8 subindex = quint8(data.at(2));
    QByteArray answer = data.left(3);
    if (control == SimFrame::kControlWrite) {
        // Byte 3 is skipped; the value to write starts at byte 4.
        m_devices[port].writeIsdu(index, subindex, data.mid(4));
        ++m_stateGeneration;
        return SimFrame::build(control, port, SimFrame::kFuncIsdu, answer);
    }
    // A parameter with no value reads back with length 0; the value is cut to 255 bytes so its
    // length fits the single length byte, so 300 bytes are answered as 255.
    const QByteArray value = m_devices[port].readIsdu(index, subindex).value_or(QByteArray());
    const QByteArray fitting = value.left(255);
    answer.append(char(fitting.size()));
    answer.append(fitting);
    return SimFrame::build(control, port, SimFrame::kFuncIsdu, answer);
}

QByteArray SimEngine::answerIdentity(quint8 port) const
{
    const SimDevice& device = m_devices[port];
    // An empty port answers 513 zero bytes, its state byte included.
    QByteArray data(kIdentityDataLength, '\0');
    data[0] = char(device.isPresent() ? device.state() : 0);
    if (device.isPresent()) {
        data.replace(1, 16, device.directParameterPage());
        for (const auto& field : kIdentityFields)
            data.replace(field.offset - 6, field.width,
                         textField(device.identityText(field.text), field.width));
    }
    return SimFrame::build(SimFrame::kControlRead, port, SimFrame::kFuncIdentity, data);
}

// Cut to width and zero-padded, so a text of exactly width bytes carries no terminating NUL.
QByteArray SimEngine::textField(const QString& text, int width)
{
    QByteArray field = text.toLatin1().left(width);
    field.append(QByteArray(width - field.size(), '\0'));
    return field;
}

SimEngine::UdpReply SimEngine::handleUdpFrame(const QByteArray& deviceFrame,
                                              const QHostAddress& sender)
{
    UdpReply reply;
    // Before any registration only a registration frame is processed; anything else is just
    // checked, so its faults still count, and is flagged as unregistered.
    if (!isRegistered() && !isRegistration(deviceFrame)) {
        checkFrame(deviceFrame);
        reply.unregistered = true;
        return reply;
    }
    // A changed count shows that this frame was a registration, and only then is its sender
    // remembered for replyAddress.
    const int registrations = m_registrationCount;
    reply.frames = handleFrame(deviceFrame);
    if (m_registrationCount != registrations)
        m_registrationSender = sender;
    reply.address = replyAddress();
    reply.port = m_registeredPort;
    return reply;
}

std::optional<QByteArray> SimEngine::unwrapDatagram(const QByteArray& datagram)
{
    const QString problem = SimRequestCheck::envelopeProblem(datagram);
    if (!problem.isEmpty()) {
        addViolation(problem);
        return std::nullopt;
    }
    // The bare device frame is everything after the SLMP envelope.
    return datagram.mid(SimFrame::kEnvelopeLength);
}

bool SimEngine::checkFrame(const QByteArray& deviceFrame)
{
    const QString problem = SimRequestCheck::frameProblem(deviceFrame, portFunctionBlockLength());
    if (problem.isEmpty())
        return true;
    addViolation(problem);
    return false;
}

void SimEngine::setOrderNo(const QString& orderNo)
{
    m_orderNo = orderNo;
    m_kind = SimConfig::channelKind(orderNo);
    // The block is reset only when the length changes, so moving between order numbers of the same
    // kind keeps it.
    if (m_block.size() != portFunctionBlockLength())
        m_block = defaultPortFunctionBlock(portFunctionBlockLength());
}

void SimEngine::setMac(const QByteArray& mac)
{
    // Cut or zero-padded to exactly six bytes.
    m_mac = mac.left(6);
    m_mac.append(QByteArray(6 - m_mac.size(), '\0'));
}

QByteArray SimEngine::networkSettings() const
{
    QByteArray bytes;
    appendLe32(bytes, m_ip);
    appendLe32(bytes, m_mask);
    appendLe32(bytes, m_gateway);
    return bytes;
}

void SimEngine::setNetworkSettings(quint32 ip, quint32 mask, quint32 gateway)
{
    m_ip = ip;
    m_mask = mask;
    m_gateway = gateway;
}

void SimEngine::setPortFunctionBlock(const QByteArray& block)
{
    const int length = portFunctionBlockLength();
    m_block = block.left(length);
    m_block.append(QByteArray(length - m_block.size(), '\0'));
}

// Needs length >= 8; bytes 4..7 get 0xAA for both lengths, while bytes 0..1 are set only in the
// longer (224-byte) block.
QByteArray SimEngine::defaultPortFunctionBlock(int length)
{
    QByteArray block(length, '\0');
    // Pin 4 of every port in IO-Link mode on an IO-Link master; safe states "Last Value".
    if (length > 32) {
        block[0] = char(0xFF);
        block[1] = char(0xFF);
    }
    for (int i = 4; i < 8; ++i)
        block[i] = char(0xAA);
    return block;
}

SimDevice SimEngine::device(int port) const
{
    return port >= 0 && port < SimConfig::kPortCount ? m_devices[port] : SimDevice();
}

void SimEngine::setDevice(int port, const SimDevice& device)
{
    if (port >= 0 && port < SimConfig::kPortCount)
        m_devices[port] = device;
}

std::optional<QByteArray> SimEngine::isdu(int port, quint16 index, quint8 subindex) const
{
    if (port < 0 || port >= SimConfig::kPortCount)
        return std::nullopt;
    return m_devices[port].readIsdu(index, subindex);
}

void SimEngine::setIsdu(int port, quint16 index, quint8 subindex, const QByteArray& data)
{
    if (port >= 0 && port < SimConfig::kPortCount)
        m_devices[port].writeIsdu(index, subindex, data);
}

QHostAddress SimEngine::replyAddress() const
{
    if (!isRegistered())
        return {};
    if (m_registeredIp == 0 && !m_registrationSender.isNull())
        return m_registrationSender;
    return QHostAddress(m_registeredIp);
}

void SimEngine::clearRegistration()
{
    // A zero count makes isRegistered false, so handleUdpFrame holds back frames again until the
    // next registration.
    m_registrationCount = 0;
    m_registeredProtocol = 0;
    m_registeredIp = 0;
    m_registeredPort = 0;
    m_registrationSender.clear();
}

void SimEngine::addViolation(const QString& what)
{
    // The count keeps growing, while the list keeps only the latest kMaxViolationTexts texts,
    // dropping the oldest.
    ++m_violationCount;
    m_violations.append(what);
    if (m_violations.size() > kMaxViolationTexts)
        m_violations.removeFirst();
}

void SimEngine::clearViolations()
{
    m_violationCount = 0;
    m_violations.clear();
}
