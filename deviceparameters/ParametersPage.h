#pragma once

#include "deviceparameters/IoddStore.h"
#include "deviceparameters/ParameterRequest.h"
#include "deviceparameters/SystemCommands.h"

#include <QWidget>

#include <functional>

class ParameterItemModel;
class ParameterModel;
class QLabel;
class QPushButton;
class QTreeView;
struct IoddParseResult;

// The "Parameters" page of the device dialog: the device's parameters by name, from the
// standard objects and, where one is imported, its IODD. Sends ISDU frames through the frame
// sender and takes the answers as plain calls, so that the dialog only forwards them.
class ParametersPage : public QWidget
{
    Q_OBJECT
public:
    using FrameSender = std::function<void(const quint8* frame, quint32 len)>;

    explicit ParametersPage(QWidget* parent = nullptr);
    ~ParametersPage() override;

    void setFrameSender(FrameSender sender) { m_sender = std::move(sender); }
    // Where imported IODDs are kept (tests use a temporary folder).
    void setIoddStore(const IoddStore& store) { m_store = store; }
    const IoddStore& ioddStore() const { return m_store; }
    // A device on a port: standard objects, nothing read yet; reads all once the page is
    // shown (at once when it is visible).
    void showDevice(quint8 port);
    quint8 port() const { return m_port; }

    // Answers for the device dialog to forward. Each returns false when the answer is not
    // one the page waits for, so that the dialog handles it as before.
    bool onIsduRead(quint16 index, quint8 subindex, const QByteArray& data);
    bool onIsduWriteAck();
    // The request in flight will get no answer.
    void onNoAnswer();

    // Imports an IODD file or package off the GUI thread, as "Load IODD…" does.
    void importIodd(const QString& path);

    ParameterModel* model() const { return m_model; }
    ParameterItemModel* itemModel() const { return m_items; }

    QTreeView* treeParameters = nullptr;
    QPushButton* btnReadAll = nullptr;
    QPushButton* btnReadOne = nullptr;
    QPushButton* btnWriteOne = nullptr;
    QPushButton* btnLoadIodd = nullptr;
    QLabel* lblIodd = nullptr;
    QLabel* lblParameterStatus = nullptr;

Q_SIGNALS:
    // An IODD now describes the device's parameters.
    void ioddApplied(const QString& fileName);
    // An import or a lookup ended without an IODD in use; the text says why.
    void ioddProblem(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void send(const ParameterRequest& request);
    void onIdentity(quint16 vendorId, quint32 deviceId);
    void useDocument(const IoddParseResult& parsed);
    void importFinished(const IoddStore::Imported& imported, quint64 generation);
    void askSystemCommand(const SystemCommand& command);
    void showStatus(const QString& text);
    void chooseIoddFile();
    int currentEntryRow() const;

    ParameterModel* m_model = nullptr;
    ParameterItemModel* m_items = nullptr;
    FrameSender m_sender;
    IoddStore m_store;
    quint8 m_port = 0;
    bool m_readOnShow = false;
    // Answers of file work started for an earlier device are dropped.
    quint64 m_generation = 0;
};
