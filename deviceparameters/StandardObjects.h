#pragma once

#include "deviceparameters/ParameterVariable.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Identity taken from Direct Parameter Page 1.
struct DirectParameterIdentity
{
    bool valid = false;
    quint16 vendorId = 0;
    quint32 deviceId = 0;
    quint16 functionId = 0;
    quint8 revision = 0;
    quint8 minCycleTime = 0;
};

// The ISDU objects every IO-Link device has, with their types and texts.
namespace StandardObjects {

inline constexpr quint16 kDirectParameterPage1 = 0x00;
inline constexpr quint16 kSystemCommand = 0x02;
inline constexpr quint16 kDeviceAccessLocks = 0x0C;
inline constexpr quint16 kVendorName = 0x10;
inline constexpr quint16 kApplicationSpecificTag = 0x18;
inline constexpr quint16 kFunctionTag = 0x19;
inline constexpr quint16 kLocationTag = 0x1A;
inline constexpr quint16 kErrorCount = 0x20;
inline constexpr quint16 kDeviceStatus = 0x24;
inline constexpr quint16 kDetailedDeviceStatus = 0x25;
inline constexpr quint16 kProcessDataInput = 0x28;
inline constexpr int kTagLength = 32;

// The objects shown for any device, in the order they are read.
QList<ParameterVariable> variables();
// The standard object an IODD refers to by its id (StdVariableRef), or nullptr.
const ParameterVariable* byId(QStringView id);

DirectParameterIdentity decodeDirectParameterPage(const QByteArray& page);
// "1.0 ms", "6.8 ms", "reserved (0xC5)".
QString minCycleTimeText(quint8 encoded);
// "1.1".
QString revisionText(quint8 encoded);
// "2 octets", "8 bits", "none".
QString processDataLengthText(quint8 encoded);
// The five texts of DeviceStatus; a value above 4 gives "reserved (N)".
QString deviceStatusText(quint64 value);
// Text of a value shown with a presentation of its own; empty for a plain one.
QString presentationText(const ParameterVariable& variable, const QByteArray& octets);

} // namespace StandardObjects
