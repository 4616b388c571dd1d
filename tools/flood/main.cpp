// vyrk-flood: sends datagrams at a fixed rate from a given local address (the master's) to the
// tool's UDP port, mixing a master's responses and garbage, for a bounded time. Loopback only.
#include "tools/flood/FloodMix.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QThread>
#include <QUdpSocket>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const QString& text)
{
    std::fprintf(stderr, "vyrk-flood: %s\n", qPrintable(text));
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Floods the tool's UDP port with a master's responses and garbage from the master's "
        "address. Loopback addresses only; stops by itself."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("from"), QStringLiteral("Source address (default 127.0.0.2)."),
         QStringLiteral("address"), QStringLiteral("127.0.0.2")},
        {QStringLiteral("to"), QStringLiteral("Destination address (default 127.0.0.1)."),
         QStringLiteral("address"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("port"), QStringLiteral("Destination UDP port (required)."),
         QStringLiteral("port")},
        {QStringLiteral("rate"), QStringLiteral("Datagrams per second (default 50000)."),
         QStringLiteral("n"), QStringLiteral("50000")},
        {QStringLiteral("seconds"), QStringLiteral("Duration, at most 3600 (default 30)."),
         QStringLiteral("s"), QStringLiteral("30")},
        {QStringLiteral("garbage"), QStringLiteral("Share of garbage, 0..1 (default 0.5)."),
         QStringLiteral("share"), QStringLiteral("0.5")},
        {QStringLiteral("seed"), QStringLiteral("Random seed (default 1)."), QStringLiteral("n"),
         QStringLiteral("1")},
        {QStringLiteral("responses"),
         QStringLiteral("Kinds of responses, comma-separated: order, block, identity, isdu "
                        "(default all)."),
         QStringLiteral("kinds"), QStringLiteral("order,block,identity,isdu")},
    });
    parser.process(app);

    const QHostAddress from(parser.value(QStringLiteral("from")));
    const QHostAddress to(parser.value(QStringLiteral("to")));
    if (!from.isLoopback() || !to.isLoopback())
        fail(QStringLiteral("both addresses must be loopback addresses"));
    bool ok = false;
    const quint16 port = parser.value(QStringLiteral("port")).toUShort(&ok);
    if (!ok || port == 0)
        fail(QStringLiteral("--port is required"));
    const int rate = parser.value(QStringLiteral("rate")).toInt(&ok);
    if (!ok || rate <= 0 || rate > 1000000)
        fail(QStringLiteral("--rate must be 1..1000000"));
    const double seconds = parser.value(QStringLiteral("seconds")).toDouble(&ok);
    if (!ok || seconds <= 0 || seconds > 3600)
        fail(QStringLiteral("--seconds must be in (0, 3600]"));
    const double share = parser.value(QStringLiteral("garbage")).toDouble(&ok);
    if (!ok || share < 0 || share > 1)
        fail(QStringLiteral("--garbage must be 0..1"));

    QUdpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    if (!socket.bind(from, 0))
        fail(QStringLiteral("bind %1: %2").arg(from.toString(), socket.errorString()));
    FloodMix mix(share, parser.value(QStringLiteral("seed")).toUInt(),
                 parser.value(QStringLiteral("responses")).split(QLatin1Char(',')));

    qint64 sent = 0;
    qint64 garbage = 0;
    qint64 errors = 0;
    qint64 bytes = 0;
    QElapsedTimer clock;
    clock.start();
    const qint64 endNs = qint64(seconds * 1e9);
    for (qint64 now = clock.nsecsElapsed(); now < endNs; now = clock.nsecsElapsed()) {
        const qint64 due = now * rate / 1000000000;
        if (sent >= due) {
            QThread::usleep(100);
            continue;
        }
        for (; sent < due; ++sent) {
            const QByteArray datagram = mix.next();
            garbage += mix.lastWasGarbage() ? 1 : 0;
            if (socket.writeDatagram(datagram, to, port) < 0)
                ++errors;
            else
                bytes += datagram.size();
        }
    }
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    std::printf("vyrk-flood: %lld datagrams in %.1f s (%.0f/s, %.1f MB): %lld responses of %d "
                "kinds, %lld garbage, %lld send errors\n",
                static_cast<long long>(sent), elapsed, double(sent) / elapsed, double(bytes) / 1e6,
                static_cast<long long>(sent - garbage), mix.responseKinds(),
                static_cast<long long>(garbage), static_cast<long long>(errors));
    return 0;
}
