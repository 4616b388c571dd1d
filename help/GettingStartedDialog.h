#pragma once

#include <QDialog>

class QPushButton;
class QTextBrowser;

// "Getting started": connecting a real master, what each page means, the MAC write's unlock,
// the configuration files and the simulated master. Not modal, so it can stay open beside the
// main window; the text comes from the resource :/help/getting-started.html.
class GettingStartedDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GettingStartedDialog(QWidget* parent = nullptr);

    QTextBrowser* txtGuide = nullptr;
    QPushButton* btnClose = nullptr;
};
