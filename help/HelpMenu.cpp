/*
 * Adds a Help menu to a window's menu bar and opens its two windows from it. The guide is made
 * once per menu and shown again while it lives. Each About trigger builds a new message box that
 * frees itself.
 */
#include "help/HelpMenu.h"

#include "help/ApplicationIdentity.h"
#include "help/BuildVersion.h"
#include "help/GettingStartedDialog.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

// Parented to the window, so the menu object goes with it. m_window also parents the guide and the
// About box.
HelpMenu::HelpMenu(QMenuBar* bar, QWidget* window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("helpMenu"));
    menuHelp = bar->addMenu(QStringLiteral("&Help"));
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    actGettingStarted = menuHelp->addAction(QStringLiteral("Getting started"));
    actGettingStarted->setObjectName(QStringLiteral("actGettingStarted"));
    actGettingStarted->setShortcut(QKeySequence::HelpContents);
    connect(actGettingStarted, &QAction::triggered, this, [this] { showGettingStarted(); });
    menuHelp->addSeparator();
    actAbout = menuHelp->addAction(QStringLiteral("About VYRKIOLinkTool"));
    actAbout->setObjectName(QStringLiteral("actAbout"));
    // AboutRole lets Qt move the entry to the application menu on macOS.
    actAbout->setMenuRole(QAction::AboutRole);
    connect(actAbout, &QAction::triggered, this, [this] { showAbout(); });
}

GettingStartedDialog* HelpMenu::showGettingStarted()
{
    // m_guide is a QPointer, so a destroyed guide reads as null here and a new one is built.
    if (m_guide == nullptr)
        m_guide = new GettingStartedDialog(m_window);
    m_guide->show();
    m_guide->raise();
    m_guide->activateWindow();
    return m_guide;
}

QMessageBox* HelpMenu::showAbout()
{
    auto* box = new QMessageBox(m_window);
    box->setObjectName(QStringLiteral("dlgAbout"));
    box->setWindowTitle(QStringLiteral("About VYRKIOLinkTool"));
    box->setIconPixmap(ApplicationIdentity::icon().pixmap(64, 64));
    box->setTextFormat(Qt::RichText);
    box->setText(aboutText());
    box->setStandardButtons(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the box window-modal and returns at once.
    box->open();
    return box;
}

QString HelpMenu::aboutText()
{
    // The version is HTML-escaped because the text is rich text. The first Qt version is the one
    // compiled against, the second the library loaded at run time.
    return QStringLiteral(
               "<h3>VYRKIOLinkTool %1</h3>"
               "<p>Identifies and configures the IO-Link masters of VYRK Electronics Co.,Ltd. "
               "over Ethernet.</p>"
               "<p>Built with Qt %2, running on Qt %3.</p>"
               "<p>Licence: see the LICENSE file shipped with the program.</p>")
        .arg(BuildVersion::text().toHtmlEscaped(), QStringLiteral(QT_VERSION_STR),
             QString::fromLatin1(qVersion()));
}
