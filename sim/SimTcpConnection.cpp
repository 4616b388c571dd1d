/*
 * Cuts a client's TCP byte stream into frames and writes replies in order. readAvailable buffers
 * incoming bytes, skips to a start byte, takes the length from bytes 1 and 2, and emits
 * frameReceived for each complete frame. send queues writes that drain empties, pausing on the
 * single-shot timer after each chunked write. closeWhenSent stops reading and disconnects once the
 * queue is empty, and the socket's disconnect emits finished.
 */
#include "sim/SimTcpConnection.h"

#include "sim/SimFrame.h"

#include <QTcpSocket>

SimTcpConnection::SimTcpConnection(QTcpSocket* socket, QObject* parent)
    : QObject(parent), m_socket(socket),
      m_peer(QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort()))
{
    // Reparented so the socket is destroyed together with this connection.
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_spacing.setSingleShot(true);
    m_spacing.setInterval(1);
    connect(&m_spacing, &QTimer::timeout, this, &SimTcpConnection::drain);
    connect(m_socket, &QTcpSocket::readyRead, this, &SimTcpConnection::readAvailable);
    connect(m_socket, &QTcpSocket::disconnected, this, &SimTcpConnection::finished);
}

void SimTcpConnection::readAvailable()
{
    m_buffer.append(m_socket->readAll());
    while (m_reading && !m_buffer.isEmpty()) {
        // When the stream is out of step, everything up to the next start byte is dropped, or the
        // whole buffer if there is none.
        if (quint8(m_buffer.at(0)) != SimFrame::kStart) {
            qsizetype next = m_buffer.indexOf(char(SimFrame::kStart));
            if (next < 0)
                next = m_buffer.size();
            Q_EMIT streamViolation(
                QStringLiteral("%1 bytes out of step before a frame start").arg(next));
            m_buffer.remove(0, next);
            continue;
        }
        if (m_buffer.size() < 3)
            return;
        // The length is little-endian and the frame holds length+5 bytes: 0x10 0x00 gives 16 and a
        // 21-byte frame.
        const int length = quint8(m_buffer.at(1)) | quint8(m_buffer.at(2)) << 8;
        const int frameLength = length + 5;
        if (frameLength > SimFrame::kMaxFrameLength) {
            Q_EMIT streamViolation(
                QStringLiteral("length field %1 announces an oversized frame").arg(length));
            // Only the start byte is dropped, so a real start later in the buffer can still be
            // found.
            m_buffer.remove(0, 1);
            continue;
        }
        if (m_buffer.size() < frameLength)
            return;
        const QByteArray frame = m_buffer.left(frameLength);
        m_buffer.remove(0, frameLength);
        ++m_frames;
        Q_EMIT frameReceived(frame);
    }
    if (!m_reading)
        m_buffer.clear();
}

void SimTcpConnection::send(const QByteArray& bytes, int chunk)
{
    if (chunk <= 0) {
        m_queue.append({bytes, false});
    } else {
        for (qsizetype at = 0; at < bytes.size(); at += chunk)
            m_queue.append({bytes.mid(at, chunk), true});
    }
    // While the timer runs, its timeout calls drain; draining now would skip the spacing.
    if (!m_spacing.isActive())
        drain();
}

void SimTcpConnection::closeWhenSent()
{
    m_reading = false;
    m_closing = true;
    if (!m_spacing.isActive())
        drain();
}

void SimTcpConnection::drain()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        m_queue.clear();
        return;
    }
    while (!m_queue.isEmpty()) {
        const Write write = m_queue.takeFirst();
        m_socket->write(write.bytes);
        m_socket->flush();
        if (write.spaced && !m_queue.isEmpty()) {
            m_spacing.start();
            return;
        }
    }
    if (m_closing)
        m_socket->disconnectFromHost();
}
