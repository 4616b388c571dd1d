/*
 * Builds the traffic window, with filter controls, a table over a TrafficItemModel and a status
 * line. Recording follows visibility: showing the window passes the shared TrafficLog to
 * SetTrafficLog and starts the model's timer. Hiding it (but not minimising it), closing it or
 * destroying it passes null and stops the timer. Pause only stops the timer, so the table stands
 * still while recording goes on. Saving a capture copies the log on the GUI thread and writes the
 * file on the thread pool, one save at a time.
 */
#include "traffic/TrafficWindow.h"

#include "link/LinkTraffic.h"
#include "traffic/FrameDescriber.h"
#include "traffic/PcapngWriter.h"
#include "traffic/TrafficItemModel.h"
#include "traffic/TrafficLog.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

struct SaveResult
{
    bool ok = false;
    int frames = 0;
    QString error;
};

// The kind filter offers these kinds in this order; each item's data is the enum's integer value,
// which applyFilter reads back.
constexpr FrameDescriber::Kind kKinds[] = {
    FrameDescriber::Kind::Registration,
    FrameDescriber::Kind::OrderNo,
    FrameDescriber::Kind::HardwareVersion,
    FrameDescriber::Kind::FirmwareVersion,
    FrameDescriber::Kind::Mac,
    FrameDescriber::Kind::Network,
    FrameDescriber::Kind::PortFunctionBlock,
    FrameDescriber::Kind::Isdu,
    FrameDescriber::Kind::Identity,
    FrameDescriber::Kind::Unknown,
    FrameDescriber::Kind::Malformed,
};

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

TrafficWindow::TrafficWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), m_log(std::make_shared<TrafficLog>())
{
    setObjectName(QStringLiteral("frmTraffic"));
    setWindowTitle(QStringLiteral("Traffic"));
    resize(980, 520);
    m_model = new TrafficItemModel(m_log, this);

    cbbKind = new QComboBox(this);
    cbbKind->setObjectName(QStringLiteral("cbbKind"));
    // Data -1 means no kind filter, and applyFilter then leaves Filter::kind empty.
    cbbKind->addItem(QStringLiteral("All kinds"), -1);
    for (FrameDescriber::Kind kind : kKinds)
        cbbKind->addItem(FrameDescriber::kindName(kind), int(kind));
    cbbPort = new QComboBox(this);
    cbbPort->setObjectName(QStringLiteral("cbbPort"));
    // -1 matches Filter's meaning of any port, and 0..7 match the port index that classify
    // reports.
    cbbPort->addItem(QStringLiteral("All ports"), -1);
    for (int port = 0; port < 8; ++port)
        cbbPort->addItem(QStringLiteral("Port %1").arg(port), port);
    edtFilter = new QLineEdit(this);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    edtFilter->setPlaceholderText(QStringLiteral("Text in meaning, peer or hex"));
    edtFilter->setClearButtonEnabled(true);
    btnPause = makeButton(this, "btnPause", QStringLiteral("Pause"));
    btnPause->setCheckable(true);
    btnClear = makeButton(this, "btnClear", QStringLiteral("Clear"));
    btnCopy = makeButton(this, "btnCopy", QStringLiteral("Copy"));
    btnSaveCapture = makeButton(this, "btnSaveCapture", QStringLiteral("Save capture\u2026"));

    tblTraffic = new QTableView(this);
    tblTraffic->setObjectName(QStringLiteral("tblTraffic"));
    tblTraffic->setModel(m_model);
    tblTraffic->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblTraffic->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tblTraffic->setWordWrap(false);
    tblTraffic->setAlternatingRowColors(true);
    tblTraffic->verticalHeader()->hide();
    // Fixed heights and widths: a view must not measure a hundred thousand rows.
    tblTraffic->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tblTraffic->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    tblTraffic->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    tblTraffic->horizontalHeader()->setStretchLastSection(true);
    // These set widths for the first five columns; the last column, Hex, stretches to the window's
    // edge.
    const int widths[] = {80, 70, 70, 130, 380};
    for (int c = 0; c < int(std::size(widths)); ++c)
        tblTraffic->setColumnWidth(c, widths[c]);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(cbbKind);
    bar->addWidget(cbbPort);
    bar->addWidget(edtFilter, 1);
    bar->addWidget(btnPause);
    bar->addWidget(btnClear);
    bar->addWidget(btnCopy);
    bar->addWidget(btnSaveCapture);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(tblTraffic, 1);
    layout->addWidget(lblStatus);

    connect(cbbKind, &QComboBox::currentIndexChanged, this, &TrafficWindow::applyFilter);
    connect(cbbPort, &QComboBox::currentIndexChanged, this, &TrafficWindow::applyFilter);
    connect(edtFilter, &QLineEdit::textChanged, this, &TrafficWindow::applyFilter);
    // Un-pausing restarts the timer only while recording, so a hidden window stays stopped.
    connect(btnPause, &QPushButton::toggled, this, [this](bool paused) {
        if (paused)
            m_model->stop();
        else if (m_recording)
            m_model->start();
        updateStatus();
    });
    connect(btnClear, &QPushButton::clicked, this, [this] {
        m_model->clear();
        updateStatus();
    });
    connect(btnCopy, &QPushButton::clicked, this, &TrafficWindow::copySelection);
    connect(btnSaveCapture, &QPushButton::clicked, this, &TrafficWindow::saveCapture);
    // The newest rows stay in sight unless the user has scrolled away from them.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        QScrollBar* bar = tblTraffic->verticalScrollBar();
        // This is checked before the rows arrive, while the maximum still reflects the old rows;
        // being within 2 steps of the bottom counts as being at it.
        tblTraffic->setProperty("followNewest", bar->value() >= bar->maximum() - 2);
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (tblTraffic->property("followNewest").toBool())
            tblTraffic->scrollToBottom();
        updateStatus();
    });
    updateStatus();
}

TrafficWindow::~TrafficWindow()
{
    // Stops the timer and passes null to SetTrafficLog before the model and the window's share of
    // the log go away.
    setRecording(false);
}

void TrafficWindow::showEvent(QShowEvent* event)
{
    setRecording(true);
    QWidget::showEvent(event);
}

void TrafficWindow::hideEvent(QHideEvent* event)
{
    // A minimised window is hidden too; it goes on recording until it is closed.
    if (!isMinimized())
        setRecording(false);
    QWidget::hideEvent(event);
}

void TrafficWindow::closeEvent(QCloseEvent* event)
{
    setRecording(false);
    QWidget::closeEvent(event);
}

void TrafficWindow::setRecording(bool on)
{
    // Calls that repeat the current state do nothing, so show, hide, close and the destructor can
    // all call this.
    if (on == m_recording)
        return;
    m_recording = on;
    SetTrafficLog(on ? m_log : nullptr);
    if (on && !btnPause->isChecked())
        m_model->start();
    else
        m_model->stop();
    // One last batch picks up records that arrived after the final tick, so a stopped table ends
    // with everything the filter accepts.
    if (!on)
        m_model->takeNewRecords();
    updateStatus();
}

void TrafficWindow::applyFilter()
{
    TrafficLog::Filter filter;
    const int kind = cbbKind->currentData().toInt();
    // -1 from "All kinds" leaves the filter without a kind.
    if (kind >= 0)
        filter.kind = FrameDescriber::Kind(kind);
    filter.port = cbbPort->currentData().toInt();
    // Trimming means a filter of only spaces is empty and matches every record.
    filter.text = edtFilter->text().trimmed();
    m_model->setFilter(filter);
    // setFilter rebuilds every row, so the view jumps to the newest.
    tblTraffic->scrollToBottom();
    updateStatus();
}

QString TrafficWindow::selectedText() const
{
    QList<int> rows;
    for (const QModelIndex& index : tblTraffic->selectionModel()->selectedRows())
        rows << index.row();
    // selectedRows lists rows in the order they were selected; sorting makes the copy follow table
    // order.
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (int row : rows)
        lines << m_model->rowText(row);
    return lines.join(QLatin1Char('\n'));
}

void TrafficWindow::copySelection()
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text + QLatin1Char('\n'));
}

void TrafficWindow::saveCapture()
{
    // A click while a save runs is ignored, and the button stays disabled until the watcher
    // finishes.
    if (m_saving)
        return;
    // When m_fileChooser is set, it gives the path synchronously instead of the dialog; an empty
    // path cancels.
    if (m_fileChooser) {
        const QString path = m_fileChooser();
        if (!path.isEmpty())
            writeCapture(path);
        return;
    }
    auto* dialog = new QFileDialog(this, QStringLiteral("Save capture"));
    dialog->setObjectName(QStringLiteral("dlgCaptureFile"));
    // open() is non-modal, the dialog deletes itself when it closes, and the path arrives through
    // fileSelected.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(
        {QStringLiteral("pcapng captures (*.pcapng)"), QStringLiteral("All files (*)")});
    dialog->setDefaultSuffix(QStringLiteral("pcapng"));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!path.isEmpty())
            writeCapture(path);
    });
    dialog->open();
}

void TrafficWindow::writeCapture(const QString& path)
{
    m_saving = true;
    btnSaveCapture->setEnabled(false);
    // The whole log, whatever the filter shows; the copy is taken now, the file written on the
    // pool.
    const QList<TrafficRecord> records = m_log->records();
    const qint64 start = m_log->startEpochUs();
    // The watcher is parented to the window and deleted after its result has been read.
    auto* watcher = new QFutureWatcher<SaveResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        const SaveResult result = watcher->result();
        m_saving = false;
        btnSaveCapture->setEnabled(true);
        m_saveMessage = result.ok ? QStringLiteral("%1 frames saved to %2")
                                        .arg(result.frames)
                                        .arg(QDir::toNativeSeparators(path))
                                  : QStringLiteral("The capture could not be saved to %1: %2")
                                        .arg(QDir::toNativeSeparators(path), result.error);
        updateStatus();
        Q_EMIT captureSaved(path, result.ok, result.error);
    });
    // The lambda captures the list by value, so the pool thread works on its own copy while the
    // log keeps changing.
    watcher->setFuture(QtConcurrent::run([records, start, path] {
        SaveResult result;
        // Counts only the records that pass the writer's kMaxPayload rule, so skipped records are
        // not reported; handshake packets that the writer adds are not counted either.
        result.frames = int(std::count_if(records.cbegin(), records.cend(), [](const auto& r) {
            return r.bytes.size() <= PcapngWriter::kMaxPayload;
        }));
        result.ok = PcapngWriter::save(path, records, start, &result.error);
        return result;
    }));
}

void TrafficWindow::updateStatus()
{
    QString text = QStringLiteral("%1 shown, %2 in the history (at most %3)")
                       .arg(m_model->rowCount())
                       .arg(m_log->size())
                       .arg(m_log->capacity());
    // "Not recording" takes precedence over "paused", since a window that is not recording takes
    // nothing in either way.
    if (!m_recording)
        text += QStringLiteral("; not recording");
    else if (btnPause->isChecked())
        text += QStringLiteral("; paused");
    // The last save's message stays in the status line until the next save replaces it.
    if (!m_saveMessage.isEmpty())
        text += QStringLiteral(". ") + m_saveMessage;
    lblStatus->setText(text);
}
