#pragma once

#include <QString>

class SimHost;

// One line of the simulated master's standard input, acted on at once:
//   device PORT DEVICE   put DEVICE on PORT (none, a product ID, foreign:VVVV:Name)
//   status PORT N        DeviceStatus N of the device on PORT (0 OK .. 4 failure)
//   help
// Returns the reply line: what changed, or "error: " and why.
class SimCommand
{
public:
    static constexpr int kMaxLineLength = 256;

    static QString run(SimHost& host, const QString& line);
    static QString helpText();
};
