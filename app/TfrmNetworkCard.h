#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

// Asks which local adapter the master should answer to, when there are several. Lists
// AdapterInfoList as it is when the dialog is created; OK sets curIP to the chosen adapter.
class TfrmNetworkCard : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNetworkCard(QWidget* parent = nullptr);

    QComboBox* cbbNetworkCard = nullptr;
    QPushButton* btnOK = nullptr;

    void FormCreate();
    void btnOKClick();

public Q_SLOTS:
    // An adapter must be chosen: Escape and the window system cannot dismiss the dialog.
    void reject() override {}
};
