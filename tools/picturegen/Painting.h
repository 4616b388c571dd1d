#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

// Drawing blocks shared by all pictures: housings, connectors, LEDs and printed text.
namespace art {

QFont font(qreal pixelSize, int weight = QFont::Normal, bool condensed = false);

// Soft shadow under a rounded shape, drawn before the shape.
void shadow(QPainter& p, const QRectF& r, qreal radius, qreal spread, int alpha);

// Moulded plastic body: side-lit gradient with a bevelled rim.
void housing(QPainter& p, const QRectF& r, qreal radius, const QColor& base);

// Recessed field on a housing (label area, LED window).
void recess(QPainter& p, const QRectF& r, qreal radius, const QColor& fill);

// Self-adhesive label plate with a light edge.
void plate(QPainter& p, const QRectF& r, qreal radius, const QColor& fill);

// Through hole with a metal sleeve and the head of a fixing screw.
void mountingHole(QPainter& p, QPointF c, qreal r);

// Round circular connector seen from the front.
struct Socket
{
    int pins = 4;           // contacts on the pin circle
    bool centrePin = false; // one more contact in the middle
    qreal firstPinDeg = 45; // angle of the first contact, clockwise from 12 o'clock
    bool male = false;      // pins instead of holes
    bool knurled = false;   // knurled ring (M8) instead of a threaded sleeve (M12)
    QColor insulator = QColor(0x1c, 0x1d, 0x20);
    qreal keyDeg = 0; // position of the coding key
};
void socket(QPainter& p, QPointF c, qreal r, const Socket& s);

void led(QPainter& p, QPointF c, qreal r, const QColor& colour, bool lit);
void ledBar(QPainter& p, const QRectF& r, const QColor& colour, bool lit);

void text(QPainter& p, const QRectF& r, const QString& s, const QFont& f, const QColor& c,
          int align = Qt::AlignCenter);

// Number on a white tag, as printed next to a port.
void tag(QPainter& p, const QRectF& r, const QString& s, const QFont& f);

// Slotted cross screw head.
void screw(QPainter& p, QPointF c, qreal r, qreal angleDeg = 20);

namespace colours {
inline const QColor background{0xef, 0xef, 0xef};
inline const QColor graphite{0x30, 0x34, 0x3a};
inline const QColor print{0xdc, 0xe1, 0xe6};
inline const QColor dimPrint{0x9a, 0xa2, 0xab};
inline const QColor vyrkBlue{0x1f, 0x5f, 0xa8};
inline const QColor ledGreen{0x3c, 0xe0, 0x5a};
inline const QColor ledYellow{0xff, 0xc4, 0x2a};
inline const QColor ledRed{0xff, 0x3b, 0x30};
} // namespace colours

} // namespace art
