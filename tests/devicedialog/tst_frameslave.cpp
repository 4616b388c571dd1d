/*
 * Tests how the device dialog builds and lays out the channel frames for each product code.
 * `TfrmIOLinkSlave::LoadSlaveStationConf` parses a product id, such as "QS1310 with QS0410", into
 * at most two `TFrameSlave` frames. The first frame goes into `Panel1` and the second into
 * `Panel2`. The data rows give, for each id, the frame design, box count, drop-down entries,
 * channel-type counters, dialog width and page size. Other tests check box positions and the
 * device picture. They also check that `freeFrames` hides frames and keeps them for reuse, and
 * that boxes past the channel count are disabled and empty. Repeated loading must create no new
 * widgets or palettes.
 */
#include "app/BlueSkin.h"
#include "devicedialog/TFrameSlave.h"
#include "devicedialog/TfrmIOLinkSlave.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>

// Each slot with a `_data` partner runs once per row of that partner's table. Every test builds
// its own dialog, so no state carries over between tests.
class TestFrameSlave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void models_data();
    void models();
    void boxPlaces_data();
    void boxPlaces();
    void picture();
    void freeFramesDropsHeldWrite();
    void boxesBeyondTheChannels_data();
    void boxesBeyondTheChannels();
    void pageHoldsBothFrames_data();
    void pageHoldsBothFrames();
    void reopeningBuildsNothingNew();
};

namespace {

// Entry lists that loaded boxes must show, in index order. Indices read back from the device map
// onto these: 0 is the first entry, 1 the second, and 2 is "Output" in the three-entry list.
const QStringList kDI = {"NO Input", "NC Input"};
const QStringList kDO = {"Output"};
const QStringList kDIDO = {"NO Input", "NC Input", "Output"};

// Collects a box's item texts in order. A box with no items gives an empty list, which matches the
// `QStringList()` used for frames whose boxes get no choices.
QStringList entriesOf(const QComboBox* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries.append(box->itemText(i));
    return entries;
}

// The maker's modules, and each extension module behind one of them and alone.
const QStringList kEveryModel = {
    "QS0110",
    "QS0210",
    "QS0310",
    "QS0410",
    "QS0510",
    "QS0511",
    "QS0512",
    "QS0513",
    "QS0810",
    "QS0910",
    "QS0911",
    "QS0912",
    "QS0913",
    "QS0915",
    "QS1210",
    "QS1310",
    "QS1410",
    "QS1510",
    "QS1710",
    "QS1711",
    "QS1712",
    "QS1713",
    "QS2810",
    "QS2811",
    "QS2812",
    "QS2813",
    "QS1310 with QS1010",
    "QS1310 with QS1110",
    "QS1712 with QS2910",
    "QS0410 with QS2930",
    "QS1310 with QS0410",
    "QS2930 with QS1010",
};

// Frees the frames of the device loaded before, then loads the new id. This is the same order
// `openDevice` uses in the other test file, so each load starts with no frame attached.
void load(TfrmIOLinkSlave& dialog, const QString& productId)
{
    dialog.freeFrames();
    dialog.LoadSlaveStationConf(productId);
}

} // namespace

void TestFrameSlave::initTestCase()
{
    // The program's palette and style: with them every new drop-down box gets a palette of
    // its own.
    BlueSkin::apply(*qApp);
}

// One row per product id. `frame1Name` and `frame2Name` are object names of frame designs, not
// product ids: several models share a design, such as QS0510 and QS0310 both using
// FrameSlaveQS0310. `nTypeNum1`/`nTypeNum2` and `nType1`/`nType2` are the dialog's per-part
// channel counters and type texts. `dialogWidth` and `pageSize` are the sizes expected after
// loading.
void TestFrameSlave::models_data()
{
    QTest::addColumn<QString>("productId");
    QTest::addColumn<QString>("frame1Name"); // empty: no frame
    QTest::addColumn<int>("boxes1");
    QTest::addColumn<QSize>("frame1Size");
    QTest::addColumn<QStringList>("choices1");
    QTest::addColumn<QString>("frame2Name");
    QTest::addColumn<int>("boxes2");
    QTest::addColumn<QStringList>("choices2");
    QTest::addColumn<int>("nTypeNum1");
    QTest::addColumn<int>("nTypeNum2");
    QTest::addColumn<QString>("nType1");
    QTest::addColumn<QString>("nType2");
    QTest::addColumn<int>("dialogWidth");
    QTest::addColumn<QSize>("pageSize");

    // Size of the common single-frame design. QS1712 uses a wider 630 x 440 design instead.
    const QSize tall(480, 530);
    // Without a frame the dialog keeps the layout of its preparation for the port.
    const QSize unchangedPage(510, 561);
    // A single frame gives a 500 x 567 page and a 506 wide dialog. Two frames side by side double
    // the page width to 1000, and the dialog width to 1012.
    QTest::newRow("QS0410") << "QS0410"
                            << "FrameSlaveQS0410" << 8 << tall << kDI << "" << 0 << QStringList()
                            << 8 << 0 << "DI"
                            << "" << 506 << QSize(500, 567);
    QTest::newRow("QS0110") << "QS0110"
                            << "FrameSlaveQS0110" << 4 << tall << kDI << "" << 0 << QStringList()
                            << 4 << 0 << "DI"
                            << "" << 506 << QSize(500, 567);
    QTest::newRow("QS1712") << "QS1712"
                            << "FrameSlaveQS1810" << 32 << QSize(630, 440) << kDI << "" << 0
                            << QStringList() << 32 << 0 << "DI"
                            << "" << 656 << QSize(650, 530);
    QTest::newRow("QS0510") << "QS0510"
                            << "FrameSlaveQS0310" << 16 << tall << kDI << "" << 0 << QStringList()
                            << 16 << 0 << "DI"
                            << "" << 506 << QSize(500, 567);
    QTest::newRow("QS0310") << "QS0310"
                            << "FrameSlaveQS0310" << 16 << tall << kDI << "" << 0 << QStringList()
                            << 16 << 0 << "DI"
                            << "" << 506 << QSize(500, 567);
    QTest::newRow("QS0512") << "QS0512"
                            << "FrameSlaveQS0210" << 8 << tall << kDO << "" << 0 << QStringList()
                            << 8 << 0 << "DO"
                            << "" << 506 << QSize(500, 567);
    QTest::newRow("QS1510") << "QS1510"
                            << "FrameSlaveQS1510" << 8 << tall << kDIDO << "" << 0 << QStringList()
                            << 8 << 0 << "DIDO"
                            << "" << 506 << QSize(500, 567);
    QTest::newRow("QS2810") << "QS2810"
                            << "FrameSlaveQS1710" << 16 << tall << kDIDO << "" << 0 << QStringList()
                            << 16 << 0 << "DIDO"
                            << "" << 506 << QSize(500, 567);
    QTest::newRow("QS1310 with QS0410") << "QS1310 with QS0410"
                                        << "FrameSlaveQS1310" << 16 << tall << kDIDO
                                        << "FrameSlaveQS0410" << 8 << kDI << 16 << 8 << "DIDO"
                                        << "DI" << 1012 << QSize(1000, 567);
    QTest::newRow("QS1310 with QS1010") << "QS1310 with QS1010"
                                        << "FrameSlaveQS1310" << 16 << tall << kDIDO
                                        << "FrameSlaveQS1410" << 16 << kDIDO << 16 << 8 << "DIDO"
                                        << "DIDO" << 1012 << QSize(1000, 567);
    // The extension's frame is built with 16 boxes but no entries, and its counters stay 0 and
    // empty. `boxesBeyondTheChannels` expects none of its boxes enabled for this id.
    QTest::newRow("QS0410 with QS2930")
        << "QS0410 with QS2930"
        << "FrameSlaveQS0410" << 8 << tall << kDI << "FrameSlaveQS1410" << 16 << QStringList() << 8
        << 0 << "DI"
        << "" << 1012 << QSize(1000, 567);
    // 32 + 32 channels: the extension's frame has 16 boxes, which come first; the first
    // module keeps the 16 channels that still fit.
    QTest::newRow("QS1712 with QS2910") << "QS1712 with QS2910"
                                        << "FrameSlaveQS1810" << 32 << QSize(630, 440) << kDI
                                        << "FrameSlaveQS1410" << 16 << kDO << 16 << 16 << "DI"
                                        << "DO" << 1162 << QSize(1150, 567);
    // Only the second part is known: it is shown alone, as the first frame.
    QTest::newRow("QS2930 with QS0410")
        << "QS2930 with QS0410"
        << "FrameSlaveQS0410" << 8 << tall << kDI << "" << 0 << QStringList() << 0 << 8 << ""
        << "DI" << 506 << QSize(500, 567);
    // A lone extension, an unknown code, lower case, two unknown parts, a leading "with" and an
    // empty id all yield no frame at all.
    QTest::newRow("QS1010 alone") << "QS1010"
                                  << "" << 0 << QSize() << QStringList() << "" << 0 << QStringList()
                                  << 0 << 0 << ""
                                  << "" << 516 << unchangedPage;
    QTest::newRow("unknown") << "XY1234"
                             << "" << 0 << QSize() << QStringList() << "" << 0 << QStringList() << 0
                             << 0 << ""
                             << "" << 516 << unchangedPage;
    QTest::newRow("lower case") << "qs0410"
                                << "" << 0 << QSize() << QStringList() << "" << 0 << QStringList()
                                << 0 << 0 << ""
                                << "" << 516 << unchangedPage;
    QTest::newRow("unknown with unknown")
        << "XY1234 with XY5678"
        << "" << 0 << QSize() << QStringList() << "" << 0 << QStringList() << 0 << 0 << ""
        << "" << 516 << unchangedPage;
    QTest::newRow("starts with with")
        << "with QS0410"
        << "" << 0 << QSize() << QStringList() << "" << 0 << QStringList() << 0 << 0 << ""
        << "" << 516 << unchangedPage;
    QTest::newRow("empty") << ""
                           << "" << 0 << QSize() << QStringList() << "" << 0 << QStringList() << 0
                           << 0 << ""
                           << "" << 516 << unchangedPage;
}

// Loads the widest device first and then the row's device, so each expected size also proves that
// nothing of the wider layout is left behind.
void TestFrameSlave::models()
{
    QFETCH(QString, productId);
    QFETCH(QString, frame1Name);
    QFETCH(int, boxes1);
    QFETCH(QStringList, choices1);
    QFETCH(QString, frame2Name);
    QFETCH(int, boxes2);
    QFETCH(QStringList, choices2);

    TfrmIOLinkSlave dialog;
    // After the widest device, as the main window prepares the dialog for the next one.
    dialog.LoadSlaveStationConf(QStringLiteral("QS1712 with QS2910"));
    dialog.prepareForPort(0);

    dialog.LoadSlaveStationConf(productId);

    // `QTEST` compares a value with the column of the same name in the current row.
    QTEST(dialog.nTypeNum1, "nTypeNum1");
    QTEST(dialog.nTypeNum2, "nTypeNum2");
    QTEST(dialog.nType1, "nType1");
    QTEST(dialog.nType2, "nType2");
    QTEST(dialog.width(), "dialogWidth");
    QTEST(dialog.cxPageControl1->size(), "pageSize");

    // Rows without a first frame must leave both frame pointers null; only the counters and sizes
    // checked above apply to them.
    if (frame1Name.isEmpty()) {
        QVERIFY(dialog.frame1 == nullptr);
        QVERIFY(dialog.frame2 == nullptr);
        return;
    }
    TFrameSlave* f1 = dialog.frame1;
    QVERIFY(f1 != nullptr);
    QCOMPARE(f1->objectName(), frame1Name);
    QTEST(f1->size(), "frame1Size");
    // The panel takes the frame's size exactly, so the frame alone decides how much room the first
    // part gets.
    QCOMPARE(f1->parentWidget(), dialog.Panel1);
    QCOMPARE(dialog.Panel1->size(), f1->size());
    QVERIFY(!f1->btnRead->isHidden());
    QVERIFY(!f1->btnWrite->isHidden());
    QCOMPARE(f1->btnRead->text(), QStringLiteral("Read"));
    QCOMPARE(f1->btnWrite->text(), QStringLiteral("Write"));
    // Not every frame design has a value hint label. When one exists in the first frame, it must
    // be visible and show "FFFF".
    if (f1->lblValueHint != nullptr) {
        QVERIFY(!f1->lblValueHint->isHidden());
        QCOMPARE(f1->lblValueHint->text(), QStringLiteral("FFFF"));
    }

    const QList<QComboBox*> all1 = f1->findChildren<QComboBox*>();
    // `findChildren` searches recursively, so this count also rules out any extra box left over
    // from another design.
    QCOMPARE(all1.size(), qsizetype(boxes1));
    // Boxes are named "cbb0" upward with a matching "lbl" label each. Every box is fixed at 80
    // pixels, not editable and has nothing picked (index -1) right after loading.
    for (int n = 0; n < boxes1; ++n) {
        auto* box = f1->findChild<QComboBox*>(QStringLiteral("cbb%1").arg(n));
        QVERIFY2(box != nullptr, qPrintable(QStringLiteral("cbb%1").arg(n)));
        QVERIFY(!box->isEditable());
        QCOMPARE(box->width(), 80);
        QCOMPARE(entriesOf(box), choices1);
        QCOMPARE(box->currentIndex(), -1);
        QVERIFY(f1->findChild<QLabel*>(QStringLiteral("lbl%1").arg(n)) != nullptr);
    }

    // A one-part device hides `Panel2` rather than leaving an empty panel on the page.
    if (frame2Name.isEmpty()) {
        QVERIFY(dialog.frame2 == nullptr);
        QVERIFY(dialog.Panel2->isHidden());
        return;
    }
    TFrameSlave* f2 = dialog.frame2;
    QVERIFY(f2 != nullptr);
    QCOMPARE(f2->objectName(), frame2Name);
    QCOMPARE(f2->parentWidget(), dialog.Panel2);
    QVERIFY(!dialog.Panel2->isHidden());
    // Reading and writing are driven only from the first frame, so the second frame's buttons and
    // hint stay hidden.
    QVERIFY(f2->btnRead->isHidden());
    QVERIFY(f2->btnWrite->isHidden());
    QVERIFY(f2->lblValueHint == nullptr || f2->lblValueHint->isHidden());
    QCOMPARE(f2->findChildren<QComboBox*>().size(), qsizetype(boxes2));
    for (int n = 0; n < boxes2; ++n) {
        auto* box = f2->findChild<QComboBox*>(QStringLiteral("cbb%1").arg(n));
        QVERIFY(box != nullptr);
        QCOMPARE(entriesOf(box), choices2);
        QCOMPARE(box->currentIndex(), -1);
    }
}

// Positions are in the frame's coordinates. Captions are not always the box number plus one: on
// QS0410, box 3 is "Pin4:" but box 4 is "Pin2:".
void TestFrameSlave::boxPlaces_data()
{
    QTest::addColumn<QString>("productId");
    QTest::addColumn<int>("box");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QString>("caption");

    QTest::newRow("QS0110 cbb3") << "QS0110" << 3 << QPoint(397, 425) << "Pin2:";
    QTest::newRow("QS0210 cbb5") << "QS0210" << 5 << QPoint(396, 363) << "Pin:";
    QTest::newRow("QS0310 cbb10") << "QS0310" << 10 << QPoint(34, 248) << "Pin2:";
    QTest::newRow("QS0410 cbb4") << "QS0410" << 4 << QPoint(34, 246) << "Pin2:";
    QTest::newRow("QS0410 cbb3") << "QS0410" << 3 << QPoint(394, 414) << "Pin4:";
    QTest::newRow("QS1310 cbb13") << "QS1310" << 13 << QPoint(394, 387) << "Pin2:";
    QTest::newRow("QS1510 cbb6") << "QS1510" << 6 << QPoint(38, 447) << "Pin4:";
    QTest::newRow("QS1710 cbb15") << "QS1710" << 15 << QPoint(39, 443) << "Pin16:";
    QTest::newRow("QS1810 cbb16") << "QS1712" << 16 << QPoint(166, 4) << "Pin17:";
    QTest::newRow("QS1810 cbb31") << "QS1712" << 31 << QPoint(166, 399) << "Pin32:";
}

// Besides the box position, checks that the label sits to the left of its box. The label's top
// must lie within 2 pixels below the box's top.
void TestFrameSlave::boxPlaces()
{
    QFETCH(QString, productId);
    QFETCH(int, box);
    QFETCH(QPoint, place);

    TfrmIOLinkSlave dialog;
    dialog.LoadSlaveStationConf(productId);
    QVERIFY(dialog.frame1 != nullptr);
    const QComboBox* cbb = dialog.frame1->box(box);
    QVERIFY(cbb != nullptr);
    QCOMPARE(cbb->pos(), place);
    const auto* lbl = dialog.frame1->findChild<QLabel*>(QStringLiteral("lbl%1").arg(box));
    QVERIFY(lbl != nullptr);
    QTEST(lbl->text(), "caption");
    QVERIFY(lbl->x() < cbb->x());
    QVERIFY(lbl->y() >= cbb->y() && lbl->y() <= cbb->y() + 2);
}

// Builds a QS0410 frame outside any dialog, so only the frame's own picture handling is involved.
void TestFrameSlave::picture()
{
    TFrameSlave frame;
    frame.CreateQS0410();
    const QLabel* img = frame.img1;
    QVERIFY(img != nullptr);
    QCOMPARE(img->geometry(), QRect(135, 3, 214, 510));
    QCOMPARE(img->alignment(), Qt::AlignCenter);

    // The check uses the resource path ":/SQS0410", while `loadjpg` below is given the name
    // without the ":/" prefix.
    if (!QFile::exists(QStringLiteral(":/SQS0410"))) {
        // Without the picture the box stays empty.
        QVERIFY(img->pixmap().isNull());
        QSKIP("device pictures are not linked into this build");
    }
    // 342 x 1000 scaled down into the box, proportions kept.
    const QPixmap shown = img->pixmap();
    QVERIFY(!shown.isNull());
    QVERIFY(shown.width() <= img->contentsRect().width());
    QVERIFY(shown.height() <= img->contentsRect().height());
    // Allows one pixel of rounding in width. For example, a 510 pixel tall picture 174 wide gives
    // |174000 - 174420| = 420, which is within 1000.
    QVERIFY(qAbs(shown.width() * 1000 - shown.height() * 342) <= 1000);

    // A picture smaller than its box is not enlarged.
    QLabel big;
    big.resize(2000, 2000);
    // Into a 2000 x 2000 label the picture keeps its own 342 x 1000 size.
    frame.loadjpg(&big, QStringLiteral("SQS0410"));
    QCOMPARE(big.pixmap().size(), QSize(342, 1000));

    // A name with no picture clears the label's pixmap, even though it showed one before.
    frame.loadjpg(&big, QStringLiteral("SNOSUCHPICTURE"));
    QVERIFY(big.pixmap().isNull());
}

// The two-part device gives two frames whose lifetime can be watched through `QPointer`: it goes
// null only if the frame object is deleted.
void TestFrameSlave::freeFramesDropsHeldWrite()
{
    TfrmIOLinkSlave dialog;
    dialog.LoadSlaveStationConf(QStringLiteral("QS1310 with QS0410"));
    QPointer<TFrameSlave> f1 = dialog.frame1;
    QPointer<TFrameSlave> f2 = dialog.frame2;
    QVERIFY(f1 && f2);
    // A nonzero `NextLen` stands for a second write held back until the first one is acknowledged;
    // `freeFrames` must drop it.
    dialog.NextLen = 14;

    dialog.freeFrames();
    QVERIFY(dialog.frame1 == nullptr);
    QVERIFY(dialog.frame2 == nullptr);
    QCOMPARE(dialog.NextLen, 0);
    // Off the page, kept for the next device of the same design.
    QVERIFY(f1 && f2);
    QVERIFY(f1->isHidden());
    QVERIFY(f2->isHidden());
    // A second call with both frame pointers already null must do nothing harmful.
    dialog.freeFrames();

    // Loading the same design again hands back the very same frame objects, now shown again.
    dialog.LoadSlaveStationConf(QStringLiteral("QS1310 with QS0410"));
    QCOMPARE(dialog.frame1, f1.data());
    QCOMPARE(dialog.frame2, f2.data());
    QVERIFY(!f1->isHidden());
    QVERIFY(!f2->isHidden());
}

// `used1` and `used2` count the boxes that take part; the rest must be disabled, along with their
// labels.
void TestFrameSlave::boxesBeyondTheChannels_data()
{
    QTest::addColumn<QString>("productId");
    QTest::addColumn<int>("used1"); // boxes of frame1 that take part
    QTest::addColumn<int>("used2"); // of frame2; -1: no frame2

    QTest::newRow("QS1310 with QS1010") << "QS1310 with QS1010" << 16 << 8;
    QTest::newRow("QS1310 with QS1110") << "QS1310 with QS1110" << 16 << 8;
    QTest::newRow("QS1712 with QS2910") << "QS1712 with QS2910" << 16 << 16;
    QTest::newRow("QS0410 with QS2930") << "QS0410 with QS2930" << 8 << 0;
    QTest::newRow("QS2930 with QS1010") << "QS2930 with QS1010" << 8 << -1;
    QTest::newRow("QS1310 with QS1410") << "QS1310 with QS1410" << 16 << 16;
    QTest::newRow("QS1712") << "QS1712" << 32 << -1;
    QTest::newRow("QS1510") << "QS1510" << 8 << -1;
}

void TestFrameSlave::boxesBeyondTheChannels()
{
    QFETCH(QString, productId);
    QFETCH(int, used1);
    QFETCH(int, used2);

    // Each earlier load picks the first entry in every enabled box. A frame reused by the next
    // device could therefore carry an old selection or enabled state.
    TfrmIOLinkSlave dialog;
    // Earlier devices of the same designs, with other channel counts and entries picked.
    for (const QString& earlier :
         {QStringLiteral("QS0410 with QS2930"), QStringLiteral("QS1712 with QS2910"),
          QStringLiteral("QS1310 with QS1010"), QStringLiteral("QS1410")}) {
        load(dialog, earlier);
        for (TFrameSlave* frame : {dialog.frame1, dialog.frame2}) {
            for (QComboBox* box :
                 frame != nullptr ? frame->findChildren<QComboBox*>() : QList<QComboBox*>()) {
                if (box->isEnabled() && box->count() > 0)
                    box->setCurrentIndex(0);
            }
        }
    }

    load(dialog, productId);
    // A second frame must exist exactly when the row gives a `used2` of 0 or more.
    QCOMPARE(dialog.frame2 != nullptr, used2 >= 0);
    const QList<QPair<TFrameSlave*, int>> frames = {{dialog.frame1, used1}, {dialog.frame2, used2}};
    for (const auto& [frame, used] : frames) {
        if (frame == nullptr)
            continue;
        const int boxes = frame->boxCount();
        for (int n = 0; n < boxes; ++n) {
            QComboBox* box = frame->box(n);
            const auto* label = frame->findChild<QLabel*>(QStringLiteral("lbl%1").arg(n));
            // A box and its label are enabled only below the row's count, and every box starts
            // empty whatever the earlier devices left in it.
            QVERIFY2(box->isEnabled() == (n < used), qPrintable(box->objectName()));
            QCOMPARE(label->isEnabled(), n < used);
            QCOMPARE(box->currentIndex(), -1);
            if (n >= used) {
                // No key picks an entry of a box that nothing reads or writes.
                QTest::keyClick(box, Qt::Key_Down);
                QCOMPARE(box->currentIndex(), -1);
            }
        }
    }
}

// Ids with one frame and with two, including the widest pair.
void TestFrameSlave::pageHoldsBothFrames_data()
{
    QTest::addColumn<QString>("productId");

    QTest::newRow("QS1712 with QS2910") << "QS1712 with QS2910";
    QTest::newRow("QS1310 with QS1010") << "QS1310 with QS1010";
    QTest::newRow("QS1310 with QS0410") << "QS1310 with QS0410";
    QTest::newRow("QS1712") << "QS1712";
    QTest::newRow("QS0410") << "QS0410";
}

// Shows the dialog on the second tab, maps the tab page and each frame into dialog coordinates,
// and checks that the page fits in the dialog and each frame fits in the page.
void TestFrameSlave::pageHoldsBothFrames()
{
    QFETCH(QString, productId);
    TfrmIOLinkSlave dialog;
    dialog.LoadSlaveStationConf(productId);
    dialog.setVisualPageVisible(true);
    dialog.cxPageControl1->setCurrentWidget(dialog.cxTabSheet2);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QRect page(dialog.cxTabSheet2->mapTo(&dialog, QPoint(0, 0)), dialog.cxTabSheet2->size());
    QVERIFY(dialog.rect().contains(page));
    for (const TFrameSlave* frame : {dialog.frame1, dialog.frame2}) {
        if (frame == nullptr)
            continue;
        const QRect shown(frame->mapTo(&dialog, QPoint(0, 0)), frame->size());
        QVERIFY2(page.contains(shown), qPrintable(frame->objectName()));
    }
}

// Shows the dialog with the second tab visible, so each load is also painted.
void TestFrameSlave::reopeningBuildsNothingNew()
{
    TfrmIOLinkSlave dialog;
    dialog.setVisualPageVisible(true);
    dialog.cxPageControl1->setCurrentWidget(dialog.cxTabSheet2);
    dialog.show();
    // Cache keys identify palettes, so a box given a palette of its own shows up as a new key.
    auto boxPalettes = [&dialog] {
        QSet<qint64> keys;
        for (const QComboBox* box : dialog.findChildren<QComboBox*>())
            keys.insert(box->palette().cacheKey());
        return keys;
    };
    auto openEvery = [&dialog] {
        for (const QString& productId : kEveryModel) {
            load(dialog, productId);
            dialog.repaint();
        }
    };

    // The first pass creates every frame design once. Its widget count and palettes are the
    // baseline that three more passes over all models must not grow.
    openEvery();
    const qsizetype widgets = dialog.findChildren<QWidget*>().size();
    const QSet<qint64> palettes = boxPalettes();
    for (int pass = 0; pass < 3; ++pass)
        openEvery();
    QCOMPARE(dialog.findChildren<QWidget*>().size(), widgets);
    // A new palette for a box leaves new entries in the style's pixmap cache behind.
    QCOMPARE(boxPalettes() - palettes, QSet<qint64>());
}

// `QTEST_MAIN` creates the `QApplication` the widgets need and runs every private slot in
// declaration order.
QTEST_MAIN(TestFrameSlave)
#include "tst_frameslave.moc"
