/*
 * Returns a new, caller-owned QSettings on the user's native store for the tool's preferences,
 * opened afresh on each call.
 */
#include "mainwindow/ToolSettings.h"

namespace ToolSettings {

std::unique_ptr<QSettings> open()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("VYRK Electronics"),
                                       QStringLiteral("VYRKIOLinkTool Preferences"));
}

} // namespace ToolSettings
