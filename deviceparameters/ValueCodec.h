#pragma once

#include "deviceparameters/DataType.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

// A value decoded from the octets a device sent: the value as the type holds it (qulonglong,
// qlonglong, double, bool, QString, QByteArray, QDateTime, QVariantList) and its text.
struct DecodedValue
{
    bool ok = false;
    QVariant value;
    QString text;
    QString error;
};

// Octets ready to send, or the reason why the text cannot be sent.
struct EncodedValue
{
    bool ok = false;
    QByteArray octets;
    QString reason;
};

// Pure conversions between the octets of an IO-Link value and text, with the type's checks.
namespace ValueCodec {

DecodedValue decode(const DataType& type, const QByteArray& octets);
// One record item or array element (subindex from 1) taken from the whole value.
DecodedValue decodeItem(const DataType& type, const QByteArray& whole, int subindex);

// Text to octets: a number (decimal, or hexadecimal after 0x), a choice name, true/false, a
// text, hexadecimal octets, an ISO date and time (UTC) or seconds, by type. Checks the value
// against the type's length, bit length, choices and ranges.
EncodedValue encode(const DataType& type, const QString& text);
// The octets of one record item or array element as it travels when written by subindex.
EncodedValue encodeItem(const DataType& type, int subindex, const QString& text);
// The whole value with one record item or array element replaced.
EncodedValue replaceItem(const DataType& type, const QByteArray& whole, int subindex,
                         const QString& text);

// "0A 1B 2C".
QString hex(const QByteArray& octets);
// Smallest and largest value of an integer type, as qlonglong or qulonglong.
QVariant minimum(const DataType& type);
QVariant maximum(const DataType& type);

} // namespace ValueCodec
