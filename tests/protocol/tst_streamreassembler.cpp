/*
 * Feeds StreamReassembler chunks of synthetic frames and checks what it hands back: how many whole
 * frames reach the callback, how many bytes stay buffered, and when it returns CloseConnection
 * instead of Ok. Feed pairs one reassembler with a list that collects every delivered frame.
 * frameOf builds frames of a chosen data length, so each expected size below follows from dataLen
 * + 8.
 */
#include "protocol/StreamReassembler.h"

#include <QTest>

namespace {

QByteArray frameOf(int dataLen, char fill)
{
    QByteArray f;
    // The length field counts the three bytes 01 01 00 plus the data. With the three leading bytes
    // and the two trailing ones, the whole frame is dataLen + 8 bytes; frameOf(40), for example,
    // gives 48.
    const int l = dataLen + 3;
    f.append(char(0x68)).append(char(l & 0xFF)).append(char(l >> 8)).append("\x01\x01\x00", 3);
    f.append(QByteArray(dataLen, fill)).append(char(0)).append(char(0x16));
    return f;
}

struct Feed
{
    StreamReassembler r;
    QList<QByteArray> frames;
    StreamReassembler::Result push(const QByteArray& chunk)
    {
        return r.feed(reinterpret_cast<const quint8*>(chunk.constData()), std::size_t(chunk.size()),
                      [this](const quint8* p, std::size_t n) {
                          // The callback receives a pointer and a length, so the bytes are copied
                          // into a QByteArray as soon as they arrive.
                          frames.append(QByteArray(reinterpret_cast<const char*>(p), qsizetype(n)));
                      });
    }
};

} // namespace

class TestStreamReassembler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chunking_data();
    void chunking();
    void outOfStep();
    void oversizedChunkIgnored();
    void frameThatCanNeverFit();
    void largeChunkOfSmallFrames();
};

void TestStreamReassembler::chunking_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("left");
    const QByteArray a = frameOf(6, 'a');
    // 513 data bytes give a length field of 516 (0x0204), so the high length byte is non-zero. The
    // 521-byte frame is also longer than the 100-byte first chunk it is split into below.
    const QByteArray b = frameOf(513, 'b');
    QTest::newRow("two frames in one chunk") << QList<QByteArray>{a + b} << 2 << 0;
    QTest::newRow("one frame over two chunks")
        << QList<QByteArray>{b.left(100), b.mid(100)} << 1 << 0;
    QTest::newRow("middle of a frame is appended")
        << QList<QByteArray>{a.left(7), a.mid(7), b.left(3)} << 1 << 3;
    QTest::newRow("byte by byte") << QList<QByteArray>{} << 0 << 0;
    // Two bytes that do not even start with 0x68: with fewer than six buffered, the reassembler
    // returns Ok and keeps both.
    QTest::newRow("fewer than six bytes wait")
        << QList<QByteArray>{QByteArray("\x69\x00", 2)} << 0 << 2;
}

void TestStreamReassembler::chunking()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(int, frames);
    QFETCH(int, left);
    // An empty list marks the byte-by-byte row: 18 + 8 = 26 one-byte chunks must still give two
    // frames.
    if (chunks.isEmpty()) { // byte by byte
        const QByteArray whole = frameOf(10, 'x') + frameOf(0, 'y');
        for (char c : whole)
            chunks.append(QByteArray(1, c));
        frames = 2;
    }
    Feed f;
    for (const QByteArray& c : std::as_const(chunks))
        QCOMPARE(f.push(c), StreamReassembler::Result::Ok);
    QCOMPARE(f.frames.size(), frames);
    QCOMPARE(int(f.r.size()), left);
    for (const QByteArray& frame : std::as_const(f.frames))
        QCOMPARE(quint8(frame.back()), quint8(0x16));
}

void TestStreamReassembler::outOfStep()
{
    Feed f;
    QCOMPARE(f.push(QByteArray("garbage") + frameOf(1, 'a')),
             StreamReassembler::Result::CloseConnection);
    QCOMPARE(f.frames.size(), 0);
    QCOMPARE(int(f.r.size()), 0);
    // After the close a fresh stream decodes again.
    QCOMPARE(f.push(frameOf(1, 'a')), StreamReassembler::Result::Ok);
    QCOMPARE(f.frames.size(), 1);
}

void TestStreamReassembler::oversizedChunkIgnored()
{
    Feed f;
    // Four bytes of a frame are left buffered before the large chunk arrives.
    f.push(frameOf(6, 'a').left(4));
    QCOMPARE(f.push(QByteArray(4096, '\x68')), StreamReassembler::Result::Ok);
    // The 4096-byte chunk is dropped whole: the four earlier bytes stay and no frame appears.
    QCOMPARE(int(f.r.size()), 4);
    QCOMPARE(f.frames.size(), 0);
}

void TestStreamReassembler::frameThatCanNeverFit()
{
    Feed f;
    // A length field promising 3000 bytes cannot fit the 2048-byte buffer.
    QCOMPARE(f.push(QByteArray::fromHex("68 B3 0B 01 01 00") + QByteArray(100, 'x')),
             StreamReassembler::Result::CloseConnection);
    // 0x0BB3 is 2995, and the five framing bytes around the counted part make 3000. The buffer is
    // emptied rather than kept, and frameOf(2040) is exactly 2048 bytes.
    QCOMPARE(int(f.r.size()), 0);
    // The largest frame that fits is still taken.
    QCOMPARE(f.push(frameOf(2048 - 8, 'z')), StreamReassembler::Result::Ok);
    QCOMPARE(f.frames.size(), 1);
}

void TestStreamReassembler::largeChunkOfSmallFrames()
{
    // More than the buffer holds in one chunk: consumed piecewise, nothing lost.
    QByteArray stream;
    // Adds 48-byte frames until 4200 bytes are passed: 88 frames, 4224 bytes.
    while (stream.size() < 4200)
        stream += frameOf(40, 'q');
    Feed f;
    QCOMPARE(f.push(stream.left(20)), StreamReassembler::Result::Ok);
    // At 4095 bytes, this chunk is more than the 2048-byte buffer but below the 4096 that
    // oversizedChunkIgnored sees dropped. The 20 + 4095 = 4115 bytes give 85 whole frames and 35
    // bytes left over.
    QCOMPARE(f.push(stream.mid(20, 4095)), StreamReassembler::Result::Ok);
    QCOMPARE(f.frames.size(), (20 + 4095) / 48);
    QCOMPARE(int(f.r.size()), (20 + 4095) % 48);
    for (const QByteArray& frame : std::as_const(f.frames))
        QCOMPARE(frame.size(), 48);
}

QTEST_APPLESS_MAIN(TestStreamReassembler)
#include "tst_streamreassembler.moc"
