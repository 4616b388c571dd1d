#pragma once

#include <QIcon>
#include <QString>

// What the desktop knows the tool by: its desktop entry's name (also the AppStream ID and the
// icon's name), its icon and its version.
namespace ApplicationIdentity {

QString desktopId();
// The icon in every drawn size.
QIcon icon();
// Window icon, desktop file name and version of the running application.
void apply();

} // namespace ApplicationIdentity
