#pragma once

#include <QByteArray>
#include <QtGlobal>

// One ISDU request of the parameter model for the device on a port: read, or write of data
// octets.
struct ParameterRequest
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

    bool operator==(const ParameterRequest&) const = default;
};
