#pragma once

#include "link/RawAdapter.h"

#include <QString>

class QNetworkInterface;

// The operating system's view of the network adapters. The sysfs root can be moved so that
// the device check can be exercised on a made-up tree.
class AdapterSource
{
public:
    static constexpr quint32 TypeOther = 1;
    static constexpr quint32 TypeEthernet = 6;
    static constexpr quint32 TypeSoftwareLoopback = 24;
    static constexpr quint32 TypeWireless = 71;

    explicit AdapterSource(const QString& sysfsNetRoot = QStringLiteral("/sys/class/net"));

    TRawAdapterList adapters() const;
    TRawAdapter describe(const QNetworkInterface& iface) const;
    // True when <root>/<name>/device exists, i.e. a bus device backs the interface.
    bool hasDevice(const QString& systemName) const;

    // "00:1a:2B:..." to bytes; empty when any piece is not exactly two hex digits.
    static QByteArray parseHardwareAddress(const QString& text);

private:
    QString m_sysfsNetRoot;
};
