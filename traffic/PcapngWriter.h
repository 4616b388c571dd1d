#pragma once

#include "traffic/TrafficRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

// Traffic as a pcapng capture that Wireshark and tshark read: one Ethernet interface, each
// record an Enhanced Packet Block with IPv4 and UDP or TCP headers carrying the addresses and
// ports of the record. Each TCP connection opens with a handshake and numbers its bytes per
// direction, so that a reader reassembles frames split across segments. A dropped record
// carries its reason as the packet's comment.
class PcapngWriter
{
public:
    // Records of a size that no IPv4 packet holds are left out.
    static constexpr int kMaxPayload = 65535 - 20 - 20;

    // startEpochUs: the wall-clock time of the records' time 0, microseconds since 1970.
    static QByteArray capture(const QList<TrafficRecord>& records, qint64 startEpochUs);
    // Written atomically; false with the system's text when the file cannot be written.
    static bool save(const QString& fileName, const QList<TrafficRecord>& records,
                     qint64 startEpochUs, QString* error = nullptr);
};
