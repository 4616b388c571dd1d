#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

// The addresses that one simulated-master process serves, one master on each: a single
// address, FIRST-LAST (IPv4, both ends included) or an IPv4 network in CIDR form (without its
// network and broadcast addresses, except for /31 and /32).
class SimAddressRange
{
public:
    static constexpr int kMaxAddresses = 1024;

    // nullopt and a one-line reason for text that is none of the forms above or names more
    // than kMaxAddresses addresses.
    static std::optional<QList<QHostAddress>> parse(const QString& text, QString* error);

private:
    static std::optional<quint32> ipv4(const QString& text, QString* error);
    static std::optional<QList<QHostAddress>> span(quint32 first, quint32 last, const QString& text,
                                                   QString* error);
};
