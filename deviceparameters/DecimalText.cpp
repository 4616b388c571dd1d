/*
 * Converts decimal text to integers and doubles. Plain digit strings too short to overflow the
 * target type go through a quick loop. Any other text, such as one with a plus sign, spaces or
 * more digits, goes to QStringView's own conversion, which then sets *ok.
 */
#include "deviceparameters/DecimalText.h"

#include <QString>

namespace {

// The value of text made of at most maxDigits digits after an optional minus sign (when
// signedAllowed); false for anything else.
bool plainDigits(QStringView text, int maxDigits, bool signedAllowed, quint64* magnitude,
                 bool* negative)
{
    *negative = signedAllowed && !text.isEmpty() && text.front() == u'-';
    // Without signedAllowed a leading minus stays in digits, so the digit check fails and the
    // caller falls back to Qt.
    const QStringView digits = *negative ? text.mid(1) : text;
    if (digits.isEmpty() || digits.size() > maxDigits)
        return false;
    quint64 value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return false;
        value = value * 10 + (u - u'0');
    }
    *magnitude = value;
    return true;
}

} // namespace

namespace DecimalText {

int toInt(QStringView text, bool* ok)
{
    quint64 v = 0;
    bool negative = false;
    // Nine digits stay below 10^9, well under the int limit of about 2.1e9; "-123" yields 123 with
    // negative set and is returned as -123.
    if (!plainDigits(text, 9, true, &v, &negative))
        return text.toInt(ok);
    *ok = true;
    return negative ? -int(v) : int(v);
}

uint toUInt(QStringView text, bool* ok)
{
    quint64 v = 0;
    bool negative = false;
    if (!plainDigits(text, 9, false, &v, &negative))
        return text.toUInt(ok);
    *ok = true;
    return uint(v);
}

qint64 toLongLong(QStringView text, bool* ok)
{
    quint64 v = 0;
    bool negative = false;
    // Eighteen digits stay below 10^18, under the qint64 limit of about 9.2e18.
    if (!plainDigits(text, 18, true, &v, &negative))
        return text.toLongLong(ok);
    *ok = true;
    return negative ? -qint64(v) : qint64(v);
}

quint64 toULongLong(QStringView text, bool* ok)
{
    quint64 v = 0;
    bool negative = false;
    if (!plainDigits(text, 18, false, &v, &negative))
        return text.toULongLong(ok);
    *ok = true;
    return v;
}

double toDouble(QStringView text, bool* ok)
{
    quint64 v = 0;
    bool negative = false;
    // Whole numbers below 2^53 are exact as doubles.
    if (!plainDigits(text, 15, true, &v, &negative))
        return text.toDouble(ok);
    *ok = true;
    return negative ? -double(v) : double(v);
}

} // namespace DecimalText
