/*
 * Draws the pictures of the eight-port modules shown beside the port pages. masterArts lists one
 * MasterArt per picture, and drawMaster paints one of them onto a fixed 217 x 594 image.
 * drawMaster calls the draw helpers in a fixed order from the housing outwards, each painting over
 * the last, so shadows and housing lie underneath and labels, sockets and LEDs lie on top. All
 * helpers share one QPainter and the fixed layout constants. Only the header, status window, model
 * plate and port grid read the MasterArt.
 */
#include "MasterPictures.h"

#include "Painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

// Fixed picture size. The port row and column centres below are chosen in these pixel coordinates,
// so changing the size moves connectors away from their port cells.
constexpr int kWidth = 217;
constexpr int kHeight = 594;

// The picture's top edge lies 28 px below the window's, and a port page starts about 23 px
// below it, under the tab bar; these centres put each connector level with the middle of the
// matching port cell on every port page.
constexpr qreal kRowY[4] = {282, 360, 442, 522};
// Centres of the left and right socket columns. The fieldbus and power sockets use the same
// centres, so all three sections line up vertically.
constexpr qreal kColumnX[2] = {62, 155};
constexpr qreal kPortRadius = 24;

// Maps a grid cell to the printed port number, counting from 0. With columnsFirst the left column
// reads 0-3 top to bottom and the right reads 4-7. Otherwise numbers alternate by row, so row 1,
// column 1 gives 1 * 2 + 1 = 3.
int portAt(const MasterArt& m, int column, int row)
{
    return m.columnsFirst ? column * 4 + row : row * 2 + column;
}

// Shadows go first so the housings cover their inner part. The ears come before the body so the
// body overlaps their inner ends. The mounting holes come last so they sit on top of the ears.
void drawBody(QPainter& p)
{
    const QRectF body(7, 24, 203, 548);
    const QRectF topEar(82, 2, 53, 44);
    const QRectF bottomEar(82, 548, 53, 44);
    art::shadow(p, body, 10, 5, 60);
    art::shadow(p, topEar, 9, 4, 40);
    art::shadow(p, bottomEar, 9, 4, 40);
    art::housing(p, topEar, 9, art::colours::graphite.darker(110));
    art::housing(p, bottomEar, 9, art::colours::graphite.darker(110));
    art::housing(p, body, 10, art::colours::graphite);
    art::mountingHole(p, QPointF(108.5, 13), 7.5);
    art::mountingHole(p, QPointF(108.5, 581), 7.5);
}

// Band under the top edge whose gradient and outline are all derived from the accent colour. The
// fixed text is left-aligned and the fieldbus name right-aligned, each 7 px in from the band's
// ends.
void drawHeader(QPainter& p, const MasterArt& m)
{
    const QRectF band(14, 31, 189, 19);
    QLinearGradient g(band.topLeft(), band.bottomLeft());
    g.setColorAt(0.0, m.accent.lighter(125));
    g.setColorAt(1.0, m.accent.darker(115));
    p.setPen(QPen(m.accent.darker(160), 0.8));
    p.setBrush(g);
    p.drawRoundedRect(band, 4, 4);
    art::text(p, band.adjusted(7, 0, 0, 0), QStringLiteral("VYRK"), art::font(11, QFont::Black),
              Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    art::text(p, band.adjusted(0, 0, -7, 0), m.fieldbus, art::font(10.5, QFont::Bold), Qt::white,
              Qt::AlignRight | Qt::AlignVCenter);
}

// Two four-pin sockets on the same column centres as the port grid, plus two link LEDs between
// them. The first LED is lit and the second dark in every picture.
void drawFieldbusPorts(QPainter& p)
{
    art::Socket dCoded;
    dCoded.pins = 4;
    dCoded.firstPinDeg = 45;
    dCoded.insulator = QColor(0x1f, 0x3a, 0x2c);
    const qreal y = 82;
    art::socket(p, QPointF(kColumnX[0], y), 19, dCoded);
    art::socket(p, QPointF(kColumnX[1], y), 19, dCoded);

    const QFont small = art::font(8, QFont::Bold);
    art::text(p, QRectF(kColumnX[0] - 25, 106, 50, 11), QStringLiteral("X1  P1"), small,
              art::colours::print);
    art::text(p, QRectF(kColumnX[1] - 25, 106, 50, 11), QStringLiteral("X2  P2"), small,
              art::colours::print);
    art::led(p, QPointF(100, 72), 2.6, art::colours::ledGreen, true);
    art::led(p, QPointF(117, 72), 2.6, art::colours::ledGreen, false);
    art::text(p, QRectF(88, 78, 41, 10), QStringLiteral("L/A"), art::font(7, QFont::Bold),
              art::colours::dimPrint);
    art::text(p, QRectF(88, 88, 41, 10), QStringLiteral("1   2"), art::font(7, QFont::Bold),
              art::colours::dimPrint);
}

// At most four LEDs are drawn, 47.7 px apart starting at x = 37, so extra captions are ignored and
// fewer captions leave gaps on the right. BF, SF and ERR get a red, unlit bar; every other caption
// gets a green, lit one. The captions US, UA, BF, SF therefore give two lit green bars followed by
// two dark red ones.
void drawStatusLeds(QPainter& p, const MasterArt& m)
{
    const QRectF window(14, 121, 189, 31);
    art::recess(p, window, 4, QColor(0x22, 0x25, 0x2a));
    const QFont caption = art::font(7.5, QFont::Bold);
    for (int i = 0; i < m.statusLeds.size() && i < 4; ++i) {
        const qreal x = 37 + i * 47.7;
        const bool error = m.statusLeds[i] == QLatin1String("BF") ||
                           m.statusLeds[i] == QLatin1String("SF") ||
                           m.statusLeds[i] == QLatin1String("ERR");
        art::ledBar(p, QRectF(x - 6, 127, 12, 5),
                    error ? art::colours::ledRed : art::colours::ledGreen, !error);
        art::text(p, QRectF(x - 20, 136, 40, 12), m.statusLeds[i], caption, art::colours::print);
    }
}

// Supply sockets, both with a centre contact: the inlet on the left is drawn male and the outlet
// on the right female.
void drawPowerPorts(QPainter& p)
{
    art::Socket lCoded;
    lCoded.pins = 4;
    lCoded.centrePin = true;
    lCoded.firstPinDeg = 45;
    lCoded.male = false;
    art::Socket lCodedMale = lCoded;
    lCodedMale.male = true;
    const qreal y = 181;
    art::socket(p, QPointF(kColumnX[0], y), 18, lCodedMale);
    art::socket(p, QPointF(kColumnX[1], y), 18, lCoded);
    const QFont small = art::font(8, QFont::Bold);
    art::text(p, QRectF(kColumnX[0] - 30, 203, 60, 11), QStringLiteral("X3  IN"), small,
              art::colours::print);
    art::text(p, QRectF(kColumnX[1] - 30, 203, 60, 11), QStringLiteral("X4  OUT"), small,
              art::colours::print);
    art::text(p, QRectF(86, 166, 45, 10), QStringLiteral("POWER"), art::font(7, QFont::Bold),
              art::colours::dimPrint);
    art::text(p, QRectF(86, 177, 45, 10), QStringLiteral("24V DC"), art::font(7, QFont::Bold),
              art::colours::dimPrint);
    art::text(p, QRectF(86, 188, 45, 10), QStringLiteral("US / UA"), art::font(7, QFont::Bold),
              art::colours::dimPrint);
}

void drawModelPlate(QPainter& p, const MasterArt& m)
{
    const QRectF plate(14, 219, 189, 30);
    art::plate(p, plate, 3, QColor(0xdf, 0xe3, 0xe8));
    QFont modelFont = art::font(11, QFont::Bold);
    // Shrinks the model font one pixel at a time until the text fits 122 px, just inside its 124
    // px rectangle. It stops at 7 px even if the text is still wider.
    while (QFontMetricsF(modelFont).horizontalAdvance(m.model) > 122 && modelFont.pixelSize() > 7)
        modelFont.setPixelSize(modelFont.pixelSize() - 1);
    art::text(p, QRectF(20, 220, 124, 15), m.model, modelFont, QColor(0x14, 0x18, 0x1e),
              Qt::AlignLeft | Qt::AlignVCenter);
    // The pill colour, its word and the second line all follow from ioLink alone.
    const QString kind = m.ioLink ? QStringLiteral("IO-Link") : QStringLiteral("DI/DO");
    const QRectF pill(147, 223, 51, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(m.ioLink ? art::colours::vyrkBlue : QColor(0x4a, 0x52, 0x5c));
    p.drawRoundedRect(pill, 6, 6);
    art::text(p, pill, kind, art::font(8, QFont::Bold), Qt::white);
    const QString line = m.ioLink ? QStringLiteral("IO-Link Master  8 Ports  Class A")
                                  : QStringLiteral("Digital I/O Module  8 Ports  DI/DO");
    art::text(p, QRectF(20, 235, 180, 12), line, art::font(7.5), QColor(0x3a, 0x40, 0x48),
              Qt::AlignLeft | Qt::AlignVCenter);
}

void drawPorts(QPainter& p, const MasterArt& m)
{
    art::Socket aCoded;
    aCoded.pins = 4;
    aCoded.centrePin = true;
    aCoded.firstPinDeg = 45;

    // A thin moulded rib between the two columns.
    p.setPen(QPen(QColor(0, 0, 0, 90), 1.0));
    // A dark line with a faint light line one pixel to its right gives the rib a moulded edge. Its
    // x = 108.5 is midway between the port columns (62 + 155) / 2, the same x as the mounting
    // holes.
    p.drawLine(QPointF(108.5, 258), QPointF(108.5, 546));
    p.setPen(QPen(QColor(255, 255, 255, 25), 1.0));
    p.drawLine(QPointF(109.5, 258), QPointF(109.5, 546));

    const QFont number = art::font(11, QFont::Bold);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 2; ++column) {
            // Numbers come from portAt, so the same grid cell carries a different number depending
            // on columnsFirst.
            const int port = portAt(m, column, row);
            const QPointF c(kColumnX[column], kRowY[row]);
            art::socket(p, c, kPortRadius, aCoded);

            // Number tags sit on the outer edges, vertically centred on the socket.
            const qreal tagX = column == 0 ? 11 : 188;
            art::tag(p, QRectF(tagX, c.y() - 8.5, 18, 17), QString::number(port), number);

            // Port status LEDs on the inner side: pin 4 above, pin 2 below.
            const qreal ledX = column == 0 ? 98 : 119;
            // A fixed pattern that is the same in every picture. The pin 4 LED is dark only on
            // ports 1, 4 and 7 (for port 1, 6 % 3 = 0). The pin 2 LED is lit only on ports 2 and 6
            // (for port 2, 16 % 4 = 0).
            const bool pin4 = (port * 5 + 1) % 3 != 0;
            const bool pin2 = (port * 7 + 2) % 4 == 0;
            // The pin 4 LED is green on IO-Link modules and yellow on DI/DO ones; the pin 2 LED is
            // yellow on both.
            art::led(p, QPointF(ledX, c.y() - 9), 2.7,
                     m.ioLink ? art::colours::ledGreen : art::colours::ledYellow, pin4);
            art::led(p, QPointF(ledX, c.y() + 9), 2.7, art::colours::ledYellow, pin2);
        }
    }
}

void drawFooter(QPainter& p)
{
    const QFont small = art::font(7, QFont::Bold);
    art::text(p, QRectF(14, 553, 60, 12), QStringLiteral("IP67"), small, art::colours::dimPrint,
              Qt::AlignLeft | Qt::AlignVCenter);
    art::text(p, QRectF(143, 553, 48, 12), QStringLiteral("FE"), small, art::colours::dimPrint,
              Qt::AlignRight | Qt::AlignVCenter);

    // Functional earth symbol.
    p.save();
    p.setPen(QPen(art::colours::dimPrint, 1.1));
    // Earth symbol: a 5 px stem from (198, 554), then three bars 9, 6 and 3 px wide, spaced 2.5 px
    // apart.
    const QPointF top(198, 554);
    p.drawLine(top, top + QPointF(0, 5));
    p.drawLine(top + QPointF(-4.5, 5), top + QPointF(4.5, 5));
    p.drawLine(top + QPointF(-3, 7.5), top + QPointF(3, 7.5));
    p.drawLine(top + QPointF(-1.5, 10), top + QPointF(1.5, 10));
    p.restore();
}

} // namespace

// Entries follow the MasterArt field order: name, fieldbus, model, ioLink, columnsFirst, accent,
// statusLeds. Only the third and fourth entries set columnsFirst. Each fieldbus shares one accent
// colour and one caption list between its two variants, and the last entry uses the shared blue.
QList<MasterArt> masterArts()
{
    const QColor profinet(0x1b, 0x8a, 0x6b);
    const QColor ethernetIp(0x2a, 0x6d, 0xb5);
    const QColor ccLink(0xb8, 0x32, 0x2a);
    const QColor etherCat(0x7a, 0x5a, 0x14);
    const QStringList pn{"US", "UA", "BF", "SF"};
    const QStringList eip{"US", "UA", "MS", "NS"};
    const QStringList run{"US", "UA", "RUN", "ERR"};
    return {
        {"PROFINETIO2019", "PROFINET", "QMPL10", true, false, profinet, pn},
        {"PROFINET2019", "PROFINET", "QMPI/O/X10", false, false, profinet, pn},
        {"EIPIO2019", "EtherNet/IP", "QMEL10", true, true, ethernetIp, eip},
        {"EIP2019", "EtherNet/IP", "QMEI/O/X10", false, true, ethernetIp, eip},
        {"CCIEIO2019", "CC-Link IE", "QMCL10", true, false, ccLink, run},
        {"CCIE2019", "CC-Link IE", "QMCI/O/X10/X30", false, false, ccLink, run},
        {"ECATIO2019", "EtherCAT", "QMTL10", true, false, etherCat, run},
        {"ECAT2019", "EtherCAT", "QMTI/O/X10", false, false, etherCat, run},
        {"QMMLPIC", "MULTIPROTOCOL", "QMML10/30", true, false, art::colours::vyrkBlue, pn},
    };
}

QImage drawMaster(const MasterArt& m, bool transparentBackground)
{
    // A transparent picture needs an alpha format. The opaque one uses RGB32 filled with the
    // dialog background colour.
    QImage image(kWidth, kHeight,
                 transparentBackground ? QImage::Format_ARGB32_Premultiplied
                                       : QImage::Format_RGB32);
    image.fill(transparentBackground ? QColor(Qt::transparent) : art::colours::background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Order matters because each step paints over the previous ones. The body must come first, and
    // the ports, whose rib, tags and LEDs lie on the housing, come near the end.
    drawBody(p);
    drawHeader(p, m);
    drawFieldbusPorts(p);
    drawStatusLeds(p, m);
    drawPowerPorts(p);
    drawModelPlate(p, m);
    drawPorts(p, m);
    drawFooter(p);
    return image;
}
