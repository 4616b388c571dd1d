#include "DevicePictures.h"

#include "FrameFit.h"
#include "Painting.h"

#include <QPainter>

namespace {

// The top part (fixing hole, IO-Link inlet, status LEDs, label) is laid out for a 225 px wide
// module and enlarged on wider ones as far as the first connector leaves room.
struct TopSection
{
    qreal unit;
    static constexpr qreal kHeight = 262;
};

qreal portCentreY(const FrameFit& fit, const DevicePort& port)
{
    qreal sum = 0;
    for (qreal t : port.boxTops)
        sum += fit.imageY(t);
    return sum / port.boxTops.size();
}

art::Socket portSocket(const DeviceArt& d, int contacts)
{
    art::Socket s;
    s.knurled = d.m8;
    s.pins = contacts;
    s.firstPinDeg = contacts == 3 ? 60 : 45;
    s.centrePin = !d.m8;
    return s;
}

void drawTop(QPainter& p, const DeviceArt& d, const TopSection& top)
{
    const qreal w = d.size.width();
    const qreal u = top.unit;
    art::mountingHole(p, QPointF(w / 2, 30 * u), 13 * u);
    art::text(p, QRectF(w / 2 + 20 * u, 20 * u, 60 * u, 20 * u), QStringLiteral("IP67"),
              art::font(11 * u, QFont::Bold), art::colours::dimPrint,
              Qt::AlignLeft | Qt::AlignVCenter);

    art::Socket inlet;
    inlet.male = true;
    inlet.pins = 4;
    inlet.firstPinDeg = 45;
    art::socket(p, QPointF(w / 2, 95 * u), 37 * u, inlet);
    art::text(p, QRectF(0, 141 * u, w, 20 * u), QStringLiteral("IO-Link"),
              art::font(16 * u, QFont::Bold), art::colours::print);

    const QFont caption = art::font(11 * u, QFont::Bold);
    const qreal ledY = 172 * u;
    const qreal dx = 38 * u;
    art::ledBar(p, QRectF(w / 2 - dx - 12 * u, ledY - 4 * u, 24 * u, 8 * u), art::colours::ledGreen,
                true);
    art::ledBar(p, QRectF(w / 2 + dx - 12 * u, ledY - 4 * u, 24 * u, 8 * u), art::colours::ledGreen,
                true);
    art::text(p, QRectF(w / 2 - dx - 30 * u, ledY + 6 * u, 60 * u, 14 * u), QStringLiteral("PWR"),
              caption, art::colours::print);
    art::text(p, QRectF(w / 2 + dx - 30 * u, ledY + 6 * u, 60 * u, 14 * u), QStringLiteral("IOL"),
              caption, art::colours::print);

    const QRectF plate(w * 0.1, 200 * u, w * 0.8, 58 * u);
    art::plate(p, plate, 4 * u, QColor(0xdf, 0xe3, 0xe8));
    const QRectF line1 =
        QRectF(plate.left() + 8 * u, plate.top() + 3 * u, plate.width() - 16 * u, 17 * u);
    art::text(p, line1, QStringLiteral("VYRK"), art::font(13 * u, QFont::Black),
              art::colours::vyrkBlue, Qt::AlignLeft | Qt::AlignVCenter);
    art::text(p, line1, d.channels, art::font(12 * u, QFont::Bold), QColor(0x3a, 0x40, 0x48),
              Qt::AlignRight | Qt::AlignVCenter);
    art::text(p, QRectF(plate.left(), plate.top() + 20 * u, plate.width(), 34 * u), d.model,
              art::font(27 * u, QFont::Bold), QColor(0x14, 0x18, 0x1e));
}

void drawPort(QPainter& p, const DeviceArt& d, const FrameFit& fit, const DevicePort& port)
{
    const qreal w = d.size.width();
    const qreal r = d.portRadius;
    const qreal collar = r * 1.16;
    const qreal inset = d.sideBySide ? 0.30 : 0.37;
    const qreal cx = port.column == 0 ? w * inset : w * (1 - inset);
    const qreal cy = portCentreY(fit, port);

    art::socket(p, QPointF(cx, cy), r, portSocket(d, d.m8 ? (port.boxTops.size() > 1 ? 4 : 3) : 4));

    const QSizeF tagSize(qMax(28.0, r * 0.68), qMax(24.0, r * 0.58));
    QPointF tagCentre;
    if (d.sideBySide)
        tagCentre = QPointF(cx + (port.column == 0 ? 1 : -1) * collar * 0.86, cy - collar * 0.86);
    else
        tagCentre =
            QPointF(cx + (port.column == 0 ? 1 : -1) * (collar + 8 + tagSize.width() / 2), cy);
    art::tag(p, QRectF(tagCentre - QPointF(tagSize.width() / 2, tagSize.height() / 2), tagSize),
             QString::number(port.number), art::font(tagSize.height() * 0.7, QFont::Bold));

    // Channel LEDs at the module's edge, each level with its drop-down box.
    const qreal ledR = qBound(6.0, w * 0.028, 9.0);
    const qreal ledX = port.column == 0 ? w * 0.085 : w * (1 - 0.085);
    const QFont caption = art::font(14, QFont::Bold);
    for (int i = 0; i < port.boxTops.size(); ++i) {
        const qreal y = fit.imageY(port.boxTops[i]);
        const bool lit = (port.number + i) % 3 != 1;
        art::led(p, QPointF(ledX, y), ledR,
                 i == 0 ? art::colours::ledYellow : art::colours::ledGreen, lit);
        if (port.boxTops.size() < 2)
            continue;
        const QString pin = i == 0 ? QStringLiteral("4") : QStringLiteral("2");
        const QRectF box = port.column == 0 ? QRectF(ledX + ledR + 1, y - 9, 16, 18)
                                            : QRectF(ledX - ledR - 17, y - 9, 16, 18);
        art::text(p, box, pin, caption, art::colours::dimPrint);
    }
}

} // namespace

QList<DeviceArt> deviceArts()
{
    const QRectF box509(135, 3, 214, 509);
    const QRectF box510(135, 3, 214, 510);

    auto staggered = [](const QList<QList<qreal>>& tops) {
        QList<DevicePort> ports;
        for (int n = 0; n < tops.size(); ++n)
            ports.append({n, n % 2, tops[n]});
        return ports;
    };
    const QList<qreal> rowPin4{180, 269, 359, 447};
    const QList<qreal> rowPin2{210, 297, 387, 475};
    auto sideBySide = [&](bool withPin2) {
        QList<DevicePort> ports;
        for (int n = 0; n < 8; ++n) {
            QList<qreal> tops{rowPin4[n / 2]};
            if (withPin2)
                tops.append(rowPin2[n / 2]);
            ports.append({n, n % 2, tops});
        }
        return ports;
    };

    return {
        {"SQS0110", "QS0110", "4 CH", QSize(342, 1000), box509, false, false, 50,
         staggered({{222}, {295}, {378}, {425}})},
        {"SQS0210", "QS0210", "8 CH", QSize(225, 1000), box510, true, false, 34,
         staggered({{150}, {192}, {232}, {282}, {321}, {363}, {406}, {448}})},
        {"SQS0310", "QS0310", "16 CH", QSize(227, 1000), box510, false, false, 36,
         staggered({{136, 166},
                    {178, 208},
                    {220, 248},
                    {270, 298},
                    {301, 329},
                    {351, 379},
                    {386, 414},
                    {436, 464}})},
        {"SQS0410", "QS0410", "8 CH", QSize(342, 1000), box510, false, false, 50,
         staggered({{216, 246}, {282, 312}, {344, 371}, {414, 442}})},
        {"SQS1310", "QS1310", "16 CH", QSize(401, 1000), box510, true, true, 46, sideBySide(true)},
        {"SQS1410", "QS1410", "16 CH", QSize(406, 1000), box510, false, true, 50, sideBySide(true)},
        {"SQS1510", "QS1510", "8 CH", QSize(402, 1000), box510, true, true, 44, sideBySide(false)},
    };
}

QImage drawDevice(const DeviceArt& d)
{
    const qreal w = d.size.width();
    const qreal h = d.size.height();
    const FrameFit fit{d.pictureBox, d.size};
    QImage image(d.size, QImage::Format_RGB32);
    image.fill(art::colours::background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF body(w * 0.035, 6, w * 0.93, h - 12);
    art::shadow(p, body, w * 0.07, 6, 60);
    art::housing(p, body, w * 0.07, art::colours::graphite);

    qreal firstPortTop = h;
    for (const DevicePort& port : d.ports)
        firstPortTop = qMin(firstPortTop, portCentreY(fit, port) - d.portRadius * 1.16);
    const TopSection top{qMin(1.5, qMin(w / 225, (firstPortTop - 12) / TopSection::kHeight))};
    drawTop(p, d, top);

    for (const DevicePort& port : d.ports)
        drawPort(p, d, fit, port);

    art::mountingHole(p, QPointF(w / 2, h - 30), 13);
    return image;
}
