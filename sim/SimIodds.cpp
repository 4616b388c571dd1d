/*
 * Finds the IODD of a simulated device by vendor and device ID among the XML files in the :/iodd
 * resource folder, which are all parsed on the first lookup.
 */
#include "sim/SimIodds.h"

#include "deviceparameters/IoddParser.h"

#include <QDir>
#include <QFile>
#include <QList>

namespace {

QList<IoddDocument> loadAll()
{
    QList<IoddDocument> documents;
    const QDir dir(QStringLiteral(":/iodd"));
    // Files that cannot be opened or parsed are skipped, so such a device simply has no IODD.
    for (const QString& name : dir.entryList({QStringLiteral("*.xml")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const IoddParseResult parsed =
            IoddParser::parse(file.readAll(), name, QStringLiteral("en"));
        if (parsed.ok())
            documents.append(parsed.document);
    }
    return documents;
}

} // namespace

namespace SimIodds {

const IoddDocument* forDevice(quint16 vendorId, quint32 deviceId)
{
    // The static list is filled once and lives as long as the process, so the returned pointers
    // stay valid; when an ID pair repeats, the first match in listing order wins.
    static const QList<IoddDocument> documents = loadAll();
    for (const IoddDocument& doc : documents) {
        if (doc.vendorId == vendorId && doc.deviceId == deviceId)
            return &doc;
    }
    return nullptr;
}

} // namespace SimIodds
