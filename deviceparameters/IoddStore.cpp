/*
 * Keeps imported IODD XML files in one folder, one file per vendor and device ID pair, each named
 * with a fixed hex prefix built from those IDs. importFile reads the file with a size cap and
 * passes the bytes to importBytes. importBytes takes the XML out of a zip package when there is
 * one, parses it, and only then deletes older files with the same prefix and writes the new one
 * atomically. find uses pathFor to get the newest matching file, reads it with the same cap and
 * parses it again. It rejects the file when the IDs inside it differ from the ones asked for.
 */
#include "deviceparameters/IoddStore.h"

#include "deviceparameters/IoddPackage.h"
#include "deviceparameters/IoddParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Failure is signalled only through *error, because a readable empty file also gives empty bytes.
// The size is checked before reading, so a file over the limit is never loaded.
QByteArray readBounded(const QString& path, qint64 limit, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), file.errorString());
        return {};
    }
    if (file.size() > limit) {
        *error = QStringLiteral("%1: the file has %2 bytes, more than the %3 accepted")
                     .arg(QFileInfo(path).fileName())
                     .arg(file.size())
                     .arg(limit);
        return {};
    }
    return file.read(limit);
}

} // namespace

QString IoddStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/iodd");
}

IoddStore::IoddStore(const QString& folder) : m_folder(folder) {}

// Fixed-width uppercase hex with a trailing dash: vendor 0x1A and device 0x2B3 give
// "v001A-d0002B3-", so the pattern "prefix*" cannot also match a longer ID that starts the same
// way.
QString IoddStore::prefix(quint16 vendorId, quint32 deviceId)
{
    return QStringLiteral("v%1-d%2-")
        .arg(QString::number(vendorId, 16).toUpper().rightJustified(4, u'0'),
             QString::number(deviceId, 16).toUpper().rightJustified(6, u'0'));
}

IoddStore::Imported IoddStore::importFile(const QString& path, const QString& language) const
{
    Imported result;
    // Callers test the error text, not the byte count, to tell a failed read apart.
    const QByteArray bytes = readBounded(path, kMaxFileBytes, &result.error);
    if (!result.error.isEmpty())
        return result;
    return importBytes(bytes, QFileInfo(path).fileName(), language);
}

IoddStore::Imported IoddStore::importBytes(const QByteArray& bytes, const QString& fileName,
                                           const QString& language) const
{
    Imported result;
    QByteArray xml = bytes;
    QString xmlName = fileName;
    // For a package, the name used in problems becomes "package.zip/inner.xml"; completeBaseName
    // below keeps only "inner".
    if (IoddPackage::looksLikeZip(bytes)) {
        IoddPackage package;
        if (!package.read(bytes, fileName)) {
            result.error = package.error();
            return result;
        }
        xml = package.xml();
        xmlName = QStringLiteral("%1/%2").arg(fileName, package.xmlName());
    }
    // The XML is parsed before anything is touched on disk, so a file that does not parse leaves
    // the store as it was.
    result.parsed = IoddParser::parse(xml, xmlName, language);
    if (!result.parsed.ok()) {
        result.error = result.parsed.firstError();
        return result;
    }
    if (!QDir().mkpath(m_folder)) {
        result.error = QStringLiteral("cannot create the folder %1").arg(m_folder);
        return result;
    }
    const IoddDocument& doc = result.parsed.document;
    QString base = QFileInfo(xmlName).completeBaseName();
    // Characters outside the set become "_": "my dev (2).xml" gives "my_dev__2_".
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    // One file per device: a newer import replaces the older one.
    const QString wanted = prefix(doc.vendorId, doc.deviceId);
    const QDir dir(m_folder);
    // Every earlier file with this prefix is removed, so pathFor afterwards finds only the new
    // file.
    for (const QString& old : dir.entryList({wanted + QLatin1Char('*')}, QDir::Files))
        QFile::remove(dir.filePath(old));
    result.storedPath = dir.filePath(wanted + base.left(80) + QStringLiteral(".xml"));
    // QSaveFile writes to a temporary file and only replaces the target on commit(). Any failed
    // step clears storedPath but keeps the parse result.
    QSaveFile out(result.storedPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(xml) != xml.size() || !out.commit()) {
        result.error =
            QStringLiteral("cannot write %1: %2").arg(result.storedPath, out.errorString());
        result.storedPath.clear();
    }
    return result;
}

QString IoddStore::pathFor(quint16 vendorId, quint32 deviceId) const
{
    const QDir dir(m_folder);
    const QStringList found =
        dir.entryList({prefix(vendorId, deviceId) + QLatin1Char('*')}, QDir::Files, QDir::Time);
    return found.isEmpty() ? QString() : dir.filePath(found.first());
}

IoddParseResult IoddStore::find(quint16 vendorId, quint32 deviceId, const QString& language) const
{
    const QString path = pathFor(vendorId, deviceId);
    // A default result means no file is stored for the device.
    if (path.isEmpty())
        return {};
    QString error;
    const QByteArray xml = readBounded(path, kMaxFileBytes, &error);
    if (!error.isEmpty()) {
        IoddParseResult failed;
        failed.problems.append({QFileInfo(path).fileName(), 0, error, true});
        return failed;
    }
    IoddParseResult parsed = IoddParser::parse(xml, QFileInfo(path).fileName(), language);
    // A file renamed by hand must still describe the device it is stored for.
    if (parsed.ok() &&
        (parsed.document.vendorId != vendorId || parsed.document.deviceId != deviceId))
        return {};
    return parsed;
}
