/*
 * Parses a user's address range into first and last addresses in host form. The first '/' or '-'
 * in the text picks the form, and a single address is the fallback. Every form is limited to
 * kMaxAddresses addresses, and a refusal puts a readable reason in *error.
 */
#include "session/AddressRange.h"

#include "configuration/ValueText.h"

namespace {

bool address(const QString& text, quint32* out, QString* error)
{
    if (ValueText::parseIpv4(text, out))
        return true;
    *error = QStringLiteral("'%1' is not an IPv4 address (four numbers 0-255)").arg(text);
    return false;
}

} // namespace

bool AddressRange::parse(const QString& input, AddressRange* range, QString* error)
{
    const QString text = input.trimmed();
    // A cap of 64 characters is checked before any parsing starts.
    if (text.isEmpty() || text.size() > 64) {
        *error = text.isEmpty() ? QStringLiteral("The address range is empty")
                                : QStringLiteral("The address range is too long");
        return false;
    }
    quint32 first = 0;
    quint32 last = 0;
    if (const qsizetype slash = text.indexOf(u'/'); slash >= 0) {
        if (!address(text.left(slash), &first, error))
            return false;
        bool ok = false;
        const QString prefixText = text.mid(slash + 1);
        const int prefix = prefixText.toInt(&ok);
        if (!ok || prefixText.isEmpty() || prefixText.size() > 2 || prefix < 0 || prefix > 32) {
            *error = QStringLiteral("'%1' is not a prefix length 0-32").arg(prefixText);
            return false;
        }
        // /16 is the widest prefix accepted: its 65536 addresses equal kMaxAddresses.
        if (prefix < 16) {
            *error = QStringLiteral("/%1 holds more than %2 addresses; use /16 or longer")
                         .arg(prefix)
                         .arg(kMaxAddresses);
            return false;
        }
        const quint32 hostBits = 32u - quint32(prefix);
        // A /32 is handled apart because shifting a 32-bit value by 32 is undefined.
        const quint32 mask = hostBits == 0 ? 0xFFFFFFFFu : ~((quint32(1) << hostBits) - 1u);
        first &= mask;
        last = first | ~mask;
        // The network's own address and its broadcast address are no masters.
        if (hostBits >= 2) {
            ++first;
            --last;
        }
    } else if (const qsizetype dash = text.indexOf(u'-'); dash >= 0) {
        if (!address(text.left(dash).trimmed(), &first, error))
            return false;
        const QString end = text.mid(dash + 1).trimmed();
        if (end.contains(u'.')) {
            if (!address(end, &last, error))
                return false;
        } else {
            quint32 lastByte = 0;
            if (!address(QStringLiteral("0.0.0.") + end, &lastByte, error))
                return false;
            last = (first & 0xFFFFFF00u) | lastByte;
        }
        if (last < first) {
            *error = QStringLiteral("The range ends before it starts: %1").arg(text);
            return false;
        }
        if (last - first >= kMaxAddresses) {
            *error = QStringLiteral("The range holds %1 addresses; at most %2 are scanned")
                         .arg(quint64(last) - first + 1)
                         .arg(kMaxAddresses);
            return false;
        }
    } else {
        if (!address(text, &first, error))
            return false;
        last = first;
    }
    range->first = first;
    range->last = last;
    return true;
}
