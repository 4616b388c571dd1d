#pragma once

#include <QString>
#include <QtGlobal>

// A range of IPv4 addresses typed by a user: "127.0.1.0/24" (the network's own and broadcast
// addresses left out for prefixes up to /30), "127.0.1.1-127.0.1.200", "127.0.1.1-200" (last
// number only) or one address. Untrusted text: at most kMaxAddresses addresses, every number
// checked, anything else refused with a reason.
struct AddressRange
{
    static constexpr quint32 kMaxAddresses = 65536;

    // Host form: the first dotted number in the most significant byte.
    quint32 first = 0;
    quint32 last = 0;

    quint32 count() const { return last - first + 1; }
    quint32 at(quint32 i) const { return first + i; }

    // False with *error set when text is not a range of at most kMaxAddresses addresses.
    static bool parse(const QString& text, AddressRange* range, QString* error);
};
