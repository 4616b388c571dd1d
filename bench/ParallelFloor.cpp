/*
 * Measures the floor for many masters with blocking POSIX sockets. run() starts worker threads
 * that share an atomic index, so each address is taken once. For each address, oneMaster()
 * connects, then for every frame sendAll() writes it and receiveFrame() waits for one whole
 * answer. The counts go into shared atomics and are read only after every thread has joined. On
 * systems without these sockets, run() returns an all-zero Outcome. toText() and fromText() carry
 * frames as hex lines.
 */
#include "bench/ParallelFloor.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
bool sendAll(int fd, const QByteArray& frame)
{
    qsizetype sent = 0;
    // Loops because send may write only part of the frame. MSG_NOSIGNAL turns a closed peer into
    // an error return instead of a SIGPIPE.
    while (sent < frame.size()) {
        const ssize_t n =
            ::send(fd, frame.constData() + sent, std::size_t(frame.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// Reads one whole device frame (3 header bytes with the payload length, payload, 2 check bytes).
bool receiveFrame(int fd)
{
    char buf[2048];
    std::size_t have = 0;
    std::size_t need = 3;
    while (have < need) {
        const ssize_t n = ::recv(fd, buf + have, sizeof buf - have, 0);
        if (n <= 0)
            return false;
        have += std::size_t(n);
        if (have >= 3)
            need = 3 + (std::size_t(quint8(buf[1])) | std::size_t(quint8(buf[2])) << 8) + 2;
        // A frame longer than the buffer counts as a failure.
        if (need > sizeof buf)
            return false;
    }
    return true;
}

// 1: answered every frame, 0: no connection, -1: connected, an answer missing.
int oneMaster(quint32 address, quint16 port, const QList<QByteArray>& frames, int timeoutMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    // Splits the time-out into seconds and microseconds: 2500 ms gives 2 s and 500000 µs. recv and
    // send then fail instead of blocking forever.
    timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = htonl(address);
    remote.sin_port = htons(port);
    int result = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) {
        result = 1;
        for (const QByteArray& frame : frames) {
            if (!sendAll(fd, frame) || !receiveFrame(fd)) {
                result = -1;
                break;
            }
        }
    }
    ::close(fd);
    return result;
}
#endif

} // namespace

ParallelFloor::Outcome ParallelFloor::run(const QList<quint32>& addresses, quint16 port,
                                          const QList<QByteArray>& frames, int concurrency,
                                          int timeoutMs)
{
    Outcome outcome;
#ifdef Q_OS_UNIX
    std::atomic<qsizetype> next{0};
    std::atomic<int> connected{0};
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    // Starts at least one thread and at most one per address; with no addresses, the single thread
    // finds nothing to take.
    const int count = std::max(1, std::min(concurrency, int(addresses.size())));
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&] {
            for (qsizetype k = next++; k < addresses.size(); k = next++) {
                const int r = oneMaster(addresses.at(k), port, frames, timeoutMs);
                // A result of -1 still counts as connected, so failed below is connected minus
                // answered.
                connected += r != 0 ? 1 : 0;
                answered += r == 1 ? 1 : 0;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    outcome.connected = connected;
    outcome.answered = answered;
    outcome.failed = connected - answered;
#else
    Q_UNUSED(addresses);
    Q_UNUSED(port);
    Q_UNUSED(frames);
    Q_UNUSED(concurrency);
    Q_UNUSED(timeoutMs);
#endif
    return outcome;
}

QByteArray ParallelFloor::toText(const QList<QByteArray>& frames)
{
    QByteArray text;
    for (const QByteArray& f : frames)
        text += f.toHex() + '\n';
    return text;
}

QList<QByteArray> ParallelFloor::fromText(const QByteArray& text)
{
    QList<QByteArray> frames;
    for (const QByteArray& line : text.split('\n')) {
        // Empty lines are skipped, so an empty frame does not survive toText() and back.
        if (!line.isEmpty())
            frames << QByteArray::fromHex(line);
    }
    return frames;
}
