#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One network adapter as the operating system reports it, before any filtering.
struct TRawAdapter
{
    QString Description;
    QString SystemName;
    quint32 Type = 0; // interface type number; 24 is software loopback
    QString IPv4;     // first IPv4 address, "0.0.0.0" when none is assigned
    QByteArray HardwareAddress;
    bool HasDevice = false; // the system shows a hardware device behind the adapter
};

using TRawAdapterList = QList<TRawAdapter>;
