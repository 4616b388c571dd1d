#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// What identifies a master on the network: its order number, versions, MAC and network
// settings, as read by IdentityReader.
struct MasterIdentity
{
    QString address;
    QString orderNumber;
    QString hardwareVersion;
    QString firmwareVersion;
    QString mac; // "00:1A:2B:3C:4D:5E"; empty when not read
    bool hasNetwork = false;
    quint32 ip = 0;
    quint32 mask = 0;
    quint32 gateway = 0;
    // Empty when everything was read; otherwise what was not.
    QString problem;

    bool complete() const { return problem.isEmpty(); }
};

Q_DECLARE_METATYPE(MasterIdentity)
