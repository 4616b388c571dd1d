#pragma once

#include "deviceparameters/IoddDocument.h"

#include <QByteArray>
#include <QString>

// The IODDs a user has imported, kept as XML files in the user's data folder and found again
// by vendor ID and device ID. Every call reads or writes files: call it off the GUI thread.
class IoddStore
{
public:
    // The folder "iodd" in the application's data location.
    static QString defaultFolder();
    explicit IoddStore(const QString& folder = defaultFolder());

    QString folder() const { return m_folder; }

    struct Imported
    {
        IoddParseResult parsed;
        QString storedPath;
        QString error;
        bool ok() const { return error.isEmpty(); }
    };
    // Reads an IODD XML file or a zip package, parses it and keeps its XML in the store under
    // a name that carries its vendor and device ID. Nothing is kept when it does not parse.
    Imported importFile(const QString& path, const QString& language = QString()) const;
    // The same from bytes already read.
    Imported importBytes(const QByteArray& bytes, const QString& fileName,
                         const QString& language = QString()) const;
    // The stored IODD of the device, parsed; an invalid document when there is none.
    IoddParseResult find(quint16 vendorId, quint32 deviceId,
                         const QString& language = QString()) const;
    // The stored file for the device, or an empty text.
    QString pathFor(quint16 vendorId, quint32 deviceId) const;

    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

private:
    static QString prefix(quint16 vendorId, quint32 deviceId);

    QString m_folder;
};
