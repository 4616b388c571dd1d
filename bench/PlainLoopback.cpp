#include "bench/PlainLoopback.h"

#include "protocol/uProtocol.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QUdpSocket>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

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
    // Header byte 1 is the low byte and byte 2 the high byte of the payload length; 3 header bytes
    // and 2 check bytes are added, so a payload of 0x0102 bytes needs 263 bytes in all.
    const qsizetype n = 3 + (quint8(buf[1]) | quint8(buf[2]) << 8) + 2;
    return buf.size() >= n ? n : 0;
}

} // namespace

QList<QByteArray> PlainLoopback::identificationRequests()
{
    quint8 buf[kRequestBufferLen];
    QList<QByteArray> frames;
    // One buffer serves every builder: each frame is copied out, at the length its builder
    // returns, before the next call overwrites the buffer.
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
    // Port 0 lets the system choose the local port, which the registration then carries.
    if (!socket.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return {};
    quint8 buf[kRequestBufferLen];
    const QByteArray registration =
        bytes(buf, MakeReadIPPortFrame(1, 0x7F000001, socket.localPort(), buf));
    QList<double> trips;
    for (const QByteArray& frame : QList<QByteArray>{registration} + frames) {
        quint8 datagram[kRequestBufferLen + kSlmpHeaderLen + 256];
        // A frame that would not fit in the datagram buffer after the SLMP header ends the run
        // with no figures.
        if (frame.size() > qsizetype(sizeof datagram) - kSlmpHeaderLen)
            return {};
        const int n = MakeCCLinkUDPFrame(reinterpret_cast<const quint8*>(frame.constData()),
                                         quint32(frame.size()), datagram);
        QElapsedTimer t;
        t.start();
        socket.writeDatagram(reinterpret_cast<const char*>(datagram), n, master, port);
        if (!socket.waitForReadyRead(kWaitMs))
            return {};
        // Drains every pending datagram so that a late or extra answer is not taken as the next
        // frame's reply.
        while (socket.hasPendingDatagrams())
            socket.receiveDatagram();
        trips << msOf(t);
    }
    return trips;
}

QList<double> PlainLoopback::udpRoundTripsBare(const QHostAddress& master, quint16 port,
                                               const QList<QByteArray>& frames)
{
#ifdef Q_OS_UNIX
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return {};
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = htonl(master.toIPv4Address());
    remote.sin_port = htons(port);
    socklen_t localLen = sizeof local;
    // Only whole seconds are set here; kWaitMs of 1000 gives 1 s.
    timeval wait{kWaitMs / 1000, 0};
    // getsockname reads back the port the system chose for the port-0 bind, since the registration
    // must carry it.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) {
        ::close(fd);
        return {};
    }
    quint8 buf[kRequestBufferLen];
    const QByteArray registration =
        bytes(buf, MakeReadIPPortFrame(1, 0x7F000001, ntohs(local.sin_port), buf));
    QList<double> trips;
    for (const QByteArray& frame : QList<QByteArray>{registration} + frames) {
        quint8 datagram[kRequestBufferLen + kSlmpHeaderLen + 256];
        if (frame.size() > qsizetype(sizeof datagram) - kSlmpHeaderLen)
            break;
        const int n = MakeCCLinkUDPFrame(reinterpret_cast<const quint8*>(frame.constData()),
                                         quint32(frame.size()), datagram);
        QElapsedTimer t;
        t.start();
        char answer[4096];
        if (::sendto(fd, datagram, std::size_t(n), 0, reinterpret_cast<sockaddr*>(&remote),
                     sizeof remote) != n ||
            ::recv(fd, answer, sizeof answer, 0) <= 0) {
            // A short or failed send, or an answer that does not come within the time-out,
            // discards every figure taken so far.
            trips.clear();
            break;
        }
        trips << msOf(t);
    }
    ::close(fd);
    return trips;
#else
    return udpRoundTrips(master, port, frames);
#endif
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
        // Keeps reading until at least one whole frame is in; any bytes beyond it are dropped with
        // the buffer.
        while (wholeFrame(answer) == 0) {
            if (!socket.waitForReadyRead(kWaitMs))
                return {};
            answer += socket.readAll();
        }
        trips << msOf(t);
    }
    return trips;
}
