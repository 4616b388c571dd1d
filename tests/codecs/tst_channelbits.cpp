/*
 * Checks how ChannelBits lays the channels of two positions onto the 32 bits of an input field and
 * an output field, and how per-channel entries travel through those fields. layout() builds a
 * ChannelBits from each data row and verifies the channel count kept per position, the bit numbers
 * and the two field lengths. It also checks that every used bit is distinct and below 32.
 * gatherAndEntries() packs entries into the fields with gather() and unpacks them with entries(),
 * expecting the same values back. replyValue() covers the static byte helpers valueOf() and
 * putField() on fixed buffers.
 */
#include "codecs/ChannelBits.h"

#include <QTest>

class TestChannelBits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void gatherAndEntries_data();
    void gatherAndEntries();
    void replyValue();
};

void TestChannelBits::layout_data()
{
    // The rows show that position 2 is laid out first. With 16 and 8 channels combined, position 2
    // takes bits 0..7 and position 1 starts at bit 8. When position 2 has 32 channels, position 1
    // gets none.
    QTest::addColumn<int>("channels1");
    QTest::addColumn<int>("channels2");
    QTest::addColumn<bool>("combined");
    QTest::addColumn<int>("taking1");
    QTest::addColumn<int>("taking2");
    QTest::addColumn<int>("firstBit1"); // bit of channel 0 of position 1 (-1: none)
    // Lengths are whole bytes. Combined, 16 + 8 channels need 24 bits, so both lengths are 3.
    // Without combining, the input length follows the channel count (4 gives 1, 16 gives 2, 32
    // gives 4) while the output length stays 2.
    QTest::addColumn<int>("inputLength");
    QTest::addColumn<int>("outputLength");

    QTest::newRow("QS0110") << 4 << 0 << false << 4 << 0 << 0 << 1 << 2;
    QTest::newRow("QS0410") << 8 << 0 << false << 8 << 0 << 0 << 1 << 2;
    QTest::newRow("QS1310") << 16 << 0 << false << 16 << 0 << 0 << 2 << 2;
    QTest::newRow("QS1712") << 32 << 0 << false << 32 << 0 << 0 << 4 << 2;
    // Without the combined flag the second count is ignored: channels(2) reads 0 and the lengths
    // match the 8-channel row above.
    QTest::newRow("single ignores position 2") << 8 << 8 << false << 8 << 0 << 0 << 1 << 2;
    QTest::newRow("QS1310 with QS0410") << 16 << 8 << true << 16 << 8 << 8 << 3 << 3;
    QTest::newRow("QS1310 with QS1010") << 16 << 8 << true << 16 << 8 << 8 << 3 << 3;
    QTest::newRow("second only") << 0 << 8 << true << 0 << 8 << -1 << 1 << 1;
    // 32 + 16 exceeds 32 bits, so position 2 keeps all 16 bits 0..15 and position 1 is cut to the
    // remaining 16, bits 16..31.
    QTest::newRow("48 channels end at bit 31") << 32 << 16 << true << 16 << 16 << 16 << 4 << 4;
    QTest::newRow("second fills all bits") << 8 << 32 << true << 0 << 32 << -1 << 4 << 4;
    // A single position is also capped at 32 channels, which gives 4 input bytes.
    QTest::newRow("single of 40") << 40 << 0 << false << 32 << 0 << 0 << 4 << 2;
    // Negative counts act as zero channels, leaving both lengths 0 and no bit for channel 0.
    QTest::newRow("negative counts") << -3 << -1 << true << 0 << 0 << -1 << 0 << 0;
}

void TestChannelBits::layout()
{
    QFETCH(int, channels1);
    QFETCH(int, channels2);
    QFETCH(bool, combined);
    const ChannelBits bits(channels1, channels2, combined);
    QTEST(bits.channels(1), "taking1");
    QTEST(bits.channels(2), "taking2");
    QTEST(bits.bitOf(1, 0), "firstBit1");
    QTEST(bits.inputLength(), "inputLength");
    QTEST(bits.outputLength(), "outputLength");

    // Every taking-part channel has its own bit below 32; none beyond.
    QSet<int> used;
    for (int position = 1; position <= 2; ++position) {
        for (int n = 0; n < bits.channels(position); ++n) {
            const int bit = bits.bitOf(position, n);
            QVERIFY(bit >= 0 && bit < 32);
            QVERIFY(!used.contains(bit));
            used.insert(bit);
        }
        // Channel numbers outside 0..channels(position)-1 map to -1 rather than to a bit.
        QCOMPARE(bits.bitOf(position, bits.channels(position)), -1);
        QCOMPARE(bits.bitOf(position, -1), -1);
    }
}

void TestChannelBits::gatherAndEntries_data()
{
    QTest::addColumn<int>("channels1");
    QTest::addColumn<int>("channels2");
    QTest::addColumn<bool>("combined");
    QTest::addColumn<QList<int>>("entries1");
    QTest::addColumn<QList<int>>("entries2");
    QTest::addColumn<quint32>("inputs");
    QTest::addColumn<quint32>("outputs");

    // An entry of 1 sets the channel's bit in inputs, 2 sets it in outputs, and 0 or -1 set
    // nothing. Here channels 1 and 7 give 0x82.
    QTest::newRow("QS0410 NC in 1 and 7")
        << 8 << 0 << false << QList<int>{0, 1, 0, 0, 0, 0, 0, 1} << QList<int>{} << 0x82u << 0u;
    QTest::newRow("QS1310 output 0, NC 9")
        << 16 << 0 << false << QList<int>{2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}
        << QList<int>{} << 0x0200u << 0x0001u;
    // entries2[0] and entries2[7] give 0x81. entries1[15] lands on bit 8 + 15 = 23 (0x800000), and
    // entries1[0] = 2 gives output bit 8 (0x100).
    QTest::newRow("QS1310 with QS0410")
        << 16 << 8 << true << QList<int>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}
        << QList<int>{1, 0, 0, 0, 0, 0, 0, 1} << 0x800081u << 0x000100u;
    QTest::newRow("unselected boxes add nothing")
        << 4 << 0 << false << QList<int>{-1, 1, -1, 2} << QList<int>{} << 0x2u << 0x8u;
    // Only 16 channels of position 1 fit after position 2's 16 bits, so the 32 ones yield just
    // bits 16..31. gather() ignores the list items beyond channels().
    QTest::newRow("channels past bit 31 take no part")
        << 32 << 16 << true << QList<int>(32, 1) << QList<int>(16, 2) << 0xFFFF0000u << 0x0000FFFFu;
}

void TestChannelBits::gatherAndEntries()
{
    QFETCH(int, channels1);
    QFETCH(int, channels2);
    QFETCH(bool, combined);
    QFETCH(QList<int>, entries1);
    QFETCH(QList<int>, entries2);
    QFETCH(quint32, inputs);
    QFETCH(quint32, outputs);
    const ChannelBits bits(channels1, channels2, combined);

    const ChannelBits::Fields fields = bits.gather(entries1, entries2);
    QCOMPARE(fields.inputs, inputs);
    QCOMPARE(fields.outputs, outputs);

    // Back again: every taking-part box shows what it had; unselected boxes read as 0.
    const QList<int>* given[2] = {&entries1, &entries2};
    for (int position = 1; position <= 2; ++position) {
        const QList<int> shown = bits.entries(position, fields);
        QCOMPARE(shown.size(), qsizetype(bits.channels(position)));
        for (int n = 0; n < int(shown.size()); ++n)
            QCOMPARE(shown.at(n), qMax(given[position - 1]->at(n), 0));
    }
}

void TestChannelBits::replyValue()
{
    // valueOf() reads up to four bytes, least significant first: length 2 gives 0x0201. Length 6
    // still stops after four bytes, so the trailing 0xFF bytes never appear.
    const quint8 reply[] = {0x01, 0x02, 0x03, 0x84, 0xFF, 0xFF};
    QCOMPARE(ChannelBits::valueOf(reply, 0), 0u);
    QCOMPARE(ChannelBits::valueOf(reply, 1), 0x01u);
    QCOMPARE(ChannelBits::valueOf(reply, 2), 0x0201u);
    QCOMPARE(ChannelBits::valueOf(reply, 4), 0x84030201u);
    QCOMPARE(ChannelBits::valueOf(reply, 6), 0x84030201u);

    // 0xEE marks bytes putField() must leave alone. Writing 3 bytes of 0x00800081 gives 81 00 80,
    // and a length of 9 still writes only the four bytes of the 32-bit value.
    quint8 out[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    ChannelBits::putField(0x00800081u, 3, out);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out), 6),
             QByteArray::fromHex("810080EEEEEE"));
    ChannelBits::putField(0x04030201u, 9, out);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out), 6),
             QByteArray::fromHex("01020304EEEE"));
}

// No application object is created, since nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestChannelBits)
#include "tst_channelbits.moc"
