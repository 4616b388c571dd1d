#include "AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace {

constexpr qreal kUnits = 256;
const QColor kLight(0x3c, 0x8e, 0xe6);
const QColor kDeep(0x12, 0x3f, 0x7a);
constexpr int kRingAlpha = 70;

// In units of a 256 square.
struct IconShapes
{
    QPolygonF badge;
    QPolygonF ring;
    qreal ringWidth;
    QPolygonF v;
    qreal vWidth;
    QPointF contacts[2];
    qreal contactRadius;
    QPointF gradientFrom;
    QPointF gradientTo;
};

QPolygonF hexagon(QPointF c, qreal r)
{
    QPolygonF polygon;
    for (int i = 0; i < 6; ++i) {
        const qreal a = qDegreesToRadians(60.0 * i - 90);
        polygon << QPointF(c.x() + r * qCos(a), c.y() + r * qSin(a));
    }
    return polygon;
}

IconShapes shapes()
{
    const QPointF c(kUnits / 2, kUnits / 2);
    const qreal r = 124;
    IconShapes s;
    s.badge = hexagon(c, r);
    s.ring = hexagon(c, r * 0.8);
    s.ringWidth = r * 0.05;
    s.v << c + QPointF(-r * 0.42, -r * 0.30) << c + QPointF(0, r * 0.40)
        << c + QPointF(r * 0.42, -r * 0.30);
    s.vWidth = r * 0.17;
    s.contacts[0] = s.v.first();
    s.contacts[1] = s.v.last();
    s.contactRadius = r * 0.14;
    s.gradientFrom = c - QPointF(r, r);
    s.gradientTo = c + QPointF(r, r);
    return s;
}

QByteArray number(qreal value)
{
    return QByteArray::number(value, 'f', 2);
}

QByteArray points(const QPolygonF& polygon)
{
    QByteArrayList list;
    for (const QPointF& point : polygon)
        list << number(point.x()) + ',' + number(point.y());
    return list.join(' ');
}

} // namespace

QImage drawAppIcon(int size)
{
    const IconShapes s = shapes();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kUnits, size / kUnits);

    QLinearGradient fill(s.gradientFrom, s.gradientTo);
    fill.setColorAt(0.0, kLight);
    fill.setColorAt(1.0, kDeep);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(s.badge);

    QColor ring(Qt::white);
    ring.setAlpha(kRingAlpha);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ring, s.ringWidth));
    p.drawPolygon(s.ring);

    p.setPen(QPen(Qt::white, s.vWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(s.v);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (const QPointF& contact : s.contacts)
        p.drawEllipse(contact, s.contactRadius, s.contactRadius);
    p.end();
    return image;
}

QByteArray appIconSvg()
{
    const IconShapes s = shapes();
    QByteArray svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
           "viewBox=\"0 0 256 256\">\n"
           "  <defs>\n"
           "    <linearGradient id=\"badge\" gradientUnits=\"userSpaceOnUse\" x1=\"" +
           number(s.gradientFrom.x()) + "\" y1=\"" + number(s.gradientFrom.y()) + "\" x2=\"" +
           number(s.gradientTo.x()) + "\" y2=\"" + number(s.gradientTo.y()) +
           "\">\n"
           "      <stop offset=\"0\" stop-color=\"" +
           kLight.name().toLatin1() +
           "\"/>\n"
           "      <stop offset=\"1\" stop-color=\"" +
           kDeep.name().toLatin1() +
           "\"/>\n"
           "    </linearGradient>\n"
           "  </defs>\n";
    svg += "  <polygon points=\"" + points(s.badge) + "\" fill=\"url(#badge)\"/>\n";
    svg += "  <polygon points=\"" + points(s.ring) +
           "\" fill=\"none\" stroke=\"#ffffff\" stroke-opacity=\"" + number(kRingAlpha / 255.0) +
           "\" stroke-width=\"" + number(s.ringWidth) + "\"/>\n";
    svg += "  <polyline points=\"" + points(s.v) +
           "\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"" + number(s.vWidth) +
           "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n";
    for (const QPointF& contact : s.contacts)
        svg += "  <circle cx=\"" + number(contact.x()) + "\" cy=\"" + number(contact.y()) +
               "\" r=\"" + number(s.contactRadius) + "\" fill=\"#ffffff\"/>\n";
    svg += "</svg>\n";
    return svg;
}
