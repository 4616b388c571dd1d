/*
 * GUI test of TrafficWindow against a running simulator. Each test opens a fresh window, which
 * must make the link want traffic, and runs a TrafficSession over UDP or TCP. It then checks the
 * TrafficItemModel rows the window shows, its kind, port and text filters, and its pause, clear
 * and copy buttons. It also checks that saving produces a capture tshark decodes with the Lua
 * dissector, and that a closed window stops recording. The simulator is started once for all
 * tests. cleanup destroys the window and resets the global traffic log and UsedUDP so the next
 * test starts clean.
 */
#include "link/LinkTraffic.h"
#include "link/uProtocoProcessing.h"
#include "sim/SimHost.h"
#include "tests/traffic/TrafficSession.h"
#include "traffic/FrameDescriber.h"
#include "traffic/PcapngWriter.h"
#include "traffic/TrafficItemModel.h"
#include "traffic/TrafficLog.h"
#include "traffic/TrafficWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Collects the display text of one column, top row first.
QStringList column(const TrafficItemModel& model, int column)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row, column)).toString();
    return out;
}

} // namespace

class TestTrafficWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void showsEverySessionFrameDecoded_data();
    void showsEverySessionFrameDecoded();
    void filters_data();
    void filters();
    void filterFindsTheTextShown();
    void pauseClearAndCopy();
    void savesACaptureTsharkReads();
    void closedWindowRecordsNothing();

private:
    // A whole session over one transport with the window open; the rows are taken at once.
    void runSession(bool udp, bool waitForRows = true);

    std::unique_ptr<SimHost> m_sim;
    std::unique_ptr<TrafficWindow> m_window;
};

void TestTrafficWindow::initTestCase()
{
    // The simulator is shared by every test function and is only released when the test object
    // goes.
    m_sim = TrafficSession::startSim();
}

void TestTrafficWindow::init()
{
    m_window = std::make_unique<TrafficWindow>();
    m_window->show();
    // Opening the window alone must turn link recording on.
    QVERIFY(LinkTrafficWanted());
}

void TestTrafficWindow::cleanup()
{
    // The window goes first, then the global log and the UDP flag are reset, so no test sees the
    // log or transport left by the one before it.
    m_window.reset();
    SetTrafficLog(nullptr);
    UsedUDP.store(false);
}

void TestTrafficWindow::runSession(bool udp, bool waitForRows)
{
    const std::shared_ptr<TrafficLog> log = m_window->log();
    // Passed to TrafficSession::run. It is true once any dropped record is in the log.
    const auto dropSeen = [&log] {
        for (const TrafficRecord& r : log->records()) {
            if (r.dropped)
                return true;
        }
        return false;
    };
    QString error;
    QVERIFY2(TrafficSession::run(*m_sim, udp, dropSeen, &error), qPrintable(error));
    // The table catches up on its own timer.
    if (waitForRows)
        QTRY_COMPARE_WITH_TIMEOUT(qsizetype(m_window->model()->rowCount()), log->size(), 10000);
}

void TestTrafficWindow::showsEverySessionFrameDecoded_data()
{
    QTest::addColumn<bool>("udp");
    QTest::newRow("udp") << true;
    QTest::newRow("tcp") << false;
}

// Every request the session sends is a "sent" row with its words, followed by its answer.
void TestTrafficWindow::showsEverySessionFrameDecoded()
{
    QFETCH(bool, udp);
    runSession(udp);
    const TrafficItemModel& model = *m_window->model();
    const QStringList meanings = column(model, TrafficItemModel::Meaning);
    const QStringList directions = column(model, TrafficItemModel::Direction);
    const QStringList transports = column(model, TrafficItemModel::Transport);

    // Each request is searched from the previous match onward, so requests are found in order and
    // a repeated description matches its next occurrence.
    QList<QByteArray> requests = TrafficSession::requests(udp);
    int row = 0;
    for (const QByteArray& request : requests) {
        const QString words =
            FrameDescriber::describe(reinterpret_cast<const quint8*>(request.constData()),
                                     std::size_t(request.size()), TrafficDirection::Sent);
        row = int(meanings.indexOf(words, row));
        QVERIFY2(row >= 0, qPrintable(words));
        QCOMPARE(directions[row], QStringLiteral("sent"));
        QCOMPARE(transports[row], udp ? QStringLiteral("UDP") : QStringLiteral("TCP"));
        // The answer follows the request it answers.
        QVERIFY(row + 1 < meanings.size());
        QCOMPARE(directions[row + 1], QStringLiteral("received"));
        // The answer must be of the same frame kind as the request just before it.
        QCOMPARE(FrameDescriber::classify(model.record(row + 1)).kind,
                 FrameDescriber::classify(model.record(row)).kind);
        QVERIFY2(!meanings[row + 1].startsWith(QLatin1String("dropped")),
                 qPrintable(meanings[row + 1]));
    }
    QVERIFY(meanings.contains(QStringLiteral("identity port 0: QS0410, state 1")));
    QVERIFY(meanings.contains(QStringLiteral("ISDU write port 3 index 0x0040 sub 0: 01 00")));
    // Times count from the connect: the registration is at 0 ms or just after.
    QVERIFY(column(model, TrafficItemModel::Time).first().toLongLong() < 1000);
    // The first request's Peer column shows the master address and the simulator's port for the
    // transport used.
    const qsizetype firstRequest = meanings.indexOf(QStringLiteral("read hardware version"));
    QCOMPARE(column(model, TrafficItemModel::Peer)[firstRequest],
             QStringLiteral("%1:%2")
                 .arg(TrafficSession::kMaster.toString())
                 .arg(udp ? m_sim->udpPort() : m_sim->tcpPort()));
    if (udp) {
        // The datagram from a foreign address is shown as dropped, with the reason.
        const qsizetype dropped =
            meanings.indexOf(QRegularExpression(QStringLiteral("dropped \\(.+\\): .*")));
        QVERIFY(dropped >= 0);
        QVERIFY(model.record(int(dropped)).dropped);
        QVERIFY(column(model, TrafficItemModel::Peer)[dropped].startsWith(
            TrafficSession::kForeign.toString() + u':'));
    }
}

void TestTrafficWindow::filters_data()
{
    QTest::addColumn<int>("kindIndex"); // in the combo box: 0 is every kind
    QTest::addColumn<int>("portIndex"); // 0 is every port
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("everyRowContains");
    QTest::addColumn<int>("rows");

    // Identity: two requests and two answers; port 6 only: one each.
    const int identity = 1 + int(FrameDescriber::Kind::Identity);
    const int isdu = 1 + int(FrameDescriber::Kind::Isdu);
    QTest::newRow("kind identity") << identity << 0 << QString() << "identity port" << 4;
    QTest::newRow("kind and port") << identity << 7 << QString() << "port 6" << 2;
    QTest::newRow("ISDU on port 3") << isdu << 4 << QString() << "port 3" << 2;
    QTest::newRow("text, any case") << 0 << 0 << "qs0410"
                                    << "QS0410" << 1;
    // The reason text "foreign" finds the one dropped row, whose text shows "dropped".
    QTest::newRow("text of a drop reason") << 0 << 0 << "foreign"
                                           << "dropped" << 1;
    QTest::newRow("nothing matches") << 0 << 0 << "no such words"
                                     << "" << 0;
}

void TestTrafficWindow::filters()
{
    QFETCH(int, kindIndex);
    QFETCH(int, portIndex);
    QFETCH(QString, text);
    QFETCH(QString, everyRowContains);
    QFETCH(int, rows);
    // UDP is used because that session includes the drop the text rows look for.
    runSession(true);
    m_window->cbbKind->setCurrentIndex(kindIndex);
    m_window->cbbPort->setCurrentIndex(portIndex);
    m_window->edtFilter->setText(text);
    const TrafficItemModel& model = *m_window->model();
    // The filter applies as soon as the widgets change, so the row count is checked without
    // waiting.
    QCOMPARE(model.rowCount(), rows);
    for (int row = 0; row < model.rowCount(); ++row)
        QVERIFY2(model.rowText(row).contains(everyRowContains, Qt::CaseInsensitive),
                 qPrintable(model.rowText(row)));
    // Back to every row.
    m_window->cbbKind->setCurrentIndex(0);
    m_window->cbbPort->setCurrentIndex(0);
    m_window->edtFilter->clear();
    // Clearing all three filters shows every log record again.
    QCOMPARE(qsizetype(model.rowCount()), m_window->log()->size());
}

// What the Meaning and Peer columns show of a row, typed into the filter, finds that row.
void TestTrafficWindow::filterFindsTheTextShown()
{
    runSession(true);
    const TrafficItemModel& model = *m_window->model();
    const QStringList meanings = column(model, TrafficItemModel::Meaning);
    const qsizetype dropped = meanings.indexOf(QRegularExpression(QStringLiteral("dropped .*")));
    QVERIFY(dropped >= 0);
    const quint64 sequence = model.record(int(dropped)).sequence;
    // Both texts are tried on their own: the first 20 characters of the Meaning and the full Peer
    // text.
    const QStringList shown = {meanings[dropped].left(20),
                               column(model, TrafficItemModel::Peer)[dropped]};
    for (const QString& text : shown) {
        m_window->edtFilter->setText(text);
        bool found = false;
        // The row is found by its sequence, since row numbers change with each filter.
        for (int row = 0; row < model.rowCount(); ++row)
            found = found || model.record(row).sequence == sequence;
        QVERIFY2(found, qPrintable(text));
    }
}

void TestTrafficWindow::pauseClearAndCopy()
{
    runSession(true);
    TrafficItemModel& model = *m_window->model();
    const int before = model.rowCount();

    // Paused: the log goes on recording, the table stands still until it resumes.
    m_window->btnPause->click();
    // The rows are not awaited here, because the paused table must not catch up.
    runSession(true, false);
    // Gives the table's timer time to run, so a pause that failed to hold would show in the row
    // count.
    QTest::qWait(300);
    QCOMPARE(model.rowCount(), before);
    QVERIFY(m_window->log()->size() > before);
    // A filter changed meanwhile narrows and widens what was shown, nothing newer.
    m_window->edtFilter->setText(QStringLiteral("identity"));
    QVERIFY(model.rowCount() < before);
    m_window->edtFilter->clear();
    QCOMPARE(model.rowCount(), before);
    m_window->btnPause->click();
    // Resuming lets the table catch up with everything logged while paused.
    QTRY_COMPARE(qsizetype(model.rowCount()), m_window->log()->size());

    // Copy: the selected rows, oldest first, one line each.
    m_window->tblTraffic->selectionModel()->select(
        model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_window->tblTraffic->selectionModel()->select(
        model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_window->btnCopy->click();
    // Each copied row ends with a newline.
    QCOMPARE(QApplication::clipboard()->text(),
             model.rowText(1) + QLatin1Char('\n') + model.rowText(2) + QLatin1Char('\n'));
    // Each row text is tab-separated, one field per column.
    QCOMPARE(model.rowText(1).split(QLatin1Char('\t')).size(), int(TrafficItemModel::ColumnCount));

    // Clear empties both the table and the log, and the session after it shows that recording goes
    // on.
    m_window->btnClear->click();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(m_window->log()->size(), 0);
    runSession(false);
    QVERIFY(model.rowCount() > 0);
}

// The file is written off the GUI thread; tshark reads every frame of it with the dissector.
void TestTrafficWindow::savesACaptureTsharkReads()
{
    const QString tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
    // A missing tshark fails the test rather than skipping it.
    QVERIFY2(!tshark.isEmpty(),
             "tshark is missing: install the Debian package tshark (scripts/install-deps.sh)");
    runSession(true);
    runSession(false);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.pcapng"));
    // The chooser returns a fixed path, so no dialog opens.
    m_window->setFileChooser([path] { return path; });
    QSignalSpy saved(m_window.get(), &TrafficWindow::captureSaved);
    // A filter narrows the table, not the capture.
    m_window->edtFilter->setText(QStringLiteral("identity"));
    // No IPv4 packet holds this one: it is left out, and not counted as saved.
    const qsizetype fitting = m_window->log()->size();
    TrafficRecord huge;
    huge.bytes = QByteArray(PcapngWriter::kMaxPayload + 1, '\0');
    m_window->log()->append(huge);
    m_window->btnSaveCapture->click();
    // Saving runs off the GUI thread, so the test waits up to 30 s for the signal. Its second
    // argument reports success.
    QVERIFY(saved.wait(30000));
    QCOMPARE(saved.first().at(1).toBool(), true);
    QVERIFY2(m_window->lblStatus->text().contains(QStringLiteral("%1 frames saved").arg(fitting)),
             qPrintable(m_window->lblStatus->text()));

    QStringList expected;
    for (const TrafficRecord& r : m_window->log()->records()) {
        // Only records at the simulator's ports are decoded under the port preferences given to
        // tshark below, so only those are expected.
        if (r.peerPort == m_sim->udpPort() || r.peerPort == m_sim->tcpPort())
            expected << FrameDescriber::describe(r);
    }
    QProcess p;
    // -n turns off name resolution, -X loads the Lua dissector, and -o sets its ports to the
    // simulator's. -Y keeps only dissected frames, and -T fields with -e prints one summary line
    // per frame.
    p.start(tshark,
            {QStringLiteral("-n"), QStringLiteral("-X"),
             QStringLiteral("lua_script:" VYRK_DISSECTOR), QStringLiteral("-o"),
             QStringLiteral("vyrk.udp_port:%1").arg(m_sim->udpPort()), QStringLiteral("-o"),
             QStringLiteral("vyrk.tcp_port:%1").arg(m_sim->tcpPort()), QStringLiteral("-r"), path,
             QStringLiteral("-Y"), QStringLiteral("vyrk"), QStringLiteral("-T"),
             QStringLiteral("fields"), QStringLiteral("-e"), QStringLiteral("vyrk.summary")});
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 0);
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    // The dissector's summaries must equal FrameDescriber's, frame by frame and in the same order.
    QCOMPARE(lines, expected);
    // Guards against the comparison passing because too few frames were decoded.
    QVERIFY(expected.size() > 30);
}

// Closing stops the recording: the link notes nothing more.
void TestTrafficWindow::closedWindowRecordsNothing()
{
    runSession(true);
    const qsizetype before = m_window->log()->size();
    m_window->close();
    // Closing alone must turn link recording off.
    QVERIFY(!LinkTrafficWanted());
    QString error;
    // The predicate is already true, so no dropped record has to be logged first.
    QVERIFY2(TrafficSession::run(
                 *m_sim, false, [] { return true; }, &error),
             qPrintable(error));
    // A session run with the window closed adds nothing to the log.
    QCOMPARE(m_window->log()->size(), before);
    // Shown again, it records again.
    m_window->show();
    QVERIFY(LinkTrafficWanted());
}

QTEST_MAIN(TestTrafficWindow)
#include "tst_trafficwindow.moc"
