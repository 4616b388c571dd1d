// An address range as a user types it: either refused with a reason, or a range of at most
// the allowed count whose ends read back as the same range.
#include "session/AddressRange.h"

#include <QHostAddress>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& text : {QString::fromLatin1(raw), QString::fromUtf8(raw)}) {
        AddressRange range;
        QString error;
        if (!AddressRange::parse(text, &range, &error)) {
            if (error.isEmpty())
                __builtin_trap();
            continue;
        }
        if (!error.isEmpty() || range.first > range.last ||
            range.count() > AddressRange::kMaxAddresses || range.count() == 0)
            __builtin_trap();
        const QString again = QHostAddress(range.first).toString() + QLatin1Char('-') +
                              QHostAddress(range.last).toString();
        AddressRange back;
        if (!AddressRange::parse(again, &back, &error) || back.first != range.first ||
            back.last != range.last)
            __builtin_trap();
    }
    return 0;
}
