#pragma once

#include <QList>
#include <QString>

// A value of SystemCommand (index 2) offered as a button.
struct SystemCommand
{
    quint8 value = 0;
    QString caption;
    // What happens to the device, asked before sending; empty when no question is needed.
    QString confirmation;
    QString objectName;
};

namespace SystemCommands {

// Device reset, Application reset, Restore factory settings, Back-to-box, ParamDownloadStore.
QList<SystemCommand> offered();

} // namespace SystemCommands
