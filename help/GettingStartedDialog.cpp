/*
 * Builds the non-modal guide window: a text browser filled from the HTML resource, with a Close
 * button under it.
 */
#include "help/GettingStartedDialog.h"

#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

GettingStartedDialog::GettingStartedDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgGettingStarted"));
    setWindowTitle(QStringLiteral("Getting started"));
    setModal(false);
    resize(640, 600);

    txtGuide = new QTextBrowser(this);
    txtGuide->setObjectName(QStringLiteral("txtGuide"));
    // Clicked links do not move the browser away from the guide.
    txtGuide->setOpenLinks(false);
    QFile guide(QStringLiteral(":/help/getting-started.html"));
    // A missing resource leaves the browser empty, without an error.
    if (guide.open(QIODevice::ReadOnly))
        txtGuide->setHtml(QString::fromUtf8(guide.readAll()));

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Closing only hides the dialog, so HelpMenu shows the same instance again.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtGuide, 1);
    layout->addWidget(btnClose, 0, Qt::AlignRight);
}
