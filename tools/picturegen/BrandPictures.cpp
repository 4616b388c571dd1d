#include "BrandPictures.h"

#include "MasterPictures.h"
#include "Painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

const QColor kDeepBlue(0x12, 0x3f, 0x7a);

QPainterPath hexagon(QPointF c, qreal r)
{
    QPainterPath path;
    for (int i = 0; i < 6; ++i) {
        const qreal a = qDegreesToRadians(60.0 * i - 90);
        const QPointF corner(c.x() + r * qCos(a), c.y() + r * qSin(a));
        if (i == 0)
            path.moveTo(corner);
        else
            path.lineTo(corner);
    }
    path.closeSubpath();
    return path;
}

// A nut-shaped badge with a "V" whose two strokes end in contacts.
void drawEmblem(QPainter& p, QPointF c, qreal r, bool onDark)
{
    p.save();
    const QPainterPath outer = hexagon(c, r);
    QLinearGradient fill(c - QPointF(r, r), c + QPointF(r, r));
    if (onDark) {
        fill.setColorAt(0.0, QColor(255, 255, 255, 235));
        fill.setColorAt(1.0, QColor(0xc8, 0xdc, 0xf2, 235));
    } else {
        fill.setColorAt(0.0, QColor(0x3c, 0x8e, 0xe6));
        fill.setColorAt(1.0, kDeepBlue);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(outer);

    const QColor mark = onDark ? kDeepBlue : QColor(Qt::white);
    p.setBrush(Qt::NoBrush);
    QColor ring = mark;
    ring.setAlpha(70);
    p.setPen(QPen(ring, r * 0.05));
    p.drawPath(hexagon(c, r * 0.8));

    QPainterPath v;
    v.moveTo(c + QPointF(-r * 0.42, -r * 0.30));
    v.lineTo(c + QPointF(0, r * 0.40));
    v.lineTo(c + QPointF(r * 0.42, -r * 0.30));
    p.setPen(QPen(mark, r * 0.17, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(v);
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    p.drawEllipse(c + QPointF(-r * 0.42, -r * 0.30), r * 0.14, r * 0.14);
    p.drawEllipse(c + QPointF(r * 0.42, -r * 0.30), r * 0.14, r * 0.14);
    p.restore();
}

void drawCircuitLines(QPainter& p)
{
    struct Trace
    {
        QList<QPointF> points;
    };
    const QList<Trace> traces{
        {{{0, 58}, {120, 58}, {150, 28}, {300, 28}}},
        {{{0, 92}, {60, 92}, {90, 122}, {210, 122}}},
        {{{40, 391}, {40, 330}, {80, 290}, {190, 290}}},
        {{{0, 250}, {30, 250}, {60, 220}, {140, 220}}},
        {{{330, 391}, {330, 350}, {370, 310}, {390, 310}}},
        {{{570, 70}, {540, 70}, {510, 40}, {510, 0}}},
        {{{250, 0}, {250, 10}, {270, 30}}},
        {{{570, 360}, {545, 360}, {525, 380}, {525, 391}}},
    };
    p.save();
    p.setPen(QPen(QColor(255, 255, 255, 26), 1.5));
    p.setBrush(Qt::NoBrush);
    for (const Trace& t : traces) {
        QPainterPath path(t.points.first());
        for (int i = 1; i < t.points.size(); ++i)
            path.lineTo(t.points[i]);
        p.drawPath(path);
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawEllipse(t.points.last(), 3.5, 3.5);
        p.setBrush(Qt::NoBrush);
    }
    p.restore();
}

void drawCable(QPainter& p, const QPainterPath& path)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 60), 11, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path.translated(2, 3));
    p.setPen(QPen(QColor(0x1e, 0x22, 0x28), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.setPen(QPen(QColor(255, 255, 255, 45), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path.translated(-1.5, -1.5));
    p.restore();
}

void drawPlug(QPainter& p, QPointF c, qreal r)
{
    p.save();
    QRadialGradient metal(c - QPointF(r * 0.4, r * 0.4), r * 1.8);
    metal.setColorAt(0.0, QColor(0xf4, 0xf6, 0xf8));
    metal.setColorAt(0.6, QColor(0xa4, 0xab, 0xb3));
    metal.setColorAt(1.0, QColor(0x5a, 0x60, 0x67));
    p.setBrush(metal);
    p.setPen(QPen(QColor(0x30, 0x34, 0x3a), 0.8));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(0x50, 0x56, 0x5d, 150), 0.7));
    for (int i = 0; i < 24; ++i) {
        const qreal a = qDegreesToRadians(i * 15.0);
        p.drawLine(c + QPointF(qCos(a), qSin(a)) * r * 0.75, c + QPointF(qCos(a), qSin(a)) * r);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x22, 0x25, 0x2a));
    p.drawEllipse(c, r * 0.62, r * 0.62);
    p.restore();
}

} // namespace

QImage drawSplash()
{
    QImage image(570, 391, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    QLinearGradient sky(0, 0, 570, 391);
    sky.setColorAt(0.0, QColor(0x0b, 0x2c, 0x52));
    sky.setColorAt(0.55, QColor(0x17, 0x55, 0x98));
    sky.setColorAt(1.0, QColor(0x2c, 0x7d, 0xc8));
    p.fillRect(image.rect(), sky);

    QRadialGradient glow(QPointF(470, 190), 260);
    glow.setColorAt(0.0, QColor(255, 255, 255, 46));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), glow);
    drawCircuitLines(p);

    // The master with its fieldbus cable and three IO-Link cables plugged in.
    const MasterArt master = masterArts().first();
    const QImage module = drawMaster(master, true);
    const qreal scale = 0.56;
    const QPointF origin(405, 26);
    auto onModule = [&](qreal x, qreal y) { return origin + QPointF(x, y) * scale; };

    QPainterPath fieldbus(onModule(62, 82));
    fieldbus.cubicTo(onModule(62, 30) - QPointF(0, 30), onModule(-40, 0), QPointF(330, -10));
    drawCable(p, fieldbus);
    p.drawImage(QRectF(origin, QSizeF(module.size()) * scale), module);

    const QList<QPointF> plugged{onModule(155, 282), onModule(155, 360), onModule(155, 522)};
    for (int i = 0; i < plugged.size(); ++i) {
        const QPointF from = plugged[i];
        QPainterPath cable(from);
        const QPointF to(580, from.y() + 24 + i * 16);
        cable.cubicTo(from + QPointF(60, 0), to - QPointF(40, 10), to);
        drawCable(p, cable);
    }
    drawPlug(p, onModule(62, 82), 13);
    for (const QPointF& c : plugged)
        drawPlug(p, c, 15);

    drawEmblem(p, QPointF(58, 66), 26, true);
    art::text(p, QRectF(94, 46, 200, 40), QStringLiteral("VYRK"), art::font(30, QFont::Black),
              Qt::white, Qt::AlignLeft | Qt::AlignVCenter);

    art::text(p, QRectF(32, 140, 380, 54), QStringLiteral("VYRKIOLinkTool"),
              art::font(37, QFont::Bold), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6c, 0xc4, 0xff));
    p.drawRoundedRect(QRectF(34, 198, 64, 4), 2, 2);
    art::text(p, QRectF(34, 210, 360, 26), QStringLiteral("IO-Link master configuration"),
              art::font(17), QColor(0xc6, 0xdc, 0xf4), Qt::AlignLeft | Qt::AlignVCenter);
    art::text(p, QRectF(34, 236, 360, 24),
              QStringLiteral("PROFINET  \u00B7  EtherNet/IP  \u00B7  CC-Link IE  \u00B7  EtherCAT"),
              art::font(12), QColor(0x9c, 0xbf, 0xe6), Qt::AlignLeft | Qt::AlignVCenter);

    art::text(p, QRectF(34, 340, 360, 24), QStringLiteral("VYRK Electronics Co.,Ltd."),
              art::font(14, QFont::Bold), QColor(0xe4, 0xee, 0xfa),
              Qt::AlignLeft | Qt::AlignVCenter);
    return image;
}

QImage drawLogo()
{
    QImage image(310, 125, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    drawEmblem(p, QPointF(58, 62), 46, false);

    const QString name = QStringLiteral("VYRK");
    QFont word = art::font(70, QFont::Black);
    word.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    while (QFontMetricsF(word).horizontalAdvance(name) > 186 && word.pixelSize() > 20)
        word.setPixelSize(word.pixelSize() - 1);
    art::text(p, QRectF(114, 14, 196, 76), name, word, kDeepBlue, Qt::AlignLeft | Qt::AlignVCenter);
    QFont sub = art::font(15, QFont::Bold);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 4.2);
    art::text(p, QRectF(117, 86, 193, 22), QStringLiteral("ELECTRONICS"), sub,
              QColor(0x4f, 0x64, 0x7c), Qt::AlignLeft | Qt::AlignVCenter);
    return image;
}
