/*
 * Shared drawing blocks for the device pictures. Each painting function draws one part at the
 * given coordinates and wraps its work in save and restore, so the caller's pen, brush, font and
 * transform survive. Parts are built from gradients and stacked shapes drawn back to front, so
 * callers draw shadows before housings and housings before what sits on them. Connector and screw
 * details are sized as fractions of the given radius. The polar helper places contacts and knurl
 * marks clockwise from 12 o'clock.
 */
#include "Painting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace art {

// Pixel sizes are rounded to whole pixels and kept at least 1: 10.5 becomes 11 and 0.3 becomes 1.
QFont font(qreal pixelSize, int weight, bool condensed)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    // The int weight is cast straight to QFont::Weight, so callers pass QFont weight constants
    // such as QFont::Bold.
    f.setWeight(static_cast<QFont::Weight>(weight));
    if (condensed)
        f.setStretch(QFont::Condensed);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void shadow(QPainter& p, const QRectF& r, qreal radius, qreal spread, int alpha)
{
    // Stacked translucent rings, offset downwards; their alphas add up to alpha at the shape.
    p.save();
    p.setPen(Qt::NoPen);
    // The ring count is the spread rounded, with a minimum of 1. Ring i grows by i px and gets a
    // share of alpha proportional to steps - i + 1, so the outermost ring is the faintest. With
    // spread 5 and alpha 60 the shares are 4, 8, 12, 16 and 20. Integer division rounds each share
    // down, so spread 5 with alpha 40 gives 2 + 5 + 8 + 10 + 13 = 38.
    const int steps = qMax(1, qRound(spread));
    const int weightSum = steps * (steps + 1) / 2;
    for (int i = steps; i >= 1; --i) {
        const qreal grow = i;
        p.setBrush(QColor(0, 0, 0, qBound(0, alpha * (steps - i + 1) / weightSum, 255)));
        // Each ring is shifted down by spread / 3. Its corner radius grows with it so the outline
        // stays parallel to the shape.
        p.drawRoundedRect(r.adjusted(-grow, -grow + spread / 3, grow, grow + spread / 3),
                          radius + grow, radius + grow);
    }
    p.restore();
}

void housing(QPainter& p, const QRectF& r, qreal radius, const QColor& base)
{
    p.save();
    // The horizontal gradient lights the left side and darkens the right. Steep changes within the
    // outer 6 % at each edge make the sides look rounded.
    QLinearGradient side(r.topLeft(), r.topRight());
    side.setColorAt(0.0, base.lighter(135));
    side.setColorAt(0.06, base.lighter(112));
    side.setColorAt(0.5, base);
    side.setColorAt(0.94, base.darker(115));
    side.setColorAt(1.0, base.darker(150));
    p.setPen(QPen(base.darker(190), 1.2));
    p.setBrush(side);
    p.drawRoundedRect(r, radius, radius);

    // A second pass over the same shape, with no pen, adds a highlight along the top 4 % and a
    // shade along the bottom 4 %. The middle is left untouched.
    QLinearGradient top(r.topLeft(), r.bottomLeft());
    top.setColorAt(0.0, QColor(255, 255, 255, 40));
    top.setColorAt(0.04, QColor(255, 255, 255, 0));
    top.setColorAt(0.96, QColor(0, 0, 0, 0));
    top.setColorAt(1.0, QColor(0, 0, 0, 50));
    p.setPen(Qt::NoPen);
    p.setBrush(top);
    p.drawRoundedRect(r, radius, radius);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 38), 1.0));
    // Inner rim 2 px inside the edge, with its radius 1.5 px smaller so it follows the corner.
    p.drawRoundedRect(r.adjusted(2, 2, -2, -2), radius - 1.5, radius - 1.5);
    p.restore();
}

void recess(QPainter& p, const QRectF& r, qreal radius, const QColor& fill)
{
    p.save();
    // Darker at the top, plain fill a quarter of the way down and slightly lighter at the bottom,
    // so the field looks sunk into a surface lit from above.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, fill.darker(135));
    g.setColorAt(0.25, fill);
    g.setColorAt(1.0, fill.lighter(108));
    p.setBrush(g);
    p.setPen(QPen(QColor(0, 0, 0, 110), 1.0));
    p.drawRoundedRect(r, radius, radius);
    p.setPen(QPen(QColor(255, 255, 255, 30), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(r.left() + radius, r.bottom() + 0.8),
               QPointF(r.right() - radius, r.bottom() + 0.8));
    p.restore();
}

void plate(QPainter& p, const QRectF& r, qreal radius, const QColor& fill)
{
    p.save();
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0.0, fill.lighter(106));
    g.setColorAt(1.0, fill.darker(108));
    p.setBrush(g);
    p.setPen(QPen(fill.darker(150), 0.8));
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

void screw(QPainter& p, QPointF c, qreal r, qreal angleDeg)
{
    p.save();
    // The highlight centre is offset towards the top left so the head looks domed and lit from
    // there.
    QRadialGradient head(c - QPointF(r * 0.35, r * 0.35), r * 1.6);
    head.setColorAt(0.0, QColor(0xf4, 0xf6, 0xf8));
    head.setColorAt(0.5, QColor(0xb8, 0xbe, 0xc5));
    head.setColorAt(1.0, QColor(0x6a, 0x70, 0x78));
    p.setBrush(head);
    // Pen widths scale with r but have floors, so small heads still show an outline and visible
    // slots.
    p.setPen(QPen(QColor(0x4a, 0x4f, 0x56), qMax(0.6, r * 0.08)));
    p.drawEllipse(c, r, r);
    // Translating and then rotating turns the cross about the head's centre by angleDeg. The flat
    // cap ends each slot exactly 0.62 r from the centre.
    p.translate(c);
    p.rotate(angleDeg);
    p.setPen(QPen(QColor(0x3a, 0x3e, 0x44), qMax(0.9, r * 0.22), Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(-r * 0.62, 0), QPointF(r * 0.62, 0));
    p.drawLine(QPointF(0, -r * 0.62), QPointF(0, r * 0.62));
    p.restore();
}

void mountingHole(QPainter& p, QPointF c, qreal r)
{
    p.save();
    QRadialGradient sleeve(c - QPointF(r * 0.3, r * 0.3), r * 1.4);
    sleeve.setColorAt(0.0, QColor(0xe8, 0xeb, 0xee));
    sleeve.setColorAt(0.7, QColor(0x9c, 0xa3, 0xab));
    sleeve.setColorAt(1.0, QColor(0x5c, 0x62, 0x69));
    p.setBrush(sleeve);
    p.setPen(QPen(QColor(0x22, 0x24, 0x28), qMax(0.8, r * 0.07)));
    p.drawEllipse(c, r, r);
    p.setBrush(QColor(0x18, 0x19, 0x1b));
    p.setPen(Qt::NoPen);
    // The dark bore at 0.74 r leaves a ring of sleeve visible around it. The screw head at 0.66 r
    // sits inside the bore and is drawn after restore because screw saves and restores on its own.
    p.drawEllipse(c, r * 0.74, r * 0.74);
    p.restore();
    screw(p, c, r * 0.66, 30);
}

namespace {

// The angle is measured clockwise from 12 o'clock. Because y grows downwards, x uses sin and y
// uses -cos, so 90 degrees gives c + (radius, 0), the 3 o'clock position.
QPointF polar(QPointF c, qreal radius, qreal deg)
{
    const qreal a = qDegreesToRadians(deg);
    return c + QPointF(radius * qSin(a), -radius * qCos(a));
}

} // namespace

void socket(QPainter& p, QPointF c, qreal r, const Socket& s)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // Moulded collar of the housing around the connector.
    const qreal collar = r * 1.16;
    // The collar is 16 % wider than the sleeve, and its gradient is centred below and right of the
    // socket centre.
    QRadialGradient boss(c + QPointF(r * 0.25, r * 0.3), collar * 1.2);
    boss.setColorAt(0.0, QColor(0x1e, 0x20, 0x24));
    boss.setColorAt(0.8, QColor(0x2a, 0x2d, 0x32));
    boss.setColorAt(1.0, QColor(0x46, 0x4b, 0x52));
    p.setBrush(boss);
    p.setPen(QPen(QColor(0x12, 0x13, 0x15), qMax(0.8, r * 0.04)));
    p.drawEllipse(c, collar, collar);

    // Nickel-plated sleeve, lit from the top left.
    QRadialGradient metal(c - QPointF(r * 0.45, r * 0.5), r * 1.9);
    metal.setColorAt(0.0, QColor(0xfb, 0xfc, 0xfd));
    metal.setColorAt(0.35, QColor(0xc9, 0xce, 0xd4));
    metal.setColorAt(0.75, QColor(0x86, 0x8d, 0x95));
    metal.setColorAt(1.0, QColor(0x55, 0x5a, 0x61));
    p.setBrush(metal);
    p.setPen(QPen(QColor(0x3c, 0x40, 0x46), qMax(0.7, r * 0.035)));
    p.drawEllipse(c, r, r);

    p.setBrush(Qt::NoBrush);
    if (s.knurled) {
        p.setPen(QPen(QColor(0x5a, 0x60, 0x67, 170), qMax(0.5, r * 0.03)));
        // 48 marks, 7.5 degrees apart, fill the whole circle between 0.8 r and 0.97 r.
        for (int i = 0; i < 48; ++i) {
            const qreal deg = i * 7.5;
            p.drawLine(polar(c, r * 0.8, deg), polar(c, r * 0.97, deg));
        }
    } else {
        // Four thread rings from 0.80 r to 0.95 r, each with a light arc. Qt takes arc angles in
        // sixteenths of a degree, counter-clockwise from 3 o'clock, so 45 * 16 and 120 * 16 cover
        // 45 to 165 degrees, the upper left. Each arc is nudged 0.02 r down and right.
        for (int i = 0; i < 4; ++i) {
            const qreal rr = r * (0.80 + i * 0.05);
            p.setPen(QPen(QColor(0x4c, 0x52, 0x59, 120), qMax(0.5, r * 0.022)));
            p.drawEllipse(c, rr, rr);
            p.setPen(QPen(QColor(255, 255, 255, 70), qMax(0.4, r * 0.015)));
            p.drawArc(QRectF(c.x() - rr + r * 0.02, c.y() - rr + r * 0.02, rr * 2, rr * 2), 45 * 16,
                      120 * 16);
        }
    }

    // Insulating insert with the contacts.
    const qreal inner = r * 0.74;
    p.setPen(QPen(QColor(0x0c, 0x0c, 0x0e), qMax(0.6, r * 0.04)));
    QRadialGradient ins(c - QPointF(inner * 0.3, inner * 0.3), inner * 1.5);
    ins.setColorAt(0.0, s.insulator.lighter(150));
    ins.setColorAt(1.0, s.insulator.darker(130));
    // A male connector shows a dark recess with an inner cylinder, 0.82 of the insert radius,
    // carrying the insulator gradient. A female one fills the whole insert with that gradient.
    p.setBrush(s.male ? QColor(0x10, 0x10, 0x12) : QBrush(ins));
    p.drawEllipse(c, inner, inner);
    if (s.male) {
        // Pins stand in a moulded cylinder inside a recess.
        p.setBrush(ins);
        p.drawEllipse(c, inner * 0.82, inner * 0.82);
    }

    // Coding key.
    p.setPen(Qt::NoPen);
    // The key is a small square on the rim of the insert, lying 1.02 to 0.78 of its radius above
    // the centre before rotation. keyDeg therefore turns it clockwise from 12 o'clock, like the
    // contacts.
    p.setBrush(s.male ? QColor(0x10, 0x10, 0x12) : QColor(0x9a, 0xa0, 0xa8));
    p.save();
    p.translate(c);
    p.rotate(s.keyDeg);
    p.drawRect(QRectF(-inner * 0.12, -inner * 1.02, inner * 0.24, inner * 0.24));
    p.restore();

    // Contacts sit on a circle at 0.55 of the insert radius. The contact radius has a 0.9 px
    // floor.
    const qreal pinCircle = inner * 0.55;
    const qreal pinR = qMax(0.9, inner * 0.12);
    auto contact = [&](QPointF at) {
        if (s.male) {
            QRadialGradient gold(at - QPointF(pinR * 0.4, pinR * 0.4), pinR * 1.6);
            gold.setColorAt(0.0, QColor(0xff, 0xf2, 0xb8));
            gold.setColorAt(0.5, QColor(0xe0, 0xb0, 0x3c));
            gold.setColorAt(1.0, QColor(0x8a, 0x62, 0x10));
            p.setBrush(gold);
            p.setPen(QPen(QColor(0x50, 0x3a, 0x08), qMax(0.4, pinR * 0.15)));
            p.drawEllipse(at, pinR, pinR);
        } else {
            p.setBrush(QColor(0x05, 0x05, 0x06));
            p.setPen(QPen(QColor(0xc8, 0x9a, 0x2e), qMax(0.5, pinR * 0.3)));
            p.drawEllipse(at, pinR, pinR);
        }
    };
    // Contacts are spaced evenly from firstPinDeg, so four pins from 45 degrees land at 45, 135,
    // 225 and 315 degrees. With pins at zero the loop is skipped and only a centre contact can
    // appear.
    for (int i = 0; i < s.pins; ++i)
        contact(polar(c, pinCircle, s.firstPinDeg + i * 360.0 / s.pins));
    if (s.centrePin)
        contact(c);

    p.restore();
}

void led(QPainter& p, QPointF c, qreal r, const QColor& colour, bool lit)
{
    p.save();
    p.setPen(Qt::NoPen);
    // A lit LED first gets a soft halo of 3.2 times its radius behind the lens, fading from alpha
    // 110 to 0.
    if (lit) {
        QRadialGradient glow(c, r * 3.2);
        QColor halo = colour;
        halo.setAlpha(110);
        glow.setColorAt(0.0, halo);
        halo.setAlpha(0);
        glow.setColorAt(1.0, halo);
        p.setBrush(glow);
        p.drawEllipse(c, r * 3.2, r * 3.2);
    }
    QRadialGradient lens(c - QPointF(r * 0.35, r * 0.35), r * 1.5);
    if (lit) {
        lens.setColorAt(0.0, QColor(255, 255, 255));
        lens.setColorAt(0.35, colour.lighter(130));
        lens.setColorAt(1.0, colour.darker(120));
    } else {
        // Unlit lenses use darkened versions of the same colour, so an off LED keeps a trace of
        // its hue.
        lens.setColorAt(0.0, colour.darker(200).lighter(160));
        lens.setColorAt(1.0, colour.darker(420));
    }
    p.setBrush(lens);
    p.setPen(QPen(QColor(0, 0, 0, 160), qMax(0.5, r * 0.18)));
    p.drawEllipse(c, r, r);
    p.restore();
}

void ledBar(QPainter& p, const QRectF& r, const QColor& colour, bool lit)
{
    p.save();
    p.setPen(Qt::NoPen);
    // The corner radius is 30 % of the shorter side. A lit bar gets a halo grown by 45 % of that
    // side, so a 12 x 5 bar has 1.5 px corners and a halo 2.25 px wider all round.
    const qreal round = qMin(r.width(), r.height()) * 0.3;
    if (lit) {
        QColor halo = colour;
        halo.setAlpha(70);
        p.setBrush(halo);
        const qreal g = qMin(r.width(), r.height()) * 0.45;
        p.drawRoundedRect(r.adjusted(-g, -g, g, g), round + g, round + g);
    }
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    if (lit) {
        g.setColorAt(0.0, colour.lighter(170));
        g.setColorAt(1.0, colour);
    } else {
        g.setColorAt(0.0, colour.darker(260));
        g.setColorAt(1.0, colour.darker(420));
    }
    p.setBrush(g);
    p.setPen(QPen(QColor(0, 0, 0, 170), 0.8));
    p.drawRoundedRect(r, round, round);
    p.restore();
}

void text(QPainter& p, const QRectF& r, const QString& s, const QFont& f, const QColor& c,
          int align)
{
    // Saving and restoring keeps the font and pen set here from carrying over to later drawing.
    p.save();
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, align, s);
    p.restore();
}

void tag(QPainter& p, const QRectF& r, const QString& s, const QFont& f)
{
    p.save();
    p.setPen(QPen(QColor(0x8a, 0x90, 0x96), 0.8));
    p.setBrush(QColor(0xf6, 0xf7, 0xf4));
    // The corner radius is 18 % of the tag height, about 3 px for a 17 px tag. The painter is
    // restored before the number is drawn through text, which sets its own font and pen.
    p.drawRoundedRect(r, r.height() * 0.18, r.height() * 0.18);
    p.restore();
    text(p, r, s, f, QColor(0x1a, 0x1c, 0x20));
}

} // namespace art
