// Configuration files in TfrmMain: the menu bar, opening a file, and showing it while no
// master is connected.

#include "mainwindow/TfrmMain.h"

#include "configuration/ApplyConfirmDialog.h"
#include "configuration/CompareDialog.h"
#include "configuration/RecentFiles.h"
#include "configuration/ValueText.h"
#include "help/HelpMenu.h"
#include "mainwindow/ToolSettings.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#if __has_include("mainwindow/TNetworkMacPage.h") && defined(VYRK_HAVE_NETWORK_MAC_PAGE)
#include "mainwindow/TNetworkMacPage.h"
// Defined only when the header exists and the build also defines VYRK_HAVE_NETWORK_MAC_PAGE; each
// network and MAC block below is compiled out otherwise, so these methods never touch
// NetworkMacPage without it.
#define VYRK_NETWORK_MAC_PAGE 1
#endif

namespace {

// The window size while no file is shown; showConfigurationOffline adds kBannerHeight to the
// height while the banner is visible, and leaveFileView puts this size back.
constexpr int kWindowWidth = 935;
constexpr int kWindowHeight = 666;
// Used both as the banner's fixed height and as the extra window height, so the window grows by
// exactly the banner and the pages below keep their size.
constexpr int kBannerHeight = 26;
// Lines of an error box before the rest is only counted.
constexpr int kMaxProblemLines = 20;

// Builds the plain-text body of the open-failed message from a header naming the file, at most
// kMaxProblemLines problem texts, a count of the rest and a closing line. For example, 25 problems
// give the header, 20 problem lines, "and 5 more" and the closing line, 23 lines in all; an empty
// list leaves only the header and the closing line.
QString problemsText(const QString& fileName, const QList<ConfigurationProblem>& problems)
{
    QStringList lines;
    lines << QStringLiteral("The configuration file %1 cannot be opened:").arg(fileName);
    for (int i = 0; i < problems.size() && i < kMaxProblemLines; ++i)
        lines << problems[i].text();
    if (problems.size() > kMaxProblemLines)
        lines << QStringLiteral("and %1 more").arg(problems.size() - kMaxProblemLines);
    lines << QStringLiteral("Nothing has been changed.");
    return lines.join(QLatin1Char('\n'));
}

// Gives each menu item an object name so it can be found by name with findChild.
QAction* makeAction(QMenu* menu, const char* name, const QString& text)
{
    auto* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

// The banner and every action must exist before the calls at the end, because updateMenuState uses
// the four file actions without null checks.
void TfrmMain::createMenus()
{
    // Captured before any file is opened, so updateTitle always starts from the original title
    // instead of adding a second file name to one that already has one.
    m_baseTitle = windowTitle();
    // The menu bar and, below it, the banner share the window's top; the pages keep their
    // places in the client area.
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlMenu"));
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    mnuMain = new QMenuBar(top);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    topLayout->addWidget(mnuMain);
    lblOfflineBanner = new QLabel(top);
    // The banner names the file as it is called.
    lblOfflineBanner->setTextFormat(Qt::PlainText);
    lblOfflineBanner->setObjectName(QStringLiteral("lblOfflineBanner"));
    lblOfflineBanner->setFixedHeight(kBannerHeight);
    lblOfflineBanner->setIndent(8);
    lblOfflineBanner->setStyleSheet(
        QStringLiteral("QLabel { background: #FFE45C; color: black; font-weight: bold; }"));
    lblOfflineBanner->setVisible(false);
    topLayout->addWidget(lblOfflineBanner);
    // The panel takes the menu bar's place in the main window, which puts the banner above the
    // central widget without moving the pages inside it.
    setMenuWidget(top);

    QMenu* file = mnuMain->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("menuFile"));
    actSaveConfiguration =
        makeAction(file, "actSaveConfiguration", QStringLiteral("Save configuration\u2026"));
    // Saving goes through chooseFile and then saveConfigurationChosen, which adds ".json" to a
    // path without a suffix before the request is emitted.
    connect(actSaveConfiguration, &QAction::triggered, this, [this] {
        chooseFile(FileChoice::Save, this,
                   [this](const QString& path) { saveConfigurationChosen(path); });
    });
    actOpenConfiguration =
        makeAction(file, "actOpenConfiguration", QStringLiteral("Open configuration\u2026"));
    connect(actOpenConfiguration, &QAction::triggered, this,
            [this] { chooseConfigurationToOpen(); });
    menuRecent = file->addMenu(QStringLiteral("Open recent"));
    menuRecent->setObjectName(QStringLiteral("menuRecent"));
    // The list is read from settings again each time the submenu opens, so it shows whatever is
    // stored at that moment.
    connect(menuRecent, &QMenu::aboutToShow, this, &TfrmMain::rebuildRecentMenu);
    file->addSeparator();
    actCompareWithMaster =
        makeAction(file, "actCompareWithMaster", QStringLiteral("Compare with master"));
    connect(actCompareWithMaster, &QAction::triggered, this, &TfrmMain::compareRequested);
    actApplyToMaster =
        makeAction(file, "actApplyToMaster", QStringLiteral("Apply to master\u2026"));
    connect(actApplyToMaster, &QAction::triggered, this, &TfrmMain::applyRequested);
    file->addSeparator();
    actCommissioningReport =
        makeAction(file, "actCommissioningReport", QStringLiteral("Commissioning report\u2026"));
    // A path without a suffix gets ".pdf": "report" becomes "report.pdf", while "report.html" is
    // passed on unchanged.
    connect(actCommissioningReport, &QAction::triggered, this, [this] {
        chooseFile(FileChoice::Report, this, [this](const QString& path) {
            Q_EMIT reportRequested(
                QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".pdf") : path);
        });
    });
    file->addSeparator();
    actConnect = makeAction(file, "actConnect", QStringLiteral("Connect to a master\u2026"));
    connect(actConnect, &QAction::triggered, this, [this] {
        // Only an existing connect dialog is brought back to the front; with none stored the
        // action does nothing.
        if (QDialog* dialog = m_connectDialog) {
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
        }
    });
    actExit = makeAction(file, "actExit", QStringLiteral("Exit"));
    connect(actExit, &QAction::triggered, this, &QWidget::close);

    createViewMenu();

    QMenu* settings = mnuMain->addMenu(QStringLiteral("&Settings"));
    settings->setObjectName(QStringLiteral("menuSettings"));
    actVerifyWrites = makeAction(settings, "actVerifyWrites",
                                 QStringLiteral("Verify every write by reading it back"));
    actVerifyWrites->setCheckable(true);
    // The stored value, false when absent, is applied before toggled is connected, so loading it
    // neither writes the setting back nor emits verifyWritesChanged.
    actVerifyWrites->setChecked(
        ToolSettings::open()->value(QLatin1String(ToolSettings::kVerifyWritesKey), false).toBool());
    connect(actVerifyWrites, &QAction::toggled, this, [this](bool on) {
        ToolSettings::open()->setValue(QLatin1String(ToolSettings::kVerifyWritesKey), on);
        Q_EMIT verifyWritesChanged(on);
    });
    addPortStatusSettings(settings);

    new HelpMenu(mnuMain, this);

    rebuildRecentMenu();
    updateMenuState();
    schedulePortStatusTimer();
}

bool TfrmMain::verifyWrites() const
{
    // The null check lets this be called before createMenus; it then reads as off.
    return actVerifyWrites != nullptr && actVerifyWrites->isChecked();
}

// Save and the report need only an identified master; compare and apply also need a configuration
// path, which is set only after a file has been opened.
void TfrmMain::updateMenuState()
{
    const bool master = m_masterIdentified;
    const bool file = !m_configurationPath.isEmpty();
    actSaveConfiguration->setEnabled(master);
    actCommissioningReport->setEnabled(master);
    actCompareWithMaster->setEnabled(master && file);
    actApplyToMaster->setEnabled(master && file);
}

// The menu and port-status actions are refreshed on every change, so their enabled state follows
// m_masterIdentified.
void TfrmMain::setMasterIdentified(bool identified)
{
    m_masterIdentified = identified;
    updateMenuState();
    updatePortStatusActions();
}

void TfrmMain::rebuildRecentMenu()
{
    // QMenu::clear deletes the actions the menu owns, including the previous actClearRecent, so
    // every rebuild creates fresh actions and connections.
    menuRecent->clear();
    const auto settings = ToolSettings::open();
    const QStringList files = RecentFiles(settings.get()).files();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        // Entries are numbered from 1 with an accelerator; the third entry for "/data/plant.json"
        // reads "&3 plant.json", and the full path is kept in the tooltip and the action's data.
        QAction* action = menuRecent->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        action->setObjectName(QStringLiteral("actRecent%1").arg(i));
        // Converting from plain text keeps characters in a path from being read as rich-text
        // markup in the tooltip.
        action->setToolTip(Qt::convertFromPlainText(path, Qt::WhiteSpaceNormal));
        action->setData(path);
        // The path is captured by value, so each action opens its own file after the loop has
        // moved on.
        connect(action, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
    menuRecent->addSeparator();
    actClearRecent = menuRecent->addAction(QStringLiteral("Clear list"));
    actClearRecent->setObjectName(QStringLiteral("actClearRecent"));
    actClearRecent->setEnabled(!files.isEmpty());
    // Clearing empties the stored list and rebuilds, which leaves only the disabled "Clear list"
    // entry.
    connect(actClearRecent, &QAction::triggered, this, [this] {
        const auto s = ToolSettings::open();
        RecentFiles(s.get()).clear();
        rebuildRecentMenu();
    });
}

void TfrmMain::openRecent(const QString& path)
{
    // An existing file takes the normal asynchronous open, and a successful read adds it to the
    // recent list again.
    if (QFileInfo::exists(path)) {
        openConfigurationFile(path);
        return;
    }
    {
        // The block ends this settings handle before rebuildRecentMenu opens its own to read the
        // shortened list.
        const auto settings = ToolSettings::open();
        RecentFiles(settings.get()).remove(path);
    }
    rebuildRecentMenu();
    showFileMessage(QStringLiteral("Open recent"),
                    QStringLiteral("%1 no longer exists and has been removed from the list.")
                        .arg(QDir::toNativeSeparators(path)));
}

// A set m_fileChooser replaces the dialog and is called synchronously; an empty result counts as
// cancelled, so chosen is not called.
void TfrmMain::chooseFile(FileChoice kind, QWidget* parent, std::function<void(QString)> chosen)
{
    if (m_fileChooser) {
        const QString path = m_fileChooser(kind);
        if (!path.isEmpty())
            chosen(path);
        return;
    }
    // A report counts as a save, because both name a file that need not exist yet.
    const bool save = kind != FileChoice::Open;
    const bool report = kind == FileChoice::Report;
    // The title follows the kind: Report gives "Commissioning report", Save gives "Save
    // configuration" and Open gives "Open configuration".
    auto* dialog = new QFileDialog(parent != nullptr ? parent : dialogParent(),
                                   report ? QStringLiteral("Commissioning report")
                                   : save ? QStringLiteral("Save configuration")
                                          : QStringLiteral("Open configuration"));
    dialog->setObjectName(QStringLiteral("dlgConfigurationFile"));
    // Nothing keeps a pointer to the dialog; it deletes itself once the user chooses or cancels.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilters({report ? QStringLiteral("PDF and HTML report (*.pdf)")
                                   : QStringLiteral("Configuration files (*.json)"),
                            QStringLiteral("All files (*)")});
    // The dialog appends this suffix to a typed name that has none.
    dialog->setDefaultSuffix(report ? QStringLiteral("pdf") : QStringLiteral("json"));
    // chosen is moved into the connection and lives as long as the dialog; open() returns at once,
    // and the choice arrives later through fileSelected.
    connect(dialog, &QFileDialog::fileSelected, this,
            [chosen = std::move(chosen)](const QString& path) {
                if (!path.isEmpty())
                    chosen(path);
            });
    dialog->open();
}

void TfrmMain::saveConfigurationChosen(const QString& path)
{
    // A chooser, unlike the dialog, adds no suffix.
    QString file = path;
    // "plant" becomes "plant.json", while "plant.cfg" is kept as it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".json");
    Q_EMIT saveConfigurationRequested(file);
}

void TfrmMain::chooseConfigurationToOpen(QWidget* parent)
{
    chooseFile(FileChoice::Open, parent,
               [this](const QString& path) { openConfigurationFile(path); });
}

void TfrmMain::openConfigurationFile(const QString& path)
{
    // Every open takes a new generation number; a read that finishes after a later open has
    // started is dropped, so only the newest request reaches configurationRead.
    const quint64 generation = ++m_openGeneration;
    auto* watcher = new QFutureWatcher<ConfigurationReadResult>(this);
    // The watcher is deleted later whether its result is used or not; deleteLater waits for the
    // event loop, so result() is still readable inside this slot.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, generation] {
        watcher->deleteLater();
        if (generation == m_openGeneration)
            configurationRead(path, watcher->result());
    });
    // readFile runs on a thread-pool thread; the watcher lives in the GUI thread, so finished, and
    // with it configurationRead, runs there.
    watcher->setFuture(QtConcurrent::run(&ConfigurationReader::readFile, path));
}

// A failed read, or while offline a file whose order number has no layout, is reported and emitted
// as configurationOpenFailed and changes nothing. Otherwise the configuration and its absolute
// path are stored, the file joins the recent list, and the title and menus are refreshed.
void TfrmMain::configurationRead(const QString& path, const ConfigurationReadResult& result)
{
    const QString fileName = QFileInfo(path).fileName();
    if (!result.ok()) {
        const QString text = problemsText(fileName, result.problems);
        showFileMessage(QStringLiteral("Open configuration"), text);
        Q_EMIT configurationOpenFailed(text);
        return;
    }
    const MasterConfiguration& configuration = result.configuration;
    const bool offline = !m_masterIdentified;
    // Only the offline case needs a layout, since the pages are then built from the file's order
    // number; with a master identified the master's own pages stay.
    if (offline && !hasLayout(configuration.master.orderNumber)) {
        const QString text =
            QStringLiteral("The configuration file %1 is for the master \"%2\", which this tool "
                           "does not know. Nothing has been changed.")
                .arg(fileName, configuration.master.orderNumber);
        showFileMessage(QStringLiteral("Open configuration"), text);
        Q_EMIT configurationOpenFailed(text);
        return;
    }
    m_configuration = configuration;
    // Storing the absolute path makes the recent list and the title refer to the same file
    // whatever the working directory.
    m_configurationPath = QFileInfo(path).absoluteFilePath();
    {
        const auto settings = ToolSettings::open();
        RecentFiles(settings.get()).add(m_configurationPath);
    }
    rebuildRecentMenu();
    // With a master identified the file is only stored for compare and apply, and the pages keep
    // showing the master.
    if (offline)
        showConfigurationOffline(m_configuration, fileName);
    updateTitle();
    updateMenuState();
    Q_EMIT configurationOpened();
}

void TfrmMain::showConfigurationOffline(const MasterConfiguration& configuration,
                                        const QString& fileName)
{
    // The pages of another model may be up from an earlier file.
    if (hasPortControls())
        FreeMasterGUI();
    // InitMaster is cleared before the pages are rebuilt, just as leaveFileView does.
    InitMaster = false;
    // configurationRead has already checked hasLayout for this order number, so a builder row is
    // found here.
    LoadMasterStationConf(configuration.master.orderNumber);
    edtOrderNo->setText(configuration.master.orderNumber);
    edtHardwareVer->setText(configuration.master.hardwareVersion);
    edtFirmwareVer->setText(configuration.master.firmwareVersion);
    // Through the block's bytes, so that the pages show exactly what a read of it would.
    const QByteArray bytes = configuration.block().toBytes();
    // fromBytes takes unsigned bytes and an int length, hence the pointer cast and the size
    // conversion.
    showPortFunctionBlock(PortFunctionBlock::fromBytes(
        reinterpret_cast<const quint8*>(bytes.constData()), int(bytes.size())));
#ifdef VYRK_NETWORK_MAC_PAGE
    const MasterConfiguration::Network& network = configuration.network;
    // Without a network section the fields are emptied, so no values from an earlier file or
    // master are left in them.
    NetworkMacPage->edtIP->setText(network.present ? ValueText::ipv4(network.ip) : QString());
    NetworkMacPage->edtMask->setText(network.present ? ValueText::ipv4(network.mask) : QString());
    NetworkMacPage->edtGateway->setText(network.present ? ValueText::ipv4(network.gateway)
                                                        : QString());
    NetworkMacPage->edtMac->setText(
        configuration.master.mac.isEmpty() ? QString() : ValueText::mac(configuration.master.mac));
#endif
    // The text is set on every call, so opening another file while one is shown renames the file
    // in the banner.
    lblOfflineBanner->setText(
        QStringLiteral("Showing the configuration file %1, not a master. Read and Write are "
                       "disabled until a master is connected.")
            .arg(fileName));
    // The window grows only for the first file shown; a later file keeps the size, so the banner
    // height is never added twice.
    if (!m_showingFile) {
        lblOfflineBanner->setVisible(true);
        // The banner gets its own room; the pages keep theirs.
        setFixedSize(kWindowWidth, kWindowHeight + kBannerHeight);
    }
    m_showingFile = true;
    // With no master there is nothing to read from or write to, so the send buttons stay off until
    // leaveFileView.
    setSendButtonsEnabled(false);
    setStatusText(1, QStringLiteral("Offline"));
}

// Undoes showConfigurationOffline without clearing m_configuration or m_configurationPath, so the
// opened file stays available for compare and apply.
void TfrmMain::leaveFileView()
{
    m_showingFile = false;
    // Called here without a hasPortControls check; every remaining control is deleted so the next
    // layout can be built.
    FreeMasterGUI();
    InitMaster = false;
    for (QLineEdit* edit : {edtOrderNo, edtHardwareVer, edtFirmwareVer})
        edit->clear();
#ifdef VYRK_NETWORK_MAC_PAGE
    for (QLineEdit* edit : {NetworkMacPage->edtIP, NetworkMacPage->edtMask,
                            NetworkMacPage->edtGateway, NetworkMacPage->edtMac})
        edit->clear();
#endif
    lblOfflineBanner->setVisible(false);
    setFixedSize(kWindowWidth, kWindowHeight);
    setSendButtonsEnabled(true);
}

// Port entries may have no slave-port button, so those are skipped.
void TfrmMain::setSendButtonsEnabled(bool enabled)
{
    btnParameterRead->setEnabled(enabled);
    btnParameterWrite->setEnabled(enabled);
#ifdef VYRK_NETWORK_MAC_PAGE
    for (QPushButton* button : {NetworkMacPage->btnReadNetwork, NetworkMacPage->btnWriteNetwork,
                                NetworkMacPage->btnReadMAC, NetworkMacPage->btnWriteMAC})
        button->setEnabled(enabled);
#endif
    for (PortControls& port : portControls) {
        if (port.btnSlavePort != nullptr)
            port.btnSlavePort->setEnabled(enabled);
    }
}

// Base title "Tool" and path "/data/plant.json" give "Tool — plant.json"; with no path the base
// title stands alone.
void TfrmMain::updateTitle()
{
    setWindowTitle(m_configurationPath.isEmpty() ? m_baseTitle
                                                 : m_baseTitle + QStringLiteral(" \u2014 ") +
                                                       QFileInfo(m_configurationPath).fileName());
}

QWidget* TfrmMain::dialogParent()
{
    // Before the main window shows, the connect dialog is what the user looks at.
    if (!isVisible() && m_connectDialog != nullptr && m_connectDialog->isVisible())
        return m_connectDialog;
    return this;
}

void TfrmMain::showFileMessage(const QString& title, const QString& text)
{
    // Parented to dialogParent so the warning appears over whichever window the user can see.
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, dialogParent());
    box->setObjectName(QStringLiteral("msgConfiguration"));
    // Paths, keys and values from a file are shown as they are, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so callers such as configurationRead go on to emit their signals
    // without waiting for OK.
    box->open();
}

// A single compare dialog is created on first use, owned by the window and reused; each call
// replaces its changes and raises it.
CompareDialog* TfrmMain::showComparison(const QList<ConfigurationChange>& changes)
{
    if (m_compareDialog == nullptr)
        m_compareDialog = new CompareDialog(this);
    m_compareDialog->setChanges(changes, QFileInfo(m_configurationPath).fileName());
    m_compareDialog->show();
    m_compareDialog->raise();
    return m_compareDialog;
}

ApplyConfirmDialog* TfrmMain::confirmApply(const QList<ConfigurationChange>& changes,
                                           std::function<void()> onApply)
{
    // Each call makes a new dialog that deletes itself on close, so the returned pointer is only
    // valid until then.
    auto* dialog = new ApplyConfirmDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setChanges(changes);
    // onApply runs only on accept and is skipped if empty; a rejected dialog drops it with the
    // connection.
    connect(dialog, &QDialog::accepted, this, [onApply = std::move(onApply)] {
        if (onApply)
            onApply();
    });
    dialog->open();
    return dialog;
}
