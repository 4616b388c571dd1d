#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>

// One connector of a slim IO-Link device and the drop-down boxes of its channels.
struct DevicePort
{
    int number = 0;
    int column = 0;       // 0 left edge, 1 right edge of the module
    QList<qreal> boxTops; // frame rows of the channel boxes: pin 4 first, then pin 2
};

// A slim IO-Link I/O device with its connectors down both sides.
struct DeviceArt
{
    QString name; // resource name
    QString model;
    QString channels; // printed channel count, "8 CH"
    QSize size;
    QRectF pictureBox;       // in the device dialog's frame
    bool m8 = false;         // M8 sockets instead of M12
    bool sideBySide = false; // left and right connectors share a row
    qreal portRadius = 40;
    QList<DevicePort> ports;
};

QList<DeviceArt> deviceArts();

QImage drawDevice(const DeviceArt& d);
