#pragma once

#include <QDateTime>
#include <QString>

// One write the tool sent to a master, as the commissioning log keeps it.
struct CommissioningEntry
{
    enum class Acknowledgement
    {
        Acknowledged,
        NotAcknowledged, // sent, but no acknowledgement came before the request was given up
        NotSent,         // refused before it left (no connection, platform error)
    };
    enum class ReadBack
    {
        NotDone,  // no read-back was asked for
        Matched,  // the value read back is the value written
        Mismatch, // readBackValue holds what the master showed instead
        Failed,   // the read-back got no answer
        NotSent,  // the read-back was refused before it left
    };

    QDateTime time; // UTC
    QString masterAddress;
    QString orderNumber;
    // 0..7, or -1 for the master as a whole (network, MAC, the whole block).
    int port = -1;
    // What was written, in words: "port-function block", "network settings", "MAC address",
    // "ISDU 0x0018.0 Application-specific tag", "pin configuration".
    QString what;
    // Who asked: "Write" (a window's own button), "Apply" (a configuration file), ...
    QString origin;
    // Text forms; empty when not known (a write without an earlier read).
    QString oldValue;
    QString newValue;
    Acknowledgement acknowledgement = Acknowledgement::NotSent;
    ReadBack readBack = ReadBack::NotDone;
    QString readBackValue;

    bool operator==(const CommissioningEntry&) const = default;
};
