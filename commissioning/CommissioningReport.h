#pragma once

#include "commissioning/CommissioningEntry.h"
#include "configuration/MasterConfiguration.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

// The commissioning report: a master's configuration and the writes logged for it, as one
// self-contained HTML page and as a PDF. Every text from the master, a file or the log is
// escaped. Needs no widgets and no GUI thread, so the files can be made on a worker thread.
class CommissioningReport
{
public:
    struct Input
    {
        MasterConfiguration configuration;
        QString masterAddress;
        QImage picture;
        QList<CommissioningEntry> entries;
        // UTC; the time the report states it was made.
        QDateTime created;
    };

    // The page with the picture embedded as PNG.
    static QString toHtml(const Input& input);
    // Written to a temporary file beside path and renamed over it; false with *error set when
    // anything fails.
    static bool writeHtml(const QString& path, const Input& input, QString* error);
    static bool writePdf(const QString& path, const Input& input, QString* error);

    // Both files, for QtConcurrent::run; every input is taken by value. An empty path skips its
    // file. Returns the error, empty when every file was written.
    static QString writeFiles(Input input, QString htmlPath, QString pdfPath);
};
