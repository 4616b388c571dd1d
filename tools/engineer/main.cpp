// vyrk-engineer: runs the tool's windows (offscreen) against a simulated master on loopback and
// uses them as an engineer would, measuring the event loop and the resident memory.
//   --flood PATH   types into the window while PATH (vyrk-flood) floods the tool's UDP port
//   --traffic-window  keeps the traffic window open during the flood
//   --soak SECONDS reads and writes everything over and over
#include "app/Startup.h"
#include "devicedialog/TfrmIOLinkSlave.h"
#include "link/UdpServer.h"
#include "link/uAdapterInfo.h"
#include "link/uProtocoProcessing.h"
#include "mainwindow/TNetworkMacPage.h"
#include "mainwindow/TfrmMain.h"
#include "tools/engineer/LoopProbe.h"
#include "tools/engineer/NoticeCounter.h"
#include "tools/engineer/ScriptedEngineer.h"
#include "traffic/TrafficItemModel.h"
#include "traffic/TrafficLog.h"
#include "traffic/TrafficWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

void say(const QString& line)
{
    // The flush makes each line appear at once when stdout is a pipe or file.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

[[noreturn]] void fail(const QString& text)
{
    std::fprintf(stderr, "vyrk-engineer: %s\n", qPrintable(text));
    // Exit code 2 marks a setup failure. The run functions return 1 for missed goals.
    std::exit(2);
}

// Spins the event loop in slices of up to 20 ms until the condition holds, and returns false after
// timeoutMs. A condition that is always false turns this into a pause during which the windows
// keep running. The condition is checked before each slice, so the wait can overrun by about one
// slice.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Closes every modal window that opens (the device dialog an identity answer opens, message
// boxes) after a short look, as a user would; counts them.
class ModalCloser : public QObject
{
public:
    // With messageBoxesOnly, other dialogs such as the device dialog are left open for the
    // scripted engineer to use.
    explicit ModalCloser(bool messageBoxesOnly) : m_messageBoxesOnly(messageBoxesOnly)
    {
        m_timer.setInterval(100);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // This runs every 100 ms, so a modal window stays visible for up to that long before
            // it is closed.
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (modal == nullptr || (m_messageBoxesOnly && !qobject_cast<QMessageBox*>(modal)))
                return;
            // Text is collected only from message boxes, and closed counts every modal window that
            // was rejected.
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                texts.append(box->text());
            ++closed;
            // reject() ends the modal window's own event loop, so the code that opened it carries
            // on.
            modal->reject();
        });
        m_timer.start();
    }
    int closed = 0;
    QStringList texts;

private:
    bool m_messageBoxesOnly;
    QTimer m_timer;
};

// Types into an edit through the event queue, as keys from the keyboard arrive, and keeps
// what the edit must hold.
class Typist : public QObject
{
public:
    explicit Typist(QLineEdit* edit) : m_edit(edit)
    {
        // The filter sees key events as the edit receives them, which is what received counts.
        m_edit->installEventFilter(this);
        m_timer.setInterval(25);
        connect(&m_timer, &QTimer::timeout, this, [this] { typeNext(); });
    }
    void start() { m_timer.start(); }
    // Finishes the word being typed, then stops.
    void finish() { m_finishing = true; }
    bool idle() const { return !m_timer.isActive(); }
    int posted = 0;
    int received = 0;
    QString expected;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++received;
        // Returning false lets the edit still handle the key.
        return false;
    }

private:
    void typeNext()
    {
        static const QString word = QStringLiteral("10.20.30.40");
        // The word has 11 characters, so a cycle is 22 posts: positions 0 to 10 type a character
        // and 11 to 21 press Backspace.
        const int cycle = int(word.size()) * 2;
        const int at = posted % cycle;
        // Stopping only at position 11 leaves the whole word in the edit. If finish() comes while
        // deleting, the typist deletes to the end of the cycle and types the word once more.
        if (m_finishing && at == int(word.size())) {
            m_timer.stop();
            return;
        }
        if (at < word.size()) {
            const QChar ch = word.at(at);
            // Example: '3' gives Qt::Key_0 + 3. The '.' character maps to Qt::Key_Period.
            const int key = ch == u'.' ? Qt::Key_Period : Qt::Key_0 + ch.digitValue();
            post(key, QString(ch));
            // expected tracks what the edit must hold once every posted key has been handled.
            expected.append(ch);
        } else {
            post(Qt::Key_Backspace, QString());
            expected.chop(1);
        }
    }
    void post(int key, const QString& text)
    {
        QCoreApplication::postEvent(m_edit,
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(m_edit,
                                    new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
        // posted counts press and release as one, matching received, which counts presses only.
        ++posted;
    }

    QLineEdit* m_edit;
    QTimer m_timer;
    bool m_finishing = false;
};

QString lagLine(const LoopProbe& probe)
{
    // Percentiles are limited by LoopProbe's 0.1 ms buckets.
    return QStringLiteral("event loop: %1 samples of a 10 ms timer; lateness p50 %2 ms, p99 %3 ms, "
                          "max %4 ms (at %5 s); %6 samples later than 100 ms")
        .arg(probe.samples())
        .arg(probe.percentile(0.5), 0, 'f', 1)
        .arg(probe.percentile(0.99), 0, 'f', 1)
        .arg(probe.worst(), 0, 'f', 1)
        .arg(probe.worstAt(), 0, 'f', 1)
        .arg(probe.laterThan(100));
}

int runFlood(Startup& tool, NoticeCounter& notices, const QString& floodPath, int rate, int seconds,
             const QString& responses, bool trafficWindow)
{
    TfrmMain* m = tool.frmMain;
    // Open, the traffic window records every datagram; its history is bounded.
    const double growthGoalMB = trafficWindow ? 60 : 20;
    if (trafficWindow)
        m->actTraffic->trigger();
    m->pcContent->setCurrentWidget(m->tsMainAdvanced);
    QLineEdit* typed = m->NetworkMacPage->edtIP;
    typed->clear();
    ModalCloser closer(false);
    // A 2 s pause with the loop running lets the windows settle before the baseline memory
    // reading.
    waitFor([] { return false; }, 2000);

    const double before = LoopProbe::residentMB();
    double peak = before;
    QTimer rss;
    rss.setInterval(250);
    // The peak is sampled every 250 ms. A -1 from an unreadable status file never raises it.
    QObject::connect(&rss, &QTimer::timeout, [&] { peak = qMax(peak, LoopProbe::residentMB()); });
    rss.start();
    // The user also clicks now and then; the MAC field is not what is being typed.
    QTimer clicks;
    clicks.setInterval(1000);
    QObject::connect(&clicks, &QTimer::timeout, [m] { m->NetworkMacPage->btnReadMAC->click(); });
    clicks.start();

    LoopProbe probe;
    Typist typist(typed);
    // The baseline means the report counts only the notices handled during the flood.
    const int noticesBefore = notices.total();
    QProcess flood;
    flood.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The flood program sends to the port the tool's UDP server reports as listening. The rate,
    // duration and kinds of response come from the command line.
    flood.start(floodPath,
                {QStringLiteral("--from"), QStringLiteral("127.0.0.2"), QStringLiteral("--to"),
                 QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                 QString::number(IocpUdpServer1->listenPort()), QStringLiteral("--rate"),
                 QString::number(rate), QStringLiteral("--seconds"), QString::number(seconds),
                 QStringLiteral("--responses"), responses});
    if (!flood.waitForStarted(5000))
        fail(QStringLiteral("cannot start %1").arg(floodPath));
    probe.start();
    typist.start();
    // Waits for the flood program to exit, allowing 30 s beyond its duration.
    waitFor([&] { return flood.state() == QProcess::NotRunning; }, (seconds + 30) * 1000);
    // Lag is measured only while the flood ran. Typing may continue afterwards to finish the word.
    probe.stop();
    typist.finish();
    waitFor([&] { return typist.idle(); }, 5000);
    clicks.stop();
    // A 2 s pause lets the posted keys and the queued datagrams be handled before the final memory
    // reading and the text check.
    waitFor([] { return false; }, 2000);
    rss.stop();
    const double after = LoopProbe::residentMB();
    peak = qMax(peak, after);

    say(QString::fromLocal8Bit(flood.readAllStandardOutput()).trimmed());
    say(lagLine(probe));
    say(QStringLiteral("memory: resident %1 MB before, %2 MB after, %3 MB at most; growth %4 MB")
            .arg(before, 0, 'f', 1)
            .arg(after, 0, 'f', 1)
            .arg(peak, 0, 'f', 1)
            .arg(after - before, 0, 'f', 1));
    // The text counts as kept only if the edit matches and every posted press reached it.
    const bool textKept = typed->text() == typist.expected && typist.received == typist.posted;
    say(QStringLiteral("typing: %1 keys posted, %2 reached the edit; edit holds \"%3\", expected "
                       "\"%4\": %5")
            .arg(typist.posted)
            .arg(typist.received)
            .arg(typed->text(), typist.expected,
                 textKept ? QStringLiteral("intact") : QStringLiteral("LOST")));
    say(QStringLiteral("window: %1 notices handled (order number %2, block %3, identity %4, "
                       "ISDU %5); %6 modal windows opened by answers and closed")
            .arg(notices.total() - noticesBefore)
            .arg(notices.count(kMsgReadOrderNo))
            .arg(notices.count(kMsgReadPortFunction))
            .arg(notices.count(kMsgReadSlaveStationInfo))
            .arg(notices.count(kMsgReadSingle))
            .arg(closer.closed));
    if (trafficWindow) {
        TrafficWindow* w = m->trafficWindow();
        say(QStringLiteral("traffic window: %1 rows, %2 records in the history, %3 overwritten")
                .arg(w->model()->rowCount())
                .arg(w->log()->size())
                .arg(w->log()->overwritten()));
        w->close();
    }
    // The pass mark matches the 100 ms used in lagLine().
    const bool lagOk = probe.percentile(0.99) < 100;
    // Growth is measured to the peak, not to the end, so a temporary rise can miss the goal.
    const bool memoryOk = peak - before < growthGoalMB;
    say(QStringLiteral("goals: lag p99 < 100 ms %1; growth < %2 MB %3; typed text kept %4")
            .arg(lagOk ? "met" : "MISSED")
            .arg(growthGoalMB)
            .arg(memoryOk ? "met" : "MISSED", textKept ? "met" : "MISSED"));
    // Returns 0 only when all three goals are met.
    return lagOk && memoryOk && textKept ? 0 : 1;
}

int runSoak(Startup& tool, NoticeCounter& notices, int seconds)
{
    // Only message boxes are closed, because the scripted engineer opens and closes the device
    // dialog itself.
    ModalCloser closer(true);
    ScriptedEngineer engineer(tool.frmMain, tool.frmIOLinkSlave, &notices);
    LoopProbe probe;
    // The warm-up is a tenth of the run, bounded to 30..300 s. Example: 600 s gives 60 s, and 7200
    // s gives 300 s.
    const int warmUp = qBound(30, seconds / 10, 300);
    QList<QPair<double, double>> samples; // seconds, MB
    QElapsedTimer clock;
    clock.start();
    QTimer rss;
    rss.setInterval(5000);
    QObject::connect(&rss, &QTimer::timeout, [&] {
        samples.append({double(clock.elapsed()) / 1000.0, LoopProbe::residentMB()});
        // At one sample every 5 s, a progress line appears every 60 samples, which is every 5
        // minutes.
        if (samples.size() % 60 == 0)
            say(QStringLiteral("  %1 s: %2 rounds, %3 MB")
                    .arg(int(samples.last().first))
                    .arg(engineer.rounds())
                    .arg(samples.last().second, 0, 'f', 1));
    });
    const double start = LoopProbe::residentMB();
    rss.start();
    probe.start();
    engineer.start();
    // The condition ends the wait after `seconds`. The extra second on the timeout is only a
    // backstop.
    waitFor([&] { return clock.elapsed() >= qint64(seconds) * 1000; }, seconds * 1000 + 1000);
    engineer.stop();
    probe.stop();
    rss.stop();

    // A straight line through the samples after the warm-up.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, warm = -1, last = start, most = 0;
    for (const auto& [t, mb] : samples) {
        if (t < warmUp)
            continue;
        if (warm < 0)
            warm = mb;
        n += 1;
        sx += t;
        sy += mb;
        sxx += t * t;
        sxy += t * mb;
        last = mb;
        most = qMax(most, mb);
    }
    // The slope is in MB per second and is scaled to MB per hour. With fewer than two points it is
    // 0.
    const double slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) * 3600.0 : 0;
    say(QStringLiteral("soak: %1 s, %2 rounds completed, %3 steps tried again, %4 failed after "
                       "three attempts%5")
            .arg(seconds)
            .arg(engineer.rounds())
            .arg(engineer.retries())
            .arg(engineer.failures())
            .arg(engineer.failedSteps().isEmpty()
                     ? QString()
                     : QStringLiteral(" (") + engineer.failedSteps().join(QStringLiteral(", ")) +
                           QLatin1Char(')')));
    say(lagLine(probe));
    say(QStringLiteral("memory: resident %1 MB at start, %2 MB after the %3 s warm-up, %4 MB at "
                       "the end, %5 MB at most after warm-up; trend %6 MB/hour")
            .arg(start, 0, 'f', 1)
            .arg(warm, 0, 'f', 1)
            .arg(warmUp)
            .arg(last, 0, 'f', 1)
            .arg(most, 0, 'f', 1)
            .arg(slope, 0, 'f', 2));
    say(QStringLiteral("window: %1 notices handled; %2 message boxes%3")
            .arg(notices.total())
            .arg(closer.closed)
            .arg(closer.texts.isEmpty()
                     ? QString()
                     : QStringLiteral(": ") + closer.texts.join(QStringLiteral(" | "))));
    // Memory counts as flat when no sample came after the warm-up, or when the end is under 5 MB
    // above the first reading after the warm-up.
    const bool flat = warm < 0 || last - warm < 5;
    say(QStringLiteral("goals: no failure %1; resident memory flat after warm-up (< 5 MB) %2")
            .arg(engineer.failures() == 0 ? "met" : "MISSED", flat ? "met" : "MISSED"));
    return engineer.failures() == 0 && flat ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Drives the tool's windows against a simulated master on loopback and prints figures."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("master"), QStringLiteral("Master address (default 127.0.0.2)."),
         QStringLiteral("address"), QStringLiteral("127.0.0.2")},
        {QStringLiteral("udp-port"), QStringLiteral("The master's UDP port."),
         QStringLiteral("port")},
        {QStringLiteral("tcp-port"),
         QStringLiteral("The master's TCP port (0 or none: not served)."), QStringLiteral("port")},
        {QStringLiteral("flood"), QStringLiteral("Flood with this vyrk-flood program."),
         QStringLiteral("path")},
        {QStringLiteral("rate"), QStringLiteral("Flood datagrams per second (default 50000)."),
         QStringLiteral("n"), QStringLiteral("50000")},
        {QStringLiteral("seconds"), QStringLiteral("Flood duration (default 30)."),
         QStringLiteral("s"), QStringLiteral("30")},
        {QStringLiteral("responses"),
         QStringLiteral("Kinds of responses in the flood (default order,block,identity,isdu)."),
         QStringLiteral("kinds"), QStringLiteral("order,block,identity,isdu")},
        {QStringLiteral("soak"), QStringLiteral("Run the scripted engineer for this long."),
         QStringLiteral("s")},
        {QStringLiteral("traffic-window"),
         QStringLiteral("Keep the traffic window open during the flood.")},
    });
    parser.process(app);
    const QHostAddress master(parser.value(QStringLiteral("master")));
    // A master that is not on loopback is refused before any window is created.
    if (!master.isLoopback())
        fail(QStringLiteral("the master must be on a loopback address"));

    Startup::Options options;
    options.ports.udpListenPort = 0;
    options.ports.udpRemotePort = parser.value(QStringLiteral("udp-port")).toUShort();
    options.ports.tcpRemotePort = parser.value(QStringLiteral("tcp-port")).toUShort();
    options.ports.tcpConnectTimeoutMs = 1000;
    options.masterAddress = master.toString();
    // The tool sees a single loopback adapter.
    options.adapters = [](TAdapterInfoList* list) {
        list->append({QStringLiteral("loopback"), QStringLiteral("lo"),
                      QStringLiteral("00-00-00-00-00-00"), QStringLiteral("127.0.0.1")});
    };
    if (options.ports.udpRemotePort == 0)
        fail(QStringLiteral("--udp-port is required"));
    // The listener only reserves a free port number. It is destroyed at the end of the block,
    // leaving nothing listening on that port.
    if (options.ports.tcpRemotePort == 0) {
        // A master without TCP: connection attempts are refused at once.
        QTcpServer probe;
        probe.listen(master, 0);
        options.ports.tcpRemotePort = probe.serverPort();
    }

    Startup tool(options);
    tool.createWindows();
    NoticeCounter notices;
    // Notices are counted for both the main window and the device dialog.
    notices.watch(tool.frmMain);
    notices.watch(tool.frmIOLinkSlave);
    // The zero-delay click runs once the connect dialog's modal loop is going. The 20 s reject
    // makes showConnectDialog() return without acceptance if connecting hangs.
    QTimer::singleShot(0, tool.FrmSplash, [&tool] { tool.FrmSplash->btnConnect->click(); });
    QTimer::singleShot(20000, tool.FrmSplash, [&tool] { tool.FrmSplash->reject(); });
    if (tool.showConnectDialog() != QDialog::Accepted)
        fail(QStringLiteral("no connection to the master"));
    // Identification counts as finished at the first port-function notice.
    if (!waitFor([&] { return notices.count(kMsgReadPortFunction) > 0; }, 20000))
        fail(QStringLiteral("the identification did not finish"));
    say(QStringLiteral("connected to %1 over %2; order number %3")
            .arg(master.toString(), UsedUDP.load() ? QStringLiteral("UDP") : QStringLiteral("TCP"),
                 tool.frmMain->edtOrderNo->text()));

    int result = 0;
    // --flood takes precedence over --soak. With neither, the tool only connects, reports and
    // exits with 0.
    if (parser.isSet(QStringLiteral("flood"))) {
        result = runFlood(tool, notices, parser.value(QStringLiteral("flood")),
                          parser.value(QStringLiteral("rate")).toInt(),
                          parser.value(QStringLiteral("seconds")).toInt(),
                          parser.value(QStringLiteral("responses")),
                          parser.isSet(QStringLiteral("traffic-window")));
    } else if (parser.isSet(QStringLiteral("soak"))) {
        result = runSoak(tool, notices, parser.value(QStringLiteral("soak")).toInt());
    }
    // The main window is closed before returning.
    tool.frmMain->close();
    return result;
}
