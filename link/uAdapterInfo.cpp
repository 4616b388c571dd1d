/*
 * Builds the list of usable network adapters. Raw adapters from AdapterSource pass through
 * IsSkipped, and each survivor becomes a TAdapterInfo with its hardware address turned into text.
 * The two-argument GetPhysicalAdapterInfo holds all of the filtering; the one-argument form only
 * supplies the system's list. MACToStr and ip2Int convert between bytes or text and the values
 * shown to the user.
 */
#include "link/uAdapterInfo.h"

#include "link/AdapterSource.h"

#include <QStringList>

TAdapterInfoList* AdapterInfoList = nullptr;

namespace {

// Any single match skips the adapter, so the order of the checks does not change the result; the
// description checks are case-sensitive.
bool IsSkipped(const TRawAdapter& raw)
{
    if (raw.Description.contains(QLatin1String("VMWare")))
        return true;
    if (raw.Type == AdapterSource::TypeSoftwareLoopback)
        return true;
    if (raw.Description.contains(QLatin1String("Loopback")))
        return true;
    if (raw.IPv4 == QLatin1String("0.0.0.0"))
        return true;
    if (raw.HardwareAddress.isEmpty())
        return true;
    // An adapter that passes every other check is still skipped when no hardware device backs it.
    return !raw.HasDevice;
}

} // namespace

void GetPhysicalAdapterInfo(TAdapterInfoList* aList)
{
    GetPhysicalAdapterInfo(aList, AdapterSource().adapters());
}

void GetPhysicalAdapterInfo(TAdapterInfoList* aList, const TRawAdapterList& rawAdapters)
{
    if (!aList)
        return;
    // The list is emptied even when no adapter survives the filter.
    aList->clear();
    for (const TRawAdapter& raw : rawAdapters) {
        if (IsSkipped(raw))
            continue;
        const auto* bytes = reinterpret_cast<const quint8*>(raw.HardwareAddress.constData());
        aList->append(TAdapterInfo{raw.Description, raw.SystemName,
                                   MACToStr(bytes, int(raw.HardwareAddress.size())), raw.IPv4});
    }
}

bool IsPhysicalAdapter(const QString& sAdapterGUID)
{
    return AdapterSource().hasDevice(sAdapterGUID);
}

QString MACToStr(const quint8* ByteArr, int Len)
{
    if (!ByteArr || Len <= 0)
        return {};
    QStringList pieces;
    pieces.reserve(Len);
    // For example, the bytes 0x00 0x1a 0xff give "00-1A-FF".
    for (int i = 0; i < Len; ++i)
        pieces.append(QStringLiteral("%1").arg(ByteArr[i], 2, 16, QLatin1Char('0')).toUpper());
    return pieces.join(QLatin1Char('-'));
}

quint32 ip2Int(const QString& strIP, bool* ok)
{
    // ok starts as true and is set false only on failure, so empty text gives 0 with ok still
    // true.
    if (ok)
        *ok = true;
    if (strIP.isEmpty())
        return 0;

    const QStringList pieces = strIP.split(QLatin1Char('.'));
    // Beyond four pieces the shift would reach 32 bits.
    bool good = pieces.size() <= 4;
    quint32 result = 0;
    for (qsizetype i = 0; good && i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        uint value = 0;
        for (QChar c : piece) {
            // Testing value before each digit keeps it small: it stays under 2560. "1000" ends at
            // 1000 and is refused below, while "10000" is refused here at its fifth digit.
            if (c < QLatin1Char('0') || c > QLatin1Char('9') || value > 255) {
                good = false;
                break;
            }
            value = value * 10 + uint(c.unicode() - '0');
        }
        good = good && !piece.isEmpty() && value <= 255;
        if (good)
            result |= quint32(value) << (24 - 8 * i);
    }
    if (!good) {
        if (ok)
            *ok = false;
        return 0;
    }
    return result;
}
