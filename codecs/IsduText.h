#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Text forms of the manual ISDU access.

// The value of a decimal or hexadecimal digit (either case) below base; -1 for anything else.
int DigitValue(QChar ch, int base);

// Signed 32-bit integer: optional leading blanks, optional sign, then decimal digits or
// hexadecimal digits after "$", "x", "X", "0x" or "0X". False for anything else, including
// values that do not fit.
bool TextToInt(const QString& text, qint32* value);

// Two upper-case hexadecimal digits per byte, no separators: 0A 1B gives "0A1B".
QString BytestoHexString(const quint8* p, int len);

enum class HexTextError
{
    None,
    NotHexadecimal,
    OddDigitCount,
};

// Data bytes typed as hexadecimal text: two digits per byte, the first one high, upper or lower
// case; blanks anywhere are left out. Any other character, or a digit without its partner,
// refuses the whole text, so that nothing the user did not type is sent; *bytes is then empty.
HexTextError HexTextToBytes(const QString& text, QByteArray* bytes);
