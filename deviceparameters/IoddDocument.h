#pragma once

#include "deviceparameters/IoddProblem.h"
#include "deviceparameters/ParameterVariable.h"

#include <QList>
#include <QString>

// What an IODD says about a device, in the language chosen when it was read.
struct IoddDocument
{
    QString fileName;
    quint16 vendorId = 0;
    quint32 deviceId = 0;
    QString vendorName;
    QString deviceName;
    QStringList productIds;
    QStringList productNames;
    // The language the texts were taken from ("en", "de" ...).
    QString language;
    // In the order of the IODD's menus; variables outside every menu come last.
    QList<ParameterVariable> variables;
    bool hasMenus = false;

    bool isValid() const { return vendorId != 0 && deviceId != 0; }
    const ParameterVariable* variable(quint16 index) const
    {
        for (const ParameterVariable& v : variables) {
            if (v.index == index)
                return &v;
        }
        return nullptr;
    }
};

struct IoddParseResult
{
    IoddDocument document;
    // Fatal ones first; non-fatal ones name what was left out.
    QList<IoddProblem> problems;

    bool ok() const { return document.isValid(); }
    // The first fatal problem, or the first problem, as one line.
    QString firstError() const
    {
        for (const IoddProblem& p : problems) {
            if (p.fatal)
                return p.toString();
        }
        return problems.isEmpty() ? QString() : problems.first().toString();
    }
};
