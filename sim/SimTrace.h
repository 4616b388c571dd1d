#pragma once

#include <QByteArray>
#include <QString>

// Short human-readable forms of frames for the trace lines of the simulated master.
class SimTrace
{
public:
    // Upper-case hex pairs separated by blanks; frames beyond maxBytes are cut short with a
    // note of the full size (maxBytes <= 0: never cut).
    static QString hex(const QByteArray& bytes, int maxBytes = 0);
    static QString describeRequest(const QByteArray& frame);
    static QString describeResponse(const QByteArray& frame);

private:
    static QString ipText(const QByteArray& data, int offset);
    static QString text(const QByteArray& data);
};
