#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Text forms of the manual ISDU access.

// Signed 32-bit integer: optional leading blanks, optional sign, then decimal digits or
// hexadecimal digits after "$", "x", "X", "0x" or "0X". False for anything else, including
// values that do not fit.
bool TextToInt(const QString& text, qint32* value);

// Two upper-case hexadecimal digits per byte, no separators: 0A 1B gives "0A1B".
QString BytestoHexString(const quint8* p, int len);

// Data bytes typed as hexadecimal text. Blanks are removed; every two characters count one
// byte (an odd last character is ignored); decoding stops at the first pair that is not
// hexadecimal and the remaining counted bytes stay 0.
QByteArray HexTextToBytes(const QString& text);
