// A line of the commissioning log of any content: decoded or refused; what decodes is written
// again as a line below the limit that decodes to the same entry.
#include "commissioning/CommissioningLogLine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
    CommissioningEntry entry;
    if (!CommissioningLogLine::decode(line, &entry))
        return 0;
    const QByteArray again = CommissioningLogLine::encode(entry);
    if (again.size() >= CommissioningLogLine::kMaxLineBytes || again.contains('\n'))
        __builtin_trap();
    CommissioningEntry back;
    if (!CommissioningLogLine::decode(again, &back))
        __builtin_trap();
    // Texts may be cut to keep the line short; everything else comes back as it was.
    if (back.port != entry.port || back.acknowledgement != entry.acknowledgement ||
        back.readBack != entry.readBack || back.time != entry.time)
        __builtin_trap();
    return 0;
}
