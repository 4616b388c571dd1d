// The manual ISDU fields: index and subindex texts, typed data, and a reply's data shown as text.
#include "codecs/IsduText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    // Typed text may hold any character; the fields take both readings of the bytes.
    for (const QString& text : {QString::fromLatin1(raw), QString::fromUtf8(raw)}) {
        qint32 value = 0;
        if (TextToInt(text, &value)) {
            qint32 again = 0;
            if (!TextToInt(QString::number(value), &again) || again != value)
                __builtin_trap();
        }
        QByteArray bytes;
        const HexTextError error = HexTextToBytes(text, &bytes);
        if (bytes.size() > text.size() / 2 || (error != HexTextError::None && !bytes.isEmpty()))
            __builtin_trap();
    }
    // A reply of up to 255 bytes shown in the data field reads back as the same bytes.
    const int n = int(std::min<std::size_t>(size, 255));
    const QString shown = BytestoHexString(data, n);
    QByteArray back;
    if (shown.size() != 2 * n || HexTextToBytes(shown, &back) != HexTextError::None ||
        back != QByteArray(reinterpret_cast<const char*>(data), n))
        __builtin_trap();
    return 0;
}
