#pragma once

#include "configuration/ConfigurationChange.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTableWidget;

// The differences between a configuration file and the connected master: one row per field
// (port, field, file value, master value). Not modal; "Copy" puts the table on the clipboard
// as tab-separated text.
class CompareDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CompareDialog(QWidget* parent = nullptr);

    // fileName names the file in the caption.
    void setChanges(const QList<ConfigurationChange>& changes, const QString& fileName = {});
    // Header line and one line per row, cells separated by tabs.
    QString tabSeparatedText() const;

    QTableWidget* tblChanges = nullptr;
    QLabel* lblNoDifferences = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void copyToClipboard();
};
