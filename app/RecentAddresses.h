#pragma once

#include <QString>
#include <QStringList>

class QSettings;

// The addresses the connect dialog last reached a master at, newest first, kept in the given
// settings. No widgets: the dialog offers addresses().
class RecentAddresses
{
public:
    static constexpr int kLimit = 8;
    // The longest host name there can be.
    static constexpr int kMaxLength = 253;

    // settings must outlive this object.
    explicit RecentAddresses(QSettings* settings,
                             QString key = QStringLiteral("connection/recentAddresses"));

    // At most kLimit addresses or host names, whatever the settings file holds.
    QStringList addresses() const;
    // Puts address first; the same address further down goes.
    void add(const QString& address);

    // Digits, letters, dots, hyphens and underscores, 1 to kMaxLength of them.
    static bool isPlausible(const QString& address);

private:
    QSettings* m_settings;
    QString m_key;
};
