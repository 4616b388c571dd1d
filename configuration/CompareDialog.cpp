/*
 * Shows a ConfigurationDiff result as a read-only table whose rows keep the given order. When
 * there are no rows, a label replaces the table. Copy rebuilds its text from the table cells
 * rather than from the changes, so it copies exactly what is shown.
 */
#include "configuration/CompareDialog.h"

#include "configuration/ChangeText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// These serve both as the table's column titles and as the first copied line. The cell order built
// in setChanges must match them.
const QStringList kHeaders = {QStringLiteral("Port"), QStringLiteral("Field"),
                              QStringLiteral("File value"), QStringLiteral("Master value")};

// A cell must not break the line or the column it is copied into.
QString cellText(QString text)
{
    // Example: a value "a\tb" would otherwise split into two columns where the text is pasted.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

CompareDialog::CompareDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CompareDialog"));
    setWindowTitle(QStringLiteral("Compare with master"));
    setModal(false);
    resize(720, 420);

    // The table starts with zero rows; setChanges sizes it.
    tblChanges = new QTableWidget(0, int(kHeaders.size()), this);
    tblChanges->setObjectName(QStringLiteral("tblChanges"));
    tblChanges->setHorizontalHeaderLabels(kHeaders);
    tblChanges->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblChanges->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblChanges->verticalHeader()->setVisible(false);
    tblChanges->horizontalHeader()->setStretchLastSection(true);

    lblNoDifferences =
        new QLabel(QStringLiteral("No differences: the master matches the file."), this);
    lblNoDifferences->setObjectName(QStringLiteral("lblNoDifferences"));
    lblNoDifferences->setVisible(false);

    btnCopy = new QPushButton(QStringLiteral("Copy"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    connect(btnCopy, &QPushButton::clicked, this, &CompareDialog::copyToClipboard);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblNoDifferences);
    layout->addWidget(tblChanges);
    layout->addLayout(buttons);
}

void CompareDialog::setChanges(const QList<ConfigurationChange>& changes, const QString& fileName)
{
    setWindowTitle(fileName.isEmpty() ? QStringLiteral("Compare with master")
                                      : QStringLiteral("Compare %1 with master").arg(fileName));
    // Dropping to zero rows first removes every item left from an earlier call before the new rows
    // are created.
    tblChanges->setRowCount(0);
    tblChanges->setRowCount(int(changes.size()));
    for (int row = 0; row < changes.size(); ++row) {
        const ConfigurationChange& change = changes[row];
        // Here the file value comes before the master value, the reverse of the confirm dialog's
        // list.
        const QString cells[] = {ChangeText::port(change.port), ChangeText::field(change),
                                 ChangeText::value(change.fileValue),
                                 ChangeText::value(change.masterValue)};
        for (int column = 0; column < int(std::size(cells)); ++column)
            tblChanges->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    tblChanges->resizeColumnsToContents();
    // With no rows, the table is hidden and Copy is disabled, so only the no-differences label
    // shows.
    lblNoDifferences->setVisible(changes.isEmpty());
    tblChanges->setVisible(!changes.isEmpty());
    btnCopy->setEnabled(!changes.isEmpty());
}

QString CompareDialog::tabSeparatedText() const
{
    // The header line is always written, so an empty table still copies one line.
    QString text = kHeaders.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (int row = 0; row < tblChanges->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < tblChanges->columnCount(); ++column) {
            const QTableWidgetItem* item = tblChanges->item(row, column);
            // A cell without an item copies as an empty field, so the columns stay aligned.
            cells << cellText(item != nullptr ? item->text() : QString());
        }
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

void CompareDialog::copyToClipboard()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(tabSeparatedText());
}
