/*
 * Converts device text bytes to a QString and back. Decoding uses UTF-8 when the bytes are
 * strictly well formed, otherwise Windows-1252 with one character per byte. Encoding prefers a
 * Windows-1252 form and falls back to UTF-8, accepting either only if it decodes back to the
 * original text.
 */
#include "protocol/DeviceText.h"

#include <array>

namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves free stand for the
// control characters of the same number, as the system converts them.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes outside 0x80..0x9F map to the same code point; bytes inside that range are looked up in
// the table by offset.
char16_t windows1252Char(quint8 byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char16_t(byte);
}

// Inverse of windows1252Char: direct for the same ranges, otherwise a search of the 32-entry
// table. False means the character has no single byte.
bool windows1252Byte(char16_t c, quint8* byte)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        *byte = quint8(c);
        return true;
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) {
            *byte = quint8(0x80 + i);
            return true;
        }
    }
    return false;
}

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(const quint8* p, qsizetype n)
{
    // Walks one character at a time. C0, C1 and F5 or above are never valid lead bytes. The bounds
    // for E0, ED, F0 and F4 on the second byte exclude overlong forms, surrogates and values above
    // U+10FFFF. "C3 A9" passes, while a lone "C3" fails because n - i is 1, not more than 1.
    qsizetype i = 0;
    while (i < n) {
        const quint8 b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        qsizetype more = 0;
        quint8 lo = 0x80;
        quint8 hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            lo = b == 0xE0 ? 0xA0 : 0x80;
            hi = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            lo = b == 0xF0 ? 0x90 : 0x80;
            hi = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (n - i <= more)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (qsizetype k = 2; k <= more; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        }
        i += more + 1;
    }
    return true;
}

} // namespace

QString DecodeDeviceText(const char* bytes, qsizetype n)
{
    if (bytes == nullptr || n <= 0)
        return {};
    const auto* p = reinterpret_cast<const quint8*>(bytes);
    if (isUtf8(p, n))
        return QString::fromUtf8(bytes, n);
    QString text(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        text[i] = QChar(windows1252Char(p[i]));
    return text;
}

DeviceTextEncoding EncodeDeviceText(const QString& text, QByteArray* out)
{
    out->clear();
    // Text containing NUL gets no encoding, and out stays empty.
    if (text.contains(QChar(0)))
        return DeviceTextEncoding::None;
    QByteArray bytes(text.size(), Qt::Uninitialized);
    bool single = true;
    for (qsizetype i = 0; i < text.size() && single; ++i) {
        quint8 byte = 0;
        single = windows1252Byte(text[i].unicode(), &byte);
        bytes[i] = char(byte);
    }
    // The round trip is needed because single-byte output can also be valid UTF-8. "Ã©" encodes to
    // C3 A9, which decodes as "é", so it falls through to UTF-8.
    if (single && DecodeDeviceText(bytes.constData(), bytes.size()) == text) {
        *out = bytes;
        return DeviceTextEncoding::Windows1252;
    }
    bytes = text.toUtf8();
    // Returns None, with out left empty, when even the UTF-8 form does not decode back to the
    // text.
    if (DecodeDeviceText(bytes.constData(), bytes.size()) != text)
        return DeviceTextEncoding::None;
    *out = bytes;
    return DeviceTextEncoding::Utf8;
}
