/*
 * Wraps one QLockFile in the runtime directory. The constructor only picks the path, tryLock makes
 * a single attempt, and reportAlreadyRunning tells the user when that attempt found another copy.
 */
#include "app/InstanceLock.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QStandardPaths>

#include <cstdio>

InstanceLock::InstanceLock()
{
    const QString where = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (where.isEmpty())
        return;
    m_lock = std::make_unique<QLockFile>(where + QStringLiteral("/VYRKIOLinkTool.lock"));
}

bool InstanceLock::tryLock()
{
    if (!m_lock)
        return true;
    // A zero timeout means one attempt without waiting. Any failure other than LockFailedError,
    // such as missing permissions, still lets the tool start.
    if (m_lock->tryLock(0))
        return true;
    return m_lock->error() != QLockFile::LockFailedError;
}

void InstanceLock::reportAlreadyRunning()
{
    const QString text = QStringLiteral("VYRKIOLinkTool is already running on this computer.");
    std::fprintf(stderr, "%s\n", qPrintable(text));
    const QString platform = QGuiApplication::platformName();
    // These platforms have no screen for a box, so standard error alone carries the message.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QMessageBox::information(nullptr, QGuiApplication::applicationDisplayName(), text);
}
