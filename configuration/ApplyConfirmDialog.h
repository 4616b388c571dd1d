#pragma once

#include "configuration/ConfigurationChange.h"

#include <QDialog>
#include <QList>

class QLabel;
class QListWidget;
class QPushButton;

// Asks before a configuration is written to a master: lists what will change in the order it
// will be written and warns that the network settings come last and may move the master.
// Open it with open(); accepted() means "Apply".
class ApplyConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ApplyConfirmDialog(QWidget* parent = nullptr);

    // Master identity rows are left out: they are never written.
    void setChanges(const QList<ConfigurationChange>& changes);
    // The rows in write order, as shown.
    static QList<ConfigurationChange> inWriteOrder(const QList<ConfigurationChange>& changes);

    QLabel* lblSummary = nullptr;
    QListWidget* lstChanges = nullptr;
    QLabel* lblNetworkLast = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;
};
