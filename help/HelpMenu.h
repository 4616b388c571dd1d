#pragma once

#include <QObject>
#include <QPointer>

class GettingStartedDialog;
class QAction;
class QMenu;
class QMenuBar;
class QMessageBox;
class QWidget;

// The "Help" menu of a window's menu bar: "Getting started" and "About VYRKIOLinkTool".
class HelpMenu : public QObject
{
    Q_OBJECT
public:
    HelpMenu(QMenuBar* bar, QWidget* window);

    QMenu* menuHelp = nullptr;
    QAction* actGettingStarted = nullptr;
    QAction* actAbout = nullptr;

    // Shows the one guide window of this menu (created on first use) and brings it up.
    GettingStartedDialog* showGettingStarted();
    // Opens the About box, window-modal, and returns it; it deletes itself when closed.
    QMessageBox* showAbout();
    // The About box's text: version, Qt, licence.
    static QString aboutText();

private:
    QWidget* m_window;
    QPointer<GettingStartedDialog> m_guide;
};
