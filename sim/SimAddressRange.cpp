/*
 * Turns the text of one address, a FIRST-LAST range or a CIDR network into the list of addresses
 * it names, trying the dash form, then the slash form, then a single address. ipv4() holds the
 * ends of ranges and networks to dotted quads, and span() lists every address from first to last
 * after checking the count against kMaxAddresses. Every failure returns nullopt with a one-line
 * reason through fail().
 */
#include "sim/SimAddressRange.h"

namespace {

// Returns nullopt_t so that it converts to either optional return type; error may be null.
std::nullopt_t fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

} // namespace

std::optional<QList<QHostAddress>> SimAddressRange::parse(const QString& text, QString* error)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return fail(error, QStringLiteral("no address given"));

    const qsizetype dash = trimmed.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        const std::optional<quint32> first = ipv4(trimmed.left(dash), error);
        if (!first)
            return std::nullopt;
        const std::optional<quint32> last = ipv4(trimmed.mid(dash + 1), error);
        if (!last)
            return std::nullopt;
        if (*first > *last)
            return fail(error,
                        QStringLiteral("%1: the first address comes after the last").arg(trimmed));
        return span(*first, *last, trimmed, error);
    }

    const qsizetype slash = trimmed.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        const std::optional<quint32> network = ipv4(trimmed.left(slash), error);
        if (!network)
            return std::nullopt;
        bool ok = false;
        const QString prefixText = trimmed.mid(slash + 1);
        const int prefix = prefixText.toInt(&ok);
        if (!ok || prefix < 0 || prefix > 32)
            return fail(
                error,
                QStringLiteral("\"%1\" is not a prefix length from 0 to 32").arg(prefixText));
        // A shift by 32 is undefined; /0 has no network bits at all.
        const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
        if ((*network & ~mask) != 0)
            return fail(error, QStringLiteral("%1 has host bits set; the network is %2/%3")
                                   .arg(trimmed, QHostAddress(*network & mask).toString())
                                   .arg(prefix));
        const quint32 broadcast = *network | ~mask;
        if (prefix >= 31)
            return span(*network, broadcast, trimmed, error);
        return span(*network + 1, broadcast - 1, trimmed, error);
    }

    // A single address is not held to the dotted-quad rule of ipv4().
    const QHostAddress single(trimmed);
    if (single.isNull())
        return fail(error, QStringLiteral("\"%1\" is not an address, FIRST-LAST or a network "
                                          "such as 127.0.1.0/24")
                               .arg(trimmed));
    return QList<QHostAddress>{single};
}

std::optional<quint32> SimAddressRange::ipv4(const QString& text, QString* error)
{
    // Dotted quads only: the short forms ("200", "127.1") would name surprising addresses.
    const QString trimmed = text.trimmed();
    bool ok = trimmed.count(QLatin1Char('.')) == 3;
    const quint32 value = ok ? QHostAddress(trimmed).toIPv4Address(&ok) : 0;
    if (!ok)
        return fail(error, QStringLiteral("\"%1\" is not an IPv4 address").arg(trimmed));
    return value;
}

std::optional<QList<QHostAddress>> SimAddressRange::span(quint32 first, quint32 last,
                                                         const QString& text, QString* error)
{
    const quint64 count = quint64(last) - first + 1;
    if (count > quint64(kMaxAddresses))
        return fail(error, QStringLiteral("%1 has %2 addresses; at most %3 masters in one process")
                               .arg(text)
                               .arg(count)
                               .arg(kMaxAddresses));
    QList<QHostAddress> addresses;
    addresses.reserve(qsizetype(count));
    // The counter is 64 bits so that value <= last can become false when last is 255.255.255.255.
    for (quint64 value = first; value <= last; ++value)
        addresses.append(QHostAddress(quint32(value)));
    return addresses;
}
