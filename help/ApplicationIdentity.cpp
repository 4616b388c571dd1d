/*
 * Gives the desktop the tool's icon, desktop file name and version, set on the running
 * application.
 */
#include "help/ApplicationIdentity.h"

#include "help/BuildVersion.h"

#include <QGuiApplication>

QString ApplicationIdentity::desktopId()
{
    return QStringLiteral(VYRK_DESKTOP_ID);
}

QIcon ApplicationIdentity::icon()
{
    QIcon icon;
    // One PNG per drawn size, so no size is scaled from another.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

void ApplicationIdentity::apply()
{
    QGuiApplication::setWindowIcon(icon());
    QGuiApplication::setDesktopFileName(desktopId());
    BuildVersion::applyToApplication();
}
