#pragma once

#include <QByteArray>
#include <QList>

// The floor of the many-masters figures: the same round trips as the tool, with plain blocking
// sockets, on as many threads as the tool works on masters at once; each thread takes the next
// address until none is left, connects over TCP and, where the connection is made, sends the
// frames one round trip after the other.
class ParallelFloor
{
public:
    struct Outcome
    {
        int connected = 0;
        int answered = 0; // masters that answered every frame
        int failed = 0;   // connected, but an answer did not come within the time-out
    };

    static Outcome run(const QList<quint32>& addresses, quint16 port,
                       const QList<QByteArray>& frames, int concurrency, int timeoutMs);

    // One frame a line as hexadecimal, for handing frames to a child process.
    static QByteArray toText(const QList<QByteArray>& frames);
    static QList<QByteArray> fromText(const QByteArray& text);
};
