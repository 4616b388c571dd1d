#pragma once

#include <QByteArray>
#include <QString>

// Strict checks of what the tool sends. Each returns an empty text for a well-formed request
// and otherwise says what is wrong with it.
class SimRequestCheck
{
public:
    // A bare device frame; blockLength is the port-function block length of the master.
    static QString frameProblem(const QByteArray& frame, int blockLength);
    // The SLMP envelope of a datagram (the device frame behind it is not looked at).
    static QString envelopeProblem(const QByteArray& datagram);

private:
    static QString requestProblem(quint8 control, quint8 address, quint8 function, int dataLength,
                                  const QByteArray& frame, int blockLength);
};
