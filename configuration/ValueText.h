#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Text forms of configuration values, shared by the file format and the comparison. Every
// parser takes only the exact form its formatter writes (case aside) and returns false for
// anything else.
namespace ValueText {

// "192.168.0.100": four decimal numbers 0-255 without leading zeros; the first is the most
// significant byte.
QString ipv4(quint32 address);
bool parseIpv4(const QString& text, quint32* address);

// "00:1A:2B:3C:4D:5E": six bytes.
QString mac(const QByteArray& bytes);
bool parseMac(const QString& text, QByteArray* bytes);

// Upper-case hexadecimal of value with exactly digits digits (1..8).
QString hexNumber(quint32 value, int digits);
bool parseHexNumber(const QString& text, int digits, quint32* value);

// Two hexadecimal digits per byte, no separators.
QString hexBytes(const QByteArray& bytes);
bool parseHexBytes(const QString& text, QByteArray* bytes);

} // namespace ValueText
