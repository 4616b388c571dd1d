/*
 * Drives one scripted run of the tool against a simulated master. run() starts the master and the
 * windows, then takes pictures in a fixed order: the connect dialog, the main window, and, for
 * IO-Link models only, the advanced page, two device dialogs and the parameters page. Each step
 * waits for the tool's answers through waitUntil(), which polls a condition every 10 ms under the
 * time-out from the options. Modal dialogs are driven by timers armed before they open, since
 * their own loops hold control until they close. The first failing step ends the run, and faults
 * logged by the simulated master fail it as well.
 */
#include "ScreenshotSession.h"

#include "app/Startup.h"
#include "devicedialog/TfrmIOLinkSlave.h"
#include "deviceparameters/ParameterModel.h"
#include "deviceparameters/ParametersPage.h"
#include "mainwindow/TNetworkMacPage.h"
#include "mainwindow/TfrmMain.h"
#include "sim/SimHost.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <utility>

namespace {

const QString kMaster = QStringLiteral("127.0.0.2");
// The device dialog's status text after its channel read. Readiness checks compare against it
// exactly, spelling included.
const QString kReadDone = QStringLiteral("read successed!");

// Passed to Startup as options.adapters; it appends a single loopback adapter entry to the list it
// is given.
void loopbackAdapter(TAdapterInfoList* list)
{
    list->append({QStringLiteral("Loopback"), QStringLiteral("lo"),
                  QStringLiteral("00-00-00-00-00-01"), QStringLiteral("127.0.0.1")});
}

} // namespace

ScreenshotSession::ScreenshotSession(Options options) : m_options(std::move(options)) {}

ScreenshotSession::~ScreenshotSession()
{
    // The windows close their endpoints before the master goes away.
    m_startup.reset();
    m_sim.reset();
}

int ScreenshotSession::run()
{
    if (!m_options.outputDir.mkpath(QStringLiteral("."))) {
        fail(QStringLiteral("cannot create %1").arg(m_options.outputDir.path()));
        return 1;
    }
    // Only IO-Link models get the advanced page and device pictures. The kind is looked up from
    // the model's order number through SimConfig.
    m_ioLink = SimConfig::channelKind(m_options.model) == QLatin1String("IOLink");
    // Short-circuiting stops at the first step that returns false; that step has already printed
    // its reason through fail().
    if (!startMaster() || !connectAndShootSplash() || !shootMainWindow())
        return 1;
    if (m_ioLink) {
        if (!shootAdvancedPage() || !shootDeviceDialog(0, QStringLiteral("device-qs0410.png")) ||
            !shootDeviceDialog(2, QStringLiteral("device-combined.png")) ||
            !shootParametersPage(0, QStringLiteral("device-parameters.png")))
            return 1;
    }
    // Every picture can be written and the run still fail, when the simulated master logged
    // requests it judged faulty.
    if (m_sim->violationCount() > 0) {
        QTextStream(stderr) << "vyrk-screenshots: the simulated master saw faulty requests:\n  "
                            << m_sim->violations().join(QStringLiteral("\n  ")) << '\n';
        return 1;
    }
    return 0;
}

bool ScreenshotSession::startMaster()
{
    SimConfig config;
    config.bindAddress = QHostAddress(kMaster);
    // The ports given as 0 are read back after start() through udpPort() and tcpPort() and handed
    // to Startup, so the windows use whatever ports the host bound.
    config.udpPort = 0;
    config.tcpPort = 0;
    config.orderNo = m_options.model;
    m_sim = std::make_unique<SimHost>(config);
    QString error;
    if (!m_sim->start(&error)) {
        fail(QStringLiteral("the simulated master did not start: %1").arg(error));
        return false;
    }

    Startup::Options options;
    options.ports = LinkPorts{0, m_sim->udpPort(), m_sim->tcpPort(), 1000};
    options.masterAddress = kMaster;
    options.adapters = loopbackAdapter;
    m_startup = std::make_unique<Startup>(std::move(options));
    m_startup->createWindows();
    // The filter on the main window is what sets m_blockArrived. It is installed before connecting
    // so the port-function block cannot arrive unseen.
    m_startup->frmMain->installEventFilter(this);
    return true;
}

bool ScreenshotSession::connectAndShootSplash()
{
    TFrmSplash* splash = m_startup->FrmSplash;
    bool saved = false;
    // Runs once the dialog's modal loop has shown it.
    QTimer press;
    press.setSingleShot(true);
    connect(&press, &QTimer::timeout, splash, [&] {
        saved = save(splash, QStringLiteral("connect-dialog.png"));
        splash->btnConnect->click();
    });
    // A zero-interval single shot fires only once an event loop runs, here the modal loop entered
    // by showConnectDialog() below. It saves the dialog first and then presses Connect.
    press.start(0);
    // Ends the modal wait when the master is never identified.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, splash, &QWidget::close);
    giveUp.start(m_options.timeoutMs);
    // Blocks in the dialog's modal loop until the dialog closes, either accepted after
    // identification or closed by giveUp.
    const int result = m_startup->showConnectDialog();
    giveUp.stop();
    if (result != QDialog::Accepted) {
        fail(QStringLiteral("the master was not identified"));
        return false;
    }
    // An accepted dialog whose picture failed still fails the step.
    return saved;
}

bool ScreenshotSession::shootMainWindow()
{
    TfrmMain* main = m_startup->frmMain;
    // The main window is shot only after the port-function block has reached it, so its port
    // controls are filled.
    if (!waitUntil([this] { return m_blockArrived; }, QStringLiteral("the parameter block")))
        return false;
    main->pcContent->setCurrentWidget(main->tsFunctions);
    if (!m_ioLink)
        return save(main, QStringLiteral("main-digital.png"));
    if (!save(main, QStringLiteral("main-iolink.png")))
        return false;
    main->pcContent->setCurrentWidget(main->tsValidationMode);
    const bool saved = save(main, QStringLiteral("main-iolink-validation.png"));
    // Returns to the functions tab, where the other steps also leave the window.
    main->pcContent->setCurrentWidget(main->tsFunctions);
    return saved;
}

bool ScreenshotSession::shootAdvancedPage()
{
    TfrmMain* main = m_startup->frmMain;
    TNetworkMacPage* page = main->NetworkMacPage;
    if (page == nullptr) {
        fail(QStringLiteral("the MainAdvanced page is not part of this build"));
        return false;
    }
    main->pcContent->setCurrentWidget(main->tsMainAdvanced);
    page->btnReadNetwork->click();
    // Each read is waited on until its edit field gets text. The MAC read starts only after the
    // network read has filled the IP field.
    if (!waitUntil([page] { return !page->edtIP->text().isEmpty(); },
                   QStringLiteral("the network settings")))
        return false;
    page->btnReadMAC->click();
    if (!waitUntil([page] { return !page->edtMac->text().isEmpty(); },
                   QStringLiteral("the MAC address")))
        return false;
    const bool saved = save(main, QStringLiteral("main-advanced.png"));
    main->pcContent->setCurrentWidget(main->tsFunctions);
    return saved;
}

bool ScreenshotSession::shootDeviceDialog(int port, const QString& fileName)
{
    TfrmIOLinkSlave* dialog = m_startup->frmIOLinkSlave;
    // The dialog counts as ready once its status shows kReadDone.
    return shootDialog(port, fileName, [dialog] { return dialog->statusText() == kReadDone; });
}

bool ScreenshotSession::shootParametersPage(int port, const QString& fileName)
{
    TfrmIOLinkSlave* dialog = m_startup->frmIOLinkSlave;
    // The user's own store stays untouched: the simulated devices' IODDs go to a folder of
    // this run.
    QTemporaryDir folder;
    // The store lives only as long as folder. The page gets an empty store back at the end of this
    // method, before the temporary folder is deleted.
    const IoddStore store(folder.path());
    const QDir iodds(QStringLiteral(VYRK_IODD_DIR));
    // Every *.xml in the folder fixed at build time is imported. The first import that fails ends
    // the step before the dialog opens.
    for (const QString& name : iodds.entryList({QStringLiteral("*.xml")}, QDir::Files)) {
        const IoddStore::Imported imported = store.importFile(iodds.filePath(name));
        if (!imported.ok()) {
            fail(imported.error);
            return false;
        }
    }
    dialog->cxTabSheet3->setIoddStore(store);
    bool shown = false;
    // The check advances over several polls. It waits for the channel read, then switches to the
    // parameters tab and returns false once so the page can start loading. It then waits until the
    // model has a document, is idle and has nothing queued.
    const bool saved = shootDialog(port, fileName, [&] {
        if (dialog->statusText() != kReadDone)
            return false;
        if (!shown) {
            shown = true;
            dialog->cxPageControl1->setCurrentWidget(dialog->cxTabSheet3);
            return false;
        }
        const ParameterModel* model = dialog->cxTabSheet3->model();
        return model->hasDocument() && !model->isBusy() && model->queued() == 0;
    });
    dialog->cxTabSheet3->setIoddStore(IoddStore());
    return saved;
}

bool ScreenshotSession::shootDialog(int port, const QString& fileName,
                                    const std::function<bool()>& ready)
{
    TfrmMain* main = m_startup->frmMain;
    TfrmIOLinkSlave* dialog = m_startup->frmIOLinkSlave;
    // port must be a valid index into portControls.
    QPushButton* slave = main->portControls[std::size_t(port)].btnSlavePort;
    if (slave == nullptr) {
        fail(QStringLiteral("port %1 has no Slave button").arg(port));
        return false;
    }
    // The dialog runs its own modal loop; it is taken once it is ready.
    bool taken = false;
    bool saved = false;
    QTimer take;
    take.setSingleShot(true);
    connect(&take, &QTimer::timeout, dialog, [&] {
        saved = save(dialog, fileName);
        // done() ends the dialog's own modal loop, which lets control return from the button click
        // below.
        dialog->done(QDialog::Accepted);
    });
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, dialog, [&] {
        // taken makes sure the picture is taken once, even if the poll fires again before take's
        // shot runs.
        if (taken || !dialog->isVisible() || !ready())
            return;
        taken = true;
        take.start(0);
    });
    poll.start();
    // The click opens the dialog, and its modal loop runs both timers. By the time waitUntil runs,
    // the dialog has normally been taken and closed.
    slave->click();
    return waitUntil([&] { return taken && !dialog->isVisible(); },
                     QStringLiteral("the device on port %1").arg(port)) &&
           saved;
}

bool ScreenshotSession::save(QWidget* widget, const QString& fileName)
{
    // Pending events are processed first so the grab shows the widget's latest state.
    QCoreApplication::processEvents();
    const QString path = m_options.outputDir.filePath(fileName);
    if (!widget->grab().save(path, "PNG")) {
        fail(QStringLiteral("cannot write %1").arg(path));
        return false;
    }
    QTextStream(stdout) << path << '\n';
    return true;
}

bool ScreenshotSession::waitUntil(const std::function<bool()>& done, const QString& what)
{
    // A condition that already holds returns at once, without starting a loop.
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        // A modal window still open would keep this loop from ending.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        loop.quit();
    });
    poll.start();
    deadline.start(m_options.timeoutMs);
    loop.exec();
    // After the deadline the condition is checked once more, so an answer that came in with the
    // deadline still counts.
    if (timedOut && !done()) {
        fail(QStringLiteral("no answer: %1").arg(what));
        return false;
    }
    return true;
}

bool ScreenshotSession::eventFilter(QObject* watched, QEvent* event)
{
    // Only the event type is checked, not the receiver. The filter is installed on the main window
    // only.
    if (int(event->type()) == kMsgReadPortFunction)
        m_blockArrived = true;
    return QObject::eventFilter(watched, event);
}

void ScreenshotSession::fail(const QString& text)
{
    QTextStream(stderr) << "vyrk-screenshots: " << text << '\n';
}
