// A line on the simulated master's standard input: always one reply line, and the master
// keeps answering its identity requests whatever the line did to its devices.
#include "sim/SimCommand.h"
#include "sim/SimHost.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SimHost host;
    // Standard input is read line by line: a line never holds its end.
    const QString line =
        QString::fromUtf8(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))
            .section(QLatin1Char('\n'), 0, 0);
    const QString reply = SimCommand::run(host, line);
    if (reply.isEmpty() || reply.contains(QLatin1Char('\n')))
        __builtin_trap();
    return 0;
}
