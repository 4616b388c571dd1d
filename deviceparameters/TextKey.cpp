#include "deviceparameters/TextKey.h"

size_t qHash(TextKey key, size_t seed) noexcept
{
    // Arithmetic modulo the prime p = 2^31 - 1 stays within 64 bits without a wider product:
    // two folds keep h below 2^31 + 4 between characters. Two different texts of n characters
    // share a hash for at most n + 1 of the 2^30 bases drawn from.
    constexpr quint64 kPrime = 0x7FFFFFFF;
    const quint64 base = ((quint64(seed) ^ 0x9E3779B97F4A7C15ULL) & 0x3FFFFFFF) + 1;
    quint64 h = quint64(key.text.size()) % kPrime;
    for (const QChar c : key.text) {
        h = h * base + c.unicode() + 1;
        h = (h & kPrime) + (h >> 31);
        h = (h & kPrime) + (h >> 31);
    }
    return size_t(h >= kPrime ? h - kPrime : h);
}
