/*
 * Formats and strictly parses the text forms of IPv4 addresses, MAC addresses, hexadecimal numbers
 * and byte strings. Each parser checks the length first, then checks every character, and writes
 * its output only after the whole text has passed, so a failed parse leaves the caller's value
 * untouched.
 */
#include "configuration/ValueText.h"

#include "codecs/IsduText.h"

#include <QStringList>

namespace {

// 0-255 in decimal, without a sign or leading zeros.
bool parseOctet(QStringView text, quint32* value)
{
    // Leading zeros are refused, so "010" and "00" fail while "0" passes; three digits at most
    // keep v below 1000 before the range check.
    if (text.isEmpty() || text.size() > 3 || (text.size() > 1 && text[0] == u'0'))
        return false;
    quint32 v = 0;
    for (QChar ch : text) {
        if (ch < u'0' || ch > u'9')
            return false;
        v = v * 10 + quint32(ch.unicode() - u'0');
    }
    if (v > 255)
        return false;
    *value = v;
    return true;
}

} // namespace

namespace ValueText {

QString ipv4(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

bool parseIpv4(const QString& text, quint32* address)
{
    if (text.size() > 15)
        return false;
    const QList<QStringView> parts = QStringView(text).split(u'.');
    if (parts.size() != 4)
        return false;
    quint32 result = 0;
    for (QStringView part : parts) {
        quint32 octet = 0;
        if (!parseOctet(part, &octet))
            return false;
        result = (result << 8) | octet;
    }
    *address = result;
    return true;
}

QString mac(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(':').toUpper());
}

bool parseMac(const QString& text, QByteArray* bytes)
{
    // Six two-digit pairs and five colons make exactly 17 characters.
    if (text.size() != 17)
        return false;
    QByteArray result;
    for (int i = 0; i < 6; ++i) {
        const int pos = 3 * i;
        // The separators sit at positions 2, 5, 8, 11 and 14; other characters there fail the
        // parse.
        if (i > 0 && text[pos - 1] != u':')
            return false;
        const int high = DigitValue(text[pos], 16);
        const int low = DigitValue(text[pos + 1], 16);
        if (high < 0 || low < 0)
            return false;
        result.append(char(high * 16 + low));
    }
    *bytes = result;
    return true;
}

QString hexNumber(quint32 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

bool parseHexNumber(const QString& text, int digits, quint32* value)
{
    // The width must match exactly, so for 2 digits "0A" passes but "A" fails; at most eight
    // digits fit 32 bits without overflow.
    if (digits < 1 || digits > 8 || text.size() != digits)
        return false;
    quint32 result = 0;
    for (QChar ch : text) {
        const int d = DigitValue(ch, 16);
        if (d < 0)
            return false;
        result = (result << 4) | quint32(d);
    }
    *value = result;
    return true;
}

QString hexBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

bool parseHexBytes(const QString& text, QByteArray* bytes)
{
    // An odd length fails; empty text gives an empty array and true.
    if (text.size() % 2 != 0)
        return false;
    QByteArray result;
    result.reserve(text.size() / 2);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int high = DigitValue(text[i], 16);
        const int low = DigitValue(text[i + 1], 16);
        if (high < 0 || low < 0)
            return false;
        result.append(char(high * 16 + low));
    }
    *bytes = result;
    return true;
}

} // namespace ValueText
