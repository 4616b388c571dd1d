#pragma once

#include <QList>
#include <QString>

// Something wrong in a description file. A fatal problem leaves no document.
struct IoddProblem
{
    QString file;
    qint64 line = 0;
    QString what;
    bool fatal = true;

    // "file.xml:12: what".
    QString toString() const
    {
        return line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what)
                        : QStringLiteral("%1: %2").arg(file, what);
    }
};
