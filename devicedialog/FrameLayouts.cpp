/*
 * Builds the fixed positions of the picture, read and write points, value hint and channel boxes
 * for each frame design. frameLayout builds all nine layouts once, on its first call, into a
 * function-local static array indexed by FrameKind. Most designs share the tall frame size and its
 * read and write points; the 16-channel designs come from makeSixteen, and twoColumns turns a list
 * of channel and row pairs into boxes split between a left column for even channels and a right
 * one for odd channels. The returned references stay valid for the whole run.
 */
#include "devicedialog/FrameLayouts.h"

#include <array>

namespace {

// kTallFrame is the size of every design except QS1810.
constexpr QSize kTallFrame(480, 530);
constexpr QPoint kTallRead(407, 48);
constexpr QPoint kTallWrite(407, 79);
constexpr QPoint kTallHint(363, 124);
constexpr QRect kTallPicture(135, 3, 214, 510);

QString pinCaption(int channel)
{
    // Channels count from 0 but captions from 1, so channel 15 gives "Pin16:".
    return QStringLiteral("Pin%1:").arg(channel + 1);
}

// Two columns, even channels on the left; the pin-2 boxes (from firstPin2 on) start their
// captions one pixel further right, as on the printed housings.
QList<FrameBoxPlace> twoColumns(const QList<QPair<int, int>>& channelY, int leftBox, int leftLabel,
                                int rightBox, int rightLabel, int firstPin2)
{
    QList<FrameBoxPlace> boxes;
    for (const auto& [channel, y] : channelY) {
        // For QS0310 with firstPin2 8, channel 9 goes right at x 394 with caption "Pin2:" and its
        // label at 362 + 1 = 363.
        const bool left = channel % 2 == 0;
        const bool pin2 = channel >= firstPin2;
        const int labelShift = pin2 ? 1 : 0;
        boxes.append({channel, QPoint(left ? leftBox : rightBox, y),
                      (left ? leftLabel : rightLabel) + labelShift,
                      pin2 ? QStringLiteral("Pin2:") : QStringLiteral("Pin4:")});
    }
    return boxes;
}

FrameLayout makeQS0110()
{
    FrameLayout l{
        QStringLiteral("QS0110"), kTallFrame, QRect(135, 3, 214, 509), false, kTallRead, kTallWrite,
        QPoint(371, 132),         {}};
    l.boxes = {
        {0, QPoint(36, 222), 2, QStringLiteral("Pin:")},
        {1, QPoint(396, 295), 363, QStringLiteral("Pin:")},
        {2, QPoint(36, 378), 2, QStringLiteral("Pin2:")},
        {3, QPoint(397, 425), 363, QStringLiteral("Pin2:")},
    };
    return l;
}

FrameLayout makeQS0210()
{
    FrameLayout l{QStringLiteral("QS0210"),
                  kTallFrame,
                  kTallPicture,
                  false,
                  kTallRead,
                  kTallWrite,
                  kTallHint,
                  {}};
    // Rows are listed by channel; even channels go at x 34 with labels at 10, odd ones at x 396
    // with labels at 372.
    const int ys[8] = {150, 192, 232, 282, 321, 363, 406, 448};
    for (int n = 0; n < 8; ++n) {
        const bool left = n % 2 == 0;
        l.boxes.append(
            {n, QPoint(left ? 34 : 396, ys[n]), left ? 10 : 372, QStringLiteral("Pin:")});
    }
    return l;
}

FrameLayout makeQS0310()
{
    FrameLayout l{QStringLiteral("QS0310"),
                  kTallFrame,
                  kTallPicture,
                  false,
                  kTallRead,
                  kTallWrite,
                  kTallHint,
                  {}};
    // Pairs are channel and y; the boxes keep this list order, not channel order.
    l.boxes = twoColumns({{0, 136},
                          {8, 166},
                          {2, 220},
                          {10, 248},
                          {4, 301},
                          {12, 329},
                          {6, 386},
                          {14, 414},
                          {1, 178},
                          {9, 208},
                          {3, 270},
                          {11, 298},
                          {5, 351},
                          {13, 379},
                          {7, 436},
                          {15, 464}},
                         34, 2, 394, 362, 8);
    return l;
}

FrameLayout makeQS0410()
{
    FrameLayout l{QStringLiteral("QS0410"),
                  kTallFrame,
                  kTallPicture,
                  true,
                  kTallRead,
                  kTallWrite,
                  kTallHint,
                  {}};
    // firstPin2 is 4 here, so channels 0-3 are captioned "Pin4:" and 4-7 "Pin2:".
    l.boxes =
        twoColumns({{0, 216}, {4, 246}, {2, 344}, {6, 371}, {1, 282}, {5, 312}, {3, 414}, {7, 442}},
                   34, 2, 394, 362, 4);
    return l;
}

// The 16-channel design with boxes N and N+1 on one line; QS1510 uses its pin-4 half.
FrameLayout makeSixteen(const QString& model, int channels)
{
    FrameLayout l{model, kTallFrame, kTallPicture, true, kTallRead, kTallWrite, kTallHint, {}};
    // Pair n puts channels 2n and 2n+1 side by side on one pin-4 row; with more than 8 channels,
    // 8+2n and 9+2n share the matching pin-2 row. For pair 1, channels 2 and 3 sit at y 269 and
    // channels 10 and 11 at y 297.
    const int pin4Y[4] = {180, 269, 359, 447};
    const int pin2Y[4] = {210, 297, 387, 475};
    QList<QPair<int, int>> channelY;
    for (int pair = 0; pair < 4; ++pair) {
        channelY.append({2 * pair, pin4Y[pair]});
        channelY.append({2 * pair + 1, pin4Y[pair]});
        // With 8 channels, as for QS1510, only the pin-4 rows are used.
        if (channels > 8) {
            channelY.append({8 + 2 * pair, pin2Y[pair]});
            channelY.append({9 + 2 * pair, pin2Y[pair]});
        }
    }
    l.boxes = twoColumns(channelY, 38, 6, 394, 362, 8);
    return l;
}

// Row positions shared by the single column of QS1710 and both columns of QS1810, which lifts them
// by 44.
constexpr int kColumnY[16] = {48,  75,  102, 127, 152, 179, 206, 233,
                              260, 287, 312, 337, 364, 391, 418, 443};

FrameLayout makeQS1710()
{
    // QS1710 has its own picture and read and write points and no value hint.
    FrameLayout l{QStringLiteral("QS1710"),
                  kTallFrame,
                  QRect(120, 40, 360, 360),
                  true,
                  QPoint(310, 435),
                  QPoint(398, 435),
                  std::nullopt,
                  {}};
    for (int n = 0; n < 16; ++n)
        l.boxes.append({n, QPoint(39, kColumnY[n]), 5, pinCaption(n)});
    return l;
}

FrameLayout makeQS1810()
{
    FrameLayout l{QStringLiteral("QS1810"),
                  QSize(630, 440),
                  QRect(259, 3, 360, 216),
                  true,
                  QPoint(435, 397),
                  QPoint(536, 397),
                  std::nullopt,
                  {}};
    for (int n = 0; n < 16; ++n)
        l.boxes.append({n, QPoint(44, kColumnY[n] - 44), 10, pinCaption(n)});
    // Channels 16-31 form a second column at x 166 with labels at 130, each on the row of the
    // channel 16 lower; channel 16 shares channel 0's y of 4.
    for (int n = 16; n < 32; ++n)
        l.boxes.append({n, QPoint(166, kColumnY[n - 16] - 44), 130, pinCaption(n)});
    return l;
}

} // namespace

const FrameLayout& frameLayout(FrameKind kind)
{
    // The array is indexed by FrameKind's value, so this initialiser order must follow the enum;
    // kFrameKindCount sets its size.
    static const std::array<FrameLayout, kFrameKindCount> layouts = {
        makeQS0110(),
        makeQS0210(),
        makeQS0310(),
        makeQS0410(),
        makeSixteen(QStringLiteral("QS1310"), 16),
        makeSixteen(QStringLiteral("QS1410"), 16),
        makeSixteen(QStringLiteral("QS1510"), 8),
        makeQS1710(),
        makeQS1810(),
    };
    return layouts[std::size_t(kind)];
}
