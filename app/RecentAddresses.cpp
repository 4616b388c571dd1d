/*
 * Keeps up to kLimit host texts under one settings key. addresses() filters what is stored, and
 * add() rebuilds the list from that filtered view and writes it back whole.
 */
#include "app/RecentAddresses.h"

#include <QSettings>
#include <QVariant>

RecentAddresses::RecentAddresses(QSettings* settings, QString key)
    : m_settings(settings), m_key(std::move(key))
{}

bool RecentAddresses::isPlausible(const QString& address)
{
    if (address.isEmpty() || address.size() > kMaxLength)
        return false;
    for (const QChar c : address) {
        const bool ok = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') ||
                        (c >= u'A' && c <= u'Z') || c == u'.' || c == u'-' || c == u'_';
        if (!ok)
            return false;
    }
    return true;
}

QStringList RecentAddresses::addresses() const
{
    // The settings file is the user's to edit: only plausible, distinct entries count.
    QStringList addresses;
    const QVariant stored = m_settings->value(m_key);
    // A single stored string is read as a one-entry list; any other stored type gives an empty
    // list.
    if (stored.typeId() != QMetaType::QStringList && stored.typeId() != QMetaType::QVariantList &&
        stored.typeId() != QMetaType::QString)
        return addresses;
    const QStringList entries = stored.toStringList();
    for (const QString& entry : entries) {
        if (addresses.size() == kLimit)
            break;
        // Duplicates are compared without case, so "Master" after "master" is dropped and the
        // earlier spelling stays.
        if (isPlausible(entry) && !addresses.contains(entry, Qt::CaseInsensitive))
            addresses.append(entry);
    }
    return addresses;
}

void RecentAddresses::add(const QString& address)
{
    const QString entry = address.trimmed();
    if (!isPlausible(entry))
        return;
    QStringList list = addresses();
    // Adding "HOST" to [host, a] removes "host" first and then stores [HOST, a], so the newest
    // spelling wins.
    list.removeIf([&](const QString& e) { return e.compare(entry, Qt::CaseInsensitive) == 0; });
    list.prepend(entry);
    m_settings->setValue(m_key, list.mid(0, kLimit));
}
