#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The IODD inside a zip package as makers ship it (the XML and its pictures), read with
// fixed limits against damaged or hostile archives.
class IoddPackage
{
public:
    struct Limits
    {
        qint64 maxEntries = 512;
        qint64 maxEntryBytes = 16 * 1024 * 1024;
        qint64 maxTotalBytes = 64 * 1024 * 1024;
    };

    // Whether the bytes start like a zip archive.
    static bool looksLikeZip(const QByteArray& bytes);
    // Reads the main IODD XML of the package; false with error() when there is none or the
    // archive breaks a limit.
    bool read(const QByteArray& zipBytes, const QString& fileName, const Limits& limits);
    bool read(const QByteArray& zipBytes, const QString& fileName)
    {
        return read(zipBytes, fileName, Limits{});
    }

    QByteArray xml() const { return m_xml; }
    // Name of the XML inside the package.
    QString xmlName() const { return m_xmlName; }
    QStringList entryNames() const { return m_entries; }
    QString error() const { return m_error; }

private:
    bool fail(const QString& what);

    QByteArray m_xml;
    QString m_xmlName;
    QStringList m_entries;
    QString m_error;
};
