/*
 * Creates the 18 widgets of each port on four tab pages and places them on a fixed pixel grid.
 * build runs buildPort for each port, then sets the first validation mode for all of them, then
 * brings up the functions page. buildPort picks one of two position tables by layout and takes the
 * port's column and row from its number. It then creates, names, sizes, places and connects each
 * widget, and last lowers each caption's text to the middle of the control it names. A handler,
 * when set, gets the port number.
 */
#include "mainwindow/PortPageBuilder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <utility>

namespace {

// Indexes the rows of both grid tables; the order follows the PortControls fields, and each table
// row must match its slot.
enum Slot
{
    FuncLabel4,
    FuncCombo4,
    FuncLabel2,
    FuncCombo2,
    SlaveButton,
    SafeLabel4,
    SafeCombo4,
    SafeLabel2,
    SafeCombo2,
    CycleLabel,
    CycleCombo,
    ModeCombo,
    VendorLabel,
    VendorEdit,
    DeviceLabel,
    DeviceEdit,
    SerialLabel,
    SerialEdit,
    SlotCount
};

// x of the left and right column, y of rows 0-3, in page pixels.
struct Grid
{
    int x[2];
    int y[4];
};

// Alternating layout: ports fill the two columns row by row, column port % 2 and row port / 2,
// giving room for 8 ports. Port 5 sits at column 1, row 2.
constexpr Grid kAlternating[SlotCount] = {
    {{125, 579}, {262, 338, 421, 499}}, {{157, 615}, {263, 337, 419, 498}},
    {{125, 579}, {293, 373, 452, 533}}, {{157, 615}, {293, 367, 451, 533}},
    {{40, 796}, {273, 353, 433, 513}},  {{164, 581}, {260, 334, 407, 491}},
    {{203, 623}, {252, 331, 408, 490}}, {{164, 581}, {286, 360, 433, 526}},
    {{203, 623}, {286, 363, 442, 525}}, {{104, 592}, {272, 352, 432, 513}},
    {{178, 666}, {271, 352, 432, 512}}, {{17, 564}, {269, 348, 427, 504}},
    {{114, 662}, {271, 350, 429, 506}}, {{176, 726}, {269, 348, 427, 504}},
    {{225, 776}, {271, 350, 429, 506}}, {{284, 833}, {269, 348, 427, 504}},
    {{17, 564}, {300, 383, 463, 539}},  {{108, 655}, {299, 381, 462, 535}},
};

// Split layout: ports go down a column first, column port / 4 and row port % 4. Port 5 sits at
// column 1, row 1.
constexpr Grid kSplit[SlotCount] = {
    {{121, 574}, {258, 339, 421, 500}}, {{157, 613}, {256, 337, 419, 498}},
    {{121, 574}, {288, 372, 451, 530}}, {{157, 613}, {286, 370, 449, 528}},
    {{40, 796}, {273, 357, 437, 511}},  {{164, 584}, {259, 339, 418, 497}},
    {{203, 623}, {257, 337, 416, 495}}, {{164, 584}, {291, 372, 450, 528}},
    {{203, 623}, {289, 370, 448, 526}}, {{104, 592}, {272, 353, 428, 511}},
    {{178, 666}, {271, 352, 428, 511}}, {{15, 564}, {258, 334, 414, 493}},
    {{107, 661}, {260, 336, 416, 495}}, {{172, 723}, {258, 334, 414, 493}},
    {{220, 772}, {260, 336, 416, 495}}, {{280, 831}, {258, 334, 414, 493}},
    {{15, 564}, {293, 367, 448, 529}},  {{106, 655}, {291, 365, 446, 527}},
};

// The serial-number edit's length limit; the vendor and device ID edits are limited to 4 and 6
// below.
constexpr int kSerialMaxLength = 16;

// Control names: prefix, port digit and, on the pin pages, the pin digit.
QString name(const char* prefix, int port, int pin = -1)
{
    // name("lblFunctions", 3, 4) gives "lblFunctions34"; with no pin, name("lblCycleTime", 3)
    // gives "lblCycleTime3".
    QString text = QString::fromLatin1(prefix) + QString::number(port);
    if (pin >= 0)
        text += QString::number(pin);
    return text;
}

template <class W> W* make(QWidget* page, const QString& name)
{
    // The page is the parent, so the page owns the widget and deletes it.
    auto* w = new W(page);
    w->setObjectName(name);
    return w;
}

QLabel* makeLabel(QWidget* page, const QString& name, const QString& caption)
{
    auto* label = make<QLabel>(page, name);
    label->setText(caption);
    // Sizes the label to its caption before it is placed and before centreText measures it.
    label->adjustSize();
    return label;
}

QComboBox* makeCombo(QWidget* page, const QString& name, int width)
{
    auto* combo = make<QComboBox>(page, name);
    combo->setEditable(false);
    // The caller sets the width; the height is the style's natural height.
    combo->resize(width, combo->sizeHint().height());
    return combo;
}

QLineEdit* makeEdit(QWidget* page, const QString& name, int width, int maxLength)
{
    auto* edit = make<QLineEdit>(page, name);
    edit->setMaxLength(maxLength);
    edit->resize(width, edit->sizeHint().height());
    return edit;
}

// Some grid places put a caption a few pixels above the control it names; its text is
// moved down to the middle of that control while the caption keeps its place.
void centreText(QLabel* label, const QWidget* control)
{
    // The shift is the control's top plus half the height the control has left over around the
    // caption, minus the label's top. For example, control y 263 and height 22, label hint 16,
    // label y 262: 263 + 3 - 262 = 1.
    const int shift =
        control->y() + (control->height() - label->sizeHint().height()) / 2 - label->y();
    // A caption already at or below that line is left alone; only a downward shift is applied.
    if (shift <= 0)
        return;
    // A top margin pushes the text down while the label keeps its y; adjustSize grows the label to
    // hold the margin.
    label->setContentsMargins(0, shift, 0, 0);
    label->adjustSize();
}

} // namespace

PortPageBuilder::PortPageBuilder(const Pages& pages, Handlers handlers)
    : m_pages(pages), m_handlers(std::move(handlers))
{}

void PortPageBuilder::build(PortLayout layout, std::array<PortControls, kPortCount>* ports) const
{
    // ports must not be null; every entry is overwritten.
    for (int port = 0; port < kPortCount; ++port)
        buildPort(layout, port, &(*ports)[port]);
    // The edits exist by now, so the handler that runs for this selection finds them.
    for (PortControls& c : *ports)
        c.cbbValidationMode->setCurrentIndex(1);
    // pcContent may be null; then no page is chosen.
    if (m_pages.pcContent != nullptr)
        m_pages.pcContent->setCurrentWidget(m_pages.tsFunctions);
}

void PortPageBuilder::buildPort(PortLayout layout, int port, PortControls* c) const
{
    const Grid* grid = layout == PortLayout::Split ? kSplit : kAlternating;
    // Port 6: Split gives column 1, row 2; alternating gives column 0, row 3.
    const int column = layout == PortLayout::Split ? port / 4 : port % 2;
    const int row = layout == PortLayout::Split ? port % 4 : port / 2;
    const auto place = [&](QWidget* w, Slot slot) {
        w->move(grid[slot].x[column], grid[slot].y[row]);
        // A widget created under a parent that is already showing stays hidden until it is shown.
        w->show();
    };
    const QString pin4 = QStringLiteral("Pin4:");
    const QString pin2 = QStringLiteral("Pin2:");

    QWidget* page = m_pages.tsFunctions;
    c->lblFunctions4 = makeLabel(page, name("lblFunctions", port, 4), pin4);
    place(c->lblFunctions4, FuncLabel4);
    c->cbbFunctions4 = makeCombo(page, name("cbbFunctions", port, 4), 162);
    place(c->cbbFunctions4, FuncCombo4);
    c->lblFunctions2 = makeLabel(page, name("lblFunctions", port, 2), pin2);
    place(c->lblFunctions2, FuncLabel2);
    c->cbbFunctions2 = makeCombo(page, name("cbbFunctions", port, 2), 162);
    place(c->cbbFunctions2, FuncCombo2);
    c->btnSlavePort = make<QPushButton>(page, name("btnSlavePort", port));
    c->btnSlavePort->setText(QStringLiteral("Slave"));
    c->btnSlavePort->resize(64, 25);
    // With no handler set, the button gets no click connection.
    if (m_handlers.slavePortClicked) {
        // The button is the context object, so the connection ends when the button is destroyed;
        // the lambda holds its own copy of the handler and the port.
        QObject::connect(c->btnSlavePort, &QPushButton::clicked, c->btnSlavePort,
                         [f = m_handlers.slavePortClicked, port] { f(port); });
    }
    place(c->btnSlavePort, SlaveButton);

    page = m_pages.tsSafeState;
    const QStringList safeStates = {QStringLiteral("0"), QStringLiteral("1"),
                                    QStringLiteral("Last Value")};
    c->lblSafeState4 = makeLabel(page, name("lblSafeState", port, 4), pin4);
    place(c->lblSafeState4, SafeLabel4);
    c->cbbSafeState4 = makeCombo(page, name("cbbSafeState", port, 4), 88);
    c->cbbSafeState4->addItems(safeStates);
    // Index 2 is "Last Value", the starting safe state for both pins.
    c->cbbSafeState4->setCurrentIndex(2);
    place(c->cbbSafeState4, SafeCombo4);
    c->lblSafeState2 = makeLabel(page, name("lblSafeState", port, 2), pin2);
    place(c->lblSafeState2, SafeLabel2);
    c->cbbSafeState2 = makeCombo(page, name("cbbSafeState", port, 2), 88);
    c->cbbSafeState2->addItems(safeStates);
    c->cbbSafeState2->setCurrentIndex(2);
    place(c->cbbSafeState2, SafeCombo2);

    page = m_pages.tsCycleTime;
    c->lblCycleTime = makeLabel(page, name("lblCycleTime", port), QStringLiteral("Cycle time:"));
    place(c->lblCycleTime, CycleLabel);
    c->cbbCycleTime = makeCombo(page, name("cbbCycleTime", port), 121);
    place(c->cbbCycleTime, CycleCombo);

    page = m_pages.tsValidationMode;
    c->cbbValidationMode = makeCombo(page, name("cbbValidationMode", port), 91);
    c->cbbValidationMode->addItems({QStringLiteral("No validation"), QStringLiteral("Compatible"),
                                    QStringLiteral("identical")});
    // Adding items selects the first one; the initial selection is made once all edits exist.
    c->cbbValidationMode->setCurrentIndex(-1);
    // Connected after the reset to -1, so neither adding the items nor the reset reaches the
    // handler.
    if (m_handlers.validationModeChanged) {
        QObject::connect(c->cbbValidationMode, &QComboBox::currentIndexChanged,
                         c->cbbValidationMode,
                         [f = m_handlers.validationModeChanged, port] { f(port); });
    }
    place(c->cbbValidationMode, ModeCombo);
    c->lblValidationVendorID =
        makeLabel(page, name("lblValidationVendorID", port), QStringLiteral("VendorID:"));
    place(c->lblValidationVendorID, VendorLabel);
    // The vendor ID edit takes 4 characters and the device ID edit 6; HexPasteFilter's room checks
    // read these limits.
    c->edtValidationVendorID = makeEdit(page, name("edtValidationVendorID", port), 46, 4);
    place(c->edtValidationVendorID, VendorEdit);
    c->lblValidationDeviceID =
        makeLabel(page, name("lblValidationDeviceID", port), QStringLiteral("DeviceID:"));
    place(c->lblValidationDeviceID, DeviceLabel);
    c->edtValidationDeviceID = makeEdit(page, name("edtValidationDeviceID", port), 56, 6);
    place(c->edtValidationDeviceID, DeviceEdit);
    c->lblValidationSerialNumber =
        makeLabel(page, name("lblValidationSerialNumber", port), QStringLiteral("SerialNumber:"));
    place(c->lblValidationSerialNumber, SerialLabel);
    c->edtValidationSerialNumber =
        makeEdit(page, name("edtValidationSerialNumber", port), 232, kSerialMaxLength);
    place(c->edtValidationSerialNumber, SerialEdit);

    // Runs last because each label and its control must already be placed and sized; the centring
    // reads their y and heights.
    centreText(c->lblFunctions4, c->cbbFunctions4);
    centreText(c->lblFunctions2, c->cbbFunctions2);
    centreText(c->lblSafeState4, c->cbbSafeState4);
    centreText(c->lblSafeState2, c->cbbSafeState2);
    centreText(c->lblCycleTime, c->cbbCycleTime);
    centreText(c->lblValidationVendorID, c->edtValidationVendorID);
    centreText(c->lblValidationDeviceID, c->edtValidationDeviceID);
    centreText(c->lblValidationSerialNumber, c->edtValidationSerialNumber);
}
