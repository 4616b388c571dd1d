/*
 * Builds the confirmation shown before a write. setChanges passes the changes through
 * inWriteOrder, shows one line per remaining row, and enables Apply only when a row is left.
 * inWriteOrder is static, so it can be called without a dialog.
 */
#include "configuration/ApplyConfirmDialog.h"

#include "configuration/ChangeText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ApplyConfirmDialog::ApplyConfirmDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ApplyConfirmDialog"));
    setWindowTitle(QStringLiteral("Apply to master"));
    resize(640, 400);

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    lstChanges = new QListWidget(this);
    lstChanges->setObjectName(QStringLiteral("lstChanges"));
    lblNetworkLast = new QLabel(
        QStringLiteral("Network settings are written last: the master may then answer at its "
                       "new address only."),
        this);
    lblNetworkLast->setObjectName(QStringLiteral("lblNetworkLast"));
    lblNetworkLast->setWordWrap(true);

    btnApply = new QPushButton(QStringLiteral("Apply"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    connect(btnApply, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Apply accepts and Cancel rejects. Cancel is the default button, so pressing Enter closes the
    // dialog without writing.
    btnCancel->setDefault(true);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addWidget(lstChanges);
    layout->addWidget(lblNetworkLast);
    layout->addLayout(buttons);
}

QList<ConfigurationChange>
ApplyConfirmDialog::inWriteOrder(const QList<ConfigurationChange>& changes)
{
    QList<ConfigurationChange> rows;
    for (const ConfigurationChange& change : changes) {
        // Master rows are identity only. They are dropped before sorting, so they never reach the
        // list or the count.
        if (change.section != ConfigurationChange::Section::Master)
            rows.append(change);
    }
    // The block first, then each port's device in turn, the network last; within one port the
    // sections keep their declared order and the list's order stays.
    const auto key = [](const ConfigurationChange& c) {
        using Section = ConfigurationChange::Section;
        // All Block rows share one key, including the port -1 length row, and so do all Network
        // rows. Device, PinConfiguration and Parameter rows get the Device key plus their port, so
        // ports sort ascending while the section within a port is not part of the key.
        if (c.section == Section::Block || c.section == Section::Network)
            return std::pair(int(c.section), 0);
        return std::pair(int(Section::Device), c.port);
    };
    // The stable sort keeps rows with equal keys in input order. Example: Block p2, Parameter p1,
    // Network ip, Block p0, Device p0 have keys (1,0), (2,1), (5,0), (1,0), (2,0) and become Block
    // p2, Block p0, Device p0, Parameter p1, Network ip.
    std::stable_sort(rows.begin(), rows.end(),
                     [&key](const ConfigurationChange& a, const ConfigurationChange& b) {
                         return key(a) < key(b);
                     });
    return rows;
}

void ApplyConfirmDialog::setChanges(const QList<ConfigurationChange>& changes)
{
    const QList<ConfigurationChange> rows = inWriteOrder(changes);
    lstChanges->clear();
    for (const ConfigurationChange& change : rows) {
        // Each line runs from the master's value to the file's, which is the direction of the
        // write.
        lstChanges->addItem(QStringLiteral("%1: %2: %3 \u2192 %4")
                                .arg(ChangeText::port(change.port), ChangeText::field(change),
                                     ChangeText::value(change.masterValue),
                                     ChangeText::value(change.fileValue)));
    }
    lblSummary->setText(
        rows.isEmpty()
            ? QStringLiteral("Nothing to write: the master matches the file.")
            : QStringLiteral("%1 %2 will be written to the master, in this "
                             "order (now \u2192 from the file):")
                  .arg(rows.size())
                  .arg(rows.size() == 1 ? QStringLiteral("value") : QStringLiteral("values")));
    btnApply->setEnabled(!rows.isEmpty());
}
