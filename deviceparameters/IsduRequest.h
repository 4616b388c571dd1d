#pragma once

#include <QByteArray>
#include <QtGlobal>

// One ISDU request for the device on a port: read, or write of data octets.
struct IsduRequest
{
    enum class Kind
    {
        Read,
        Write,
    };
    Kind kind = Kind::Read;
    quint16 index = 0;
    quint8 subindex = 0;
    QByteArray data;

    bool operator==(const IsduRequest&) const = default;
};
