#include "app/BlueSkin.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>

void BlueSkin::apply(QApplication& app)
{
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);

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
    QFont font = app.font();
    if (QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
        font.setFamily(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    app.setFont(font);
}
