/*
 * Keeps a bounded, newest-first list of file paths under one settings key. files() reads and
 * filters whatever is stored; add() and remove() take that list, change it and write it back
 * through store(), which deletes the key rather than writing an empty list.
 */
#include "configuration/RecentFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

namespace {

// Longer entries are not paths this tool wrote there.
constexpr int kMaxPathLength = 4096;

QString normalised(const QString& path)
{
    // Relative and dotted forms of one file become the same absolute path, so "a/../b.json" and
    // "b.json" from the same directory compare equal.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool sameFile(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    // Windows file names ignore case, so entries differing only in case count as one file.
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

} // namespace

RecentFiles::RecentFiles(QSettings* settings, QString key)
    : m_settings(settings), m_key(std::move(key))
{}

QStringList RecentFiles::files() const
{
    // The settings file is the user's to edit: take only non-empty texts of a sane length.
    QStringList files;
    const QVariant stored = m_settings->value(m_key);
    const QStringList entries =
        stored.canConvert<QStringList>() ? stored.toStringList() : QStringList{};
    for (const QString& entry : entries) {
        // Caps the result at kLimit even when the stored list is longer.
        if (files.size() == kLimit)
            break;
        if (entry.isEmpty() || entry.size() > kMaxPathLength)
            continue;
        files.append(entry);
    }
    return files;
}

void RecentFiles::add(const QString& path)
{
    if (path.isEmpty() || path.size() > kMaxPathLength)
        return;
    const QString file = normalised(path);
    QStringList list = files();
    list.removeIf([&](const QString& entry) { return sameFile(entry, file); });
    list.prepend(file);
    store(list.mid(0, kLimit));
}

void RecentFiles::remove(const QString& path)
{
    const QString file = normalised(path);
    QStringList list = files();
    // Unlike add, each stored entry is normalised before comparing, so a hand-edited relative
    // entry still matches.
    list.removeIf([&](const QString& entry) { return sameFile(normalised(entry), file); });
    store(list);
}

void RecentFiles::clear()
{
    m_settings->remove(m_key);
}

void RecentFiles::store(const QStringList& files)
{
    // An empty list removes the key instead of storing it.
    if (files.isEmpty())
        m_settings->remove(m_key);
    else
        m_settings->setValue(m_key, files);
}
