/*
 * Draws the pictures of terminal-block modules for the device dialog; terminalArts lists them and
 * drawTerminal paints one at its own size. drawTerminal builds a FrameFit from the picture box and
 * image size and uses it to set the first terminal level with the first channel drop-down. It then
 * lays numbered strips of 16 spring-clamp terminals along the left through drawStrip and
 * drawTerminalCell. The space to their right goes to drawBody, which scales the label, IO-Link
 * inlet, status LEDs and printed notes by the art's textScale.
 */
#include "TerminalPictures.h"

#include "FrameFit.h"
#include "Painting.h"

#include <QPainter>

namespace {

constexpr int kTerminals = 16;
// Strip width in pixels. Strips are placed 8 px apart, so strip s starts at x = 16 + s * 204.
constexpr qreal kStripWidth = 196;

void drawTerminalCell(QPainter& p, const QRectF& cell, int number, bool lit)
{
    QLinearGradient g(cell.topLeft(), cell.bottomLeft());
    g.setColorAt(0.0, QColor(0xe4, 0xe6, 0xe8));
    g.setColorAt(1.0, QColor(0xc4, 0xc8, 0xcc));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x7c, 0x82, 0x88), 1.0));
    p.drawRect(cell);

    const qreal cy = cell.center().y();
    const qreal x = cell.left();
    // Clamp parts are at most 26 px high, or the cell height less 12 in shorter cells. They sit at
    // fixed x offsets within the 180 px cell: lever 8-46, entry 54-88, number 92-138 and LED bar
    // 146-176.
    const qreal h = qMin(26.0, cell.height() - 12);

    // Push lever of the spring clamp.
    const QRectF lever(x + 8, cy - h / 2, 38, h);
    QLinearGradient orange(lever.topLeft(), lever.bottomLeft());
    orange.setColorAt(0.0, QColor(0xff, 0xa2, 0x4a));
    orange.setColorAt(1.0, QColor(0xd8, 0x62, 0x0c));
    p.setBrush(orange);
    p.setPen(QPen(QColor(0x8a, 0x3c, 0x05), 1.0));
    p.drawRoundedRect(lever, 3, 3);
    p.setPen(QPen(QColor(0x9a, 0x46, 0x08), 2.0));
    p.drawLine(QPointF(lever.left() + 10, cy), QPointF(lever.right() - 10, cy));

    // Wire entry with the clamp's contact spring inside.
    const QRectF entry(x + 54, cy - h / 2 - 1, 34, h + 2);
    p.setBrush(QColor(0x1a, 0x1b, 0x1e));
    p.setPen(QPen(QColor(0x50, 0x54, 0x5a), 1.2));
    p.drawRoundedRect(entry, 5, 5);
    QLinearGradient spring(entry.topLeft(), entry.bottomLeft());
    spring.setColorAt(0.0, QColor(0xe8, 0xeb, 0xee));
    spring.setColorAt(1.0, QColor(0x80, 0x86, 0x8e));
    p.setBrush(spring);
    p.setPen(Qt::NoPen);
    // Metal spring strip, 4 px inside the entry's left, top and bottom edges.
    p.drawRect(QRectF(entry.left() + 4, entry.top() + 4, 8, entry.height() - 8));

    art::text(p, QRectF(x + 92, cy - 14, 46, 28), QString::number(number),
              art::font(21, QFont::Bold), QColor(0x1a, 0x1c, 0x20));
    art::ledBar(p, QRectF(x + 146, cy - 6, 30, 12), art::colours::ledYellow, lit);
}

void drawStrip(QPainter& p, qreal left, int firstNumber, qreal firstY, qreal pitch)
{
    // The insert always spans y 14 to 786 whatever the pitch; the terminal rows are placed by
    // firstY and pitch alone.
    const QRectF insert(left, 14, kStripWidth, 772);
    art::recess(p, insert, 6, QColor(0x9a, 0xa0, 0xa6));
    for (int i = 0; i < kTerminals; ++i) {
        const qreal cy = firstY + i * pitch;
        // Each cell is centred on its row with a 1.5 px gap above and below, so neighbouring cells
        // sit 3 px apart.
        const QRectF cell(left + 8, cy - pitch / 2 + 1.5, kStripWidth - 16, pitch - 3);
        // Numbers continue across strips, 1-16 on the first and 17-32 on the second. Terminals
        // whose number leaves 2 when divided by 3 (2, 5, 8, ...) show a dark LED.
        drawTerminalCell(p, cell, firstNumber + i, (firstNumber + i) % 3 != 2);
    }
}

void drawBody(QPainter& p, const TerminalArt& t, const QRectF& area)
{
    // Every size and offset in the body is a multiple of k, so textScale enlarges the label,
    // inlet, LEDs and notes together.
    const qreal k = t.textScale;
    const qreal x0 = area.left();
    const qreal w = area.width();
    const qreal holeR = 16 * k;
    const qreal holeX[2] = {x0 + 34 * k, area.right() - 34 * k};
    for (qreal hx : holeX) {
        art::mountingHole(p, QPointF(hx, 42 * k), holeR);
        art::mountingHole(p, QPointF(hx, area.bottom() - 42 * k), holeR);
    }

    const QRectF band(x0 + 70 * k, 18 * k, w - 140 * k, 50 * k);
    QLinearGradient g(band.topLeft(), band.bottomLeft());
    g.setColorAt(0.0, art::colours::vyrkBlue.lighter(125));
    g.setColorAt(1.0, art::colours::vyrkBlue.darker(115));
    p.setBrush(g);
    p.setPen(QPen(art::colours::vyrkBlue.darker(160), 1.0));
    p.drawRoundedRect(band, 6 * k, 6 * k);
    art::text(p, band.adjusted(16 * k, 0, 0, 0), QStringLiteral("VYRK"),
              art::font(32 * k, QFont::Black), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    art::text(p, band.adjusted(0, 0, -16 * k, 0), QStringLiteral("IO-Link"),
              art::font(28 * k, QFont::Bold), Qt::white, Qt::AlignRight | Qt::AlignVCenter);

    const QRectF plate(x0 + 24 * k, 88 * k, w - 48 * k, 118 * k);
    art::plate(p, plate, 5 * k, QColor(0xdf, 0xe3, 0xe8));
    art::text(p, QRectF(plate.left() + 20 * k, plate.top() + 6 * k, plate.width(), 66 * k), t.model,
              art::font(58 * k, QFont::Bold), QColor(0x14, 0x18, 0x1e),
              Qt::AlignLeft | Qt::AlignVCenter);
    art::text(
        p, QRectF(plate.left() + 20 * k, plate.top() + 72 * k, plate.width() - 40 * k, 36 * k),
        t.channels + QStringLiteral("   24 V DC   IO-Link device"), art::font(22 * k, QFont::Bold),
        QColor(0x3a, 0x40, 0x48), Qt::AlignLeft | Qt::AlignVCenter);

    // IO-Link inlet with the module's status LEDs beside it, and the printed wiring notes:
    // below the inlet on a narrow module, beside it on a wide one.
    const qreal contentTop = plate.bottom() + 30 * k;
    const qreal contentBottom = area.bottom() - 70 * k;
    // The layout depends on the area width alone. Above 700 px the inlet, LEDs and notes sit side
    // by side across the middle; otherwise the inlet sits in the upper part with the notes slot
    // below it.
    const bool wide = w > 700;
    const QPointF inletCentre = wide ? QPointF(x0 + w * 0.18, (contentTop + contentBottom) / 2)
                                     : QPointF(x0 + w * 0.33, contentTop + 100 * k);
    const qreal ledsX = wide ? x0 + w * 0.33 : x0 + w * 0.62;
    const QRectF legendSlot =
        wide ? QRectF(x0 + w * 0.5, contentTop, w * 0.5 - 24 * k, contentBottom - contentTop)
             : QRectF(x0 + 24 * k, inletCentre.y() + 130 * k, w - 48 * k,
                      contentBottom - inletCentre.y() - 130 * k);

    art::Socket inlet;
    inlet.male = true;
    inlet.pins = 4;
    inlet.firstPinDeg = 45;
    art::socket(p, inletCentre, 66 * k, inlet);
    art::text(p, QRectF(inletCentre.x() - 110 * k, inletCentre.y() + 84 * k, 220 * k, 30 * k),
              QStringLiteral("X0  IO-Link"), art::font(22 * k, QFont::Bold), art::colours::print);

    const QStringList leds{"PWR", "IOL", "ERR"};
    for (int i = 0; i < leds.size(); ++i) {
        // Three LED rows, 56 k apart, centred on the inlet's height. Only the third, ERR, is red
        // and unlit.
        const qreal y = inletCentre.y() - 56 * k + i * 56 * k;
        const QRectF bar(ledsX, y - 8 * k, 42 * k, 16 * k);
        const bool error = i == 2;
        art::ledBar(p, bar, error ? art::colours::ledRed : art::colours::ledGreen, !error);
        art::text(p, QRectF(bar.right() + 14 * k, y - 16 * k, 120 * k, 32 * k), leds[i],
                  art::font(22 * k, QFont::Bold), art::colours::print,
                  Qt::AlignLeft | Qt::AlignVCenter);
    }

    // The last terminal number follows from the strip count at 16 terminals per strip, so two
    // strips print 1 ... 32.
    const int last = t.strips * kTerminals;
    const QStringList lines{
        QStringLiteral("TERMINALS 1 ... %1").arg(last), QStringLiteral("IN   24 V DC  type 3"),
        QStringLiteral("OUT  0.5 A per channel"), QStringLiteral("Wire 0.2 ... 1.5 mm\u00B2")};
    // Line height is capped at 38 k and shrinks to fit the slot after 28 k of padding. The legend
    // is as tall as its lines plus padding and is centred in the slot. For a 300 px slot at k = 1,
    // (300 - 28) / 4 = 68 is capped to 38, giving a 180 px legend.
    const qreal lineH = qMin(38 * k, (legendSlot.height() - 28 * k) / lines.size());
    const qreal legendH = lines.size() * lineH + 28 * k;
    const QRectF legend(legendSlot.left(), legendSlot.center().y() - legendH / 2,
                        legendSlot.width(), legendH);
    art::recess(p, legend, 6 * k, QColor(0x2a, 0x2d, 0x32));
    for (int i = 0; i < lines.size(); ++i) {
        art::text(p,
                  QRectF(legend.left() + 22 * k, legend.top() + 14 * k + i * lineH,
                         legend.width() - 44 * k, lineH),
                  lines[i], art::font(20 * k, QFont::Bold), art::colours::dimPrint,
                  Qt::AlignLeft | Qt::AlignVCenter);
    }
}

} // namespace

QList<TerminalArt> terminalArts()
{
    return {
        {"SQS1710", "QS1710", "16 CH", QSize(750, 800), QRectF(120, 40, 360, 360), 1, 48, 1.0},
        {"SQS1810", "QS1810", "32 CH", QSize(1371, 800), QRectF(259, 3, 360, 216), 2, 4, 1.3},
    };
}

QImage drawTerminal(const TerminalArt& t)
{
    // Maps frame rows to picture rows. For example, a 360 x 360 box over a 750 x 800 picture
    // scales by min(1, 360 / 750, 360 / 800) = 0.45.
    const FrameFit fit{t.pictureBox, t.size};
    QImage image(t.size, QImage::Format_RGB32);
    image.fill(art::colours::background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The housing fills the picture less 8 px at the sides and 6 px at top and bottom, which
    // leaves room for its shadow.
    const QRectF body(8, 6, t.size.width() - 16, t.size.height() - 12);
    art::shadow(p, body, 14, 6, 60);
    art::housing(p, body, 14, art::colours::graphite);

    // The drop-down boxes run further down than the picture box reaches, so only the first
    // terminal can stand exactly level with its box; the rest keep the boxes' order.
    const qreal firstY = qMax(34.0, fit.imageY(t.firstBoxTop));
    // Keeps the first centre at least 34 px down. The pitch spreads the other 15 terminals so the
    // last centre lands 34 px above the bottom edge: with firstY at 34 and an 800 px picture, the
    // pitch is (800 - 34 - 34) / 15 = 48.8.
    const qreal pitch = (t.size.height() - 34 - firstY) / (kTerminals - 1);
    for (int s = 0; s < t.strips; ++s)
        drawStrip(p, 16 + s * (kStripWidth + 8), 1 + s * kTerminals, firstY, pitch);

    // The body area starts after the last strip and its 8 px gap and runs to 8 px from the right
    // edge. With one strip it starts at 16 + 204 = 220.
    const qreal stripsRight = 16 + t.strips * (kStripWidth + 8);
    drawBody(p, t, QRectF(stripsRight, 6, t.size.width() - 8 - stripsRight, body.height()));
    return image;
}
