#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// One picture of an IO-Link master as shown beside the port pages of the main window.
struct MasterArt
{
    QString name;              // resource name
    QString fieldbus;          // printed on the housing
    QString model;             // order numbers shown on the label
    bool ioLink = true;        // IO-Link ports, or plain DI/DO ports
    bool columnsFirst = false; // ports 0-3 down the left, 4-7 down the right
    QColor accent;
    QStringList statusLeds; // four captions of the module status LEDs
};

QList<MasterArt> masterArts();

// 217 x 594, the size of the picture box of the main window. On a transparent background the
// module can be set onto other artwork.
QImage drawMaster(const MasterArt& m, bool transparentBackground = false);
