// The floor of the start-up figure: the least a Qt Widgets program does to show a dialog of
// the connect dialog's size. Ends after the first paint, as the tool does under
// VYRK_EXIT_AFTER_FIRST_PAINT.
//
//   bench_emptydialog            an empty dialog
//   bench_emptydialog --content  the connect dialog's visible content with the program's theme
//                                and nothing else: its picture, the address label and field,
//                                the Connect and "Open configuration" buttons
#include "app/BlueSkin.h"
#include "app/FirstPaintExit.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    FirstPaintExit exitAfterPaint(QStringLiteral("EmptyDialog"));
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("EmptyDialog"));
    dialog.setFixedSize(567, 434);
    if (app.arguments().contains(QStringLiteral("--content"))) {
        BlueSkin::apply(app);
        dialog.setWindowTitle(QStringLiteral("VYRKIOLinkTool"));
        QFont f = dialog.font();
        f.setPixelSize(14);
        dialog.setFont(f);
        auto* picture = new QLabel(&dialog);
        picture->setGeometry(0, 0, 570, 391);
        picture->setScaledContents(true);
        picture->setPixmap(QPixmap(QStringLiteral(":/SPLASH"), "JPG"));
        auto* label = new QLabel(QStringLiteral("IP:"), &dialog);
        label->setGeometry(131, 404, 28, 22);
        auto* field = new QLineEdit(QStringLiteral("192.168.0.2"), &dialog);
        field->setGeometry(165, 402, 170, 26);
        auto* button = new QPushButton(QStringLiteral("Connect"), &dialog);
        button->setGeometry(347, 401, 90, 28);
        auto* open = new QPushButton(QStringLiteral("Open configuration\u2026"), &dialog);
        QFont small = open->font();
        small.setPixelSize(12);
        open->setFont(small);
        open->setGeometry(6, 401, 120, 28);
    }
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}
