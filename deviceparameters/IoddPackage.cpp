/*
 * Opens a zip package held in memory with libzip and pulls out one XML file. It prefers the main
 * IODD over its language files and falls back to the first .xml entry. Each read first clears the
 * previous state. Every failure goes through fail, which records the message and drops any XML,
 * while the entry names gathered so far remain. Limits cap the entry count, the declared total
 * size and the bytes actually unpacked from the chosen entry.
 */
#include "deviceparameters/IoddPackage.h"

#include <zip.h>

#include <memory>

namespace {

// Deleters that release the archive and the open entry on every early return; zip_discard closes
// the archive without writing anything back.
struct ArchiveCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// An IODD's main file is named like "Maker-Device-20240101-IODD1.1.xml"; language files add
// "-de" and so on after "IODD1.1".
bool isMainIodd(const QString& name)
{
    // "Maker-Device-20240101-IODD1.1.xml" leaves "1.1.xml" after the last "IODD", with no dash, so
    // it counts; "Maker-Device-20240101-IODD1.1-de.xml" leaves "1.1-de.xml" and does not.
    const QString base = name.section(u'/', -1);
    return base.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) &&
           base.contains(QLatin1String("IODD"), Qt::CaseInsensitive) &&
           base.section(QLatin1String("IODD"), -1).count(u'-') == 0;
}

} // namespace

bool IoddPackage::looksLikeZip(const QByteArray& bytes)
{
    // The first signature starts a local file header, the second an end-of-central-directory
    // record, which is how an empty archive begins.
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

bool IoddPackage::fail(const QString& what)
{
    m_error = what;
    m_xml.clear();
    return false;
}

bool IoddPackage::read(const QByteArray& zipBytes, const QString& fileName, const Limits& limits)
{
    m_xml.clear();
    m_xmlName.clear();
    m_entries.clear();
    m_error.clear();

    zip_error_t error;
    zip_error_init(&error);
    // A freep of 0 leaves the bytes owned by zipBytes, which must outlive the archive; here the
    // archive is closed before read returns.
    zip_source_t* source =
        zip_source_buffer_create(zipBytes.constData(), zip_uint64_t(zipBytes.size()), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return fail(QStringLiteral("%1: cannot read the package").arg(fileName));
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        const QString why = QString::fromUtf8(zip_error_strerror(&error));
        // When opening fails, the source still belongs to the caller, so it is freed here; once
        // opened, the archive owns it.
        zip_source_free(source);
        zip_error_fini(&error);
        return fail(QStringLiteral("%1: not a readable zip package (%2)").arg(fileName, why));
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || count > limits.maxEntries)
        return fail(QStringLiteral("%1: the package holds %2 entries, at most %3 are accepted")
                        .arg(fileName)
                        .arg(count)
                        .arg(limits.maxEntries));
    zip_int64_t chosen = -1;
    zip_int64_t anyXml = -1;
    zip_uint64_t declaredTotal = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
            return fail(QStringLiteral("%1: entry %2 cannot be read").arg(fileName).arg(i));
        const QString name = QString::fromUtf8(stat.name);
        m_entries.append(name);
        // Declared sizes are summed before anything is unpacked, so a package claiming too much is
        // refused before any inflating.
        declaredTotal += stat.size;
        if (declaredTotal > zip_uint64_t(limits.maxTotalBytes))
            return fail(QStringLiteral("%1: the package unpacks to more than %2 bytes")
                            .arg(fileName)
                            .arg(limits.maxTotalBytes));
        // The first main IODD wins, and the first .xml of any kind is kept as the fallback.
        if (chosen < 0 && isMainIodd(name))
            chosen = i;
        if (anyXml < 0 && name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            anyXml = i;
    }
    if (chosen < 0)
        chosen = anyXml;
    if (chosen < 0)
        return fail(QStringLiteral("%1: the package holds no IODD XML file").arg(fileName));

    m_xmlName = m_entries.at(chosen);
    std::unique_ptr<zip_file_t, FileCloser> file(
        zip_fopen_index(archive.get(), zip_uint64_t(chosen), 0));
    if (!file)
        return fail(QStringLiteral("%1: %2 cannot be unpacked (%3)")
                        .arg(fileName, m_xmlName, QString::fromUtf8(zip_strerror(archive.get()))));
    // The sizes in the archive are claims; the unpacked bytes are counted as they come.
    QByteArray xml;
    char chunk[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), chunk, sizeof chunk);
        if (got < 0)
            return fail(
                QStringLiteral("%1: %2 is damaged (%3)")
                    .arg(fileName, m_xmlName, QString::fromUtf8(zip_file_strerror(file.get()))));
        if (got == 0)
            break;
        // Checked before appending, so xml never grows past maxEntryBytes even when an entry's
        // declared size is understated.
        if (xml.size() + got > limits.maxEntryBytes)
            return fail(QStringLiteral("%1: %2 unpacks to more than %3 bytes")
                            .arg(fileName, m_xmlName)
                            .arg(limits.maxEntryBytes));
        xml.append(chunk, qsizetype(got));
    }
    // m_xml is set only after the whole entry was read, so a failed read never leaves partial XML.
    m_xml = xml;
    return true;
}
