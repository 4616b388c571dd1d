/*
 * Drives ParametersPage through whole read and write cycles against SimHost, a simulated master on
 * loopback TCP, plus two cases that run the page with no connection. Rig carries the traffic: the
 * page's frame sender writes to the socket, incoming bytes are reassembled into frames, and
 * deliver decodes each one and hands ISDU read results and write acknowledgements back to the
 * page. Four tests build a Rig from config(), start it, pick a port with showDevice and wait until
 * the model is no longer busy before checking cells through shown(). The checks cover standard
 * objects without an IODD, names and units from an imported IODD, refused and mismatched writes,
 * confirmation of system commands, and refusal of an IODD that carries a document type
 * declaration.
 */
#include "deviceparameters/ParameterItemModel.h"
#include "deviceparameters/ParameterModel.h"
#include "deviceparameters/ParametersPage.h"
#include "protocol/ResponseDecoder.h"
#include "protocol/StreamReassembler.h"
#include "sim/SimHost.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {

using State = ParameterEntry::State;

// Reads a file from the IODD test data in the source tree; a file that cannot be opened gives an
// empty array rather than an error.
QByteArray ownIodd(const char* name)
{
    QFile f(QStringLiteral(VYRK_SOURCE_DIR "/deviceparameters/iodd/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The page against a simulated master over TCP on loopback: the page's frames go out on the
// socket, the answers are decoded and handed to the page as the device dialog hands them.
struct Rig
{
    SimHost host;
    QTcpSocket socket;
    StreamReassembler reassembler;
    // Members are built in declaration order and destroyed in reverse, so the page goes before the
    // socket that its frame sender writes into.
    ParametersPage page;
    // Already constructed when the constructor body runs, so its path is ready for the page's IODD
    // store; the directory is removed together with the rig.
    QTemporaryDir storeDir;

    explicit Rig(const SimConfig& config) : host(config)
    {
        page.setIoddStore(IoddStore(storeDir.path()));
        page.resize(900, 500);
        // Each frame the page emits goes straight onto the socket, with no buffering here beyond
        // what QTcpSocket queues itself.
        page.setFrameSender([this](const quint8* frame, quint32 len) {
            socket.write(reinterpret_cast<const char*>(frame), len);
        });
        // One readyRead chunk can hold part of a frame or several frames; the reassembler keeps
        // any remainder and calls deliver once per complete frame. With the page as context, the
        // connection ends when the page is destroyed.
        QObject::connect(&socket, &QTcpSocket::readyRead, &page, [this] {
            const QByteArray chunk = socket.readAll();
            reassembler.feed(reinterpret_cast<const quint8*>(chunk.constData()),
                             std::size_t(chunk.size()),
                             [this](const quint8* f, std::size_t n) { deliver(f, n); });
        });
    }
    bool start()
    {
        // config() leaves the TCP port at 0, so the address and port to dial are asked of the host
        // only after it has started.
        if (!host.start())
            return false;
        socket.connectToHost(host.bindAddress(), host.tcpPort());
        // Blocks for up to 10 s; every caller asserts on the result before it touches the page.
        return socket.waitForConnected(10000);
    }
    void deliver(const quint8* frame, std::size_t len)
    {
        // Frames that CheckFrame rejects are dropped and never reach the page.
        if (!CheckFrame(frame, len))
            return;
        const DecodedResponse r = DecodeResponse(frame, len);
        // Only ISDU read answers and write acknowledgements are passed on; any other decoded kind
        // is ignored.
        if (r.kind == DecodedResponse::Kind::IsduRead) {
            IsduReadResult isdu;
            // A read answer that DecodeIsduRead cannot parse is dropped; otherwise the first
            // isdu.len octets of its data go to the page along with its index and subindex.
            if (DecodeIsduRead(frame, len, &isdu))
                page.onIsduRead(
                    isdu.index, isdu.subIndex,
                    QByteArray(reinterpret_cast<const char*>(isdu.data.data()), isdu.len));
        } else if (r.kind == DecodedResponse::Kind::IsduWriteAck) {
            page.onIsduWriteAck();
        }
    }
    const ParameterEntry& entry(quint16 index, quint8 subindex = 0)
    {
        // rowOf turns an index and subindex into a model row; subindex defaults to 0.
        return page.model()->entry(page.model()->rowOf(index, subindex));
    }
    QString shown(quint16 index, int column, quint8 subindex = 0)
    {
        // Goes from index and subindex to the model row, then to the item model's cell in the
        // given column, and returns its display text, which is what the tree shows.
        const QModelIndex i =
            page.itemModel()->indexOfEntry(page.model()->rowOf(index, subindex), column);
        return i.data().toString();
    }
};

SimConfig config()
{
    SimConfig c;
    // Loopback only, with both ports at 0 and UDP off, so only the TCP path is exercised.
    c.bindAddress = QHostAddress(QStringLiteral("127.0.0.1"));
    c.udpPort = 0;
    c.tcpPort = 0;
    c.serveUdp = false;
    // Every port starts empty and only ports 2 and 4 get devices; showDevice uses the same port
    // numbers.
    c.devices.fill(SimDevice());
    c.devices[2] = SimDevice::foreign(0x0002, QStringLiteral("Gadget"));
    // The device status values on port 2 are what foreignDeviceShowsStandardObjects expects to see
    // rendered as text under 0x24 and 0x25.
    c.devices[2].setDeviceStatus(2);
    c.devices[2].setDetailedDeviceStatus(QByteArray::fromHex("E48C40"));
    // Port 4 is the device that the tests importing the PS-100 IODD open.
    c.devices[4] = SimDevice::foreign(0x0001, QStringLiteral("PS-100 pressure sensor"));
    return c;
}

QStringList groupNames(const ParameterItemModel* items)
{
    // The item model's top-level rows are the groups, named in column 0, and the list keeps their
    // order.
    QStringList names;
    for (int g = 0; g < items->rowCount(); ++g)
        names << items->index(g, 0).data().toString();
    return names;
}

} // namespace

class TestParametersPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void foreignDeviceShowsStandardObjects();
    void importedIoddGivesNamesAndVerifiedWrite();
    void refusedWriteSendsNothing();
    void mismatchShownBesideValue();
    void systemCommandAsksFirst();
    void hostileIoddGivesClearError();
};

void TestParametersPage::foreignDeviceShowsStandardObjects()
{
    Rig rig(config());
    QVERIFY(rig.start());
    rig.page.show();
    rig.page.showDevice(2);
    // Reading every entry takes many round trips; polling until the model is idle, for at most 20
    // s, lets all values arrive before any of them is checked.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.page.model()->isBusy(), 20000);
    QCOMPARE(rig.shown(0x10, ParameterItemModel::ValueColumn),
             QStringLiteral("Third-party vendor"));
    QCOMPARE(rig.shown(0x24, ParameterItemModel::ValueColumn),
             QStringLiteral("Outside its specified range (2)"));
    QCOMPARE(rig.shown(0x25, ParameterItemModel::ValueColumn),
             QStringLiteral("Warning appears (device): 0x8C40 Maintenance required, cleaning"));
    QCOMPARE(rig.shown(0x28, ParameterItemModel::ValueColumn), QStringLiteral("00 00 01"));
    QCOMPARE(rig.shown(0x0C, ParameterItemModel::ValueColumn, 1),
             QStringLiteral("unlocked (false)"));
    // Only the start is compared, so whatever text follows the IDs does not matter.
    QVERIFY(rig.shown(0x00, ParameterItemModel::ValueColumn)
                .startsWith(QLatin1String("vendor ID 0002, device ID 000001")));
    QCOMPARE(rig.shown(0x19, ParameterItemModel::StateColumn), QStringLiteral("read"));
    QCOMPARE(groupNames(rig.page.itemModel()),
             (QStringList{"Identification", "Parameter", "Diagnosis", "Observation"}));
    QVERIFY(rig.page.lblIodd->text().startsWith(QLatin1String("No IODD")));
    // The simulator counts requests it treats as protocol violations; a full read cycle must leave
    // that count at zero.
    QCOMPARE(rig.host.violationCount(), 0);

    // A tag written through the page is read back and verified.
    rig.page.treeParameters->setCurrentIndex(
        rig.page.itemModel()->indexOfEntry(rig.page.model()->rowOf(0x1A)));
    // Clicking write-one on the selected row opens an inline editor named edtParameterValue; for
    // this tag it is capped at 32 characters.
    QTest::mouseClick(rig.page.btnWriteOne, Qt::LeftButton);
    auto* editor = rig.page.findChild<QLineEdit*>(QStringLiteral("edtParameterValue"));
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->maxLength(), 32);
    editor->setText(QStringLiteral("Hall 2, line 4"));
    // Return commits the text and starts the write; the page then reads the index back, and the
    // status reports "verified" once the answer arrives.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(rig.page.lblParameterStatus->text(),
                              QStringLiteral("LocationTag written and verified."), 20000);
    // withEngine runs the lambda against the simulator's state, which shows the string really
    // landed on port 2 at index 0x1A, subindex 0.
    QCOMPARE(rig.host.withEngine([](SimEngine& e) { return e.isdu(2, 0x1A, 0); }),
             QByteArray("Hall 2, line 4"));
}

void TestParametersPage::importedIoddGivesNamesAndVerifiedWrite()
{
    Rig rig(config());
    // The IODD is put in the store before connecting, so it is already there when the page opens
    // port 4.
    QVERIFY(
        rig.page.ioddStore().importBytes(ownIodd("Sim-PS100-20250101-IODD1.1.xml"), "ps.xml").ok());
    QVERIFY(rig.start());
    // The spy is attached before showDevice, so an early ioddApplied emission cannot be missed.
    QSignalSpy applied(&rig.page, &ParametersPage::ioddApplied);
    rig.page.showDevice(4);
    rig.page.show(); // the first show reads
    QVERIFY(applied.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.page.model()->isBusy(), 20000);
    QVERIFY(rig.page.lblIodd->text().contains(QLatin1String("vendor ID 0001, device ID 000001")));
    QCOMPARE(rig.shown(64, ParameterItemModel::NameColumn), QStringLiteral("Switch point 1"));
    QCOMPARE(rig.shown(64, ParameterItemModel::ValueColumn), QStringLiteral("10"));
    QCOMPARE(rig.shown(64, ParameterItemModel::UnitColumn), QStringLiteral("bar"));
    QCOMPARE(rig.shown(66, ParameterItemModel::ValueColumn),
             QStringLiteral("Hysteresis, normally open (0)"));
    // Index 75 shows "no value", and subindex 2 of index 71 has a row of its own, found by passing
    // that subindex to rowOf.
    QCOMPARE(rig.shown(75, ParameterItemModel::ValueColumn), QStringLiteral("no value"));
    QCOMPARE(rig.shown(71, ParameterItemModel::ValueColumn, 2), QStringLiteral("0"));
    // Group names from the IODD can be nested paths such as Parameter / Switching.
    QVERIFY(groupNames(rig.page.itemModel()).contains(QStringLiteral("Parameter / Switching")));

    const QModelIndex value = rig.page.itemModel()->indexOfEntry(rig.page.model()->rowOf(64),
                                                                 ParameterItemModel::ValueColumn);
    rig.page.treeParameters->setCurrentIndex(value);
    QTest::mouseClick(rig.page.btnWriteOne, Qt::LeftButton);
    auto* editor = rig.page.findChild<QLineEdit*>(QStringLiteral("edtParameterValue"));
    QVERIFY(editor != nullptr);
    editor->setText(QStringLiteral("12.5"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(rig.page.lblParameterStatus->text(),
                              QStringLiteral("Switch point 1 written and verified."), 20000);
    QCOMPARE(rig.shown(64, ParameterItemModel::ValueColumn), QStringLiteral("12.5"));
    // The stored octets 41 48 00 00 are 12.5 as a big-endian IEEE 754 single, so the text was
    // encoded as a 32-bit float.
    QCOMPARE(rig.host.withEngine([](SimEngine& e) { return e.isdu(4, 64, 0); }),
             QByteArray::fromHex("41480000"));
}

void TestParametersPage::refusedWriteSendsNothing()
{
    Rig rig(config());
    QVERIFY(
        rig.page.ioddStore().importBytes(ownIodd("Sim-PS100-20250101-IODD1.1.xml"), "ps.xml").ok());
    QVERIFY(rig.start());
    QSignalSpy applied(&rig.page, &ParametersPage::ioddApplied);
    rig.page.show();
    // Here show comes before showDevice, the reverse of the previous test, so both orders are
    // expected to end with the IODD applied.
    rig.page.showDevice(4);
    QVERIFY(applied.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.page.model()->isBusy(), 20000);
    // The number of requests the simulator has seen so far; the refusal below must not add any.
    const qsizetype before = rig.host.requestLog().size();
    const QModelIndex value = rig.page.itemModel()->indexOfEntry(rig.page.model()->rowOf(64),
                                                                 ParameterItemModel::ValueColumn);
    // setData returns false because 150 lies outside the allowed 0 to 100, and the reason is put
    // in the status label at once, with no round trip to the device.
    QVERIFY(!rig.page.itemModel()->setData(value, QStringLiteral("150")));
    QCOMPARE(rig.page.lblParameterStatus->text(),
             QStringLiteral("Not written: 150 is not allowed; allowed: 0 to 100."));
    QVERIFY(rig.shown(64, ParameterItemModel::StateColumn).contains(QLatin1String("not written")));
    const QModelIndex vendor = rig.page.itemModel()->indexOfEntry(rig.page.model()->rowOf(0x10),
                                                                  ParameterItemModel::ValueColumn);
    // Index 0x10 carries no editable flag at all, so the vendor name cannot be changed from the
    // tree.
    QVERIFY(!(rig.page.itemModel()->flags(vendor) & Qt::ItemIsEditable));
    // Gives any stray frame 50 ms to reach the simulator before the log is counted again.
    QTest::qWait(50);
    QCOMPARE(rig.host.requestLog().size(), before);
}

void TestParametersPage::mismatchShownBesideValue()
{
    // No socket here: frames are collected in a list, and answers are fed to the page by hand.
    ParametersPage page;
    QList<QByteArray> frames;
    page.setFrameSender([&frames](const quint8* f, quint32 n) {
        frames.append(QByteArray(reinterpret_cast<const char*>(f), n));
    });
    page.showDevice(3);
    const int row = page.model()->rowOf(0x18);
    // An empty string from write means the write was accepted and a frame was sent.
    QCOMPARE(page.model()->write(row, QStringLiteral("abc")), QString());
    // An ISDU write of "abc" to index 0x18 on port 3.
    QCOMPARE(frames.last(), QByteArray::fromHex("680A000503A118000003616263EA16"));
    // After the acknowledgement, the read answer "***" differs from "abc", so the state cell and
    // the status label both name the value that was written.
    QVERIFY(page.onIsduWriteAck());
    QVERIFY(page.onIsduRead(0x18, 0, "***"));
    const QModelIndex state = page.itemModel()->indexOfEntry(row, ParameterItemModel::StateColumn);
    QCOMPARE(state.data().toString(), QStringLiteral("read; differs from the written abc"));
    QCOMPARE(page.lblParameterStatus->text(),
             QStringLiteral("ApplicationSpecificTag: differs from the written abc."));
}

void TestParametersPage::systemCommandAsksFirst()
{
    Rig rig(config());
    QVERIFY(rig.start());
    rig.page.showDevice(2);
    rig.page.show();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.page.model()->isBusy(), 20000);
    auto* button = rig.page.findChild<QPushButton*>(QStringLiteral("btnBackToBox"));
    QVERIFY(button != nullptr);
    // Counts logged requests longer than 9 octets that match a fixed pattern at octets 3, 5 and 6;
    // both the back-to-box and the ParamDownloadStore requests match it, as the counts below show.
    const auto sentCommands = [&rig] {
        int n = 0;
        for (const SimLogEntry& e : rig.host.requestLog())
            n += e.frame.size() > 9 && quint8(e.frame.at(3)) == 0x05 &&
                         quint8(e.frame.at(5)) == 0xA1 && quint8(e.frame.at(6)) == 0x02
                     ? 1
                     : 0;
        return n;
    };

    QTest::mouseClick(button, Qt::LeftButton);
    auto* box = rig.page.findChild<QMessageBox*>(QStringLiteral("msgConfirmSystemCommand"));
    QVERIFY(box != nullptr);
    QVERIFY(box->text().contains(QLatin1String("stops communicating until its power")));
    QVERIFY(box->text().contains(QLatin1String("port 2")));
    // Cancelling must send nothing; the 50 ms wait gives a stray request time to reach the log.
    box->button(QMessageBox::Cancel)->click();
    QTest::qWait(50);
    QCOMPARE(sentCommands(), 0);

    QTest::mouseClick(button, Qt::LeftButton);
    // Polls until a confirmation box named msgConfirmSystemCommand is present again after the
    // second click.
    QTRY_VERIFY(
        (box = rig.page.findChild<QMessageBox*>(QStringLiteral("msgConfirmSystemCommand"))));
    box->button(QMessageBox::Yes)->click();
    // Yes sends the command, and the status names it once the device acknowledges.
    QTRY_COMPARE_WITH_TIMEOUT(rig.page.lblParameterStatus->text(),
                              QStringLiteral("Back-to-box: acknowledged by the device."), 20000);
    QCOMPARE(sentCommands(), 1);

    // ParamDownloadStore asks nothing.
    QTest::mouseClick(rig.page.findChild<QPushButton*>(QStringLiteral("btnParamDownloadStore")),
                      Qt::LeftButton);
    // ParamDownloadStore goes out without a confirmation box, so the count just rises to 2.
    QTRY_COMPARE_WITH_TIMEOUT(sentCommands(), 2, 20000);
}

void TestParametersPage::hostileIoddGivesClearError()
{
    ParametersPage page;
    // The store points at a subdirectory that does not exist yet; the last check proves that a
    // failed import does not create it.
    QTemporaryDir dir;
    page.setIoddStore(IoddStore(dir.filePath(QStringLiteral("store"))));
    page.showDevice(0);
    QFile hostile(dir.filePath(QStringLiteral("hostile.xml")));
    QVERIFY(hostile.open(QIODevice::WriteOnly));
    hostile.write("<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n"
                  "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n]>\n"
                  "<IODevice>&lol2;</IODevice>\n");
    hostile.close();
    // Errors are reported through the ioddProblem signal, possibly later, so the spy waits for it.
    QSignalSpy problem(&page, &ParametersPage::ioddProblem);
    page.importIodd(hostile.fileName());
    QVERIFY(problem.wait(20000));
    QCOMPARE(problem.first().first().toString(),
             QStringLiteral("Cannot load the IODD: hostile.xml:5: document type declarations are "
                            "not accepted"));
    // An error box named msgIoddError is shown as well; once it is closed, the page still has no
    // IODD and no document.
    auto* box = page.findChild<QMessageBox*>(QStringLiteral("msgIoddError"));
    QVERIFY(box != nullptr);
    box->close();
    QVERIFY(page.lblIodd->text().startsWith(QLatin1String("No IODD")));
    QVERIFY(!page.model()->hasDocument());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("store"))));
}

QTEST_MAIN(TestParametersPage)
#include "tst_parameterspage.moc"
