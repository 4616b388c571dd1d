#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>

// An IO-Link I/O module with spring-clamp terminals: one or two strips of sixteen.
struct TerminalArt
{
    QString name; // resource name
    QString model;
    QString channels; // printed channel count
    QSize size;
    QRectF pictureBox; // in the device dialog's frame
    int strips = 1;
    qreal firstBoxTop = 0; // frame row of the first drop-down box
    qreal textScale = 1;   // pictures shown smaller get larger print
};

QList<TerminalArt> terminalArts();

QImage drawTerminal(const TerminalArt& t);
