#pragma once

#include <QByteArray>
#include <QString>

// Frames in the trace lines of the simulated master, in the words the tool's traffic view
// uses: a request as the tool sends it, a response as the tool receives it.
class SimTrace
{
public:
    // Upper-case hex pairs separated by blanks; frames beyond maxBytes are cut short with a
    // note of the full size (maxBytes <= 0: never cut).
    static QString hex(const QByteArray& bytes, int maxBytes = 0);
    static QString describeRequest(const QByteArray& frame);
    static QString describeResponse(const QByteArray& frame);
};
