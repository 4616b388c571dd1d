#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>

// The port-function parameter block as plain values. Codes are the item indexes of the
// combo boxes; -1 stands for "no selection" and travels as 0.
class PortFunctionBlock
{
public:
    static constexpr int kPortCount = 8;
    static constexpr int kHeaderLength = 32;
    static constexpr int kIoLinkLength = 224;
    static constexpr int kMaxLength = 256;
    static constexpr int kEntryLength = 24;
    static constexpr int kSerialLength = 16;
    // Hexadecimal digits of a complete vendor ID (2 bytes) and device ID (3 bytes).
    static constexpr int kVendorIdDigits = 4;
    static constexpr int kDeviceIdDigits = 6;

    // The 2-bit fields of a port, in the order of their bytes in the block.
    enum Field
    {
        Pin4Function,
        Pin2Function,
        Pin4SafeState,
        Pin2SafeState,
        FieldCount
    };

    struct PortEntry
    {
        quint8 cycleTime = 0;
        int validationMode = 0;
        // Hexadecimal digits, most significant first.
        QString vendorId;
        QString deviceId;
        QString serialNumber;
    };

    std::array<std::array<int, kPortCount>, FieldCount> codes{};
    std::array<PortEntry, kPortCount> entries{};
    // The 224-byte form with the port entries.
    bool hasEntries = false;

    // A received block of len bytes; len is cut to 0..kMaxLength and bytes past it read as 0.
    static PortFunctionBlock fromBytes(const quint8* data, int len);
    // 32 bytes, or 224 when hasEntries.
    QByteArray toBytes() const;

    // The bytes of a serial number in its entry: Windows-1252 cut to kSerialLength bytes, or
    // UTF-8 when the text needs it and fits; false when the entry cannot hold the text as
    // typed (a zero, a lone surrogate, or more UTF-8 bytes than fit).
    static bool serialBytes(const QString& serial, QByteArray* out);

    // The 2 x len upper-case hexadecimal digits of the len bytes at p, in memory order.
    static QString BytestoHexString(const quint8* p, int len);

    // Hexadecimal text read in complete pairs of digits from the left, the first pair being
    // the most significant of byteCount (1..4) bytes; bytes without a complete pair are 0.
    static quint32 hexPairsValue(const QString& text, int byteCount);
};
