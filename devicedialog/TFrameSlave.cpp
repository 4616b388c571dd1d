/*
 * Builds the widgets of one device frame from a FrameLayout: the Read and Write buttons, a combo
 * box and a caption label for each channel the layout lists, a picture label behind them and an
 * optional value hint. The constructor only gives a placeholder name and size; one of the Create
 * functions or create must then run build to add the widgets. Each box is kept in its cbbN field
 * through the member-pointer tables and also named "cbbN", which is how box and boxCount find it
 * again.
 */
#include "devicedialog/TFrameSlave.h"

#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

using BoxField = QComboBox* TFrameSlave::*;
using LabelField = QLabel* TFrameSlave::*;

// Entry N points at member cbbN, so build can store a box by channel number. place.channel indexes
// this table and the label table without a check, so layouts must keep it within 0..31.
constexpr BoxField kBoxFields[TFrameSlave::kMaxBoxes] = {
    &TFrameSlave::cbb0,  &TFrameSlave::cbb1,  &TFrameSlave::cbb2,  &TFrameSlave::cbb3,
    &TFrameSlave::cbb4,  &TFrameSlave::cbb5,  &TFrameSlave::cbb6,  &TFrameSlave::cbb7,
    &TFrameSlave::cbb8,  &TFrameSlave::cbb9,  &TFrameSlave::cbb10, &TFrameSlave::cbb11,
    &TFrameSlave::cbb12, &TFrameSlave::cbb13, &TFrameSlave::cbb14, &TFrameSlave::cbb15,
    &TFrameSlave::cbb16, &TFrameSlave::cbb17, &TFrameSlave::cbb18, &TFrameSlave::cbb19,
    &TFrameSlave::cbb20, &TFrameSlave::cbb21, &TFrameSlave::cbb22, &TFrameSlave::cbb23,
    &TFrameSlave::cbb24, &TFrameSlave::cbb25, &TFrameSlave::cbb26, &TFrameSlave::cbb27,
    &TFrameSlave::cbb28, &TFrameSlave::cbb29, &TFrameSlave::cbb30, &TFrameSlave::cbb31,
};

constexpr LabelField kLabelFields[TFrameSlave::kMaxBoxes] = {
    &TFrameSlave::lbl0,  &TFrameSlave::lbl1,  &TFrameSlave::lbl2,  &TFrameSlave::lbl3,
    &TFrameSlave::lbl4,  &TFrameSlave::lbl5,  &TFrameSlave::lbl6,  &TFrameSlave::lbl7,
    &TFrameSlave::lbl8,  &TFrameSlave::lbl9,  &TFrameSlave::lbl10, &TFrameSlave::lbl11,
    &TFrameSlave::lbl12, &TFrameSlave::lbl13, &TFrameSlave::lbl14, &TFrameSlave::lbl15,
    &TFrameSlave::lbl16, &TFrameSlave::lbl17, &TFrameSlave::lbl18, &TFrameSlave::lbl19,
    &TFrameSlave::lbl20, &TFrameSlave::lbl21, &TFrameSlave::lbl22, &TFrameSlave::lbl23,
    &TFrameSlave::lbl24, &TFrameSlave::lbl25, &TFrameSlave::lbl26, &TFrameSlave::lbl27,
    &TFrameSlave::lbl28, &TFrameSlave::lbl29, &TFrameSlave::lbl30, &TFrameSlave::lbl31,
};

// Every box gets the same fixed size; only its top-left corner comes from the layout.
constexpr int kBoxWidth = 80;
constexpr int kBoxHeight = 22;
constexpr QSize kButtonSize(67, 25);

// Creates the button as a child of parent, so the frame frees it.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, QPoint place)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(QRect(place, kButtonSize));
    return button;
}

} // namespace

// The name and the 480 x 530 size hold only until build replaces them with the layout's.
TFrameSlave::TFrameSlave(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameSlave"));
    setGeometry(0, 0, 480, 530);
}

void TFrameSlave::CreateQS0110()
{
    build(frameLayout(FrameKind::QS0110));
}
void TFrameSlave::CreateQS0210()
{
    build(frameLayout(FrameKind::QS0210));
}
void TFrameSlave::CreateQS0310()
{
    build(frameLayout(FrameKind::QS0310));
}
void TFrameSlave::CreateQS0410()
{
    build(frameLayout(FrameKind::QS0410));
}
void TFrameSlave::CreateQS1310()
{
    build(frameLayout(FrameKind::QS1310));
}
void TFrameSlave::CreateQS1410()
{
    build(frameLayout(FrameKind::QS1410));
}
void TFrameSlave::CreateQS1510()
{
    build(frameLayout(FrameKind::QS1510));
}
void TFrameSlave::CreateQS1710()
{
    build(frameLayout(FrameKind::QS1710));
}
void TFrameSlave::CreateQS1810()
{
    build(frameLayout(FrameKind::QS1810));
}

void TFrameSlave::create(FrameKind kind)
{
    build(frameLayout(kind));
}

// Places every widget in absolute frame coordinates from the layout; no Qt layout manager is
// involved.
void TFrameSlave::build(const FrameLayout& layout)
{
    btnRead = makeButton(this, QStringLiteral("btnRead"), QStringLiteral("Read"), layout.read);
    btnWrite = makeButton(this, QStringLiteral("btnWrite"), QStringLiteral("Write"), layout.write);

    for (const FrameBoxPlace& place : layout.boxes) {
        auto* box = new QComboBox(this);
        // box() finds boxes by this name, so it must match the channel number used for the field.
        box->setObjectName(QStringLiteral("cbb%1").arg(place.channel));
        box->setEditable(false);
        box->setGeometry(QRect(place.box, QSize(kBoxWidth, kBoxHeight)));
        this->*kBoxFields[place.channel] = box;

        auto* label = new QLabel(place.caption, this);
        label->setObjectName(QStringLiteral("lbl%1").arg(place.channel));
        label->adjustSize();
        // The label's x comes from the layout and its top sits 2 px below the box's top, so its
        // text lines up with the box's text.
        label->move(place.labelX, place.box.y() + 2);
        this->*kLabelFields[place.channel] = label;
    }

    img1 = new QLabel(this);
    img1->setObjectName(QStringLiteral("img1"));
    // The picture's geometry has to be set before loadjpg, which scales to this label's contents
    // rectangle.
    img1->setGeometry(layout.picture);
    img1->setAlignment(Qt::AlignCenter);
    img1->setFocusPolicy(Qt::NoFocus);
    img1->setFrameShape(layout.pictureBorder ? QFrame::Box : QFrame::NoFrame);
    // Lowered so the boxes and labels, created earlier, are drawn on top of the picture.
    img1->lower();

    if (layout.valueHint) {
        // The "FFFF" text is used only to size the label through adjustSize.
        lblValueHint = new QLabel(QStringLiteral("FFFF"), this);
        lblValueHint->setObjectName(QStringLiteral("lblValueHint"));
        lblValueHint->setAutoFillBackground(true);
        // Highlight-text ink needs the highlight behind it; on the page colour it is unreadable.
        lblValueHint->setBackgroundRole(QPalette::Highlight);
        lblValueHint->setForegroundRole(QPalette::HighlightedText);
        lblValueHint->adjustSize();
        lblValueHint->move(*layout.valueHint);
    }

    // With layout.model M the frame is named "FrameSlaveM" and shows the resource ":/SM".
    setObjectName(QStringLiteral("FrameSlave") + layout.model);
    setGeometry(QRect(QPoint(0, 0), layout.size));
    loadjpg(img1, QStringLiteral("S") + layout.model);
}

void TFrameSlave::loadjpg(QLabel* img, const QString& imgname)
{
    // A null label is ignored, so callers need not check.
    if (img == nullptr)
        return;
    QImageReader reader(QStringLiteral(":/") + imgname, "JPG");
    // Decoding straight to the shown size spares the full-size picture (up to 1371 x 800).
    const QSize room = img->contentsRect().size();
    const QSize full = reader.size();
    // Scaling is only requested when the picture is larger than the room in either direction. For
    // a 1371 x 800 picture in a 460 x 300 room, the width limits the scale, and the picture
    // decodes at about 460 x 268. An unknown size leaves the picture at its natural size.
    if (full.isValid() && (full.width() > room.width() || full.height() > room.height()))
        reader.setScaledSize(full.scaled(room, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        // Clearing drops any picture shown by an earlier call.
        img->clear();
        return;
    }
    img->setPixmap(QPixmap::fromImage(image));
}

QComboBox* TFrameSlave::box(int n) const
{
    // Out-of-range numbers return null without a search.
    if (n < 0 || n >= kMaxBoxes)
        return nullptr;
    // Only direct children are searched, so a combo box nested inside another child widget is not
    // found.
    return findChild<QComboBox*>(QStringLiteral("cbb%1").arg(n), Qt::FindDirectChildrenOnly);
}

// Counts from box 0 up to the first gap: with boxes 0, 1, 2 and 4 the result is 3.
int TFrameSlave::boxCount() const
{
    int n = 0;
    while (n < kMaxBoxes && box(n) != nullptr)
        ++n;
    return n;
}
