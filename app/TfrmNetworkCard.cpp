/*
 * Builds an adapter chooser with a fixed layout. It lists the shared AdapterInfoList as "IP
 * (name)" with nothing selected. OK writes the chosen adapter's IP to curIP and accepts; without a
 * valid selection it only asks again.
 */
#include "app/TfrmNetworkCard.h"

#include "link/LinkState.h"
#include "link/uAdapterInfo.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

TfrmNetworkCard::TfrmNetworkCard(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmNetworkCard"));
    setWindowTitle(QStringLiteral("Please select the network card for communication"));

    cbbNetworkCard = new QComboBox(this);
    cbbNetworkCard->setObjectName(QStringLiteral("cbbNetworkCard"));
    cbbNetworkCard->setEditable(false);
    cbbNetworkCard->setMinimumWidth(373);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setFixedWidth(58);
    connect(btnOK, &QPushButton::clicked, this, &TfrmNetworkCard::btnOKClick);

    // 8 + 373 + 8 + 58 + 8 = 455: the list keeps its width at the initial size.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(cbbNetworkCard, 1);
    layout->addWidget(btnOK);
    resize(455, 71);
    // Centred on its screen; with no screen, the window system places it.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate();
}

void TfrmNetworkCard::FormCreate()
{
    cbbNetworkCard->clear();
    // A null list leaves the box empty, so OK can only ask for a selection.
    if (AdapterInfoList != nullptr) {
        for (const TAdapterInfo& info : std::as_const(*AdapterInfoList))
            cbbNetworkCard->addItem(QStringLiteral("%1 (%2)").arg(info.IP, info.AdapterName));
    }
    // Index -1 forces an explicit choice instead of defaulting to the first adapter.
    cbbNetworkCard->setCurrentIndex(-1);
}

void TfrmNetworkCard::btnOKClick()
{
    const int index = cbbNetworkCard->currentIndex();
    // The combo index equals the list position because FormCreate filled both in the same order.
    // The size check covers a list that shrank after FormCreate.
    if (index < 0 || AdapterInfoList == nullptr || index >= AdapterInfoList->size()) {
        QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                                 QStringLiteral("Please select in the list"));
        return;
    }
    curIP = AdapterInfoList->at(index).IP;
    accept();
}
