#include "catalogue/Catalogue.h"

TCycleTimeInfoList* msCycleTimeInfoList = nullptr;

namespace {

// Offered cycle times are k x 1.6 ms for k = 1..83, kept in tenths of a millisecond.
constexpr int kCycleStep = 16;
constexpr int kCycleCount = 83;

// IO-Link cycle-time byte: bits 7-6 time base, bits 5-0 multiplier m.
//   00: m x 0.1 ms, 01: 6.4 ms + m x 0.4 ms, 10: 32 ms + m x 1.6 ms.
// Returns -1 when the time has no exact encoding.
int EncodeCycleTime(int tenths)
{
    struct TimeBase
    {
        int bits;
        int offset;
        int step;
    };
    static constexpr TimeBase bases[] = {{0x00, 0, 1}, {0x40, 64, 4}, {0x80, 320, 16}};
    for (const TimeBase& base : bases) {
        const int rest = tenths - base.offset;
        if (rest < 0 || rest % base.step != 0 || rest / base.step > 63)
            continue;
        return base.bits | (rest / base.step);
    }
    return -1;
}

QString CycleTimeLabel(int tenths)
{
    return QStringLiteral("%1.%2mS").arg(tenths / 10).arg(tenths % 10);
}

} // namespace

QString CycleTimeText(quint8 data)
{
    if (data == 0)
        return QStringLiteral("automatic");
    static constexpr int offsets[] = {0, 64, 320};
    static constexpr int steps[] = {1, 4, 16};
    const int base = data >> 6;
    if (base > 2)
        return QStringLiteral("0x%1").arg(QString::number(data, 16).toUpper());
    return CycleTimeLabel(offsets[base] + steps[base] * (data & 0x3F));
}

void InitCycleTimeInfoList()
{
    delete msCycleTimeInfoList;
    msCycleTimeInfoList = new TCycleTimeInfoList;
    msCycleTimeInfoList->reserve(kCycleCount + 1);
    msCycleTimeInfoList->append(TCycleTimeInfo{0, QStringLiteral("automatic")});
    for (int k = 1; k <= kCycleCount; ++k) {
        const int tenths = k * kCycleStep;
        const int data = EncodeCycleTime(tenths);
        Q_ASSERT(data > 0);
        msCycleTimeInfoList->append(TCycleTimeInfo{quint8(data), CycleTimeLabel(tenths)});
    }
}

void UnInitCycleTimeInfoList()
{
    delete msCycleTimeInfoList;
    msCycleTimeInfoList = nullptr;
}

int FindCycleTimeIndex(quint8 data)
{
    if (!msCycleTimeInfoList)
        return -1;
    for (qsizetype i = 0; i < msCycleTimeInfoList->size(); ++i) {
        if (msCycleTimeInfoList->at(i).Data == data)
            return int(i);
    }
    return -1;
}

quint8 CycleTimeDataAt(int index)
{
    if (!msCycleTimeInfoList || index < 0 || index >= msCycleTimeInfoList->size())
        return 0;
    return msCycleTimeInfoList->at(index).Data;
}
