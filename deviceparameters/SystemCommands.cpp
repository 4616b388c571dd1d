/*
 * Lists the SystemCommand values the Parameters page offers as buttons, each with its caption, the
 * question asked before sending and the button's object name.
 */
#include "deviceparameters/SystemCommands.h"

namespace SystemCommands {

QList<SystemCommand> offered()
{
    // The order here is the order of the buttons in their row. The last entry has an empty
    // confirmation, so askSystemCommand sends it without asking; the other four ask first.
    return {
        {0x80, QStringLiteral("Device reset"),
         QStringLiteral("The device restarts: its process data and outputs stop until it is "
                        "running again. Its parameters are kept."),
         QStringLiteral("btnDeviceReset")},
        {0x81, QStringLiteral("Application reset"),
         QStringLiteral("The device's application restarts with the parameters it holds: "
                        "measuring and switching stop for a moment, communication stays."),
         QStringLiteral("btnApplicationReset")},
        {0x82, QStringLiteral("Restore factory settings"),
         QStringLiteral("Every parameter of the device goes back to the maker's default; all "
                        "settings made since delivery are lost. A master with data storage "
                        "may later load its backup into the device again."),
         QStringLiteral("btnRestoreFactorySettings")},
        {0x83, QStringLiteral("Back-to-box"),
         QStringLiteral("The device goes back to its delivery state and stops communicating "
                        "until its power is switched off and on again; it cannot be reached "
                        "from here until then."),
         QStringLiteral("btnBackToBox")},
        {0x05, QStringLiteral("ParamDownloadStore"), QString(),
         QStringLiteral("btnParamDownloadStore")},
    };
}

} // namespace SystemCommands
