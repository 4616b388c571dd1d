/*
 * Lists the operating system's network interfaces as raw adapter records. Each interface becomes
 * one record with its names, a type code, its first IPv4 address, its hardware address as bytes,
 * and whether a bus device backs it under the sysfs root.
 */
#include "link/AdapterSource.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>

namespace {

// ASCII hex digits only; each piece is checked before toUInt reads it.
bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

AdapterSource::AdapterSource(const QString& sysfsNetRoot) : m_sysfsNetRoot(sysfsNetRoot) {}

TRawAdapterList AdapterSource::adapters() const
{
    TRawAdapterList result;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    result.reserve(interfaces.size());
    for (const QNetworkInterface& iface : interfaces)
        result.append(describe(iface));
    return result;
}

TRawAdapter AdapterSource::describe(const QNetworkInterface& iface) const
{
    TRawAdapter raw;
    raw.SystemName = iface.name();
    raw.Description = iface.humanReadableName();
    // Falls back to the system name when the platform gives no readable name.
    if (raw.Description.isEmpty())
        raw.Description = raw.SystemName;

    // Loopback is tested first, by type or by flag, before the other kinds.
    if (iface.type() == QNetworkInterface::Loopback ||
        iface.flags().testFlag(QNetworkInterface::IsLoopBack))
        raw.Type = TypeSoftwareLoopback;
    else if (iface.type() == QNetworkInterface::Ethernet)
        raw.Type = TypeEthernet;
    else if (iface.type() == QNetworkInterface::Wifi)
        raw.Type = TypeWireless;
    else
        raw.Type = TypeOther;

    raw.IPv4 = QStringLiteral("0.0.0.0");
    const QList<QNetworkAddressEntry> entries = iface.addressEntries();
    for (const QNetworkAddressEntry& entry : entries) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
            raw.IPv4 = entry.ip().toString();
            break;
        }
    }

    raw.HardwareAddress = parseHardwareAddress(iface.hardwareAddress());
    raw.HasDevice = hasDevice(raw.SystemName);
    return raw;
}

bool AdapterSource::hasDevice(const QString& systemName) const
{
    // Rejecting ".", ".." and "/" keeps the checked path one level under the root: "eth0" checks
    // /sys/class/net/eth0/device.
    const QString name = systemName.trimmed();
    // An interface name is a single path component; anything else cannot be one of ours.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')))
        return false;
    return QFileInfo::exists(m_sysfsNetRoot + QLatin1Char('/') + name + QStringLiteral("/device"));
}

QByteArray AdapterSource::parseHardwareAddress(const QString& text)
{
    QByteArray bytes;
    if (text.isEmpty())
        return bytes;
    const QStringList pieces = text.split(QLatin1Char(':'));
    bytes.reserve(pieces.size());
    for (const QString& piece : pieces) {
        // "00:1a:2B:3c:4d:5e" gives six bytes 00 1A 2B 3C 4D 5E. A one-digit piece such as "0", or
        // an empty piece from "00::1a", empties the whole result.
        if (piece.size() != 2 || !isHexDigit(piece.at(0)) || !isHexDigit(piece.at(1)))
            return {};
        bytes.append(char(piece.toUInt(nullptr, 16)));
    }
    return bytes;
}
