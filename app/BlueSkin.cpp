#include "app/BlueSkin.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>

namespace {

// Fusion with a narrower drop-down button, so that the fixed-width boxes of the port pages
// and the device frames have room for their texts. A text that still does not fit ends in
// an ellipsis instead of being cut in the middle of a letter.
class BlueStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
        const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (control != CC_ComboBox || box == nullptr || box->editable)
            return rect;
        const bool leftToRight = box->direction != Qt::RightToLeft;
        if (sub == SC_ComboBoxArrow) {
            if (leftToRight)
                rect.setLeft(rect.left() + kNarrowerButton);
            else
                rect.setRight(rect.right() - kNarrowerButton);
        } else if (sub == SC_ComboBoxEditField) {
            if (leftToRight)
                rect.setRight(rect.right() + kNarrowerButton);
            else
                rect.setLeft(rect.left() - kNarrowerButton);
        }
        return rect;
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (element != CE_ComboBoxLabel || box == nullptr || box->editable) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionComboBox elided = *box;
        // The label is drawn one pixel in from either side of the field.
        const int room = subControlRect(CC_ComboBox, box, SC_ComboBoxEditField, widget).width() - 2;
        elided.currentText = box->fontMetrics.elidedText(box->currentText, Qt::ElideRight, room);
        QProxyStyle::drawControl(element, &elided, painter, widget);
    }

private:
    static constexpr int kNarrowerButton = 5;
};

} // namespace

void BlueSkin::apply(QApplication& app)
{
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(new BlueStyle(fusion));

    const QColor ink(0x15, 0x28, 0x3f);
    const QColor faded(0x8a, 0x9b, 0xb3);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xdb, 0xe6, 0xf4));
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xee, 0xf3, 0xfa));
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::Button, QColor(0xc7, 0xd8, 0xef));
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::Highlight, QColor(0x3b, 0x6f, 0xb6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xf5, 0xf9, 0xff));
    palette.setColor(QPalette::ToolTipText, ink);
    palette.setColor(QPalette::Link, QColor(0x1f, 0x5f, 0xae));
    palette.setColor(QPalette::PlaceholderText, faded);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, faded);
    app.setPalette(palette);

    // The windows are laid out for a 13-pixel sans-serif face.
    const QStringList families = QFontDatabase::families();
    QFont font = app.font();
    if (families.contains(QStringLiteral("DejaVu Sans")))
        font.setFamily(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    app.setFont(font);
    // The windows ask for Tahoma. Where it is missing, the condensed DejaVu face comes close
    // to its widths; the regular one is an eighth wider and pushes captions into the edits
    // beside them.
    if (!families.contains(QStringLiteral("Tahoma")) &&
        families.contains(QStringLiteral("DejaVu Sans Condensed")))
        QFont::insertSubstitution(QStringLiteral("Tahoma"),
                                  QStringLiteral("DejaVu Sans Condensed"));
}
