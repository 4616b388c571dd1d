/*
 * Checks ParameterModel, which queues reads and writes of device parameters, hands them one at a
 * time to a sender callback, and takes answers through onIsduRead and onIsduWriteAck. Without a
 * document it shows standard object rows; setDocument adds rows from a parsed IODD. A write is
 * checked first, then sent, acknowledged and verified by a read-back. Most tests feed answers by
 * hand in order, and use QTRY only where a timeout or a later step has to pass.
 */
#include "deviceparameters/IoddParser.h"
#include "deviceparameters/ParameterModel.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

using State = ParameterEntry::State;

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Returns an empty document if the sample file is missing.
IoddDocument ps100()
{
    QFile f(
        QStringLiteral(VYRK_SOURCE_DIR "/deviceparameters/iodd/Sim-PS100-20250101-IODD1.1.xml"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return IoddParser::parse(f.readAll(), QStringLiteral("ps100.xml"), QStringLiteral("en"))
        .document;
}

// Records what the model sends; answers are given by the test.
struct Recorder
{
    QList<ParameterRequest> sent;
    void attach(ParameterModel& model)
    {
        model.setSender([this](const ParameterRequest& r) { sent.append(r); });
    }
};

} // namespace

class TestParameterModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void standardObjectsWithoutIodd();
    void readAnswers_data();
    void readAnswers();
    void foreignAnswersAreNotTaken();
    void noAnswerAfterResends();
    void checkedWriteRefusals_data();
    void checkedWriteRefusals();
    void writeVerifiedByReadBack();
    void writeMismatchShown();
    void recordItemWrittenWithWholeRecord();
    void modifiesOthersRereads();
    void identityAndDocumentKeepValues();
    void systemCommand();
    void answerFromInsideSender();
    void writeOutcomeReported_data();
    void writeOutcomeReported();
};

void TestParameterModel::standardObjectsWithoutIodd()
{
    ParameterModel model;
    Recorder rec;
    rec.attach(model);
    QVERIFY(model.rowOf(0x10) >= 0);
    QVERIFY(model.rowOf(0x25) >= 0);
    // Subindex 2 of index 0x0C is an item row, whose parent is its record's row.
    QVERIFY(model.rowOf(0x0C, 2) >= 0); // a lock bit as an item row
    QCOMPARE(model.rowOf(0x02), -1);    // SystemCommand is a button, not a row
    // readAll queues every top-level row but sends only the first request, so exactly one request
    // goes out until it is answered.
    model.readAll();
    QCOMPARE(rec.sent.size(), 1);
    QCOMPARE(rec.sent.first().index, quint16(0)); // Direct Parameter Page 1 first
    QVERIFY(model.isBusy());
    // Only top-level rows are read; item rows take their values from their parent's answer, so
    // they are not checked here.
    for (int row = 0; row < model.count(); ++row) {
        if (model.entry(row).parent < 0)
            QCOMPARE(model.entry(row).state, State::Pending);
    }
}

void TestParameterModel::readAnswers_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");

    QTest::newRow("vendor name") << 0x10 << QByteArray("VYRK") << int(State::Read) << "VYRK";
    // An empty answer is NoValue rather than Read with empty text.
    QTest::newRow("empty answer is no value") << 0x10 << QByteArray() << int(State::NoValue) << "";
    QTest::newRow("device status")
        << 0x24 << hex("02") << int(State::Read) << "Outside its specified range (2)";
    // A one-byte error count fails, and the raw bytes are shown as hex.
    QTest::newRow("error count short") << 0x20 << hex("01") << int(State::Failed) << "01";
    QTest::newRow("process data") << 0x28 << hex("0102FF") << int(State::Read) << "01 02 FF";
    QTest::newRow("detailed status")
        << 0x25 << hex("F442100000000000") << int(State::Read)
        << "Error appears (device): 0x4210 Device temperature over-run, clear source of heat";
    QTest::newRow("detailed status empty")
        << 0x25 << hex("000000") << int(State::Read) << "no events";
    // This answer is 17 bytes and is marked Failed, while the 16-byte answer below is decoded.
    QTest::newRow("direct parameter page")
        << 0x00 << hex("00004A0111820000010000000100000000") << int(State::Failed) << "";
    QTest::newRow("direct parameter page 16")
        << 0x00 << hex("00004A011182000B7D00041000000000") << int(State::Read)
        << "vendor ID 0B7D, device ID 000410, function ID 0000, revision 1.1, min cycle time "
           "10.4 ms, process data in 3 octets, out none";
}

// Each row reads one standard row, answers it at subindex 0 and expects the model to be idle
// afterwards.
void TestParameterModel::readAnswers()
{
    QFETCH(int, index);
    QFETCH(QByteArray, answer);
    QFETCH(int, state);
    QFETCH(QString, text);
    ParameterModel model;
    Recorder rec;
    rec.attach(model);
    const int row = model.rowOf(quint16(index));
    model.read(row);
    QCOMPARE(model.entry(row).state, State::Pending);
    QVERIFY(model.onIsduRead(quint16(index), 0, answer));
    QCOMPARE(int(model.entry(row).state), state);
    if (!text.isEmpty())
        QCOMPARE(model.entry(row).valueText, text);
    QVERIFY(!model.isBusy());
}

void TestParameterModel::foreignAnswersAreNotTaken()
{
    ParameterModel model;
    Recorder rec;
    rec.attach(model);
    // onIsduRead returns false for an answer nobody asked for and leaves the model unchanged.
    QVERIFY(!model.onIsduRead(0x10, 0, "x")); // nothing asked
    QVERIFY(!model.onIsduWriteAck());
    model.read(model.rowOf(0x10));
    // A wrong index or subindex is not taken, and the read stays pending, as the final matching
    // answer shows.
    QVERIFY(!model.onIsduRead(0x11, 0, "x"));
    QVERIFY(!model.onIsduRead(0x10, 1, "x"));
    QVERIFY(!model.onIsduWriteAck());
    QVERIFY(model.onIsduRead(0x10, 0, "x"));
}

void TestParameterModel::noAnswerAfterResends()
{
    ParameterModel model;
    Recorder rec;
    rec.attach(model);
    // A 10 ms timeout with 2 resends gives three sends per read. Traced: 0x12, 0x12, 0x12, then
    // 0x13, 0x13, 0x13. So position 2 is the last resend of 0x12 and position 3 is the first send
    // of 0x13.
    model.setAnswerTimeout(10);
    model.setResends(2);
    QSignalSpy idle(&model, &ParameterModel::busyChanged);
    model.read(model.rowOf(0x12));
    model.read(model.rowOf(0x13));
    QTRY_COMPARE_WITH_TIMEOUT(model.entry(model.rowOf(0x13)).state, State::Failed, 10000);
    QCOMPARE(model.entry(model.rowOf(0x12)).state, State::Failed);
    QCOMPARE(model.entry(model.rowOf(0x12)).error, QStringLiteral("no answer"));
    QCOMPARE(rec.sent.size(), 6); // each sent once and again twice
    QCOMPARE(rec.sent.at(2).index, quint16(0x12));
    QCOMPARE(rec.sent.at(3).index, quint16(0x13));
    QVERIFY(!model.isBusy());
}

// Indices 64 and up come from the sample IODD. Each refusal must be returned, stored as the row's
// error, and nothing may be sent.
void TestParameterModel::checkedWriteRefusals_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("subindex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");

    QTest::newRow("read-only") << 0x10 << 0 << "x"
                               << "VendorName is read-only";
    QTest::newRow("tag too long") << 0x18 << 0 << QString(33, u'x') << "at most 32";
    QTest::newRow("range") << 64 << 0 << "100.5"
                           << "not allowed";
    QTest::newRow("choice") << 66 << 0 << "7"
                            << "not allowed";
    QTest::newRow("not a number") << 67 << 0 << "fast"
                                  << "not a whole number";
    QTest::newRow("ascii") << 74 << 0 << QString::fromUtf8("\xC3\xA4") << "US-ASCII";
    // A record item is written by sending the whole record, so the record's current bytes must be
    // read first.
    QTest::newRow("record unread") << 73 << 3 << "5"
                                   << "read Output setup first";
    QTest::newRow("read-only record item") << 71 << 1 << "5"
                                           << "read-only";
    QTest::newRow("whole record") << 73 << 0 << "5"
                                  << "item by item";
}

void TestParameterModel::checkedWriteRefusals()
{
    QFETCH(int, index);
    QFETCH(int, subindex);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    ParameterModel model;
    Recorder rec;
    rec.attach(model);
    model.setDocument(ps100());
    const int row = model.rowOf(quint16(index), quint8(subindex));
    QVERIFY(row >= 0);
    // write() returns the refusal text, or an empty string once the request has been queued.
    const QString refusal = model.write(row, text);
    QVERIFY2(refusal.contains(reason), qPrintable(refusal));
    QCOMPARE(model.entry(row).error, refusal);
    QVERIFY(rec.sent.isEmpty());
}

// Standard row 0x19 needs no document. The write is followed by an automatic read of the same
// index, and only a matching read-back counts as verified.
void TestParameterModel::writeVerifiedByReadBack()
{
    ParameterModel model;
    Recorder rec;
    rec.attach(model);
    QSignalSpy messages(&model, &ParameterModel::message);
    const int row = model.rowOf(0x19);
    QCOMPARE(model.write(row, QStringLiteral("Line 3 press")), QString());
    QCOMPARE(rec.sent.size(), 1);
    QCOMPARE(rec.sent.first(),
             (ParameterRequest{ParameterRequest::Kind::Write, 0x19, 0, "Line 3 press"}));
    // The acknowledgement itself triggers the read-back, so a second request appears without any
    // call from the test.
    QVERIFY(model.onIsduWriteAck());
    QCOMPARE(rec.sent.size(), 2);
    QCOMPARE(rec.sent.last(), (ParameterRequest{ParameterRequest::Kind::Read, 0x19, 0, {}}));
    QCOMPARE(model.entry(row).state, State::Pending);
    QVERIFY(model.onIsduRead(0x19, 0, "Line 3 press"));
    QCOMPARE(model.entry(row).state, State::Read);
    QCOMPARE(model.entry(row).valueText, QStringLiteral("Line 3 press"));
    QVERIFY(model.entry(row).mismatch.isEmpty());
    QCOMPARE(messages.last().first().toString(),
             QStringLiteral("FunctionTag written and verified."));
}

void TestParameterModel::writeMismatchShown()
{
    ParameterModel model;
    Recorder rec;
    rec.attach(model);
    model.setDocument(ps100());
    const int row = model.rowOf(64);
    QCOMPARE(model.write(row, QStringLiteral("12.5")), QString());
    // The expected bytes are what the model must encode for the text 12.5 in this variable's type.
    QCOMPARE(rec.sent.first().data, hex("41480000"));
    QVERIFY(model.onIsduWriteAck());
    QVERIFY(model.onIsduRead(64, 0, hex("41400000"))); // the device kept 12
    // The row shows the value the device returned, and the mismatch names the text that was
    // written.
    QCOMPARE(model.entry(row).valueText, QStringLiteral("12"));
    QCOMPARE(model.entry(row).mismatch, QStringLiteral("differs from the written 12.5"));
    // An empty read-back cannot verify anything.
    QCOMPARE(model.write(row, QStringLiteral("13")), QString());
    QVERIFY(model.onIsduWriteAck());
    QVERIFY(model.onIsduRead(64, 0, QByteArray()));
    QCOMPARE(model.entry(row).state, State::NoValue);
    QVERIFY(model.entry(row).mismatch.startsWith(QLatin1String("not verified")));
}

void TestParameterModel::recordItemWrittenWithWholeRecord()
{
    ParameterModel model;
    Recorder rec;
    rec.attach(model);
    model.setDocument(ps100());
    const int whole = model.rowOf(73);
    // Items 2 and 3 of record 73 are separate rows whose values come from the whole record's
    // answer.
    const int output2 = model.rowOf(73, 2);
    const int delay = model.rowOf(73, 3);
    model.read(whole);
    QVERIFY(model.onIsduRead(73, 0, hex("8005"))); // output 1 on, delay 5
    QCOMPARE(model.entry(output2).valueText, QStringLiteral("off (false)"));
    QCOMPARE(model.entry(delay).valueText, QStringLiteral("5"));
    // Writing one item sends subindex 0 with the whole record, taking the other items from the
    // last read.
    QCOMPARE(model.write(output2, QStringLiteral("on")), QString());
    QCOMPARE(rec.sent.last(),
             (ParameterRequest{ParameterRequest::Kind::Write, 73, 0, hex("C005")}));
    QVERIFY(model.onIsduWriteAck());
    QVERIFY(model.onIsduRead(73, 0, hex("C005")));
    QVERIFY(model.entry(output2).mismatch.isEmpty());
    QCOMPARE(model.entry(output2).valueText, QStringLiteral("on (true)"));
    // 61 is refused for the delay item, with a non-empty reason.
    QVERIFY(!model.write(delay, QStringLiteral("61")).isEmpty());
}

void TestParameterModel::modifiesOthersRereads()
{
    ParameterModel model;
    Recorder rec;
    rec.attach(model);
    model.setDocument(ps100());
    // Variable 68 changes other variables, so after its verified write the model queues reads of
    // the others.
    QCOMPARE(model.write(model.rowOf(68), QStringLiteral("psi")), QString());
    QCOMPARE(rec.sent.last().data, hex("01"));
    QVERIFY(model.onIsduWriteAck());
    QVERIFY(model.onIsduRead(68, 0, hex("01")));
    // QTRY waits because the re-reads may start after onIsduRead returns.
    QTRY_VERIFY(rec.sent.size() > 3);
    QCOMPARE(rec.sent.last().kind, ParameterRequest::Kind::Read);
    QVERIFY(model.queued() > 10);
}

void TestParameterModel::identityAndDocumentKeepValues()
{
    ParameterModel model;
    Recorder rec;
    rec.attach(model);
    QSignalSpy identity(&model, &ParameterModel::identityRead);
    model.readAll();
    // The direct parameter page answer sends identityRead with the vendor and device IDs decoded
    // from it.
    QVERIFY(model.onIsduRead(0, 0, hex("00000A01118200000100000100000000")));
    QCOMPARE(identity.size(), 1);
    QCOMPARE(identity.first().at(0).value<quint16>(), quint16(1));
    QCOMPARE(identity.first().at(1).value<quint32>(), quint32(1));
    QVERIFY(model.onIsduRead(0x10, 0, "Third-party vendor"));
    // setDocument rebuilds the rows but keeps values already read, matched by index.
    model.setDocument(ps100());
    QCOMPARE(model.entry(model.rowOf(0x10)).state, State::Read);
    QCOMPARE(model.entry(model.rowOf(0x10)).valueText, QStringLiteral("Third-party vendor"));
    // Reads still queued survive the new rows and are answered into them.
    QCOMPARE(model.entry(model.rowOf(0x11)).state, State::Pending);
    QVERIFY(model.onIsduRead(0x11, 0, "text"));
    QCOMPARE(model.entry(model.rowOf(0x11)).state, State::Read);
}

void TestParameterModel::systemCommand()
{
    ParameterModel model;
    Recorder rec;
    rec.attach(model);
    QSignalSpy messages(&model, &ParameterModel::message);
    model.sendSystemCommand(0x82);
    // A system command is a write of one byte to index 2, subindex 0.
    QCOMPARE(rec.sent.first(), (ParameterRequest{ParameterRequest::Kind::Write, 2, 0, hex("82")}));
    // A read answer is not accepted while the command waits for its acknowledgement.
    QVERIFY(!model.onIsduRead(2, 0, {}));
    QVERIFY(model.onIsduWriteAck());
    QCOMPARE(messages.last().first().toString(),
             QStringLiteral("Restore factory settings: acknowledged by the device."));
    QVERIFY(!model.isBusy());
}

// Here the sender answers at once, from inside the call that sends. Each top-level row must then
// be sent exactly once, so the model must not send the next request twice or lose one while the
// sender is still running.
void TestParameterModel::answerFromInsideSender()
{
    ParameterModel model;
    int sent = 0;
    model.setSender([&](const ParameterRequest& r) {
        ++sent;
        model.onIsduRead(r.index, r.subindex, QByteArray(1, 'x'));
    });
    model.readAll();
    QTRY_VERIFY(!model.isBusy());
    int readable = 0;
    for (int row = 0; row < model.count(); ++row)
        readable += model.entry(row).parent < 0 ? 1 : 0;
    QCOMPARE(sent, readable);
    QCOMPARE(model.entry(model.rowOf(0x12)).state, State::Read);
}

void TestParameterModel::writeOutcomeReported_data()
{
    using Outcome = ParameterWrite::Outcome;
    QTest::addColumn<bool>("acknowledged");
    // QByteArray() is null and means the read-back is never answered; QByteArray("") is empty but
    // not null and is answered with no value. Both end as ReadBackFailed.
    QTest::addColumn<QByteArray>("readBack"); // null: no answer to the read-back
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("shown");
    QTest::newRow("verified") << true << QByteArray("Line 3") << int(Outcome::Verified) << "Line 3";
    QTest::newRow("differs") << true << QByteArray("Line 4") << int(Outcome::Differs) << "Line 4";
    QTest::newRow("no value") << true << QByteArray("") << int(Outcome::ReadBackFailed) << "";
    QTest::newRow("read-back unanswered")
        << true << QByteArray() << int(Outcome::ReadBackFailed) << "";
    QTest::newRow("not acknowledged")
        << false << QByteArray() << int(Outcome::NotAcknowledged) << "";
}

void TestParameterModel::writeOutcomeReported()
{
    QFETCH(bool, acknowledged);
    QFETCH(QByteArray, readBack);
    QFETCH(int, outcome);
    QFETCH(QString, shown);
    ParameterModel model;
    Recorder rec;
    rec.attach(model);
    // With no resends and a 10 ms timeout, a missing acknowledgement or read-back fails quickly,
    // and writeFinished still fires.
    model.setAnswerTimeout(10);
    model.setResends(0);
    const int row = model.rowOf(0x19);
    // The read beforehand gives the write an old value, which is reported as oldText.
    model.read(row);
    QVERIFY(model.onIsduRead(0x19, 0, "Line 2"));
    QSignalSpy written(&model, &ParameterModel::writeFinished);
    QCOMPARE(model.write(row, QStringLiteral("Line 3")), QString());
    if (acknowledged) {
        QVERIFY(model.onIsduWriteAck());
        if (!readBack.isNull())
            QVERIFY(model.onIsduRead(0x19, 0, readBack));
    }
    // Rows that rely on a timeout finish only after the timer runs, so the test waits for the
    // signal.
    QTRY_COMPARE(written.size(), 1);
    const auto write = written.first().first().value<ParameterWrite>();
    QCOMPARE(int(write.outcome), outcome);
    QCOMPARE(write.index, quint16(0x19));
    QCOMPARE(write.name, QStringLiteral("FunctionTag"));
    QCOMPARE(write.oldText, QStringLiteral("Line 2"));
    QCOMPARE(write.newText, QStringLiteral("Line 3"));
    QCOMPARE(write.readBackText, shown);
}

QTEST_GUILESS_MAIN(TestParameterModel)
#include "tst_parametermodel.moc"
