/*
 * Builds the scan dialog by hand, then drives one MasterScanner at a time. Scan parses the range
 * and makes the TCP session once, plus a hub on a free port for UDP, and keeps both for later
 * scans. Each scanner's found, progress and finished signals fill the table, the bar and the
 * status line. A non-null m_scanner is the only scanning state: updateButtons reads it, and Stop,
 * closing the dialog and the destructor delete it. Choosing a row emits addressChosen with its
 * Address cell and accepts the dialog.
 */
#include "app/FindMastersDialog.h"

#include "configuration/ValueText.h"
#include "session/AddressRange.h"
#include "session/SessionHub.h"
#include "session/SessionTcp.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Column order of tblMasters; addMaster fills cells in this order from its text list, and
// ColumnCount sizes the table.
enum Column
{
    ColAddress,
    ColOrderNumber,
    ColHardware,
    ColFirmware,
    ColMac,
    ColNetwork,
    ColumnCount
};

// Unanswered connections to absent hosts end here; a master on the local network accepts
// far sooner.
constexpr int kConnectTimeoutMs = 1000;

// Singular only for exactly one, so zero reads "0 masters found".
QString mastersText(int count)
{
    return count == 1 ? QStringLiteral("1 master found")
                      : QStringLiteral("%1 masters found").arg(count);
}

// The parse result is ignored; the sort key is whatever parseIpv4 leaves in value, which starts at
// 0.
quint32 ipv4Of(const QString& address)
{
    quint32 value = 0;
    ValueText::parseIpv4(address, &value);
    return value;
}

} // namespace

FindMastersDialog::FindMastersDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindMastersDialog"));
    setWindowTitle(QStringLiteral("Find masters"));

    auto* lblRange = new QLabel(QStringLiteral("Address range:"), this);
    edtRange = new QLineEdit(this);
    edtRange->setObjectName(QStringLiteral("edtRange"));
    edtRange->setPlaceholderText(QStringLiteral("192.168.0.0/24 or 192.168.0.1-192.168.0.254"));
    edtRange->setMaxLength(64);
    lblRange->setBuddy(edtRange);
    btnScan = new QPushButton(QStringLiteral("Scan"), this);
    btnScan->setObjectName(QStringLiteral("btnScan"));
    btnScan->setDefault(true);
    btnStop = new QPushButton(QStringLiteral("Stop"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(lblRange);
    rangeRow->addWidget(edtRange, 1);
    rangeRow->addWidget(btnScan);
    rangeRow->addWidget(btnStop);

    chkUdp = new QCheckBox(QStringLiteral("Probe over UDP instead of TCP"), this);
    chkUdp->setObjectName(QStringLiteral("chkUdp"));

    prgScan = new QProgressBar(this);
    prgScan->setObjectName(QStringLiteral("prgScan"));
    // A 0 to 1 range at 0 shows an empty bar instead of the busy animation a 0 to 0 range would
    // show.
    prgScan->setRange(0, 1);
    prgScan->setValue(0);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);

    tblMasters = new QTableWidget(0, ColumnCount, this);
    tblMasters->setObjectName(QStringLiteral("tblMasters"));
    tblMasters->setHorizontalHeaderLabels(
        {QStringLiteral("Address"), QStringLiteral("Order number"), QStringLiteral("Hardware"),
         QStringLiteral("Firmware"), QStringLiteral("MAC"), QStringLiteral("IP / mask / gateway")});
    tblMasters->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblMasters->setSelectionMode(QAbstractItemView::SingleSelection);
    tblMasters->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblMasters->verticalHeader()->setVisible(false);
    tblMasters->horizontalHeader()->setStretchLastSection(true);
    connect(tblMasters, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { useRow(row); });
    connect(tblMasters, &QTableWidget::itemSelectionChanged, this,
            &FindMastersDialog::updateButtons);

    btnUse = new QPushButton(QStringLiteral("Use"), this);
    btnUse->setObjectName(QStringLiteral("btnUse"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(btnUse);
    buttonRow->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rangeRow);
    layout->addWidget(chkUdp);
    layout->addWidget(prgScan);
    layout->addWidget(lblStatus);
    layout->addWidget(tblMasters, 1);
    layout->addLayout(buttonRow);
    resize(760, 420);

    connect(btnScan, &QPushButton::clicked, this, &FindMastersDialog::btnScanClick);
    connect(btnStop, &QPushButton::clicked, this, &FindMastersDialog::btnStopClick);
    connect(btnUse, &QPushButton::clicked, this, [this] { useRow(tblMasters->currentRow()); });
    connect(btnClose, &QPushButton::clicked, this, &FindMastersDialog::reject);
    updateButtons();
}

// The scanner holds raw pointers to m_tcp and m_hub, which are destroyed only after this body, so
// it is deleted here first.
FindMastersDialog::~FindMastersDialog()
{
    // The sessions go before the connections' thread.
    delete m_scanner;
    m_scanner = nullptr;
}

QString FindMastersDialog::defaultRange(const QString& adapterAddress,
                                        const QString& fallbackAddress)
{
    for (const QString& text : {adapterAddress, fallbackAddress}) {
        quint32 address = 0;
        if (ValueText::parseIpv4(text.trimmed(), &address))
            return ValueText::ipv4(address & 0xFFFFFF00u) + QStringLiteral("/24");
    }
    return QString();
}

// Use, Close and Escape all end here, so a running scan is stopped and its status written before
// the dialog closes.
void FindMastersDialog::done(int result)
{
    btnStopClick();
    QDialog::done(result);
}

void FindMastersDialog::btnScanClick()
{
    if (m_scanner != nullptr)
        return;
    AddressRange range;
    QString error;
    if (!AddressRange::parse(edtRange->text(), &range, &error)) {
        lblStatus->setText(error);
        return;
    }
    // A copy, so the checkbox only affects this scan and never the stored options.
    MasterScanner::Options options = m_options;
    options.overUdp = chkUdp->isChecked();
    if (options.overUdp) {
        // Any free port: the registration tells each master where to answer, and the
        // windows' port may already be taken by this tool.
        if (!m_hub)
            m_hub = std::make_unique<SessionHub>(quint16(0));
        // open is called on every UDP scan, also on a hub kept from an earlier one. A failure
        // returns before the table is cleared.
        if (!m_hub->open(&error)) {
            lblStatus->setText(error);
            return;
        }
    }
    // Old results are cleared only once the range and the hub are good, so a mistyped range keeps
    // the last list.
    tblMasters->setRowCount(0);
    // The TCP session is made on the first scan and reused. A hub kept from an earlier UDP scan is
    // still passed to a later TCP scan.
    if (!m_tcp)
        m_tcp = std::make_unique<SessionTcp>(kConnectTimeoutMs);
    m_scanner = new MasterScanner(m_tcp.get(), options, this, m_hub.get());
    connect(m_scanner, &MasterScanner::found, this, &FindMastersDialog::addMaster);
    connect(m_scanner, &MasterScanner::progress, this, &FindMastersDialog::showProgress);
    connect(m_scanner, &MasterScanner::finished, this, [this] {
        // Inside the scanner's own signal: it goes once the signal has returned.
        m_scanner->deleteLater();
        m_scanner = nullptr;
        endScan(QString());
    });
    // The bar and line start at zero of the range's size before any progress arrives from the
    // scanner.
    showProgress(0, int(range.count()));
    m_scanner->start(range);
    updateButtons();
}

// Also reached from done, where it does nothing unless a scan is running.
void FindMastersDialog::btnStopClick()
{
    if (m_scanner == nullptr)
        return;
    // Deleting the scanner closes its sessions at once; nothing more is sent.
    delete m_scanner;
    m_scanner = nullptr;
    endScan(QStringLiteral("Stopped. "));
}

void FindMastersDialog::endScan(const QString& outcome)
{
    // The counts are from the last progress signal, not the range size. For example: "Stopped. 40
    // of 254 addresses probed, 1 master found."
    lblStatus->setText(outcome + QStringLiteral("%1 of %2 addresses probed, %3.")
                                     .arg(m_done)
                                     .arg(m_total)
                                     .arg(mastersText(tblMasters->rowCount())));
    updateButtons();
}

void FindMastersDialog::showProgress(int done, int total)
{
    m_done = done;
    m_total = total;
    // The max with 1 keeps an empty range, with total 0, from turning the bar into a busy
    // indicator.
    prgScan->setRange(0, std::max(total, 1));
    prgScan->setValue(done);
    // No final period while running; endScan writes the line again with one.
    lblStatus->setText(QStringLiteral("%1 of %2 addresses probed, %3")
                           .arg(done)
                           .arg(total)
                           .arg(mastersText(tblMasters->rowCount())));
}

void FindMastersDialog::addMaster(const MasterIdentity& master)
{
    // Kept in address order while the answers come in any order.
    const quint32 key = ipv4Of(master.address);
    int row = 0;
    while (row < tblMasters->rowCount() && ipv4Of(tblMasters->item(row, ColAddress)->text()) < key)
        ++row;
    tblMasters->insertRow(row);
    const QString network = master.hasNetwork
                                ? QStringLiteral("%1 / %2 / %3")
                                      .arg(ValueText::ipv4(master.ip), ValueText::ipv4(master.mask),
                                           ValueText::ipv4(master.gateway))
                                : QString();
    const QStringList texts = {master.address,         master.orderNumber, master.hardwareVersion,
                               master.firmwareVersion, master.mac,         network};
    // Every cell of an incomplete answer carries the problem as a tooltip, whichever column the
    // pointer is on.
    for (int column = 0; column < ColumnCount; ++column) {
        auto* item = new QTableWidgetItem(texts.at(column));
        if (!master.complete())
            item->setToolTip(master.problem);
        tblMasters->setItem(row, column, item);
    }
}

void FindMastersDialog::useRow(int row)
{
    // Use with no current row passes -1, which ends here.
    if (row < 0 || row >= tblMasters->rowCount())
        return;
    const QString address = tblMasters->item(row, ColAddress)->text();
    Q_EMIT addressChosen(address);
    accept();
}

void FindMastersDialog::updateButtons()
{
    // Range, protocol and Scan are locked while a scan runs; Use depends only on a row being
    // selected.
    const bool scanning = m_scanner != nullptr;
    btnScan->setEnabled(!scanning);
    edtRange->setReadOnly(scanning);
    btnStop->setEnabled(scanning);
    chkUdp->setEnabled(!scanning);
    btnUse->setEnabled(!tblMasters->selectedItems().isEmpty());
}
