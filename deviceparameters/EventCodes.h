#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One entry of DetailedDeviceStatus: event qualifier and event code.
struct EventEntry
{
    quint8 qualifier = 0;
    quint16 code = 0;
    bool isEmpty() const { return qualifier == 0 && code == 0; }
};

// Texts of IO-Link events.
namespace EventCodes {

// Standard text of an event code; the source decides between device and port codes.
QString codeText(quint16 code, bool fromMaster = false);
// "Error appears (device)".
QString qualifierText(quint8 qualifier);
// Entries of three octets each; a trailing partial entry is ignored.
QList<EventEntry> decodeDetailedDeviceStatus(const QByteArray& octets);
// "no events" or one line per entry in use.
QString detailedDeviceStatusText(const QByteArray& octets);

} // namespace EventCodes
