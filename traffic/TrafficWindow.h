#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TrafficItemModel;
class TrafficLog;

// The link's traffic as a table beside the other windows, not modal. Recording runs only
// while the window is shown: showing it sets its log as the link's traffic log, hiding or
// closing it sets none, so that a closed window costs the link nothing.
class TrafficWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TrafficWindow(QWidget* parent = nullptr);
    ~TrafficWindow() override;

    // Supplies the file for "Save capture…" instead of the file dialog; empty means cancelled.
    using FileChooser = std::function<QString()>;
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    std::shared_ptr<TrafficLog> log() const { return m_log; }
    TrafficItemModel* model() const { return m_model; }

    // Selected rows as tab-separated lines, oldest first.
    QString selectedText() const;
    void copySelection();
    void saveCapture();

    QComboBox* cbbKind = nullptr;
    QComboBox* cbbPort = nullptr;
    QLineEdit* edtFilter = nullptr;
    QPushButton* btnPause = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnSaveCapture = nullptr;
    QTableView* tblTraffic = nullptr;
    QLabel* lblStatus = nullptr;

Q_SIGNALS:
    // A capture has been written, or could not be; error is the system's text.
    void captureSaved(const QString& path, bool ok, const QString& error);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyFilter();
    void setRecording(bool on);
    void writeCapture(const QString& path);
    void updateStatus();

    std::shared_ptr<TrafficLog> m_log;
    TrafficItemModel* m_model = nullptr;
    FileChooser m_fileChooser;
    bool m_recording = false;
    bool m_saving = false;
    QString m_saveMessage;
};
