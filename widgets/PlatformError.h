#pragma once

#include <QString>

class QWidget;

// The one way an error of the platform reaches the user (a socket or name-lookup failure, a
// text that is not a number): the standard error box with the system's text.
void ShowPlatformError(QWidget* parent, const QString& text);
