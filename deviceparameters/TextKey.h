#pragma once

#include <QHashFunctions>
#include <QStringView>

// A view of text from an untrusted file as a hash key, for names and ids that repeat by the
// thousand. Its hash is a polynomial in a base drawn from the table's random seed, so the
// author of a file cannot choose keys that collide, and it costs a multiplication per
// character where Qt's own seeded string hash takes a much slower path on some processors.
struct TextKey
{
    QStringView text;

    friend bool operator==(TextKey a, TextKey b) noexcept { return a.text == b.text; }
    friend bool operator!=(TextKey a, TextKey b) noexcept { return !(a == b); }
};

size_t qHash(TextKey key, size_t seed) noexcept;
