#include "sim/SimTrace.h"

#include "sim/SimFrame.h"

#include <QHostAddress>

namespace {

QString hexNumber(quint32 value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, u'0');
}

bool wellFormed(const QByteArray& frame)
{
    return frame.size() >= SimFrame::kOverhead &&
           (quint8(frame.at(1)) | quint8(frame.at(2)) << 8) + 5 == frame.size();
}

QString isduTarget(quint8 port, const QByteArray& data)
{
    if (data.size() < 3)
        return QStringLiteral("port %1").arg(port);
    return QStringLiteral("port %1 index 0x%2/%3")
        .arg(port)
        .arg(hexNumber(quint8(data.at(0)) | quint8(data.at(1)) << 8, 4))
        .arg(quint8(data.at(2)));
}

} // namespace

QString SimTrace::hex(const QByteArray& bytes, int maxBytes)
{
    if (maxBytes <= 0 || bytes.size() <= maxBytes)
        return QString::fromLatin1(bytes.toHex(' ').toUpper());
    return QStringLiteral("%1 ... (%2 bytes)")
        .arg(QString::fromLatin1(bytes.left(maxBytes).toHex(' ').toUpper()))
        .arg(bytes.size());
}

QString SimTrace::ipText(const QByteArray& data, int offset)
{
    if (data.size() < offset + 4)
        return QStringLiteral("?");
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(data.at(offset + i))) << (8 * i);
    return QHostAddress(value).toString();
}

QString SimTrace::text(const QByteArray& data)
{
    const qsizetype end = data.indexOf('\0');
    return QLatin1Char('"') + QString::fromLatin1(end < 0 ? data : data.left(end)) +
           QLatin1Char('"');
}

QString SimTrace::describeRequest(const QByteArray& frame)
{
    if (!wellFormed(frame))
        return QStringLiteral("malformed frame");
    const bool read = SimFrame::control(frame) == SimFrame::kControlRead;
    const quint8 address = SimFrame::address(frame);
    const QByteArray data = SimFrame::data(frame);
    switch (SimFrame::function(frame)) {
    case SimFrame::kFuncMaster:
        switch (address) {
        case SimFrame::kItemOrderNo:
            return QStringLiteral("read order number");
        case SimFrame::kItemHardwareVersion:
            return QStringLiteral("read hardware version");
        case SimFrame::kItemFirmwareVersion:
            return QStringLiteral("read firmware version");
        case SimFrame::kItemMac:
            return read ? QStringLiteral("read MAC address")
                        : QStringLiteral("write MAC address %1")
                              .arg(QString::fromLatin1(data.toHex(':').toUpper()));
        case SimFrame::kItemNetwork:
            return read ? QStringLiteral("read network settings")
                        : QStringLiteral("write network settings %1 / %2 / %3")
                              .arg(ipText(data, 0), ipText(data, 4), ipText(data, 8));
        case SimFrame::kItemRegistration:
            if (data.size() < 7)
                return QStringLiteral("address registration");
            return QStringLiteral("address registration %1:%2 (protocol %3)")
                .arg(ipText(data, 1))
                .arg(quint8(data.at(5)) | quint8(data.at(6)) << 8)
                .arg(quint8(data.at(0)));
        }
        break;
    case SimFrame::kFuncPortFunction:
        return read ? QStringLiteral("read port-function block")
                    : QStringLiteral("write port-function block (%1 bytes)").arg(data.size());
    case SimFrame::kFuncIsdu:
        return read ? QStringLiteral("ISDU read %1").arg(isduTarget(address, data))
                    : QStringLiteral("ISDU write %1: %2")
                          .arg(isduTarget(address, data),
                               QString::fromLatin1(data.mid(4).toHex(' ').toUpper()));
    case SimFrame::kFuncIdentity:
        return QStringLiteral("read device identity of port %1").arg(address);
    }
    return QStringLiteral("unknown request");
}

QString SimTrace::describeResponse(const QByteArray& frame)
{
    if (!wellFormed(frame))
        return QStringLiteral("malformed frame");
    const bool read = SimFrame::control(frame) == SimFrame::kControlRead;
    const quint8 address = SimFrame::address(frame);
    const QByteArray data = SimFrame::data(frame);
    switch (SimFrame::function(frame)) {
    case SimFrame::kFuncMaster:
        if (!read) {
            switch (address) {
            case SimFrame::kItemMac:
                return QStringLiteral("MAC address written");
            case SimFrame::kItemNetwork:
                return QStringLiteral("network settings written");
            case SimFrame::kItemRegistration:
                return QStringLiteral("address registration acknowledged");
            }
            break;
        }
        switch (address) {
        case SimFrame::kItemOrderNo:
            return QStringLiteral("order number %1").arg(text(data));
        case SimFrame::kItemHardwareVersion:
            return QStringLiteral("hardware version %1").arg(text(data));
        case SimFrame::kItemFirmwareVersion:
            return QStringLiteral("firmware version %1").arg(text(data));
        case SimFrame::kItemMac:
            return QStringLiteral("MAC address %1")
                .arg(QString::fromLatin1(data.toHex(':').toUpper()));
        case SimFrame::kItemNetwork:
            return QStringLiteral("network settings %1 / %2 / %3")
                .arg(ipText(data, 0), ipText(data, 4), ipText(data, 8));
        }
        break;
    case SimFrame::kFuncPortFunction:
        return read ? QStringLiteral("port-function block (%1 bytes)").arg(data.size())
                    : QStringLiteral("port-function block written");
    case SimFrame::kFuncIsdu:
        if (!read)
            return QStringLiteral("ISDU write acknowledged, %1").arg(isduTarget(address, data));
        return QStringLiteral("ISDU %1: %2")
            .arg(isduTarget(address, data),
                 data.size() > 4 ? QString::fromLatin1(data.mid(4).toHex(' ').toUpper())
                                 : QStringLiteral("(empty)"));
    case SimFrame::kFuncIdentity: {
        if (data.size() < 17)
            return QStringLiteral("device identity of port %1").arg(address);
        const quint8 state = quint8(data.at(0));
        if (state == 0)
            return QStringLiteral("port %1: no device").arg(address);
        return QStringLiteral("port %1: state %2, vendor %3, product ID %4")
            .arg(address)
            .arg(state)
            .arg(hexNumber(quint8(data.at(8)) << 8 | quint8(data.at(9)), 4))
            .arg(text(data.mid(215 - 6, 64)));
    }
    }
    return QStringLiteral("unknown response");
}
