#pragma once

#include "deviceparameters/DataType.h"

#include <QString>

#include <memory>

// One ISDU object of a device: a standard object or a variable of its IODD.
struct ParameterVariable
{
    enum class Access
    {
        ReadOnly,
        WriteOnly,
        ReadWrite,
    };
    // How a value is shown beyond what its type says.
    enum class Presentation
    {
        Plain,
        DirectParameterPage,
        DetailedDeviceStatus,
    };

    QString id;
    quint16 index = 0;
    QString name;
    QString description;
    Access access = Access::ReadOnly;
    std::shared_ptr<const DataType> type;
    QString defaultValue;
    QString unit;
    // The group the variable is shown in, e.g. "Parameter / Switching".
    QString group;
    bool dynamic = false;
    bool modifiesOtherVariables = false;
    bool standard = false;
    Presentation presentation = Presentation::Plain;

    bool readable() const { return access != Access::WriteOnly; }
    bool writable() const { return access != Access::ReadOnly; }
    static QString accessText(Access access);
};
