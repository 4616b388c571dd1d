/*
 * Builds device frames, sums their checksum and wraps a frame in the UDP envelope. build writes a
 * zero where the checksum goes, then sums the finished frame with checksum, which reads everything
 * between the length field and the checksum byte.
 */
#include "sim/SimFrame.h"

QByteArray SimFrame::build(quint8 control, quint8 address, quint8 function, const QByteArray& data)
{
    Q_ASSERT(data.size() <= 0xFFFF - 3);
    const int length = 3 + int(data.size());
    QByteArray frame;
    // The five bytes beyond the length field's count are start, two length bytes, checksum and
    // end: 2 data bytes give length 5 and a 10-byte frame.
    frame.reserve(length + 5);
    frame.append(char(kStart));
    frame.append(char(length & 0xFF));
    frame.append(char(length >> 8));
    frame.append(char(control));
    frame.append(char(address));
    frame.append(char(function));
    frame.append(data);
    frame.append('\0');
    frame.append(char(kEnd));
    frame[frame.size() - 2] = char(checksum(frame));
    return frame;
}

quint8 SimFrame::checksum(const QByteArray& frame)
{
    quint8 sum = 0;
    for (qsizetype i = 3; i < frame.size() - 2; ++i)
        sum = quint8(sum + quint8(frame.at(i)));
    return sum;
}

QByteArray SimFrame::envelope(const QByteArray& frame)
{
    // The envelope's length counts the six fixed bytes after the length field plus the frame: a
    // 10-byte frame gives 16, written low byte first, for a 25-byte datagram.
    const int dataLength = int(frame.size()) + 6;
    QByteArray datagram = QByteArray::fromHex("500000FFFF0300");
    datagram.append(char(dataLength & 0xFF));
    datagram.append(char((dataLength >> 8) & 0xFF));
    datagram.append(QByteArray::fromHex("000001040100"));
    datagram.append(frame);
    return datagram;
}
