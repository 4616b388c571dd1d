#pragma once

#include "deviceparameters/IoddDocument.h"
#include "deviceparameters/ParameterEntry.h"
#include "deviceparameters/ParameterRequest.h"
#include "deviceparameters/ParameterWrite.h"
#include "deviceparameters/StandardObjects.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

// The parameters of one device and their live state, without widgets. Sends one ISDU request
// at a time through the sender and takes the answers as plain calls, so that a page, a file
// applier or a command line can drive it. Frames carry no transaction number: a read answer
// belongs to the request it answers by index and subindex, a write acknowledgement to the
// write in flight.
class ParameterModel : public QObject
{
    Q_OBJECT
public:
    using Sender = std::function<void(const ParameterRequest&)>;

    explicit ParameterModel(QObject* parent = nullptr);

    void setSender(Sender sender) { m_sender = std::move(sender); }
    // Time to wait for an answer, and how often a request is sent again before it fails.
    void setAnswerTimeout(int ms) { m_timer.setInterval(ms); }
    int answerTimeout() const { return m_timer.interval(); }
    void setResends(int resends) { m_resends = resends; }

    // The standard objects only, all unread; drops every queued request.
    void resetToStandard();
    // The IODD's variables and the standard objects it does not describe. Values already
    // read are kept where the index stays.
    void setDocument(const IoddDocument& document);
    const IoddDocument& document() const { return m_document; }
    // The variables a device with this IODD has: the IODD's, then the standard objects it does
    // not describe; the standard objects alone for an invalid document.
    static QList<ParameterVariable> variablesOf(const IoddDocument& document);
    bool hasDocument() const { return m_document.isValid(); }
    // Vendor and device ID from the last read of Direct Parameter Page 1.
    DirectParameterIdentity identity() const { return m_identity; }

    int count() const { return int(m_entries.size()); }
    const ParameterEntry& entry(int row) const { return m_entries.at(row); }
    // Row of (index, subindex); -1 when there is none.
    int rowOf(quint16 index, quint8 subindex = 0) const;

    // Queues a read of every readable variable (Direct Parameter Page 1 first).
    void readAll();
    // Queues a read of every readable variable not read yet.
    void readUnread();
    // Queues a read of the row's variable.
    void read(int row);
    // Checks text against the row's access rights, type and ranges; on success returns the
    // request that would write it, else nullopt and the reason.
    std::optional<ParameterRequest> checkWrite(int row, const QString& text, QString* reason) const;
    // Checks and queues a write followed by a read-back; returns the refusal, empty if queued.
    QString write(int row, const QString& text);
    void sendSystemCommand(quint8 value);
    // Drops the queue and forgets the request in flight.
    void cancel();
    bool isBusy() const { return m_busy; }
    int queued() const { return int(m_queue.size()); }

    // Answers. Each returns false when the answer does not belong to the request in flight.
    bool onIsduRead(quint16 index, quint8 subindex, const QByteArray& data);
    bool onIsduWriteAck();
    // The request in flight is given up.
    void onNoAnswer();

Q_SIGNALS:
    void entryChanged(int row);
    void entriesReset();
    void busyChanged(bool busy);
    void identityRead(quint16 vendorId, quint32 deviceId);
    // Outcome of a system command or of a whole write, for a status line.
    void message(const QString& text);
    // Every write and system command sent, once its outcome is known.
    void writeFinished(const ParameterWrite& write);

private:
    struct Job
    {
        enum class Purpose
        {
            Read,
            Write,
            ReadBack,
            SystemCommand,
        };
        Purpose purpose = Purpose::Read;
        ParameterRequest request;
        // The row the job is for, by key, since rows are rebuilt when an IODD arrives.
        quint16 index = 0;
        quint8 entrySubindex = 0;
        // What a read-back must show, as decoded text of the written row.
        QVariant expected;
        QString writtenText;
        // The row's value text when the write was asked for.
        QString oldText;
    };

    void rebuild(const QList<ParameterVariable>& variables);
    void enqueue(const Job& job, bool first = false);
    void sendNext();
    void finishCurrent();
    void applyRead(int row, const QByteArray& data);
    void setWholeState(int row, ParameterEntry::State state, const QString& error);
    void compareReadBack(const Job& job);
    void reportWrite(const Job& job, ParameterWrite::Outcome outcome,
                     const QString& readBackText = QString());
    void onTimer();
    void setBusy(bool busy);
    QVariant decodedValue(int row) const;
    int jobRow(const Job& job) const { return rowOf(job.index, job.entrySubindex); }
    static quint32 key(quint16 index, quint8 subindex) { return quint32(index) << 8 | subindex; }

    Sender m_sender;
    QList<ParameterEntry> m_entries;
    QHash<quint32, int> m_rowByKey;
    bool m_sending = false;
    bool m_busy = false;
    IoddDocument m_document;
    DirectParameterIdentity m_identity;
    QList<Job> m_queue;
    std::optional<Job> m_current;
    QTimer m_timer;
    int m_resends = 2;
    int m_sendsLeft = 0;
};
