/*
 * Checks the network-card dialog against a list of two adapters. That list is put in the global
 * AdapterInfoList before each test and freed after it. The dialog is expected to show each adapter
 * as "IP (description)" in list order, with nothing selected. It must stay open until a row is
 * chosen, then copy that adapter's IP into the global curIP and accept.
 */
#include "app/TfrmNetworkCard.h"
#include "link/LinkState.h"
#include "link/uAdapterInfo.h"

#include "ModalWatcher.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

class tst_NetworkCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Filled before each TfrmNetworkCard is built, so the dialog always lists these two rows;
        // row 1 is the one okNeedsChoice picks.
        AdapterInfoList = new TAdapterInfoList{
            {QStringLiteral("Gigabit Ethernet Adapter"), QStringLiteral("eth0"),
             QStringLiteral("00-1A-2B-3C-4D-5E"), QStringLiteral("192.168.0.10")},
            {QStringLiteral("USB Ethernet"), QStringLiteral("eth1"),
             QStringLiteral("00-1A-2B-3C-4D-5F"), QStringLiteral("10.1.2.3")},
        };
        // Cleared so that an address left from an earlier run cannot make the curIP checks in
        // okNeedsChoice pass.
        curIP.clear();
    }

    void cleanup()
    {
        delete AdapterInfoList;
        AdapterInfoList = nullptr;
    }

    void listsAdaptersWithoutSelection()
    {
        TfrmNetworkCard dlg;
        QCOMPARE(dlg.objectName(), QStringLiteral("frmNetworkCard"));
        QCOMPARE(dlg.windowTitle(),
                 QStringLiteral("Please select the network card for communication"));
        QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
        auto* list = dlg.findChild<QComboBox*>(QStringLiteral("cbbNetworkCard"));
        QVERIFY(list != nullptr);
        QVERIFY(!list->isEditable());
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(0), QStringLiteral("192.168.0.10 (Gigabit Ethernet Adapter)"));
        QCOMPARE(list->itemText(1), QStringLiteral("10.1.2.3 (USB Ethernet)"));
        // -1 means no adapter is preselected, which is why the first OK click in okNeedsChoice has
        // to raise the information box.
        QCOMPARE(list->currentIndex(), -1);
    }

    // Nothing chosen: the box asks for a choice and the dialog stays; Escape and closing are
    // refused too. A choice sets curIP and accepts.
    void okNeedsChoice()
    {
        TfrmNetworkCard dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("btnOK"));
        QVERIFY(ok != nullptr);

        {
            ModalWatcher box;
            QTest::mouseClick(ok, Qt::LeftButton);
            QCOMPARE(box.count(), 1);
            QCOMPARE(box.text(), QStringLiteral("Please select in the list"));
            QCOMPARE(box.icon(), QMessageBox::Information);
        }
        // Both Escape and close() must be refused while nothing is chosen; the visibility check
        // after them covers both at once.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        dlg.close();
        QVERIFY(dlg.isVisible());
        QVERIFY(curIP.isEmpty());

        auto* list = dlg.findChild<QComboBox*>(QStringLiteral("cbbNetworkCard"));
        list->setCurrentIndex(1);
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(curIP, QStringLiteral("10.1.2.3"));
    }
};

QTEST_MAIN(tst_NetworkCard)
#include "tst_networkcard.moc"
