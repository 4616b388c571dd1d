/*
 * Shows the system's error text in a modal critical box, titled with the application's display
 * name.
 */
#include "widgets/PlatformError.h"

#include <QGuiApplication>
#include <QMessageBox>

void ShowPlatformError(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(), text);
}
