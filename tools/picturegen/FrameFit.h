#pragma once

#include <QRectF>
#include <QSize>
#include <QtGlobal>

// Where a device picture lands inside its frame of the device dialog: scaled down to fit the
// picture box with its proportions kept, never enlarged, centred. Used to put a connector of the
// picture level with the drop-down box of its channel.
struct FrameFit
{
    QRectF box;  // picture box, frame coordinates
    QSize image; // picture size in pixels

    // A drop-down box is about 22 px high; its middle is what a connector lines up with.
    static constexpr qreal kDropDownHalf = 11;

    qreal scale() const
    {
        return qMin(1.0, qMin(box.width() / image.width(), box.height() / image.height()));
    }
    qreal top() const { return box.top() + (box.height() - image.height() * scale()) / 2; }

    // Picture row at the middle of a drop-down box whose top is at frame row boxTop.
    qreal imageY(qreal boxTop) const { return (boxTop + kDropDownHalf - top()) / scale(); }
};
