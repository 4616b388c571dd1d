#pragma once

#include <QString>

// One thing wrong with a configuration file: which file, where in it (a JSON path such as
// "ports[3].validation.deviceId", or "(document)" for the file as a whole) and what.
struct ConfigurationProblem
{
    QString file;
    QString path;
    QString message;

    QString text() const
    {
        return file + QStringLiteral(": ") + path + QStringLiteral(": ") + message;
    }

    bool operator==(const ConfigurationProblem&) const = default;
};
