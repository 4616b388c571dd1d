/*
 * Creates one CommissioningController, owned by this object, and connects it both ways with the
 * main window. The controller's callbacks stop the window's own requests, pick the master address
 * and hand confirmation to the window. Its signals feed the status bar and the comparison view,
 * and start a fresh parameter read after a write. The window's File menu signals start the save,
 * compare, apply and report jobs.
 */
#include "app/CommissioningWiring.h"

#include "app/TFrmSplash.h"
#include "commissioning/CommissioningController.h"
#include "commissioning/CommissioningLog.h"
#include "link/RetryTimer.h"
#include "link/UdpSendSocket.h"
#include "link/uProtocoProcessing.h"
#include "mainwindow/TfrmMain.h"

#include <QLabel>
#include <QLineEdit>

CommissioningWiring::CommissioningWiring(TfrmMain* main, TFrmSplash* connectDialog,
                                         CommissioningLog* log)
    : QObject(main), m_main(main), m_connectDialog(connectDialog),
      m_controller(new CommissioningController(main, this))
{
    m_controller->setLog(log);
    // Runs before each job. Timer1 and the port-status refresh stop so they do not take the job's
    // answers. The address comes from the link's remote end, and from the connect dialog's text
    // only when there is no socket or it has no remote address yet.
    m_controller->setBeforeJob([this] {
        // The job takes the link's answers: the window's own request is given up.
        m_main->Timer1->stop();
        m_main->cancelPortStatusRefresh();
        // Where Connect pointed the link, as the windows' own log entries say.
        if (IocpUdpSocket1 != nullptr && !IocpUdpSocket1->remoteAddress().isNull())
            m_controller->setMasterAddress(IocpUdpSocket1->remoteAddress().toString());
        else
            m_controller->setMasterAddress(m_connectDialog->edtIP->text().trimmed());
    });
    // The change list and the write itself are both passed to the main window's confirmApply, so
    // nothing is written here.
    m_controller->setConfirm(
        [this](const QList<ConfigurationChange>& changes, std::function<void()> apply) {
            m_main->confirmApply(changes, std::move(apply));
        });
    connect(m_controller, &CommissioningController::message, m_main,
            [this](const QString& text) { m_main->setStatusText(2, text); });
    connect(m_controller, &CommissioningController::compared, m_main,
            [this](const QList<ConfigurationChange>& changes) { m_main->showComparison(changes); });
    // Show the master as it is now.
    connect(m_controller, &CommissioningController::masterWritten, m_main,
            [this] { m_main->btnParameterReadClick(); });

    connect(m_main, &TfrmMain::saveConfigurationRequested, m_controller,
            &CommissioningController::saveConfiguration);
    connect(m_main, &TfrmMain::compareRequested, m_controller,
            [this] { m_controller->compareWithMaster(m_main->currentConfiguration()); });
    connect(m_main, &TfrmMain::applyRequested, m_controller,
            [this] { m_controller->applyToMaster(m_main->currentConfiguration()); });
    connect(m_main, &TfrmMain::reportRequested, m_controller, [this](const QString& path) {
        m_controller->exportReport(path, m_main->imgDevice->pixmap().toImage());
    });
}
