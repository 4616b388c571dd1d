#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// The nine frame designs of the device pictures; several models share one.
enum class FrameKind
{
    QS0110,
    QS0210,
    QS0310,
    QS0410,
    QS1310,
    QS1410,
    QS1510,
    QS1710,
    QS1810,
};
inline constexpr int kFrameKindCount = int(FrameKind::QS1810) + 1;

// One drop-down box of a frame and its caption label, in frame coordinates.
struct FrameBoxPlace
{
    int channel = 0;
    QPoint box;
    int labelX = 0;
    QString caption;
};

struct FrameLayout
{
    // Names the frame ("FrameSlave" + model) and its picture ("S" + model).
    QString model;
    QSize size;
    QRect picture;
    bool pictureBorder = true;
    QPoint read;
    QPoint write;
    std::optional<QPoint> valueHint;
    QList<FrameBoxPlace> boxes;
};

const FrameLayout& frameLayout(FrameKind kind);
