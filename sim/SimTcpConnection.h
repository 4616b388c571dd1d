#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

class QTcpSocket;

// One client of the simulated master's TCP port: cuts the byte stream into device frames and
// writes answers in order, whole or in small spaced writes.
class SimTcpConnection : public QObject
{
    Q_OBJECT

public:
    // Takes ownership of the socket.
    SimTcpConnection(QTcpSocket* socket, QObject* parent = nullptr);

    QString peerText() const { return m_peer; }
    int framesReceived() const { return m_frames; }
    // chunk > 0: the bytes go out in writes of at most chunk bytes, a millisecond apart.
    void send(const QByteArray& bytes, int chunk = 0);
    // Frames that arrive from now on are discarded.
    void stopReading() { m_reading = false; }
    // Stops taking frames; the connection closes once everything queued is written.
    void closeWhenSent();

Q_SIGNALS:
    void frameReceived(const QByteArray& frame);
    void streamViolation(const QString& what);
    void finished();

private:
    struct Write
    {
        QByteArray bytes;
        bool spaced = false;
    };

    void readAvailable();
    void drain();

    QTcpSocket* m_socket;
    QString m_peer;
    QByteArray m_buffer;
    QList<Write> m_queue;
    QTimer m_spacing;
    int m_frames = 0;
    bool m_reading = true;
    bool m_closing = false;
};
