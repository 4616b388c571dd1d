/*
 * Keeps the device's parameter rows and runs their ISDU traffic one request at a time. rebuild
 * lays out each variable as a whole row followed directly by one row per record item, and
 * m_rowByKey maps (index, subindex) to a row; jobs find their rows through that key, so they still
 * work after a rebuild. Public calls queue jobs through enqueue, sendNext hands the head of the
 * queue to the sender and arms the timer, and the answer calls (onIsduRead, onIsduWriteAck) or the
 * timer (onTimer, onNoAnswer) end the job and send the next. An acknowledged write of a readable
 * row is followed at the front of the queue by a read-back, which compareReadBack checks and
 * reportWrite announces through writeFinished.
 */
#include "deviceparameters/ParameterModel.h"

#include "deviceparameters/SystemCommands.h"
#include "deviceparameters/ValueCodec.h"
#include "protocol/uProtocol.h"

#include <QSet>

namespace {

using State = ParameterEntry::State;

} // namespace

ParameterModel::ParameterModel(QObject* parent) : QObject(parent)
{
    // The timer is single-shot and restarted for each send and each resend; 1500 ms is only the
    // default, which setAnswerTimeout can change.
    m_timer.setSingleShot(true);
    m_timer.setInterval(1500);
    connect(&m_timer, &QTimer::timeout, this, &ParameterModel::onTimer);
    // Starts with the standard objects alone, as resetToStandard does, so rows exist before any
    // IODD is set.
    rebuild(StandardObjects::variables());
}

int ParameterModel::rowOf(quint16 index, quint8 subindex) const
{
    // For example, rowOf(16, 2) looks up 16 << 8 | 2 = 4098; a missing key yields -1.
    return m_rowByKey.value(key(index, subindex), -1);
}

void ParameterModel::rebuild(const QList<ParameterVariable>& variables)
{
    m_entries.clear();
    m_rowByKey.clear();
    for (const ParameterVariable& v : variables) {
        // Only the first variable with a given index gets rows; later ones with the same index are
        // skipped.
        if (m_rowByKey.contains(key(v.index, 0)))
            continue;
        // Item rows are appended right after their whole row, so a record and its items form one
        // contiguous block; applyRead and setWholeState walk forward from the whole row and rely
        // on this.
        const int whole = int(m_entries.size());
        ParameterEntry e;
        e.variable = v;
        m_rowByKey.insert(key(v.index, 0), whole);
        m_entries.append(e);
        // Only records get item rows; a variable without a type stays a lone whole row.
        if (!v.type || v.type->kind != DataType::Kind::Record)
            continue;
        for (const RecordItem& item : v.type->items) {
            ParameterEntry child;
            child.variable = v;
            child.subindex = item.subindex;
            child.parent = whole;
            m_rowByKey.insert(key(v.index, item.subindex), int(m_entries.size()));
            m_entries.append(child);
        }
    }
}

void ParameterModel::resetToStandard()
{
    // cancel runs first, so the queue and the request in flight are dropped and Pending rows
    // settle before the rows are replaced.
    cancel();
    m_document = IoddDocument();
    m_identity = DirectParameterIdentity();
    rebuild(StandardObjects::variables());
    Q_EMIT entriesReset();
}

QList<ParameterVariable> ParameterModel::variablesOf(const IoddDocument& document)
{
    QList<ParameterVariable> variables = document.variables;
    // A standard object is added only when the document has no variable at its index, so the
    // IODD's description of that index wins; the document's variables keep their order and come
    // first.
    for (const ParameterVariable& standard : StandardObjects::variables()) {
        if (document.variable(standard.index) == nullptr)
            variables.append(standard);
    }
    return variables;
}

void ParameterModel::setDocument(const IoddDocument& document)
{
    QHash<quint16, QByteArray> readValues;
    QSet<quint16> noValue;
    // Only whole rows are saved, keyed by index: Read and Failed rows keep their octets, and
    // NoValue rows are remembered as empty answers. Pending and Unread rows are not carried over.
    for (const ParameterEntry& e : std::as_const(m_entries)) {
        if (e.parent >= 0)
            continue;
        if (e.state == State::Read || e.state == State::Failed)
            readValues.insert(e.variable.index, e.octets);
        else if (e.state == State::NoValue)
            noValue.insert(e.variable.index);
    }
    m_document = document;
    rebuild(variablesOf(document));
    // The saved octets are decoded again through applyRead with the new document's types, so a
    // value that failed under the standard type may now read fine, and item rows are filled from
    // it. Indices the new rows lack are never looked up.
    for (int row = 0; row < count(); ++row) {
        const quint16 index = m_entries.at(row).variable.index;
        if (m_entries.at(row).parent >= 0)
            continue;
        if (readValues.contains(index))
            applyRead(row, readValues.value(index));
        else if (noValue.contains(index))
            applyRead(row, QByteArray());
    }
    // rebuild made fresh entries, so the rows of queued or in-flight reads and read-backs are
    // marked Pending again, as enqueue did before. Write and system-command jobs never set
    // Pending, so they are left out.
    const auto markPending = [this](const Job& job) {
        const int row = jobRow(job);
        if (row >= 0 && job.purpose != Job::Purpose::Write &&
            job.purpose != Job::Purpose::SystemCommand)
            m_entries[row].state = State::Pending;
    };
    for (const Job& job : std::as_const(m_queue))
        markPending(job);
    if (m_current)
        markPending(*m_current);
    Q_EMIT entriesReset();
}

void ParameterModel::readAll()
{
    // Page 1 is queued first so the identity arrives before the rest; the loop skips it so it is
    // not asked for twice.
    const int page = rowOf(StandardObjects::kDirectParameterPage1);
    if (page >= 0)
        read(page);
    for (int row = 0; row < count(); ++row) {
        if (row != page && m_entries.at(row).parent < 0)
            read(row);
    }
}

void ParameterModel::readUnread()
{
    for (int row = 0; row < count(); ++row) {
        const ParameterEntry& e = m_entries.at(row);
        // Pending, Failed and NoValue rows are left alone; only the Unread state triggers a read.
        if (e.parent < 0 && e.state == State::Unread)
            read(row);
    }
}

void ParameterModel::read(int row)
{
    if (row < 0 || row >= count())
        return;
    // An item row reads its whole record: the request always uses subindex 0 and the whole row's
    // access rights.
    const int whole = m_entries.at(row).parent >= 0 ? m_entries.at(row).parent : row;
    const ParameterVariable& v = m_entries.at(whole).variable;
    if (!v.readable())
        return;
    Job job;
    job.purpose = Job::Purpose::Read;
    job.request = {ParameterRequest::Kind::Read, v.index, 0, {}};
    job.index = v.index;
    // A read equal to one still in the queue is dropped; the request in flight is not compared, so
    // it can be queued once more.
    for (const Job& queued : std::as_const(m_queue)) {
        if (queued.request == job.request)
            return;
    }
    enqueue(job);
}

std::optional<ParameterRequest> ParameterModel::checkWrite(int row, const QString& text,
                                                           QString* reason) const
{
    // reason must point to a string; it is written on every refusal and left untouched on success.
    if (row < 0 || row >= count()) {
        *reason = QStringLiteral("no such parameter");
        return std::nullopt;
    }
    const ParameterEntry& e = m_entries.at(row);
    if (!e.writable()) {
        *reason = QStringLiteral("%1 is read-only").arg(e.name());
        return std::nullopt;
    }
    ParameterRequest request{ParameterRequest::Kind::Write, e.variable.index, 0, {}};
    EncodedValue encoded;
    if (e.parent >= 0) {
        const ParameterEntry& whole = m_entries.at(e.parent);
        const DataType& record = *whole.variable.type;
        // Items go one of two ways. With subindex access the item is encoded alone and sent to its
        // subindex; without it the whole record is rebuilt from the last read octets with the item
        // replaced, which needs the record in the Read state.
        if (record.subindexAccessSupported) {
            encoded = ValueCodec::encodeItem(record, e.subindex, text);
            request.subindex = e.subindex;
        } else if (whole.state != State::Read) {
            encoded.reason = QStringLiteral("read %1 first: its items are written together")
                                 .arg(whole.variable.name);
        } else {
            encoded = ValueCodec::replaceItem(record, whole.octets, e.subindex, text);
        }
    } else if (e.type() == nullptr) {
        encoded.reason = QStringLiteral("%1 has no type").arg(e.name());
    } else {
        encoded = ValueCodec::encode(*e.type(), text);
    }
    // The limit is checked after encoding, so an oversized value is refused with its encoded size
    // and the limit in the reason.
    if (encoded.ok && encoded.octets.size() > kMaxIsduWriteData) {
        encoded.ok = false;
        encoded.reason = QStringLiteral("the value takes %1 octets, at most %2 can be written")
                             .arg(encoded.octets.size())
                             .arg(kMaxIsduWriteData);
    }
    if (!encoded.ok) {
        *reason = encoded.reason;
        return std::nullopt;
    }
    request.data = encoded.octets;
    return request;
}

QString ParameterModel::write(int row, const QString& text)
{
    QString reason;
    const std::optional<ParameterRequest> request = checkWrite(row, text, &reason);
    // An out-of-range row has no entry to mark, so checkWrite's reason is returned with nothing
    // else changed.
    if (row < 0 || row >= count())
        return reason;
    ParameterEntry& e = m_entries[row];
    // Each new attempt clears the last read-back mismatch, even one that is refused; a refusal
    // goes into error and is shown through entryChanged.
    e.mismatch.clear();
    if (!request) {
        e.error = reason;
        Q_EMIT entryChanged(row);
        return reason;
    }
    e.error.clear();
    Job job;
    job.purpose = Job::Purpose::Write;
    job.request = *request;
    job.index = e.variable.index;
    job.entrySubindex = e.subindex;
    job.writtenText = text.trimmed();
    // oldText is the value shown before this write; writeFinished reports it later.
    job.oldText = e.valueText;
    const DataType* type = e.type();
    // When an item is written as part of its whole record, the request data holds the whole
    // record, so the item is encoded again on its own; decoding that with the row's type gives the
    // value compareReadBack expects from decodedValue.
    const QByteArray standalone =
        e.parent >= 0
            ? ValueCodec::encodeItem(*m_entries.at(e.parent).variable.type, e.subindex, text).octets
            : request->data;
    job.expected = ValueCodec::decode(*type, standalone).value;
    Q_EMIT entryChanged(row);
    enqueue(job);
    return {};
}

void ParameterModel::sendSystemCommand(quint8 value)
{
    Job job;
    job.purpose = Job::Purpose::SystemCommand;
    job.request = {ParameterRequest::Kind::Write, StandardObjects::kSystemCommand, 0,
                   QByteArray(1, char(value))};
    job.index = StandardObjects::kSystemCommand;
    // Falls back to hex text, so 130 gives "0x82"; an offered command with the same value replaces
    // it with its caption, and the last match wins.
    job.writtenText = QStringLiteral("0x%1").arg(QString::number(value, 16).toUpper());
    for (const SystemCommand& command : SystemCommands::offered()) {
        if (command.value == value)
            job.writtenText = command.caption;
    }
    // System commands skip the duplicate check that reads use, so each call sends one.
    enqueue(job);
}

void ParameterModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

void ParameterModel::cancel()
{
    m_queue.clear();
    m_current.reset();
    m_timer.stop();
    for (int row = 0; row < count(); ++row) {
        ParameterEntry& e = m_entries[row];
        // Pending rows go back to Read when they hold octets, else to Unread; a Failed or NoValue
        // state from before the read is not restored, and dropped writes get no writeFinished.
        if (e.state == State::Pending) {
            e.state = e.octets.isEmpty() ? State::Unread : State::Read;
            Q_EMIT entryChanged(row);
        }
    }
    setBusy(false);
}

void ParameterModel::enqueue(const Job& job, bool first)
{
    // Only reads and read-backs mark the row Pending, and they keep its current error text; writes
    // leave the shown state as it is.
    if (job.purpose == Job::Purpose::Read || job.purpose == Job::Purpose::ReadBack) {
        const int row = jobRow(job);
        if (row >= 0)
            setWholeState(row, State::Pending, m_entries.at(row).error);
    }
    // first puts the job at the head of the queue; the read-back uses it so that it follows its
    // write before any other queued job.
    if (first)
        m_queue.prepend(job);
    else
        m_queue.append(job);
    if (!m_current)
        sendNext();
}

void ParameterModel::sendNext()
{
    if (m_current)
        return;
    if (m_sending) {
        // An answer given from inside the sender: the next request leaves from the event loop.
        QMetaObject::invokeMethod(this, &ParameterModel::sendNext, Qt::QueuedConnection);
        return;
    }
    if (m_queue.isEmpty()) {
        setBusy(false);
        return;
    }
    // m_sendsLeft is reset for each job. With the default 2 resends and a 1500 ms timer, a request
    // goes out at most three times and is given up about 4.5 s after its first send.
    m_current = m_queue.takeFirst();
    m_sendsLeft = m_resends;
    setBusy(true);
    // Armed before the request leaves, so that an immediate answer stops it.
    m_timer.start();
    m_sending = true;
    if (m_sender)
        m_sender(m_current->request);
    m_sending = false;
}

void ParameterModel::finishCurrent()
{
    m_timer.stop();
    m_current.reset();
    sendNext();
}

void ParameterModel::onTimer()
{
    if (!m_current)
        return;
    // Each timeout while resends remain sends the same request again and rearms the timer; the
    // last timeout gives the job up.
    if (m_sendsLeft > 0) {
        --m_sendsLeft;
        m_timer.start();
        m_sending = true;
        if (m_sender)
            m_sender(m_current->request);
        m_sending = false;
        return;
    }
    onNoAnswer();
}

void ParameterModel::onNoAnswer()
{
    if (!m_current)
        return;
    // The job is copied, since finishCurrent drops m_current at the end.
    const Job job = *m_current;
    const int row = jobRow(job);
    switch (job.purpose) {
    case Job::Purpose::Read:
    case Job::Purpose::ReadBack:
        if (row >= 0)
            setWholeState(row, State::Failed, QStringLiteral("no answer"));
        // A read-back also marks the written row, which may be an item row, with why the write was
        // not verified.
        if (job.purpose == Job::Purpose::ReadBack && row >= 0) {
            m_entries[row].mismatch = QStringLiteral("not verified: no answer to the read-back");
            Q_EMIT entryChanged(row);
        }
        if (job.purpose == Job::Purpose::ReadBack)
            reportWrite(job, ParameterWrite::Outcome::ReadBackFailed);
        break;
    // An unacknowledged write gets no read-back; the row keeps its old value and shows the error.
    case Job::Purpose::Write:
        if (row >= 0) {
            m_entries[row].error = QStringLiteral("the write was not acknowledged");
            Q_EMIT entryChanged(row);
        }
        Q_EMIT message(QStringLiteral("The write was not acknowledged."));
        reportWrite(job, ParameterWrite::Outcome::NotAcknowledged);
        break;
    case Job::Purpose::SystemCommand:
        Q_EMIT message(
            QStringLiteral("%1: no acknowledgement from the device.").arg(job.writtenText));
        reportWrite(job, ParameterWrite::Outcome::NotAcknowledged);
        break;
    }
    finishCurrent();
}

bool ParameterModel::onIsduRead(quint16 index, quint8 subindex, const QByteArray& data)
{
    // An answer matches only on kind, index and subindex, since frames carry no transaction
    // number; anything else, including an answer that arrives after cancel, is refused.
    if (!m_current || m_current->request.kind != ParameterRequest::Kind::Read ||
        m_current->request.index != index || m_current->request.subindex != subindex)
        return false;
    const Job job = *m_current;
    m_timer.stop();
    // m_current is cleared before applyRead and compareReadBack, so reads they queue go out at
    // once through enqueue, and the sendNext below then does nothing.
    m_current.reset();
    // Reads are always sent at subindex 0, so the answer lands on the whole row, and applyRead
    // spreads it to the items.
    const int row = rowOf(index, 0);
    if (row >= 0)
        applyRead(row, data);
    if (job.purpose == Job::Purpose::ReadBack)
        compareReadBack(job);
    sendNext();
    return true;
}

bool ParameterModel::onIsduWriteAck()
{
    // Any write in flight takes the acknowledgement, since the acknowledgement carries no index.
    if (!m_current || m_current->request.kind != ParameterRequest::Kind::Write)
        return false;
    const Job job = *m_current;
    m_timer.stop();
    m_current.reset();
    if (job.purpose == Job::Purpose::SystemCommand) {
        Q_EMIT message(QStringLiteral("%1: acknowledged by the device.").arg(job.writtenText));
        reportWrite(job, ParameterWrite::Outcome::Written);
    } else if (const int row = jobRow(job); row >= 0) {
        const ParameterEntry& e = m_entries.at(row);
        if (e.variable.readable()) {
            Job readBack = job;
            readBack.purpose = Job::Purpose::ReadBack;
            readBack.request = {ParameterRequest::Kind::Read, job.index, 0, {}};
            // Nothing is in flight, so enqueue sends the read-back at once and no sendNext is
            // needed here.
            enqueue(readBack, true);
            return true;
        }
        Q_EMIT message(QStringLiteral("%1 written (it cannot be read back).").arg(e.name()));
        reportWrite(job, ParameterWrite::Outcome::Written);
    }
    sendNext();
    return true;
}

void ParameterModel::applyRead(int row, const QByteArray& data)
{
    ParameterEntry& e = m_entries[row];
    e.octets = data;
    e.error.clear();
    QList<int> changed{row};
    // An empty answer means the device gave no value, so the row gets NoValue and no text.
    if (data.isEmpty()) {
        e.state = State::NoValue;
        e.valueText.clear();
    } else {
        const DecodedValue decoded =
            e.variable.type ? ValueCodec::decode(*e.variable.type, data) : DecodedValue{};
        e.state = decoded.ok ? State::Read : State::Failed;
        e.error = decoded.ok ? QString() : decoded.error;
        const QString special = StandardObjects::presentationText(e.variable, data);
        // A failed decode shows the raw octets in hex; a non-empty presentation text from
        // StandardObjects replaces the decoded text.
        e.valueText =
            decoded.ok ? (special.isEmpty() ? decoded.text : special) : ValueCodec::hex(data);
    }
    // Walks the contiguous item rows after the whole row. They take its state and error, and get
    // item text only when the whole row is Read.
    for (int child = row + 1; child < count() && m_entries.at(child).parent == row; ++child) {
        ParameterEntry& c = m_entries[child];
        c.state = e.state;
        c.error = e.error;
        c.valueText.clear();
        if (e.state == State::Read) {
            const DecodedValue item = ValueCodec::decodeItem(*e.variable.type, data, c.subindex);
            c.valueText = item.text;
        }
        changed.append(child);
    }
    // The identity is replaced on each successful read of Page 1, but identityRead is emitted only
    // when the identity decodes as valid.
    if (e.variable.index == StandardObjects::kDirectParameterPage1 && e.state == State::Read) {
        m_identity = StandardObjects::decodeDirectParameterPage(data);
        if (m_identity.valid)
            Q_EMIT identityRead(m_identity.vendorId, m_identity.deviceId);
    }
    for (int r : changed)
        Q_EMIT entryChanged(r);
}

void ParameterModel::setWholeState(int row, ParameterEntry::State state, const QString& error)
{
    const int whole = m_entries.at(row).parent >= 0 ? m_entries.at(row).parent : row;
    // Covers the whole row and all its item rows, whichever of them row names.
    for (int r = whole; r < count() && (r == whole || m_entries.at(r).parent == whole); ++r) {
        m_entries[r].state = state;
        m_entries[r].error = error;
        Q_EMIT entryChanged(r);
    }
}

QVariant ParameterModel::decodedValue(int row) const
{
    const ParameterEntry& e = m_entries.at(row);
    if (e.parent >= 0) {
        const ParameterEntry& whole = m_entries.at(e.parent);
        // An item's value is decoded from the whole row's stored octets, so it reflects the last
        // read of the record.
        return ValueCodec::decodeItem(*whole.variable.type, whole.octets, e.subindex).value;
    }
    return e.variable.type ? ValueCodec::decode(*e.variable.type, e.octets).value : QVariant();
}

void ParameterModel::compareReadBack(const Job& job)
{
    const int row = jobRow(job);
    if (row < 0)
        return;
    ParameterEntry& e = m_entries[row];
    const int whole = e.parent >= 0 ? e.parent : row;
    // The whole row's state comes from the read-back just applied: NoValue and other non-Read
    // states give ReadBackFailed, a value that differs from job.expected gives Differs, and a
    // match gives Verified.
    const State state = m_entries.at(whole).state;
    ParameterWrite::Outcome outcome = ParameterWrite::Outcome::Verified;
    if (state == State::NoValue) {
        e.mismatch = QStringLiteral("not verified: the device gave no value");
        outcome = ParameterWrite::Outcome::ReadBackFailed;
    } else if (state != State::Read) {
        e.mismatch = QStringLiteral("not verified: %1").arg(m_entries.at(whole).error);
        outcome = ParameterWrite::Outcome::ReadBackFailed;
    } else if (decodedValue(row) != job.expected) {
        e.mismatch = QStringLiteral("differs from the written %1").arg(job.writtenText);
        outcome = ParameterWrite::Outcome::Differs;
    } else {
        e.mismatch.clear();
        Q_EMIT message(QStringLiteral("%1 written and verified.").arg(e.name()));
    }
    if (!e.mismatch.isEmpty())
        Q_EMIT message(QStringLiteral("%1: %2.").arg(e.name(), e.mismatch));
    Q_EMIT entryChanged(row);
    // The read-back text is the row's shown value after the read.
    reportWrite(job, outcome, e.valueText);
    // Dependent values are read again whatever the outcome; read skips unreadable rows and
    // duplicates already queued.
    if (e.variable.modifiesOtherVariables) {
        for (int r = 0; r < count(); ++r) {
            if (r != whole && m_entries.at(r).parent < 0)
                read(r);
        }
    }
}

void ParameterModel::reportWrite(const Job& job, ParameterWrite::Outcome outcome,
                                 const QString& readBackText)
{
    ParameterWrite write;
    write.index = job.index;
    write.subindex = job.entrySubindex;
    const int row = jobRow(job);
    // The name is empty when the job's key no longer has a row.
    write.name = row >= 0 ? m_entries.at(row).name() : QString();
    write.oldText = job.oldText;
    write.newText = job.writtenText;
    write.readBackText = readBackText;
    write.outcome = outcome;
    Q_EMIT writeFinished(write);
}
