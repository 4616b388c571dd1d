#pragma once

#include <QString>
#include <QStringList>

class QSettings;

// The list of recently opened configuration files, newest first, kept in the given settings.
// No widgets: the menu is built from files().
class RecentFiles
{
public:
    static constexpr int kLimit = 8;

    // settings must outlive this object.
    explicit RecentFiles(QSettings* settings,
                         QString key = QStringLiteral("configuration/recentFiles"));

    // At most kLimit paths, whatever the settings file holds.
    QStringList files() const;
    // Puts path first; an entry for the same file further down goes.
    void add(const QString& path);
    void remove(const QString& path);
    void clear();

private:
    void store(const QStringList& files);

    QSettings* m_settings;
    QString m_key;
};
