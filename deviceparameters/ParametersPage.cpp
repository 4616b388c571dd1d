/*
 * Builds the Parameters page around a ParameterModel and the ParameterItemModel that shows it as a
 * tree, and routes traffic both ways. The model's requests become ISDU frames for the frame
 * sender, using the port set by showDevice. Answers forwarded by the dialog go straight back into
 * the model. IODD lookup and import run on the thread pool through QFutureWatcher; each captures
 * m_generation when it starts, and its result is dropped once showDevice or the destructor has
 * moved that counter on.
 */
#include "deviceparameters/ParametersPage.h"

#include "deviceparameters/IoddParser.h"
#include "deviceparameters/IsduFrames.h"
#include "deviceparameters/ParameterDelegate.h"
#include "deviceparameters/ParameterItemModel.h"
#include "deviceparameters/ParameterModel.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Upper-case hexadecimal padded with zeros to the given width, e.g. hexId(0x1A, 4) gives "001A"; a
// longer value keeps all its digits.
QString hexId(quint32 value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, u'0');
}

} // namespace

// The item model wraps m_model, so it is made second, and buildControls needs m_items for the tree
// and its delegate, so it runs after both. The sender lambda makes every request of the model pass
// through send().
ParametersPage::ParametersPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pageParameters"));
    m_model = new ParameterModel(this);
    m_items = new ParameterItemModel(m_model, this);
    m_model->setSender([this](const ParameterRequest& request) { send(request); });
    buildControls();

    connect(m_model, &ParameterModel::identityRead, this, &ParametersPage::onIdentity);
    connect(m_model, &ParameterModel::message, this, &ParametersPage::showStatus);
    // A new operation clears the old status line, so a message from an earlier read or write does
    // not stay beside it.
    connect(m_model, &ParameterModel::busyChanged, this, [this](bool busy) {
        if (busy)
            showStatus(QString());
    });
    connect(m_items, &ParameterItemModel::writeRefused, this,
            [this](int row, const QString& reason) {
                Q_UNUSED(row);
                showStatus(QStringLiteral("Not written: %1.").arg(reason));
            });
    // Groups open, records closed: a record's items are one click away.
    connect(m_items, &QAbstractItemModel::modelReset, treeParameters,
            [this] { treeParameters->expandToDepth(0); });
}

ParametersPage::~ParametersPage()
{
    // Pending file work must not report to a page that is gone.
    ++m_generation;
}

// Lays out the IODD label and load button, the tree, the read and write buttons, one button per
// offered system command and the status label, then wires the buttons.
void ParametersPage::buildControls()
{
    lblIodd = new QLabel(QStringLiteral("No IODD: standard objects"), this);
    lblIodd->setObjectName(QStringLiteral("lblIodd"));
    btnLoadIodd = new QPushButton(QStringLiteral("Load IODD…"), this);
    btnLoadIodd->setObjectName(QStringLiteral("btnLoadIodd"));
    auto* top = new QHBoxLayout;
    top->addWidget(lblIodd, 1);
    top->addWidget(btnLoadIodd);

    treeParameters = new QTreeView(this);
    treeParameters->setObjectName(QStringLiteral("treeParameters"));
    treeParameters->setModel(m_items);
    treeParameters->setItemDelegate(new ParameterDelegate(m_items, treeParameters));
    // Editing starts only on double-click or the edit key, so moving through the tree opens no
    // editor.
    treeParameters->setEditTriggers(QAbstractItemView::DoubleClicked |
                                    QAbstractItemView::EditKeyPressed);
    treeParameters->setUniformRowHeights(true);
    treeParameters->setAlternatingRowColors(true);
    treeParameters->header()->resizeSection(ParameterItemModel::NameColumn, 240);
    treeParameters->header()->resizeSection(ParameterItemModel::ValueColumn, 300);
    treeParameters->header()->resizeSection(ParameterItemModel::UnitColumn, 50);
    treeParameters->header()->resizeSection(ParameterItemModel::StateColumn, 220);
    treeParameters->expandToDepth(0);

    btnReadAll = new QPushButton(QStringLiteral("Read all"), this);
    btnReadAll->setObjectName(QStringLiteral("btnReadAll"));
    btnReadOne = new QPushButton(QStringLiteral("Read"), this);
    btnReadOne->setObjectName(QStringLiteral("btnReadOne"));
    btnWriteOne = new QPushButton(QStringLiteral("Write"), this);
    btnWriteOne->setObjectName(QStringLiteral("btnWriteOne"));
    auto* actions = new QHBoxLayout;
    actions->addWidget(btnReadAll);
    actions->addWidget(btnReadOne);
    actions->addWidget(btnWriteOne);
    actions->addStretch(1);

    auto* commands = new QGroupBox(QStringLiteral("System commands"), this);
    commands->setObjectName(QStringLiteral("grpSystemCommands"));
    auto* commandRow = new QHBoxLayout(commands);
    // Each button captures its own copy of the command, so its value and confirmation stay with it
    // after the list from offered() is gone.
    for (const SystemCommand& command : SystemCommands::offered()) {
        auto* button = new QPushButton(command.caption, commands);
        button->setObjectName(command.objectName);
        commandRow->addWidget(button);
        connect(button, &QPushButton::clicked, this,
                [this, command] { askSystemCommand(command); });
    }
    commandRow->addStretch(1);

    lblParameterStatus = new QLabel(this);
    lblParameterStatus->setObjectName(QStringLiteral("lblParameterStatus"));
    lblParameterStatus->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(treeParameters, 1);
    layout->addLayout(actions);
    layout->addWidget(commands);
    layout->addWidget(lblParameterStatus);

    connect(btnReadAll, &QPushButton::clicked, m_model, &ParameterModel::readAll);
    connect(btnReadOne, &QPushButton::clicked, this, [this] {
        const int row = currentEntryRow();
        if (row < 0)
            showStatus(QStringLiteral("Select a parameter to read."));
        else
            m_model->read(row);
    });
    // Write sends nothing itself: it checks that the value cell of the current entry is editable
    // and opens the tree's editor on it, as a double-click would.
    connect(btnWriteOne, &QPushButton::clicked, this, [this] {
        const int row = currentEntryRow();
        const QModelIndex value = m_items->indexOfEntry(row, ParameterItemModel::ValueColumn);
        if (row < 0 || !(m_items->flags(value) & Qt::ItemIsEditable)) {
            showStatus(QStringLiteral("Select a writable parameter, then enter its value."));
            return;
        }
        treeParameters->setCurrentIndex(value);
        treeParameters->edit(value);
    });
    connect(btnLoadIodd, &QPushButton::clicked, this, &ParametersPage::chooseIoddFile);
}

// Callers treat a negative row as no parameter entry being current.
int ParametersPage::currentEntryRow() const
{
    return m_items->entryRow(treeParameters->currentIndex());
}

void ParametersPage::showStatus(const QString& text)
{
    lblParameterStatus->setText(text);
}

// The generation moves on so pending lookups and imports for the previous device are dropped.
// Reading waits for showEvent unless the page is visible now; then readAll runs at once and the
// flag is cleared so showEvent does not read again.
void ParametersPage::showDevice(quint8 port)
{
    ++m_generation;
    m_port = port;
    m_model->resetToStandard();
    lblIodd->setText(QStringLiteral("No IODD: standard objects"));
    showStatus(QString());
    m_readOnShow = true;
    if (isVisible()) {
        m_readOnShow = false;
        m_model->readAll();
    }
}

// Reads at most once per showDevice: the flag is cleared before readAll, so later show events read
// nothing.
void ParametersPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_readOnShow) {
        m_readOnShow = false;
        m_model->readAll();
    }
}

// When no sender is set or IsduFrames::build returns an empty frame, the request is dropped here
// without a message.
void ParametersPage::send(const ParameterRequest& request)
{
    const QByteArray frame = IsduFrames::build(m_port, request);
    if (m_sender && !frame.isEmpty())
        m_sender(reinterpret_cast<const quint8*>(frame.constData()), quint32(frame.size()));
}

bool ParametersPage::onIsduRead(quint16 index, quint8 subindex, const QByteArray& data)
{
    return m_model->onIsduRead(index, subindex, data);
}

bool ParametersPage::onIsduWriteAck()
{
    return m_model->onIsduWriteAck();
}

void ParametersPage::onNoAnswer()
{
    m_model->onNoAnswer();
}

// Nothing happens when the document in use already has this vendor and device ID. The worker
// lambda captures local copies of the store and language, so it reads no member of the page from
// the pool thread.
void ParametersPage::onIdentity(quint16 vendorId, quint32 deviceId)
{
    const IoddDocument& current = m_model->document();
    if (current.isValid() && current.vendorId == vendorId && current.deviceId == deviceId)
        return;
    const quint64 generation = m_generation;
    const IoddStore store = m_store;
    const QString language = IoddParser::userLanguage();
    auto* watcher = new QFutureWatcher<IoddParseResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, generation, vendorId, deviceId] {
                watcher->deleteLater();
                // The result counts only if no showDevice came in between and the model still
                // reports the same IDs; an answer for an identity read earlier is dropped.
                const DirectParameterIdentity now = m_model->identity();
                if (generation != m_generation || now.vendorId != vendorId ||
                    now.deviceId != deviceId)
                    return;
                const IoddParseResult found = watcher->result();
                // A failed lookup with no document in use changes nothing.
                if (found.ok()) {
                    useDocument(found);
                } else if (m_model->hasDocument()) {
                    // The IODD in use describes another device.
                    m_model->setDocument(IoddDocument());
                    lblIodd->setText(QStringLiteral("No IODD: standard objects"));
                }
            });
    watcher->setFuture(QtConcurrent::run([store, vendorId, deviceId, language] {
        return store.find(vendorId, deviceId, language);
    }));
}

// The document is set before readUnread and ioddApplied, so both see it in the model. The label
// shows only the file name, with the vendor ID in 4 and the device ID in 6 hexadecimal digits.
void ParametersPage::useDocument(const IoddParseResult& parsed)
{
    const IoddDocument& doc = parsed.document;
    m_model->setDocument(doc);
    lblIodd->setText(QStringLiteral("IODD: %1 (vendor ID %2, device ID %3)")
                         .arg(QFileInfo(doc.fileName).fileName(), hexId(doc.vendorId, 4),
                              hexId(doc.deviceId, 6)));
    m_model->readUnread();
    Q_EMIT ioddApplied(doc.fileName);
}

// The dialog is non-modal and deletes itself on close; importIodd runs only through fileSelected,
// so only when a file is accepted.
void ParametersPage::chooseIoddFile()
{
    auto* dialog = new QFileDialog(this, QStringLiteral("Load IODD"), QString(),
                                   QStringLiteral("IODD (*.xml *.zip);;All files (*)"));
    dialog->setObjectName(QStringLiteral("dlgLoadIodd"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, &ParametersPage::importIodd);
    dialog->open();
}

// The generation taken here travels to importFinished, which decides whether the result still
// applies.
void ParametersPage::importIodd(const QString& path)
{
    showStatus(QStringLiteral("Loading %1 …").arg(QFileInfo(path).fileName()));
    const quint64 generation = m_generation;
    const IoddStore store = m_store;
    const QString language = IoddParser::userLanguage();
    auto* watcher = new QFutureWatcher<IoddStore::Imported>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        importFinished(watcher->result(), generation);
    });
    watcher->setFuture(
        QtConcurrent::run([store, path, language] { return store.importFile(path, language); }));
}

void ParametersPage::importFinished(const IoddStore::Imported& imported, quint64 generation)
{
    // Errors are reported whatever the generation: in the status line, in a warning box that
    // deletes itself on close, and through ioddProblem.
    if (!imported.ok()) {
        const QString text = QStringLiteral("Cannot load the IODD: %1").arg(imported.error);
        showStatus(text);
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Load IODD"), text,
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("msgIoddError"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        Q_EMIT ioddProblem(text);
        return;
    }
    const IoddDocument& doc = imported.parsed.document;
    const DirectParameterIdentity device = m_model->identity();
    // A document for other IDs is not applied when the model knows the device's identity and no
    // showDevice came in between. For example, an IODD with vendor ID 0001 against a device
    // reporting 0002 gives only the message and ioddProblem. With no valid identity yet, the
    // document is applied.
    if (generation == m_generation && device.valid &&
        (device.vendorId != doc.vendorId || device.deviceId != doc.deviceId)) {
        const QString text =
            QStringLiteral("The IODD is kept for vendor ID %1, device ID %2; the device on this "
                           "port is vendor ID %3, device ID %4.")
                .arg(hexId(doc.vendorId, 4), hexId(doc.deviceId, 6), hexId(device.vendorId, 4),
                     hexId(device.deviceId, 6));
        showStatus(text);
        Q_EMIT ioddProblem(text);
        return;
    }
    // A successful import that ends after showDevice is dropped without a message.
    if (generation != m_generation)
        return;
    showStatus(QStringLiteral("IODD %1 loaded.").arg(QFileInfo(doc.fileName).fileName()));
    useDocument(imported.parsed);
}

// Commands with no confirmation text are sent at once. Others ask first, with Cancel as the
// default button so Enter does not send. Only the value is captured, and it is sent only when Yes
// closes the box.
void ParametersPage::askSystemCommand(const SystemCommand& command)
{
    if (command.confirmation.isEmpty()) {
        m_model->sendSystemCommand(command.value);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, command.caption,
                                QStringLiteral("%1\n\nSend \"%2\" to the device on port %3?")
                                    .arg(command.confirmation, command.caption)
                                    .arg(m_port),
                                QMessageBox::Yes | QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("msgConfirmSystemCommand"));
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    const quint8 value = command.value;
    connect(box, &QMessageBox::finished, this, [this, value](int result) {
        if (result == QMessageBox::Yes)
            m_model->sendSystemCommand(value);
    });
    box->open();
}
