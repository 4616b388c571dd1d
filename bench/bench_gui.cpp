// The figures of the tool's windows against the simulated master on loopback, each beside its
// floor measured in the same run:
//   identify  connect to identified over UDP and TCP: Connect pressed -> port pages filled
//   block     port-block round trip: Write, then Read, of the block through the pages
//   dialog    the device dialog of a 32-channel module, drawn with its channel setup read
//   memory    resident memory after identification and after opening every device model, and
//             its growth per 100 openings of the device dialog after warm-up (program theme on)
//
//   bench_gui [identify|block|dialog|memory]... [--processes N]
//
// BENCH_TIMELINE=1 makes a --child run print every link message it saw arrive.
//
// The windows are created the way the program creates them (Startup) and driven through their
// buttons; TimedApplication sees every link message arrive and how long its handler ran. A
// program identifies one master per start, so each sample of the first three figures is taken
// in a fresh process (this program started again with --child), N of them one after the other.
#include "app/BlueSkin.h"
#include "app/Startup.h"
#include "bench/IdentificationFloor.h"
#include "bench/PlainLoopback.h"
#include "bench/TimedApplication.h"
#include "devicedialog/TfrmIOLinkSlave.h"
#include "mainwindow/TfrmMain.h"
#include "sim/SimHost.h"

#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPixmap>
#include <QPixmapCache>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>

namespace {

using Delivery = TimedApplication::Delivery;
using Figures = QMap<QString, double>;

const QHostAddress kMaster{QStringLiteral("127.0.0.2")};
constexpr int kTimeoutMs = 10000;
// The largest model: 32 channels, the widest frame and the largest picture.
const QString kLargestModel = QStringLiteral("QS1712");
constexpr int kDevicePort = 0;
constexpr int kBlockLength = 224;
// Repeats inside one process for the block and dialog figures.
constexpr int kRepeats = 10;

TimedApplication* app()
{
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double sum(const QList<double>& v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return s;
}

const char* verdict(bool ok)
{
    return ok ? "ok" : "MISSED";
}

QByteArray frameOf(const quint8* buf, int n)
{
    return QByteArray(reinterpret_cast<const char*>(buf), n);
}

// Runs the event loop until done(delivery) holds for a logged delivery, or the time-out; a
// callback already installed keeps being called. False on the time-out.
bool runUntil(const std::function<bool(const Delivery&)>& done, int timeoutMs = kTimeoutMs)
{
    for (const Delivery& d : app()->deliveries) {
        if (done(d))
            return true;
    }
    QEventLoop loop;
    bool finished = false;
    const std::function<void(const Delivery&)> outer = app()->onDelivered;
    app()->onDelivered = [&](const Delivery& d) {
        if (outer)
            outer(d);
        if (!finished && done(d)) {
            finished = true;
            loop.quit();
        }
    };
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    loop.exec();
    app()->onDelivered = outer;
    return finished;
}

const Delivery* find(int message, const QObject* receiver, quintptr wParam = ~quintptr(0))
{
    for (const Delivery& d : app()->deliveries) {
        if (d.message == message && d.receiver == receiver &&
            (wParam == ~quintptr(0) || d.wParam == wParam))
            return &d;
    }
    return nullptr;
}

// With BENCH_TIMELINE set, every logged delivery, in milliseconds from start.
void printTimeline(double start)
{
    if (!qEnvironmentVariableIsSet("BENCH_TIMELINE"))
        return;
    for (const Delivery& e : app()->deliveries) {
        std::printf("    %#6x wParam %-4llu %8.2f .. %8.2f ms  busy %8.2f ms\n", e.message,
                    static_cast<unsigned long long>(e.wParam), e.startMs - start, e.endMs - start,
                    e.busyAtEndMs);
    }
}

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Shows an empty dialog of the given size; milliseconds until it has been drawn.
double emptyDialogMs(const QSize& size)
{
    QDialog dialog;
    dialog.setFixedSize(size);
    app()->deliveries.clear();
    app()->watchFirstPaint(&dialog);
    const double start = app()->nowMs();
    dialog.show();
    runUntil([&](const Delivery& d) { return d.message == int(QEvent::Paint); });
    const Delivery* paint = find(int(QEvent::Paint), &dialog);
    dialog.hide();
    return paint != nullptr ? paint->endMs - start : 0;
}

enum class Transport
{
    Udp,
    Tcp
};

// One simulated master serving one transport, and the tool's windows connected to it.
class Session
{
public:
    explicit Session(Transport transport) : m_transport(transport)
    {
        SimConfig config;
        config.bindAddress = kMaster;
        config.udpPort = 0;
        config.tcpPort = 0;
        config.serveUdp = transport == Transport::Udp;
        config.serveTcp = transport == Transport::Tcp;
        config.orderNo = QStringLiteral("QMPL10");
        sim = std::make_unique<SimHost>(config);
        QString error;
        if (!sim->start(&error))
            qFatal("simulated master: %s", qPrintable(error));
        setDevice(kLargestModel);
        // The transport not served still needs a destination: a socket that never answers
        // for UDP, a closed port for TCP.
        if (transport == Transport::Udp) {
            QTcpServer probe;
            probe.listen(kMaster, 0);
            m_ports.tcpRemotePort = probe.serverPort();
            m_ports.udpRemotePort = sim->udpPort();
        } else {
            m_deaf.bind(kMaster, 0);
            m_ports.udpRemotePort = m_deaf.localPort();
            m_ports.tcpRemotePort = sim->tcpPort();
        }
        m_ports.udpListenPort = 0;
        m_ports.tcpConnectTimeoutMs = 1000;
    }

    ~Session() { app()->onDelivered = nullptr; }

    void setDevice(const QString& productId)
    {
        sim->withEngine([&](SimEngine& e) {
            SimDevice device = SimDevice::maker(productId);
            device.setIdentityText(SimDevice::ProductId, productId);
            e.setDevice(kDevicePort, device);
        });
    }

    // Creates the windows as the program does, presses Connect once the connect dialog has
    // been drawn and waits until the port pages hold the block. The log starts at the press.
    bool identify()
    {
        Startup::Options options;
        options.ports = m_ports;
        options.masterAddress = kMaster.toString();
        options.adapters = [](TAdapterInfoList* list) {
            list->append({QStringLiteral("Loopback"), QStringLiteral("lo"),
                          QStringLiteral("00-00-00-00-00-01"), QStringLiteral("127.0.0.1")});
        };
        startup = std::make_unique<Startup>(options);
        startup->createWindows();
        TFrmSplash* splash = startup->FrmSplash;

        app()->deliveries.clear();
        app()->watchFirstPaint(splash);
        // Pressed once the dialog has been drawn, as a user would.
        app()->onDelivered = [this, splash](const Delivery& d) {
            if (d.message != int(QEvent::Paint) || d.receiver != splash)
                return;
            QTimer::singleShot(0, splash, [this, splash] {
                app()->deliveries.clear();
                pressedMs = app()->nowMs();
                busyAtPress = TimedApplication::busyMs();
                if (startup->frmMain != nullptr)
                    app()->watchFirstPaint(startup->frmMain);
                splash->btnConnect->click();
            });
        };
        QTimer::singleShot(kTimeoutMs, splash, &QWidget::close);
        const int result = startup->showConnectDialog();
        app()->onDelivered = nullptr;
        if (result != QDialog::Accepted)
            return false;
        TfrmMain* w = startup->frmMain;
        bool filled = false;
        bool painted = false;
        return runUntil([w, &filled, &painted](const Delivery& d) {
            filled = filled || (d.message == kMsgReadPortFunction && d.receiver == w);
            painted = painted || (d.message == int(QEvent::Paint) && d.receiver == w);
            return filled && painted;
        });
    }

    // The floor: the same frames over plain sockets, without the registration or the
    // connection set-up unless withSetUp.
    double plainRoundTrips(const QList<QByteArray>& frames, bool withSetUp = false) const
    {
        QList<double> trips = m_transport == Transport::Udp
                                  ? PlainLoopback::udpRoundTrips(kMaster, sim->udpPort(), frames)
                                  : PlainLoopback::tcpRoundTrips(kMaster, sim->tcpPort(), frames);
        if (trips.size() != frames.size() + 1)
            qFatal("plain round trips got no answer");
        if (!withSetUp)
            trips.removeFirst();
        return sum(trips);
    }

    TfrmMain* window() const { return startup->frmMain; }
    TfrmIOLinkSlave* deviceDialog() const { return startup->frmIOLinkSlave; }

    std::unique_ptr<SimHost> sim;
    std::unique_ptr<Startup> startup;
    double pressedMs = 0;
    double busyAtPress = 0;

private:
    Transport m_transport;
    LinkPorts m_ports;
    QUdpSocket m_deaf;
};

// Figure 2 in one process: connect to identified.
Figures identifyOnce(Transport transport)
{
    Session session(transport);
    if (!session.identify())
        qFatal("identification did not complete");
    TfrmMain* w = session.window();
    const Delivery* orderNo = find(kMsgReadOrderNo, w);
    const Delivery* block = find(kMsgReadPortFunction, w);
    const Delivery* paint = find(int(QEvent::Paint), w);
    if (orderNo == nullptr || block == nullptr || paint == nullptr)
        qFatal("identification incomplete");
    printTimeline(session.pressedMs);
    const Delivery* last = paint->endMs > block->endMs ? paint : block;
    Figures f;
    f[QStringLiteral("total")] = last->endMs - session.pressedMs;
    f[QStringLiteral("painted")] = paint->endMs - session.pressedMs;
    const double busy = last->busyAtEndMs - session.busyAtPress;
    f[QStringLiteral("wait")] = f[QStringLiteral("total")] - busy;
    const double orderNoMs = orderNo->endMs - orderNo->startMs;
    f[QStringLiteral("fill")] = block->endMs - block->startMs;

    // The order-number handler decodes the master picture; the same decoding once more, from
    // the resource again, splits the handler's time.
    QPixmapCache::clear();
    const double start = app()->nowMs();
    const QPixmap picture(QStringLiteral(":/") + w->strDevicePicture, "JPG");
    const QPixmap shown =
        picture.scaled(w->imgDevice->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    f[QStringLiteral("picture")] = std::min(orderNoMs, app()->nowMs() - start);
    f[QStringLiteral("pages")] = orderNoMs - f[QStringLiteral("picture")];
    f[QStringLiteral("otherGui")] = busy - orderNoMs - f[QStringLiteral("fill")];
    f[QStringLiteral("floorTrips")] =
        session.plainRoundTrips(PlainLoopback::identificationRequests(), true);
    return f;
}

// The floor of figure 2 in one process: the connect dialog's visible content drawn first, as
// the tool has drawn its dialog before Connect is pressed; then the main window's pages for the
// model made and drawn by a minimal program (IdentificationFloor).
Figures identificationFloorOnce()
{
    {
        QDialog dialog;
        dialog.setFixedSize(567, 434);
        auto* label = new QLabel(QStringLiteral("IP:"), &dialog);
        label->setGeometry(131, 404, 28, 22);
        (new QLineEdit(kMaster.toString(), &dialog))->setGeometry(165, 402, 170, 26);
        (new QPushButton(QStringLiteral("Connect"), &dialog))->setGeometry(347, 401, 90, 28);
        app()->deliveries.clear();
        app()->watchFirstPaint(&dialog);
        dialog.show();
        runUntil([](const Delivery& d) { return d.message == int(QEvent::Paint); });
    }
    IdentificationFloor floor;
    QMainWindow* w = floor.window();
    app()->deliveries.clear();
    app()->watchFirstPaint(w);
    const double start = app()->nowMs();
    floor.fillPages();
    w->show();
    if (!runUntil(
            [w](const Delivery& d) { return d.message == int(QEvent::Paint) && d.receiver == w; }))
        qFatal("the floor's window was not drawn");
    Figures f;
    f[QStringLiteral("floorPages")] = find(int(QEvent::Paint), w)->endMs - start;
    return f;
}

// Figure 3 in one process: Write, then Read, of the block through the pages.
Figures blockOnce(Transport transport)
{
    Session session(transport);
    if (!session.identify())
        qFatal("identification did not complete");
    TfrmMain* w = session.window();
    QList<double> totals, writeGui, readGui;
    Figures f;
    for (int i = 0; i <= kRepeats; ++i) {
        app()->deliveries.clear();
        const double start = app()->nowMs();
        w->btnParameterWrite->click();
        const double written = app()->nowMs();
        if (!runUntil([w](const Delivery& d) { return d.message == kMsgWrite && d.receiver == w; }))
            qFatal("no write acknowledgement");
        const double readStart = app()->nowMs();
        w->btnParameterRead->click();
        const double readSent = app()->nowMs();
        if (!runUntil([w](const Delivery& d) {
                return d.message == kMsgReadPortFunction && d.receiver == w;
            }))
            qFatal("no block");
        const Delivery* fill = find(kMsgReadPortFunction, w);
        const double total = fill->endMs - start;
        if (i == 0) {
            f[QStringLiteral("first")] = total;
            continue;
        }
        totals << total;
        writeGui << written - start;
        readGui << (readSent - readStart) + (fill->endMs - fill->startMs);
    }
    f[QStringLiteral("total")] = median(totals);
    f[QStringLiteral("writeGui")] = median(writeGui);
    f[QStringLiteral("readGui")] = median(readGui);

    // The floor writes back what the master holds, so its state stays as it is.
    quint8 buf[kRequestBufferLen];
    const QByteArray readFrame = frameOf(buf, MakeReadPortFunctionParametersFrame(buf));
    quint8 block[kBlockLength];
    {
        std::lock_guard lock(curMasterCS);
        std::memcpy(block, curMasterPortFunctionBuf, kBlockLength);
    }
    const QByteArray writeFrame =
        frameOf(buf, MakeWritePortFunctionParametersFrame(buf, block, kBlockLength));
    QList<double> floors;
    for (int i = 0; i < kRepeats; ++i)
        floors << session.plainRoundTrips({writeFrame, readFrame});
    f[QStringLiteral("floor")] = median(floors);
    return f;
}

// Presses the port's "Slave" button and waits until the device dialog has been drawn and
// shows the channel setup read from the device, or until timeoutMs; then closes it.
Figures openDialog(Session& session, int timeoutMs = kTimeoutMs)
{
    TfrmMain* w = session.window();
    TfrmIOLinkSlave* d = session.deviceDialog();
    app()->deliveries.clear();
    app()->watchFirstPaint(d);
    bool painted = false;
    bool pins = false;
    app()->onDelivered = [&](const Delivery& e) {
        painted = painted || (e.message == int(QEvent::Paint) && e.receiver == d);
        pins = pins || (e.message == kMsgReadSingle && e.receiver == d &&
                        e.wParam == SimDevice::kInputBitsIndex);
        if (painted && pins)
            QTimer::singleShot(0, d, &QDialog::reject);
    };
    // Whatever is modal once the time is up is closed: the dialog, or a message box.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(timeoutMs);
    const double start = app()->nowMs();
    w->portControls[kDevicePort].btnSlavePort->click();
    // The identity handler returns once the dialog has ended.
    const bool ended = runUntil([w](const Delivery& e) {
        return e.message == kMsgReadSlaveStationInfo && e.receiver == w;
    });
    app()->onDelivered = nullptr;
    printTimeline(start);
    Figures f;
    const Delivery* identity = find(kMsgReadSlaveStationInfo, w);
    const Delivery* paint = find(int(QEvent::Paint), d);
    const Delivery* pinRead = find(kMsgReadSingle, d, SimDevice::kInputBitsIndex);
    if (!ended || identity == nullptr || paint == nullptr)
        return f;
    const double end = pinRead != nullptr ? std::max(paint->endMs, pinRead->endMs) : paint->endMs;
    f[QStringLiteral("total")] = end - start;
    f[QStringLiteral("identity")] = identity->startMs - start;
    f[QStringLiteral("build")] = paint->endMs - identity->startMs;
    f[QStringLiteral("pins")] =
        pinRead != nullptr ? std::max(0.0, pinRead->endMs - paint->endMs) : 0;
    f[QStringLiteral("pinsShown")] = pinRead != nullptr ? 1 : 0;
    return f;
}

// Figure 4 in one process.
Figures dialogOnce()
{
    Session session(Transport::Udp);
    if (!session.identify())
        qFatal("identification did not complete");
    QList<double> totals, identity, build, pins;
    Figures f;
    for (int i = 0; i <= kRepeats; ++i) {
        const Figures r = openDialog(session);
        if (r.value(QStringLiteral("pinsShown")) != 1)
            qFatal("the dialog did not show its channel setup");
        if (i == 0) {
            f[QStringLiteral("first")] = r[QStringLiteral("total")];
            f[QStringLiteral("firstBuild")] = r[QStringLiteral("build")];
            continue;
        }
        totals << r[QStringLiteral("total")];
        identity << r[QStringLiteral("identity")];
        build << r[QStringLiteral("build")];
        pins << r[QStringLiteral("pins")];
    }
    f[QStringLiteral("total")] = median(totals);
    f[QStringLiteral("identity")] = median(identity);
    f[QStringLiteral("build")] = median(build);
    f[QStringLiteral("pins")] = median(pins);

    quint8 buf[kRequestBufferLen];
    const QByteArray identityFrame = frameOf(buf, MakeReadSlaveStationInfoFrame(buf, kDevicePort));
    const QByteArray pinFrame =
        frameOf(buf, MakeReadSingleFrame(buf, kDevicePort, SimDevice::kInputBitsIndex, 0));
    QList<double> trips;
    for (int i = 0; i < kRepeats; ++i)
        trips << session.plainRoundTrips({identityFrame, pinFrame});
    f[QStringLiteral("floorTrips")] = median(trips);
    f[QStringLiteral("floorDialog")] = emptyDialogMs(session.deviceDialog()->size());
    return f;
}

// The maker's modules, and each extension module behind one of them.
const QStringList kEveryDeviceModel = {
    "QS0110",
    "QS0210",
    "QS0310",
    "QS0410",
    "QS0510",
    "QS0511",
    "QS0512",
    "QS0513",
    "QS0810",
    "QS0910",
    "QS0911",
    "QS0912",
    "QS0913",
    "QS0915",
    "QS1210",
    "QS1310",
    "QS1410",
    "QS1510",
    "QS1710",
    "QS1711",
    "QS1712",
    "QS1713",
    "QS2810",
    "QS2811",
    "QS2812",
    "QS2813",
    "QS0410 with QS1010",
    "QS0410 with QS1110",
    "QS0410 with QS2910",
    "QS0410 with QS2930",
};
// Passes over all models before the growth is measured (caches and pools filled), and the
// passes measured after them.
constexpr int kWarmUpPasses = 2;
constexpr int kMeasuredPasses = 20;

// Least-squares slope of y over x.
double slope(const QList<double>& x, const QList<double>& y)
{
    const qsizetype n = std::min(x.size(), y.size());
    if (n < 2)
        return 0;
    double mx = 0, my = 0;
    for (qsizetype i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= double(n);
    my /= double(n);
    double sxy = 0, sxx = 0;
    for (qsizetype i = 0; i < n; ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    return sxx > 0 ? sxy / sxx : 0;
}

// Figure 5, in this process, with the program's theme: its palette and style are what the
// drop-down boxes of the device frames are drawn with.
void benchMemory()
{
    std::printf(
        "\n5. Resident memory (VmRSS of one process; the simulated master runs in it too)\n");
    BlueSkin::apply(*app());
    emptyDialogMs(QSize(567, 434));
    const double floor = residentMiB();
    Session session(Transport::Udp);
    if (!session.identify())
        qFatal("identification did not complete");
    const double identified = residentMiB();
    // How much of it is heap already freed but kept by the allocator.
    double trimmed = identified;
#ifdef __GLIBC__
    malloc_trim(0);
    trimmed = residentMiB();
#endif
    const qsizetype perPass = kEveryDeviceModel.size();
    QList<double> afterPass;
    QList<double> openings;
    for (int pass = 0; pass < kWarmUpPasses + kMeasuredPasses; ++pass) {
        for (const QString& model : kEveryDeviceModel) {
            session.setDevice(model);
            if (openDialog(session, 1000).value(QStringLiteral("total")) <= 0)
                std::printf("  the dialog of %s did not open\n", qPrintable(model));
        }
        session.sim->clearRequestLog();
        afterPass << residentMiB();
        openings << double((pass + 1) * perPass);
    }
    QString passes;
    for (double v : afterPass)
        passes += QString::asprintf(" %.1f", v);
    const double warm = afterPass[kWarmUpPasses - 1];
    const double measuredOpenings = double(kMeasuredPasses * perPass);
    const double per100 = (afterPass.last() - warm) * 100.0 / measuredOpenings;
    const double fitted =
        slope(openings.mid(kWarmUpPasses - 1), afterPass.mid(kWarmUpPasses - 1)) * 100.0;
    std::printf("  floor: Qt Widgets up, an empty dialog drawn      %6.1f MiB\n", floor);
    std::printf("  after identification                            %6.1f MiB  (%.2fx floor)\n",
                identified, identified / floor);
    std::printf("  ... with the allocator's free memory given back   %6.1f MiB\n", trimmed);
    std::printf("  after opening all %lld device models once         %6.1f MiB  (%.2fx floor)\n",
                static_cast<long long>(perPass), afterPass.first(), afterPass.first() / floor);
    std::printf("  after each of %d passes (%lld openings each):%s MiB\n",
                kWarmUpPasses + kMeasuredPasses, static_cast<long long>(perPass),
                qPrintable(passes));
    std::printf("  growth over %.0f openings after %d warm-up passes: %+.3f MiB per 100 openings "
                "(fitted %+.3f)\n",
                measuredOpenings, kWarmUpPasses, per100, fitted);
    std::printf("  goal identified <= 40 MiB %s; growth < 0.1 MiB per 100 openings %s\n",
                verdict(identified <= 40), verdict(per100 < 0.1 && fitted < 0.1));
}

// The child's figures on one line: "figures key=value ...".
void printFigures(const Figures& f)
{
    QString line = QStringLiteral("figures");
    for (auto it = f.begin(); it != f.end(); ++it)
        line += QStringLiteral(" %1=%2").arg(it.key()).arg(it.value(), 0, 'f', 3);
    std::printf("%s\n", qPrintable(line));
}

// Runs this program once with --child args; its figures.
Figures inFreshProcess(const QStringList& args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + args);
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        qFatal("bench_gui --child %s failed", qPrintable(args.join(' ')));
    Figures f;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("figures "))
            continue;
        for (const QByteArray& pair : line.mid(8).split(' ')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0)
                f[QString::fromLatin1(pair.left(eq))] = pair.mid(eq + 1).toDouble();
        }
    }
    return f;
}

// Runs this program with --child args, n times; the medians of each figure.
Figures inFreshProcesses(const QStringList& args, int n)
{
    QMap<QString, QList<double>> all;
    for (int i = 0; i < n; ++i) {
        const Figures f = inFreshProcess(args);
        for (auto it = f.begin(); it != f.end(); ++it)
            all[it.key()] << it.value();
    }
    Figures medians;
    for (auto it = all.begin(); it != all.end(); ++it)
        medians[it.key()] = median(it.value());
    return medians;
}

void benchIdentify(int processes)
{
    std::printf(
        "\n2. Connect to identified: Connect pressed -> port pages filled from the block "
        "and the main window drawn\n   (QMPL10, program theme), one per process; the tool "
        "and its floor in turn, %d pairs,\n   medians and the median of the paired ratios\n",
        processes);
    for (const char* transport : {"udp", "tcp"}) {
        QMap<QString, QList<double>> all;
        QList<double> ratios;
        for (int i = 0; i < processes; ++i) {
            // Which of the pair goes first alternates, so that drift hits both alike.
            Figures tool, floor;
            if (i % 2 == 0) {
                tool = inFreshProcess({"identify", transport});
                floor = inFreshProcess({"identfloor"});
            } else {
                floor = inFreshProcess({"identfloor"});
                tool = inFreshProcess({"identify", transport});
            }
            tool.insert(floor);
            for (auto it = tool.begin(); it != tool.end(); ++it)
                all[it.key()] << it.value();
            ratios << tool["total"] / (tool["floorTrips"] + tool["floorPages"]);
        }
        Figures f;
        for (auto it = all.begin(); it != all.end(); ++it)
            f[it.key()] = median(it.value());
        const double ratio = median(ratios);
        std::printf("  %s  total %6.1f ms (main window drawn at %.1f) = network wait %.1f + "
                    "order-number handler %.1f\n"
                    "       (of it master picture %.1f) + filling the pages %.1f + other GUI work "
                    "%.1f (main window appearing)\n",
                    QByteArray(transport).toUpper().constData(), f["total"], f["painted"],
                    f["wait"], f["pages"] + f["picture"], f["picture"], f["fill"], f["otherGui"]);
        std::printf("       floor: 5 plain round trips %.2f ms + pages built and drawn by a "
                    "minimal program %.1f ms\n"
                    "       = %.1f ms; ratio %.2fx (paired); goal <= 1.2x %s\n",
                    f["floorTrips"], f["floorPages"], f["floorTrips"] + f["floorPages"], ratio,
                    verdict(ratio <= 1.2));
    }
}

void benchBlock(int processes)
{
    std::printf("\n3. Port-block round trip: Write, then Read, of the 224-byte block through the "
                "pages,\n   median of %d repeats in each of %d processes\n",
                kRepeats, processes);
    for (const char* transport : {"udp", "tcp"}) {
        Figures f = inFreshProcesses({"block", transport}, processes);
        const double total = f["total"];
        std::printf("  %s  total %5.2f ms = write click %.2f + read click and filling %.2f + "
                    "network wait %.2f; first in a process %.2f ms\n",
                    QByteArray(transport).toUpper().constData(), total, f["writeGui"], f["readGui"],
                    total - f["writeGui"] - f["readGui"], f["first"]);
        std::printf("       floor: 2 plain round trips %.2f ms; ratio %.1fx; goal < 20 ms %s\n",
                    f["floor"], total / f["floor"], verdict(total < 20 && f["first"] < 20));
    }
}

void benchDialog(int processes)
{
    std::printf("\n4. Device dialog of %s (32 channels): Slave pressed -> dialog drawn and channel "
                "setup shown,\n   first opening in each of %d processes, and the median of "
                "%d more in each\n",
                qPrintable(kLargestModel), processes, kRepeats);
    Figures f = inFreshProcesses({"dialog"}, processes);
    const double floor = f["floorTrips"] + f["floorDialog"];
    std::printf("  UDP  first opening %6.1f ms (dialog built and drawn %.1f); later openings "
                "%.1f ms\n"
                "       = identity answer %.1f + dialog built and drawn %.1f + channel setup "
                "after it %.1f\n",
                f["first"], f["firstBuild"], f["total"], f["identity"], f["build"], f["pins"]);
    std::printf("       floor: 2 plain round trips %.2f ms + an empty dialog of the same size "
                "drawn %.1f ms = %.1f ms;\n"
                "       ratio %.1fx (first opening %.1fx); goal < 100 ms %s\n",
                f["floorTrips"], f["floorDialog"], floor, f["total"] / floor, f["first"] / floor,
                verdict(f["first"] < 100 && f["total"] < 100));
}

int runChild(const QStringList& args)
{
    const QString figure = args.value(0);
    const Transport transport =
        args.value(1) == QLatin1String("tcp") ? Transport::Tcp : Transport::Udp;
    // The program's theme, as the tool applies it.
    BlueSkin::apply(*app());
    if (figure == QLatin1String("identify"))
        printFigures(identifyOnce(transport));
    else if (figure == QLatin1String("identfloor"))
        printFigures(identificationFloorOnce());
    else if (figure == QLatin1String("block"))
        printFigures(blockOnce(transport));
    else if (figure == QLatin1String("dialog"))
        printFigures(dialogOnce());
    else
        return 2;
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication a(argc, argv);
    TimedApplication::setQuitOnLastWindowClosed(false);

    QStringList args = a.arguments().mid(1);
    if (args.value(0) == QLatin1String("--child"))
        return runChild(args.mid(1));
    int processes = 11;
    QStringList figures;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--processes") && i + 1 < args.size())
            processes = std::max(1, args[++i].toInt());
        else
            figures << args[i];
    }
    if (figures.isEmpty())
        figures = {QStringLiteral("identify"), QStringLiteral("block"), QStringLiteral("dialog"),
                   QStringLiteral("memory")};
    for (const QString& figure : figures) {
        if (figure == QLatin1String("identify"))
            benchIdentify(processes);
        else if (figure == QLatin1String("block"))
            benchBlock(processes);
        else if (figure == QLatin1String("dialog"))
            benchDialog(processes);
        else if (figure == QLatin1String("memory"))
            benchMemory();
        else
            std::printf("unknown figure %s\n", qPrintable(figure));
        std::fflush(stdout);
    }
    return 0;
}
