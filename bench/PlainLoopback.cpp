#include "bench/PlainLoopback.h"

#include "protocol/uProtocol.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QUdpSocket>

namespace {

constexpr int kWaitMs = 1000;

QByteArray bytes(const quint8* buf, int n)
{
    return QByteArray(reinterpret_cast<const char*>(buf), n);
}

double msOf(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Length of the first whole device frame in buf, or 0 while it is incomplete.
qsizetype wholeFrame(const QByteArray& buf)
{
    if (buf.size() < 3)
        return 0;
    const qsizetype n = 3 + (quint8(buf[1]) | quint8(buf[2]) << 8) + 2;
    return buf.size() >= n ? n : 0;
}

} // namespace

QList<QByteArray> PlainLoopback::identificationRequests()
{
    quint8 buf[kRequestBufferLen];
    QList<QByteArray> frames;
    frames << bytes(buf, MakeReadOrderNoFrame(buf));
    frames << bytes(buf, MakeReadHardwareVerFrame(buf));
    frames << bytes(buf, MakeReadFirmwareVerFrame(buf));
    frames << bytes(buf, MakeReadPortFunctionParametersFrame(buf));
    return frames;
}

QList<double> PlainLoopback::udpRoundTrips(const QHostAddress& master, quint16 port,
                                           const QList<QByteArray>& frames)
{
    QUdpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    if (!socket.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return {};
    quint8 buf[kRequestBufferLen];
    const QByteArray registration =
        bytes(buf, MakeReadIPPortFrame(1, 0x7F000001, socket.localPort(), buf));
    QList<double> trips;
    for (const QByteArray& frame : QList<QByteArray>{registration} + frames) {
        quint8 datagram[kRequestBufferLen + kSlmpHeaderLen + 256];
        if (frame.size() > qsizetype(sizeof datagram) - kSlmpHeaderLen)
            return {};
        const int n = MakeCCLinkUDPFrame(reinterpret_cast<const quint8*>(frame.constData()),
                                         quint32(frame.size()), datagram);
        QElapsedTimer t;
        t.start();
        socket.writeDatagram(reinterpret_cast<const char*>(datagram), n, master, port);
        if (!socket.waitForReadyRead(kWaitMs))
            return {};
        while (socket.hasPendingDatagrams())
            socket.receiveDatagram();
        trips << msOf(t);
    }
    return trips;
}

QList<double> PlainLoopback::tcpRoundTrips(const QHostAddress& master, quint16 port,
                                           const QList<QByteArray>& frames)
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    QList<double> trips;
    QElapsedTimer t;
    t.start();
    socket.connectToHost(master, port);
    if (!socket.waitForConnected(kWaitMs))
        return {};
    trips << msOf(t);
    for (const QByteArray& frame : frames) {
        t.restart();
        socket.write(frame);
        QByteArray answer;
        while (wholeFrame(answer) == 0) {
            if (!socket.waitForReadyRead(kWaitMs))
                return {};
            answer += socket.readAll();
        }
        trips << msOf(t);
    }
    return trips;
}
