#pragma once

#include <QImage>

// 570 x 391, shown at the top of the connect dialog.
QImage drawSplash();

// 310 x 125 on a transparent background, shown in the main window's top panel.
QImage drawLogo();
