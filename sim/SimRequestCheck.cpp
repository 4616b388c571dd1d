/*
 * Checks requests from the tool strictly. frameProblem checks size, start and end bytes, the
 * length field and the checksum of a bare frame, then hands its fields to requestProblem.
 * requestProblem checks the control byte, then the address and data length each function allows.
 * envelopeProblem checks only the fixed bytes and the length of a UDP envelope. Each check returns
 * the first problem it finds as text, or an empty string.
 */
#include "sim/SimRequestCheck.h"

#include "sim/SimConfig.h"
#include "sim/SimFrame.h"

namespace {

QString hex2(quint8 value)
{
    // Formats one byte as two upper-case hex digits behind 0x: 10 gives "0x0A".
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(2, u'0');
}

QString wrongLength(const char* what, int dataLength, int expected)
{
    return QStringLiteral("%1 with %2 data bytes, expected %3")
        .arg(QLatin1String(what))
        .arg(dataLength)
        .arg(expected);
}

} // namespace

QString SimRequestCheck::frameProblem(const QByteArray& frame, int blockLength)
{
    const int size = int(frame.size());
    // The size checks must come first; the field reads below assume at least kOverhead bytes.
    if (size < SimFrame::kOverhead)
        return QStringLiteral("frame of %1 bytes is too short").arg(size);
    if (size > SimFrame::kMaxFrameLength)
        return QStringLiteral("frame of %1 bytes is too long").arg(size);
    if (quint8(frame.at(0)) != SimFrame::kStart)
        return QStringLiteral("start byte %1").arg(hex2(quint8(frame.at(0))));
    // The length field is little-endian and counts control, address, function and data; five more
    // bytes wrap it, so a read without data has length 3 and 8 bytes in all.
    const int length = quint8(frame.at(1)) | quint8(frame.at(2)) << 8;
    if (length + 5 != size)
        return QStringLiteral("length field %1 does not fit a frame of %2 bytes")
            .arg(length)
            .arg(size);
    if (quint8(frame.at(size - 1)) != SimFrame::kEnd)
        return QStringLiteral("end byte %1").arg(hex2(quint8(frame.at(size - 1))));
    const quint8 sum = SimFrame::checksum(frame);
    if (quint8(frame.at(size - 2)) != sum)
        return QStringLiteral("checksum %1, expected %2")
            .arg(hex2(quint8(frame.at(size - 2))), hex2(sum));
    // The data length is the frame size less the 8 bytes around the data.
    return requestProblem(SimFrame::control(frame), SimFrame::address(frame),
                          SimFrame::function(frame), size - SimFrame::kOverhead, frame,
                          blockLength);
}

QString SimRequestCheck::requestProblem(quint8 control, quint8 address, quint8 function,
                                        int dataLength, const QByteArray& frame, int blockLength)
{
    const bool read = control == SimFrame::kControlRead;
    if (!read && control != SimFrame::kControlWrite)
        return QStringLiteral("unknown control %1").arg(hex2(control));

    switch (function) {
    case SimFrame::kFuncMaster:
        switch (address) {
        case SimFrame::kItemOrderNo:
        case SimFrame::kItemHardwareVersion:
        case SimFrame::kItemFirmwareVersion:
            if (!read)
                return QStringLiteral("write of read-only item %1").arg(hex2(address));
            break;
        case SimFrame::kItemMac:
        case SimFrame::kItemNetwork:
            if (!read) {
                // A MAC write carries 6 bytes, a network settings write 12; a write of the right
                // size returns at once, so only reads reach the no-data check at the end.
                const int expected = address == SimFrame::kItemMac ? 6 : 12;
                if (dataLength != expected)
                    return wrongLength(address == SimFrame::kItemMac ? "MAC write"
                                                                     : "network settings write",
                                       dataLength, expected);
                return {};
            }
            break;
        case SimFrame::kItemRegistration:
            if (read)
                return QStringLiteral("read of write-only item 0x20");
            if (dataLength != 7)
                return wrongLength("address registration", dataLength, 7);
            // Byte 6 is the first data byte, the registration's protocol, which must be 1.
            if (quint8(frame.at(6)) != 1)
                return QStringLiteral("address registration with protocol %1")
                    .arg(hex2(quint8(frame.at(6))));
            return {};
        default:
            return QStringLiteral("unknown item %1").arg(hex2(address));
        }
        break;
    case SimFrame::kFuncPortFunction:
        // The port-function block is read and written whole at address 0; a write must carry
        // exactly the master's block length.
        if (address != 0)
            return QStringLiteral("port-function block with address %1").arg(hex2(address));
        if (!read) {
            if (dataLength != blockLength)
                return wrongLength("port-function block write", dataLength, blockLength);
            return {};
        }
        break;
    case SimFrame::kFuncIsdu:
        // ISDU and identity requests address a port, so only 0 to 7 are accepted.
        if (address >= SimConfig::kPortCount)
            return QStringLiteral("ISDU access to port %1").arg(address);
        if (read) {
            if (dataLength != 3)
                return wrongLength("ISDU read", dataLength, 3);
            return {};
        }
        if (dataLength < 4)
            return wrongLength("ISDU write", dataLength, 4);
        // Byte 9 is the fourth data byte and must give the count of bytes behind it: a write with
        // 6 data bytes needs 2 there.
        if (quint8(frame.at(9)) != dataLength - 4)
            return QStringLiteral("ISDU write announces %1 bytes and carries %2")
                .arg(quint8(frame.at(9)))
                .arg(dataLength - 4);
        return {};
    case SimFrame::kFuncIdentity:
        if (address >= SimConfig::kPortCount)
            return QStringLiteral("device identity of port %1").arg(address);
        if (!read)
            return QStringLiteral("write of the device identity");
        break;
    default:
        return QStringLiteral("unknown function %1").arg(hex2(function));
    }
    // Only reads get here, since every write has returned or been refused above; a read must carry
    // no data.
    if (dataLength != 0)
        return QStringLiteral("read request with %1 data bytes").arg(dataLength);
    return {};
}

QString SimRequestCheck::envelopeProblem(const QByteArray& datagram)
{
    // The same fixed bytes that SimFrame::envelope writes in front of and behind the length field.
    static const QByteArray head = QByteArray::fromHex("500000FFFF0300");
    static const QByteArray tail = QByteArray::fromHex("000001040100");
    const int size = int(datagram.size());
    if (size < SimFrame::kEnvelopeLength)
        return QStringLiteral("datagram of %1 bytes is shorter than the envelope").arg(size);
    if (!datagram.startsWith(head))
        return QStringLiteral("envelope header %1")
            .arg(QString::fromLatin1(datagram.left(7).toHex(' ').toUpper()));
    // The length at bytes 7 and 8 counts everything after byte 8, the six fixed bytes and the
    // frame, so the datagram must be 9 bytes longer.
    const int dataLength = quint8(datagram.at(7)) | quint8(datagram.at(8)) << 8;
    if (dataLength + 9 != size)
        return QStringLiteral("envelope data length %1 does not fit a datagram of %2 bytes")
            .arg(dataLength)
            .arg(size);
    if (datagram.mid(9, 6) != tail)
        return QStringLiteral("envelope timer/command/subcommand %1")
            .arg(QString::fromLatin1(datagram.mid(9, 6).toHex(' ').toUpper()));
    return {};
}
