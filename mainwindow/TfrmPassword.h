#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the password that unlocks the MAC-address write. The result is Accepted for the
// right password, kResultNo for any other text; closing the window gives Rejected.
class TfrmPassword : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kResultNo = 7;

    explicit TfrmPassword(QWidget* parent = nullptr);

    QLabel* lblPasswd = nullptr;
    QLineEdit* edtPwd = nullptr;
    QPushButton* cxButton1 = nullptr;

public Q_SLOTS:
    void cxButton1Click();
};
