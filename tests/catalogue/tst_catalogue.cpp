/*
 * Checks the global catalogue tables and the lookups over them: master-station rows, the
 * cycle-time list, and the pin lists chosen by port function. Qt Test runs the slots in
 * declaration order, and the tests depend on it. initTestCase first shows every lookup is harmless
 * while the tables are null, then builds them. The next test needs msCurrInfoIndex still at 0, and
 * cleanupTestCase frees the tables and repeats the lookups. Several tests write msCurrInfoIndex
 * directly to set up the state that SelectMasterStation must keep or change.
 */
#include "catalogue/Catalogue.h"

#include <QtTest>

class tst_Catalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void freshProcessUnknownOrderKeepsFirstRow();
    void masterRows_data();
    void masterRows();
    void unknownOrderKeepsIndex_data();
    void unknownOrderKeepsIndex();
    void cycleTimeRows_data();
    void cycleTimeRows();
    void cycleTimesAreConsecutiveMultiples();
    void unmatchedCycleBytes_data();
    void unmatchedCycleBytes();
    void cycleTimeDataOutOfRange();
    void pinLists_data();
    void pinLists();
    void pinListChoiceByFunc();
    void blockLength_data();
    void blockLength();
    void cleanupTestCase();
};

void tst_Catalogue::initTestCase()
{
    // Before any Init call the index is 0 and each table pointer is null.
    QCOMPARE(msCurrInfoIndex, 0);
    QVERIFY(!msInfoList);
    QVERIFY(!msCycleTimeInfoList);
    QVERIFY(!msPin4_cs8IOLinkList);

    // Lookups before the tables exist must not touch them.
    QCOMPARE(FindMasterStationIndex(QStringLiteral("QMPL10")), -1);
    // With no tables, each lookup has to return its empty result: -1, an empty row, byte 0 or a
    // null list.
    QVERIFY(CurrentMasterStation().Func.isEmpty());
    QCOMPARE(FindCycleTimeIndex(0), -1);
    QCOMPARE(CycleTimeDataAt(0), quint8(0));
    QVERIFY(!Pin4ListForFunc(QStringLiteral("IOLink")));

    // The three Init calls run once for the whole run; every later test reads the same tables.
    InitCycleTimeInfoList();
    InitMasterStationPinInfo();
    InitMasterStationInfo();
}

void tst_Catalogue::freshProcessUnknownOrderKeepsFirstRow()
{
    // No earlier test has moved the index, so an unknown order number leaves it at 0, the first
    // row.
    SelectMasterStation(QStringLiteral("QMML10"));
    QCOMPARE(msCurrInfoIndex, 0);
    QCOMPARE(CurrentMasterStation().Func, QStringLiteral("IOLink"));
}

void tst_Catalogue::masterRows_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("typeNo");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("func");

    struct Row
    {
        const char* orderNo;
        const char* typeNo;
        int protocol;
        int port;
        const char* func;
    };
    // Expected catalogue in table order: a row's position here is its index in msInfoList, and its
    // order number becomes the data tag that masterRows reads back.
    static const Row rows[] = {
        {"QMPL10", "ZT-PN-1", 0, 8, "IOLink"}, {"QMPI10", "ZT-PN-2", 0, 16, "DI"},
        {"QMPO10", "ZT-PN-3", 0, 16, "DO"},    {"QMPX10", "ZT-PN-4", 0, 16, "DIDO"},
        {"QMEL10", "ZT-EN-1", 1, 8, "IOLink"}, {"QMEI10", "ZT-EN-2", 1, 16, "DI"},
        {"QMEO10", "ZT-EN-3", 1, 16, "DO"},    {"QMEX10", "ZT-EN-4", 1, 16, "DIDO"},
        {"QMCL10", "ZT-CE-1", 2, 8, "IOLink"}, {"QMCI10", "ZT-CE-2", 2, 16, "DI"},
        {"QMCO10", "ZT-CE-3", 2, 16, "DO"},    {"QMCX10", "ZT-CE-4", 2, 16, "DI"},
        {"QMCX30", "ZT-CE-5", 2, 16, "DIDO"},  {"QMTL10", "ZT-EC-1", 3, 8, "IOLink"},
        {"QMTI10", "ZT-EC-2", 3, 16, "DI"},    {"QMTO10", "ZT-EC-3", 3, 16, "DO"},
        {"QMTX10", "ZT-EC-4", 3, 16, "DIDO"},
    };
    int index = 0;
    for (const Row& row : rows) {
        QTest::newRow(row.orderNo) << index++ << QString::fromLatin1(row.typeNo) << row.protocol
                                   << row.port << QString::fromLatin1(row.func);
    }
}

void tst_Catalogue::masterRows()
{
    QFETCH(int, index);
    QFETCH(QString, typeNo);
    QFETCH(int, protocol);
    QFETCH(int, port);
    QFETCH(QString, func);
    // The order number is taken from the data tag, so each row is named and looked up by the same
    // string.
    const QString orderNo = QString::fromLatin1(QTest::currentDataTag());

    QCOMPARE(msInfoList->size(), 17);
    const TMasterStationInfo& row = msInfoList->at(index);
    QCOMPARE(row.OrderNo, orderNo);
    QCOMPARE(row.TypeNo, typeNo);
    QCOMPARE(int(row.Protocol), protocol);
    QCOMPARE(row.Port, port);
    QCOMPARE(row.Func, func);

    QCOMPARE(FindMasterStationIndex(orderNo), index);
    // Starting from the next row (16 wraps to 0) makes SelectMasterStation move the index for the
    // comparison below to pass.
    msCurrInfoIndex = (index + 1) % 17;
    SelectMasterStation(orderNo);
    QCOMPARE(msCurrInfoIndex, index);
    QCOMPARE(CurrentMasterStation().Func, func);
}

void tst_Catalogue::unknownOrderKeepsIndex_data()
{
    QTest::addColumn<QString>("orderNo");
    QTest::newRow("QMML10") << QStringLiteral("QMML10");
    QTest::newRow("QMML30") << QStringLiteral("QMML30");
    // Lookup is exact: a lowercase, padded or shortened form of QMPL10 must not match, and neither
    // must an empty string.
    QTest::newRow("lower case") << QStringLiteral("qmpl10");
    QTest::newRow("trailing blank") << QStringLiteral("QMPL10 ");
    QTest::newRow("prefix") << QStringLiteral("QMPL1");
    QTest::newRow("empty") << QString();
}

void tst_Catalogue::unknownOrderKeepsIndex()
{
    QFETCH(QString, orderNo);
    // Index 12 is QMCX30 in the table above, so an unchanged index shows up as that order number.
    msCurrInfoIndex = 12;
    QCOMPARE(FindMasterStationIndex(orderNo), -1);
    SelectMasterStation(orderNo);
    QCOMPARE(msCurrInfoIndex, 12);
    QCOMPARE(CurrentMasterStation().OrderNo, QStringLiteral("QMCX30"));
}

void tst_Catalogue::cycleTimeRows_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("data");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << 0 << QStringLiteral("automatic");
    QTest::newRow("1") << 1 << 16 << QStringLiteral("1.6mS");
    QTest::newRow("3") << 3 << 48 << QStringLiteral("4.8mS");
    QTest::newRow("4") << 4 << 64 << QStringLiteral("6.4mS");
    QTest::newRow("5") << 5 << 68 << QStringLiteral("8.0mS");
    QTest::newRow("19") << 19 << 124 << QStringLiteral("30.4mS");
    QTest::newRow("20") << 20 << 128 << QStringLiteral("32.0mS");
    QTest::newRow("21") << 21 << 129 << QStringLiteral("33.6mS");
    QTest::newRow("63") << 63 << 171 << QStringLiteral("100.8mS");
    QTest::newRow("83") << 83 << 191 << QStringLiteral("132.8mS");
}

void tst_Catalogue::cycleTimeRows()
{
    QFETCH(int, index);
    QFETCH(int, data);
    QFETCH(QString, text);
    // 84 entries: automatic plus 83 cycle times, the last being 83 x 1.6 = 132.8 ms.
    QCOMPARE(msCycleTimeInfoList->size(), 84);
    QCOMPARE(int(msCycleTimeInfoList->at(index).Data), data);
    QCOMPARE(msCycleTimeInfoList->at(index).text, text);
    // FindCycleTimeIndex and CycleTimeDataAt must map these rows back and forth consistently.
    QCOMPARE(FindCycleTimeIndex(quint8(data)), index);
    QCOMPARE(int(CycleTimeDataAt(index)), data);
}

// Decodes every byte with the IO-Link formula and checks entry i is i x 1.6 ms.
void tst_Catalogue::cycleTimesAreConsecutiveMultiples()
{
    for (int i = 1; i < msCycleTimeInfoList->size(); ++i) {
        const quint8 data = msCycleTimeInfoList->at(i).Data;
        // The low six bits are the multiplier and the top two bits choose the time base.
        const int m = data & 0x3F;
        // Stays -1 for time base 3, which no case handles, so such a byte cannot pass the check
        // below.
        int tenths = -1;
        // Example: byte 129 = 0x81 gives base 2 and multiplier 1, so 320 + 16 = 336 tenths, which
        // is 21 x 16, matching row 21 above.
        switch (data >> 6) {
        case 0:
            tenths = m;
            break;
        case 1:
            tenths = 64 + 4 * m;
            break;
        case 2:
            tenths = 320 + 16 * m;
            break;
        }
        // Entry 5, byte 68 = 0x44: base 1, multiplier 4, 64 + 16 = 80 tenths = 5 x 16.
        QVERIFY2(tenths == 16 * i, qPrintable(QStringLiteral("entry %1").arg(i)));
        // The label is built from the tenths, so 336 becomes "33.6mS".
        const QString label = QStringLiteral("%1.%2mS").arg(tenths / 10).arg(tenths % 10);
        QCOMPARE(msCycleTimeInfoList->at(i).text, label);
        QCOMPARE(CycleTimeText(data), label);
    }
    QCOMPARE(CycleTimeText(0), QStringLiteral("automatic"));
    // Bytes no box offers still have a name; the reserved time base shows as a number.
    QCOMPARE(CycleTimeText(0x01), QStringLiteral("0.1mS"));
    // Byte 0xC5 has time base 3, so CycleTimeText falls back to the hex form instead of a time.
    QCOMPARE(CycleTimeText(0xC5), QStringLiteral("0xC5"));
}

void tst_Catalogue::unmatchedCycleBytes_data()
{
    QTest::addColumn<int>("data");
    // Bytes missing from the table. Some decode to times off the 1.6 ms grid, such as 127 = 0x7F
    // giving 64 + 4 x 63 = 316 tenths. 192 and 255 use time base 3.
    for (int data : {1, 15, 17, 63, 65, 125, 127, 192, 255})
        QTest::newRow(qPrintable(QString::number(data))) << data;
}

void tst_Catalogue::unmatchedCycleBytes()
{
    QFETCH(int, data);
    QCOMPARE(FindCycleTimeIndex(quint8(data)), -1);
}

void tst_Catalogue::cycleTimeDataOutOfRange()
{
    // -1 and 84, one past the last index, both give byte 0 rather than reading outside the list.
    QCOMPARE(CycleTimeDataAt(-1), quint8(0));
    QCOMPARE(CycleTimeDataAt(84), quint8(0));
}

void tst_Catalogue::pinLists_data()
{
    QTest::addColumn<QString>("func");
    QTest::addColumn<QStringList>("pin4");
    QTest::addColumn<QStringList>("pin2");
    // The pin 4 and pin 2 lists share the three basic choices. IOLink adds IO-Link to pin 4 only,
    // DO offers just Output, and DIDO adds the universal choice to both.
    const QStringList three{"NO Input", "NC Input", "Output"};
    QTest::newRow("IOLink") << QStringLiteral("IOLink") << (three + QStringList{"IO-Link"})
                            << three;
    QTest::newRow("DI") << QStringLiteral("DI") << three << three;
    QTest::newRow("DO") << QStringLiteral("DO") << QStringList{"Output"} << QStringList{"Output"};
    const QStringList universal = three + QStringList{"input/output (Universal)"};
    QTest::newRow("DIDO") << QStringLiteral("DIDO") << universal << universal;
}

void tst_Catalogue::pinLists()
{
    QFETCH(QString, func);
    QFETCH(QStringList, pin4);
    QFETCH(QStringList, pin2);
    const std::pair<const TPortInfoList*, QStringList> lists[] = {{Pin4ListForFunc(func), pin4},
                                                                  {Pin2ListForFunc(func), pin2}};
    for (const auto& [list, names] : lists) {
        QVERIFY(list);
        QCOMPARE(list->size(), names.size());
        for (qsizetype i = 0; i < list->size(); ++i) {
            // Each choice's value has to equal its position in the list.
            QCOMPARE(int(list->at(i).value), int(i));
            QCOMPARE(list->at(i).name, names.at(i));
        }
    }
}

void tst_Catalogue::pinListChoiceByFunc()
{
    // Pointer identity: the functions hand back the global lists themselves.
    QCOMPARE(Pin4ListForFunc(QStringLiteral("IOLink")), msPin4_cs8IOLinkList);
    QCOMPARE(Pin2ListForFunc(QStringLiteral("IOLink")), msPin2_cs8IOLinkList);
    QCOMPARE(Pin4ListForFunc(QStringLiteral("DI")), msPin4_cs16DIList);
    QCOMPARE(Pin2ListForFunc(QStringLiteral("DI")), msPin2_cs16DIList);
    QCOMPARE(Pin4ListForFunc(QStringLiteral("DO")), msPin4_cs16DOList);
    QCOMPARE(Pin2ListForFunc(QStringLiteral("DO")), msPin2_cs16DOList);
    QCOMPARE(Pin4ListForFunc(QStringLiteral("DIDO")), msPin4_cs16DIDOList);
    QCOMPARE(Pin2ListForFunc(QStringLiteral("DIDO")), msPin2_cs16DIDOList);
    // Function names match case-sensitively; a lowercase or empty name gives null.
    QVERIFY(!Pin4ListForFunc(QStringLiteral("dido")));
    QVERIFY(!Pin2ListForFunc(QString()));
}

void tst_Catalogue::blockLength_data()
{
    QTest::addColumn<QString>("func");
    QTest::addColumn<int>("length");
    // IOLink ports have a block length of 224; every other function has 32.
    QTest::newRow("IOLink") << QStringLiteral("IOLink") << 224;
    QTest::newRow("DI") << QStringLiteral("DI") << 32;
    QTest::newRow("DO") << QStringLiteral("DO") << 32;
    QTest::newRow("DIDO") << QStringLiteral("DIDO") << 32;
}

void tst_Catalogue::blockLength()
{
    QFETCH(QString, func);
    QFETCH(int, length);
    QCOMPARE(PortFunctionBlockLength(func), length);
}

void tst_Catalogue::cleanupTestCase()
{
    // UnInit must set each pointer back to null, which the checks below and the second round of
    // calls rely on.
    UnInitCycleTimeInfoList();
    UnInitMasterStationPinInfo();
    UnInitMasterStationInfo();
    QVERIFY(!msCycleTimeInfoList);
    QVERIFY(!msPin4_cs8IOLinkList);
    QVERIFY(!msPin2_cs16DIDOList);
    QVERIFY(!msInfoList);

    // A second UnInit is harmless, and lookups stay safe without tables.
    UnInitCycleTimeInfoList();
    UnInitMasterStationPinInfo();
    UnInitMasterStationInfo();
    // With the tables gone the lookups fall back to -1, an empty row and null.
    QCOMPARE(FindCycleTimeIndex(191), -1);
    QVERIFY(CurrentMasterStation().OrderNo.isEmpty());
    QVERIFY(!Pin2ListForFunc(QStringLiteral("DO")));
}

QTEST_GUILESS_MAIN(tst_Catalogue)
#include "tst_catalogue.moc"
