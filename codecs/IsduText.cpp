/*
 * Parses and formats the text a user types for manual ISDU access: single digits, signed 32-bit
 * numbers and hexadecimal byte strings.
 */
#include "codecs/IsduText.h"

int DigitValue(QChar ch, int base)
{
    const char16_t c = ch.unicode();
    int v = -1;
    if (c >= u'0' && c <= u'9')
        v = c - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c - u'A' + 10;
    // Letters pass the range checks above but are refused below base 16, so 'a' in base 10 gives
    // -1.
    return v < base ? v : -1;
}

bool TextToInt(const QString& text, qint32* value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int base = 10;
    // A lone "$", "x" or "X" marks hexadecimal before "0x" is tried; a sign or prefix with no
    // digits after it is refused below, and so are trailing blanks.
    if (i < n && (text.at(i) == u'$' || text.at(i) == u'x' || text.at(i) == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' &&
               (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return false;
    // Negative numbers may reach 2147483648 and positive ones 2147483647; checking after every
    // digit stops the magnitude before it could overflow.
    const qint64 limit = negative ? qint64(1) << 31 : (qint64(1) << 31) - 1;
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const int d = DigitValue(text.at(i), base);
        if (d < 0)
            return false;
        magnitude = magnitude * base + d;
        if (magnitude > limit)
            return false;
    }
    *value = qint32(negative ? -magnitude : magnitude);
    return true;
}

QString BytestoHexString(const quint8* p, int len)
{
    if (len <= 0)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(p), len).toHex().toUpper());
}

HexTextError HexTextToBytes(const QString& text, QByteArray* bytes)
{
    bytes->clear();
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    // The whole text is checked before the digit count, so "1G3" reports NotHexadecimal rather
    // than OddDigitCount.
    for (const QChar ch : digits) {
        if (DigitValue(ch, 16) < 0)
            return HexTextError::NotHexadecimal;
    }
    if (digits.size() % 2 != 0)
        return HexTextError::OddDigitCount;
    bytes->resize(digits.size() / 2);
    for (qsizetype i = 0; i < bytes->size(); ++i)
        (*bytes)[i] =
            char(DigitValue(digits.at(2 * i), 16) * 16 + DigitValue(digits.at(2 * i + 1), 16));
    return HexTextError::None;
}
