// Figures of the Parameters page, each beside its floor from the same run:
//   draw: the page for 300 variables shown and drawn once their answers are in the model,
//         beside a plain tree view of the same 300 rows of text;
//   read all: "Read all" of 50 parameters from the simulated master over UDP on loopback,
//         beside 50 plain blocking round trips of the same requests.
#include "bench/PlainLoopback.h"
#include "bench/SyntheticIodd.h"
#include "deviceparameters/IoddParser.h"
#include "deviceparameters/ParameterItemModel.h"
#include "deviceparameters/ParameterModel.h"
#include "deviceparameters/ParametersPage.h"
#include "protocol/ResponseDecoder.h"
#include "protocol/uProtocol.h"
#include "sim/SimHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>

namespace {

// Sorts a copy and takes the element at size/2, so for an even count it is the upper of the two
// middle values: [1, 2, 3, 4] gives 3. An empty list gives 0.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0.0 : v.at(v.size() / 2);
}

// Turns nanoseconds into fractional milliseconds, so 2 500 000 ns gives 2.5.
double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Builds a synthetic IODD with the given number of variables, parses it in English and keeps only
// the document, dropping any problems the parse reported.
IoddDocument documentWith(int variables)
{
    return IoddParser::parse(syntheticIodd(variables, 0), QStringLiteral("bench.xml"),
                             QStringLiteral("en"))
        .document;
}

// Answers every read of the model at once, with zeros of the type's length.
void fillModel(ParameterModel* model)
{
    // The sender only records the request instead of sending it. The loop below then answers
    // whichever request was recorded last, until the model no longer reports itself busy.
    ParameterRequest last;
    model->setSender([&last](const ParameterRequest& r) { last = r; });
    model->readAll();
    while (model->isBusy()) {
        const int row = model->rowOf(last.index);
        const DataType* type = row >= 0 ? model->entry(row).type() : nullptr;
        // The answer is as many zero bytes as the type's octet length, or 3 bytes when the entry
        // has no type or a length of zero. A string type is answered with "tag" instead.
        QByteArray answer(type && type->octetLength() > 0 ? type->octetLength() : 3, '\0');
        if (type && type->kind == DataType::Kind::String)
            answer = "tag";
        // Direct Parameter Page 1 names the device the IODD describes.
        if (last.index == 0)
            answer = QByteArray::fromHex("00000A01118200777700123400000000");
        model->onIsduRead(last.index, last.subindex, answer);
        // Lets queued work run before busy is checked again.
        QCoreApplication::processEvents();
    }
}

void drawFigure(int runs)
{
    const IoddDocument doc = documentWith(300);
    QList<double> page;
    QList<double> floor;
    int rows = 0;
    // Makes runs + 1 passes and drops the first, so the default 11 keeps 11 of 12.
    for (int run = 0; run <= runs; ++run) {
        ParametersPage p;
        p.resize(980, 520);
        p.model()->setDocument(doc);
        fillModel(p.model());
        // The timer starts after the model is filled, so only showing and grabbing are measured.
        QElapsedTimer t;
        t.start();
        p.show();
        // grab renders the widget into a pixmap, forcing a full paint.
        p.grab();
        const double pageMs = msSince(t);
        rows = p.model()->count();

        // The floor copies the display text of every column of every entry into a plain item
        // model. A stock tree view then draws the same text.
        QStandardItemModel plain(0, ParameterItemModel::ColumnCount);
        for (int r = 0; r < p.model()->count(); ++r) {
            QList<QStandardItem*> cells;
            const QModelIndex first = p.itemModel()->indexOfEntry(r);
            for (int c = 0; c < ParameterItemModel::ColumnCount; ++c)
                cells << new QStandardItem(first.siblingAtColumn(c).data().toString());
            plain.appendRow(cells);
        }
        QTreeView view;
        view.resize(980, 520);
        view.setModel(&plain);
        view.expandAll();
        t.restart();
        view.show();
        view.grab();
        const double floorMs = msSince(t);
        if (run > 0) { // the first run warms caches and fonts
            page << pageMs;
            floor << floorMs;
        }
    }
    std::printf("draw: page with %d rows %.2f ms, plain tree view %.2f ms, ratio %.2fx\n", rows,
                median(page), median(floor), median(page) / median(floor));
}

void readAllFigure(int runs)
{
    SimConfig config;
    // Port 0 lets the system choose, and the chosen port is read back through host.udpPort().
    config.bindAddress = QHostAddress(QStringLiteral("127.0.0.2"));
    config.udpPort = 0;
    config.serveTcp = false;
    // Clears every device slot, then puts the one foreign device in slot 0.
    config.devices.fill(SimDevice());
    config.devices[0] = SimDevice::foreign(0x0001, QStringLiteral("PS-100 pressure sensor"));
    SimHost host(config);
    if (!host.start()) {
        std::printf("read all: the simulated master did not start\n");
        return;
    }
    const IoddDocument doc = documentWith(33);

    QList<double> model;
    QList<double> floor;
    int reads = 0;
    for (int run = 0; run <= runs; ++run) {
        // Each pass gets a fresh socket and model, so no state carries over between runs.
        QUdpSocket socket;
        socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
        ParameterModel parameters;
        parameters.setDocument(doc);
        QList<QByteArray> frames;
        // Wraps a request frame in the UDP framing, in a buffer sized for the largest request plus
        // the header.
        const auto sendFrame = [&](const QByteArray& frame) {
            quint8 datagram[kRequestBufferLen + kSlmpHeaderLen];
            const int n = MakeCCLinkUDPFrame(reinterpret_cast<const quint8*>(frame.constData()),
                                             quint32(frame.size()), datagram);
            socket.writeDatagram(reinterpret_cast<const char*>(datagram), n, host.bindAddress(),
                                 host.udpPort());
        };
        // Each read the model asks for is built as a single-read frame, kept in frames and sent.
        // The kept frames are replayed later for the floor.
        parameters.setSender([&](const ParameterRequest& r) {
            quint8 buf[kRequestBufferLen];
            const int n = MakeReadSingleFrame(buf, 0, r.index, r.subindex);
            frames << QByteArray(reinterpret_cast<const char*>(buf), n);
            sendFrame(frames.last());
        });
        // A datagram that fails acceptance, the frame check or decoding is silently dropped. Only
        // decoded ISDU reads reach the model.
        QObject::connect(&socket, &QUdpSocket::readyRead, &parameters, [&] {
            while (socket.hasPendingDatagrams()) {
                const QByteArray d = socket.receiveDatagram().data();
                const ByteView frame =
                    AcceptDatagram(reinterpret_cast<const quint8*>(d.constData()), d.size());
                IsduReadResult isdu;
                if (frame.data && CheckFrame(frame.data, frame.size) &&
                    DecodeIsduRead(frame.data, frame.size, &isdu))
                    parameters.onIsduRead(
                        isdu.index, isdu.subIndex,
                        QByteArray(reinterpret_cast<const char*>(isdu.data.data()), isdu.len));
            }
        });
        quint8 buf[kRequestBufferLen];
        // Tells the master where to send its answers: the socket's own local port.
        sendFrame(QByteArray(reinterpret_cast<const char*>(buf),
                             MakeReadIPPortFrame(1, 0x7F000001, socket.localPort(), buf)));
        // Waits up to a second for the reply, then drains anything pending so it cannot reach the
        // timed read.
        socket.waitForReadyRead(1000);
        while (socket.hasPendingDatagrams())
            socket.receiveDatagram();

        QEventLoop loop;
        // The loop ends when the model stops being busy. The 30 s timer ends a pass that stalls.
        QObject::connect(&parameters, &ParameterModel::busyChanged, &loop, [&loop](bool busy) {
            if (!busy)
                loop.quit();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        QElapsedTimer t;
        t.start();
        parameters.readAll();
        loop.exec();
        const double modelMs = msSince(t);
        // Counts the requests the model actually sent, which is what the printed figure names.
        reads = int(frames.size());

        // Replays the same frames as blocking round trips against the same host.
        const QList<double> trips =
            PlainLoopback::udpRoundTrips(host.bindAddress(), host.udpPort(), frames);
        double plain = 0;
        for (int i = 1; i < trips.size(); ++i) // the registration is not part of the floor
            plain += trips.at(i);
        if (run > 0) {
            model << modelMs;
            floor << plain;
        }
    }
    std::printf("read all: %d parameters %.2f ms, %d plain round trips %.2f ms, ratio %.2fx\n",
                reads, median(model), reads, median(floor), median(model) / median(floor));
}

} // namespace

int main(int argc, char* argv[])
{
    // Must be set before QApplication exists, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A missing, non-numeric or non-positive PERF_RUNS falls back to 11.
    const int runs = qEnvironmentVariableIntValue("PERF_RUNS") > 0
                         ? qEnvironmentVariableIntValue("PERF_RUNS")
                         : 11;
    drawFigure(runs);
    readAllFigure(runs);
    return 0;
}
