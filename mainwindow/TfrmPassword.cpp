/*
 * Builds a fixed-size password dialog with a masked field and a default OK button. OK checks the
 * typed text against UnlockPassword, clears the field and ends the dialog with Accepted for a
 * match or kResultNo otherwise.
 */
#include "mainwindow/TfrmPassword.h"

#include "mainwindow/UnlockPassword.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmPassword::TfrmPassword(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(QStringLiteral("Please enter your password"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Children use fixed coordinates, so the size is fixed to match.
    setFixedSize(275, 116);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(14);
    setFont(f);

    lblPasswd = new QLabel(QStringLiteral("Password:"), this);
    lblPasswd->setObjectName(QStringLiteral("lblPasswd"));
    lblPasswd->move(31, 32);
    lblPasswd->adjustSize();

    edtPwd = new QLineEdit(this);
    edtPwd->setObjectName(QStringLiteral("edtPwd"));
    edtPwd->setGeometry(104, 31, 121, 21);
    edtPwd->setEchoMode(QLineEdit::Password);

    cxButton1 = new QPushButton(QStringLiteral("OK"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setGeometry(104, 72, 75, 25);
    cxButton1->setDefault(true);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmPassword::cxButton1Click);
}

void TfrmPassword::cxButton1Click()
{
    // The key derivation is deliberately slow (about a second).
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool right = UnlockPassword::matches(edtPwd->text());
    QGuiApplication::restoreOverrideCursor();
    // The typed text is not left behind in the hidden dialog.
    edtPwd->clear();
    // kResultNo differs from Rejected, so the caller can tell a wrong password from a closed
    // window.
    done(right ? int(QDialog::Accepted) : kResultNo);
}
