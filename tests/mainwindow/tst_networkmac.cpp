#include "link/MasterConnect.h"
#include "link/TcpConnection.h"
#include "link/uProtocoProcessing.h"
#include "mainwindow/TNetworkMacPage.h"
#include "mainwindow/TfrmPassword.h"
#include "protocol/uProtocol.h"
#include "sim/SimHost.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <functional>
#include <memory>

namespace {

const QHostAddress kMaster(QStringLiteral("127.0.0.2"));
// Expected request frame for a network read, compared byte for byte with the simulator's request
// log.
const QByteArray kReadNetwork = QByteArray::fromHex("6803000111001216");
// Expected request frame for a MAC read; syncWithMacRead and the refusal tests look for exactly
// this one frame.
const QByteArray kReadMac = QByteArray::fromHex("6803000110001116");

// Ports on which nothing listens.
quint16 closedTcpPort()
{
    // Port 0 lets the system pick a free port; the server closes when probe leaves scope, so the
    // returned port has nobody listening and serves as the remote for the transport the simulator
    // does not serve.
    QTcpServer probe;
    probe.listen(kMaster, 0);
    return probe.serverPort();
}

// UDP counterpart of closedTcpPort, used as the UDP remote when the simulator serves TCP only.
quint16 closedUdpPort()
{
    QUdpSocket probe;
    probe.bind(kMaster, 0);
    return probe.localPort();
}

// Plays the main window: hands 0x601 and 0x604 to the page, remembers how the link came up.
class MainWindowStandIn : public QObject
{
public:
    // Set by init and cleared by cleanup before the page is destroyed, so link events arriving
    // during teardown never reach a deleted page.
    TNetworkMacPage* page = nullptr;
    // startLink resets this and then waits for exactly one connect event.
    int connects = 0;
    // wParam of the last connect event; startLink expects 1 over UDP and 0 over TCP.
    quintptr connectWParam = 0;

protected:
    void customEvent(QEvent* e) override
    {
        // Custom events that are not link messages are ignored.
        if (!LinkEvent::isLinkMessage(e))
            return;
        const auto* event = static_cast<LinkEvent*>(e);
        switch (int(e->type())) {
        case kMsgConnect:
            ++connects;
            connectWParam = event->wParam();
            break;
        case kMsgReadNetwork:
            if (page != nullptr)
                page->doReadNetWorkMessage();
            break;
        case kMsgReadMac:
            if (page != nullptr)
                page->doReadMACMessage();
            break;
        // Only write acknowledgements whose wParam is kFuncMaster reach the page; other writes are
        // dropped.
        case kMsgWrite:
            if (page != nullptr && event->wParam() == kFuncMaster)
                page->doWriteAckMessage();
            break;
        default:
            break;
        }
    }
};

// What a zero-delay timer found as the active modal window.
struct ModalSeen
{
    // Set by the timer; watchModal waits on it, so a test never reads a look that has not run yet.
    bool fired = false;
    // Only compared, never used: a message box is gone once the look is over.
    QWidget* widget = nullptr;
    // messageBox, text and icon are filled only when the modal window is a QMessageBox.
    bool messageBox = false;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Text in edtPwd when the password dialog appeared; unlock fills the field beforehand to prove
    // it is cleared on open.
    QString passwordAtOpen;
};

using StatusLog = QList<QPair<int, QString>>;

} // namespace

class TestNetworkMacPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void inputMasks_data();
    void inputMasks();
    void readNetwork_data();
    void readNetwork();
    void writeNetwork_data();
    void writeNetwork();
    void incompleteAddressIsRefused_data();
    void incompleteAddressIsRefused();
    void readMac();
    void writeMac_data();
    void writeMac();
    void refusedMac_data();
    void refusedMac();
    void labelWithoutCtrlDoesNothing();
    void unlock_data();
    void unlock();
    void readOverTcp();
    void notSentWithoutConnection_data();
    void notSentWithoutConnection();
    void unansweredRequestShowsNoAnswer_data();
    void unansweredRequestShowsNoAnswer();

private:
    // Starts a simulator serving only the chosen transport and opens the master link to it,
    // failing the test if the link does not come up as that transport.
    void startLink(bool overUdp);
    void stopLink();
    // Arms a zero-delay look at the active modal window, then runs action.
    void watchModal(const std::function<void()>& action, ModalSeen* seen,
                    const std::function<void(QWidget*)>& answer = {});
    void ctrlClickLabel(Qt::KeyboardModifiers modifiers);
    // Sends a MAC read and waits for its answer: everything sent before it has arrived.
    void syncWithMacRead();
    // Frames of every request the simulator logged since its last clearRequestLog, in arrival
    // order.
    QList<QByteArray> framesSeen() const;

    // Holds the QSettings files for the whole run, so the tests never touch the real user
    // settings.
    QTemporaryDir m_settingsDir;
    // Replaced by each startLink and reset by stopLink; some tests stop it while the link stays
    // open.
    std::unique_ptr<SimHost> m_sim;
    std::unique_ptr<QUdpSocket> m_udpSink;
    MainWindowStandIn m_standIn;
    RegistrationFrames m_frames;
    std::unique_ptr<TNetworkMacPage> m_page;
    // Created with the page as parent and handed to the page by init.
    TfrmPassword* m_dialog = nullptr;
    // One entry per status callback, as (panel, text); tests clear it before checks that count
    // entries.
    StatusLog m_status;
};

void TestNetworkMacPage::initTestCase()
{
    // Test mode and the two setPath calls send user-scope settings of both formats into the
    // temporary directory.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_settingsDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    // The run starts over UDP; tests that need TCP switch the link themselves.
    startLink(true);
}

void TestNetworkMacPage::cleanupTestCase()
{
    stopLink();
}

void TestNetworkMacPage::startLink(bool overUdp)
{
    // Port 0 lets the system choose free ports, and only one transport is served, so the other one
    // has no peer.
    SimConfig config;
    config.bindAddress = kMaster;
    config.udpPort = 0;
    config.tcpPort = 0;
    config.serveUdp = overUdp;
    config.serveTcp = !overUdp;
    m_sim = std::make_unique<SimHost>(config);
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));

    m_standIn.connects = 0;
    curMasterHandle.set(&m_standIn);
    // The transport not under test points at a port with no listener, so any traffic sent over it
    // goes nowhere.
    const quint16 udpRemote = overUdp ? m_sim->udpPort() : closedUdpPort();
    const quint16 tcpRemote = overUdp ? closedTcpPort() : m_sim->tcpPort();
    InitSocketServer(LinkPorts{0, udpRemote, tcpRemote, 1000});
    QVERIFY2(
        OpenMasterLink(kMaster, kMaster.toString(), QStringLiteral("127.0.0.1"), &m_frames, &error),
        qPrintable(error));
    // QTRY_COMPARE keeps processing events until the connect event arrives or the default timeout
    // passes.
    QTRY_COMPARE(m_standIn.connects, 1);
    QCOMPARE(m_standIn.connectWParam, quintptr(overUdp ? 1 : 0));
    QCOMPARE(UsedUDP.load(), overUdp);
}

void TestNetworkMacPage::stopLink()
{
    curMasterHandle.clear();
    UnInitSocketServer();
    // Reset so the next startLink's UsedUDP check cannot pass on a value left from the previous
    // link.
    UsedUDP.store(false);
    // m_sim may already be null when a link was stopped twice.
    if (m_sim)
        m_sim->stop();
    m_sim.reset();
}

void TestNetworkMacPage::init()
{
    m_status.clear();
    // The page reports status through this callback; each call is logged as (panel, text).
    m_page = std::make_unique<TNetworkMacPage>([this](int panel, const QString& text) {
        m_status.append({panel, text});
    });
    m_dialog = new TfrmPassword(m_page.get());
    m_page->setPasswordDialog(m_dialog);
    m_standIn.page = m_page.get();
    m_page->show();
    // Waits for the page to be on screen, since the mouse clicks in the tests need a visible
    // widget.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    // Answers to the connection set-up must not be mistaken for the page's requests.
    QTest::qWait(50);
    // Each test starts with an empty request log, so framesSeen holds only its own requests.
    m_sim->clearRequestLog();
}

void TestNetworkMacPage::cleanup()
{
    m_standIn.page = nullptr;
    m_page.reset();
    // Violations collected during the test fail it here, listed one per line.
    QVERIFY2(m_sim->violationCount() == 0, qPrintable(m_sim->violations().join(u'\n')));
}

void TestNetworkMacPage::watchModal(const std::function<void()>& action, ModalSeen* seen,
                                    const std::function<void(QWidget*)>& answer)
{
    // Shared, so that a look that comes late never writes into a finished test's frame.
    auto look = std::make_shared<ModalSeen>();
    // A zero-delay timer fires inside the modal window's own event loop once the click in action()
    // has opened it; if nothing modal opens, it fires after action returns and finds no widget.
    QTimer::singleShot(0, this, [look, answer] {
        look->fired = true;
        look->widget = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(look->widget)) {
            look->messageBox = true;
            look->text = box->text();
            look->icon = box->icon();
            // Pressing OK closes the box and lets the blocked click in action() return.
            box->button(QMessageBox::Ok)->click();
        } else if (auto* dialog = qobject_cast<TfrmPassword*>(look->widget)) {
            look->passwordAtOpen = dialog->edtPwd->text();
            // Without an answer the dialog is rejected, which shows it was opened without
            // unlocking anything.
            if (answer)
                answer(dialog);
            else
                dialog->reject();
        }
    });
    // action may block until the modal window closes; QTRY_VERIFY then processes events until the
    // timer has fired.
    action();
    QTRY_VERIFY(look->fired);
    *seen = *look;
}

void TestNetworkMacPage::ctrlClickLabel(Qt::KeyboardModifiers modifiers)
{
    // The point (5, 5) lies inside the label, so the click lands on it with the given modifiers.
    QTest::mouseClick(m_page->lblMACLabel, Qt::LeftButton, modifiers, QPoint(5, 5));
}

void TestNetworkMacPage::syncWithMacRead()
{
    // Cleared so that the two expected entries, the panel clear and the success text, are the only
    // ones.
    m_status.clear();
    QTest::mouseClick(m_page->btnReadMAC, Qt::LeftButton);
    QTRY_COMPARE(m_status.size(), 2);
    // Panel 2 carries the read result; reaching success here shows every earlier frame was already
    // handled.
    QCOMPARE(m_status.last(), qMakePair(2, QStringLiteral("read successed!")));
}

QList<QByteArray> TestNetworkMacPage::framesSeen() const
{
    QList<QByteArray> frames;
    // Frames are copied from the log in arrival order, so a list compare also checks the order.
    for (const SimLogEntry& e : m_sim->requestLog())
        frames.append(e.frame);
    return frames;
}

// Each row types text into the edit with the given object name and expects the mask to keep only
// the text in kept.
void TestNetworkMacPage::inputMasks_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    QTest::newRow("whole address") << "edtIP"
                                   << "192.168.0.100"
                                   << "192.168.0.100";
    // After the single 0 the mask refuses more zeros, so "0000" keeps one "0", as in the
    // leading-zero row.
    QTest::newRow("fourth digit") << "edtMask"
                                  << "255.255.255.0000"
                                  << "255.255.255.0";
    // Typing 6 after "25" would exceed 255, so the mask refuses it and "25" remains.
    QTest::newRow("above 255") << "edtGateway"
                               << "256"
                               << "25";
    QTest::newRow("leading zero") << "edtIP"
                                  << "01"
                                  << "0";
    // The fifth dot is refused, its digit joins the fourth number.
    QTest::newRow("fifth number") << "edtIP"
                                  << "1.2.3.4.5"
                                  << "1.2.3.45";
    // Hex digits of either case are kept exactly as typed.
    QTest::newRow("mac either case") << "edtMac"
                                     << "00:1a:2B:3c:4D:5e"
                                     << "00:1a:2B:3c:4D:5e";
    // G is not a hex digit and is refused.
    QTest::newRow("mac not hex") << "edtMac"
                                 << "0G"
                                 << "0";
    // A MAC part holds two digits; the third is refused.
    QTest::newRow("mac three digits") << "edtMac"
                                      << "001"
                                      << "00";
    // After six pairs the colon and digits of a seventh are refused.
    QTest::newRow("mac seventh pair") << "edtMac"
                                      << "01:02:03:04:05:06:07"
                                      << "01:02:03:04:05:06";
}

void TestNetworkMacPage::inputMasks()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, kept);

    // Looked up by object name, so the edit names in the rows must match the page's names.
    auto* lineEdit = m_page->findChild<QLineEdit*>(edit);
    QVERIFY(lineEdit != nullptr);
    QTest::keyClicks(lineEdit, typed);
    QCOMPARE(lineEdit->text(), kept);
}

void TestNetworkMacPage::readNetwork_data()
{
    QTest::addColumn<quint32>("ip");
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<quint32>("gateway");
    QTest::addColumn<QByteArray>("answerData");
    QTest::addColumn<QStringList>("shown");

    // Each row pairs the values set on the engine with the bytes the engine must report for them
    // and the dotted texts the page must show.
    QTest::newRow("office") << 0xC0A80064u << 0xFFFFFF00u << 0xC0A80001u
                            << QByteArray::fromHex("6400A8C000FFFFFF0100A8C0")
                            << QStringList{"192.168.0.100", "255.255.255.0", "192.168.0.1"};
    QTest::newRow("extremes") << 0x00000000u << 0xFFFFFFFFu << 0x0A000001u
                              << QByteArray::fromHex("00000000FFFFFFFF0100000A")
                              << QStringList{"0.0.0.0", "255.255.255.255", "10.0.0.1"};
}

void TestNetworkMacPage::readNetwork()
{
    QFETCH(quint32, ip);
    QFETCH(quint32, mask);
    QFETCH(quint32, gateway);
    QFETCH(QByteArray, answerData);
    QFETCH(QStringList, shown);

    // withEngine runs the lambda on the engine and returns its result; checking the bytes first
    // confirms the simulator before the page is judged.
    const QByteArray onWire = m_sim->withEngine([&](SimEngine& engine) {
        engine.setNetworkSettings(ip, mask, gateway);
        return engine.networkSettings();
    });
    QCOMPARE(onWire, answerData);

    QTest::mouseClick(m_page->btnReadNetwork, Qt::LeftButton);
    QTRY_COMPARE(m_status.size(), 2);
    // A read gives two entries on panel 2: an empty text when it starts and the success text once
    // the answer arrives.
    QCOMPARE(m_status, (StatusLog{{2, QString()}, {2, QStringLiteral("read successed!")}}));
    QCOMPARE(m_page->edtIP->text(), shown.at(0));
    QCOMPARE(m_page->edtMask->text(), shown.at(1));
    QCOMPARE(m_page->edtGateway->text(), shown.at(2));
    // Exactly one request, so the page sent no extra frame.
    QCOMPARE(framesSeen(), QList<QByteArray>{kReadNetwork});
    // initTestCase opened the link over UDP, and the request must have used it.
    QCOMPARE(m_sim->requestLog().first().transport, SimTransport::Udp);
}

void TestNetworkMacPage::writeNetwork_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<quint32>("ip");
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<quint32>("gateway");

    // Each row gives the texts typed, the exact frame the write must send and the values the
    // engine must hold afterwards.
    QTest::newRow("office") << QStringList{"192.168.0.100", "255.255.255.0", "192.168.0.1"}
                            << QByteArray::fromHex("680F00051100 6400A8C0 00FFFFFF 0100A8C0 4816")
                            << 0xC0A80064u << 0xFFFFFF00u << 0xC0A80001u;
    QTest::newRow("class A") << QStringList{"10.0.0.1", "255.0.0.0", "0.0.0.0"}
                             << QByteArray::fromHex("680F00051100 0100000A 000000FF 00000000 2016")
                             << 0x0A000001u << 0xFF000000u << 0x00000000u;
}

void TestNetworkMacPage::writeNetwork()
{
    QFETCH(QStringList, typed);
    QFETCH(QByteArray, frame);
    QFETCH(quint32, ip);
    QFETCH(quint32, mask);
    QFETCH(quint32, gateway);

    QTest::keyClicks(m_page->edtIP, typed.at(0));
    QTest::keyClicks(m_page->edtMask, typed.at(1));
    QTest::keyClicks(m_page->edtGateway, typed.at(2));
    // The full gateway text survived the mask, so the frame is built from complete addresses.
    QCOMPARE(m_page->edtGateway->text(), typed.at(2));

    ModalSeen seen;
    watchModal([&] { QTest::mouseClick(m_page->btnWriteNetwork, Qt::LeftButton); }, &seen);
    // A valid write opens no message box.
    QCOMPARE(seen.widget, nullptr);
    QTRY_COMPARE(m_sim->requestLog().size(), 1);
    QCOMPARE(framesSeen(), QList<QByteArray>{frame});
    // The engine stored each value the frame carried.
    QCOMPARE(m_sim->withEngine([](SimEngine& e) { return e.ipAddress(); }), ip);
    QCOMPARE(m_sim->withEngine([](SimEngine& e) { return e.subnetMask(); }), mask);
    QCOMPARE(m_sim->withEngine([](SimEngine& e) { return e.gateway(); }), gateway);
    // The page only clears the panel; the main window shows the acknowledgement.
    QTest::qWait(100);
    QCOMPARE(m_status, (StatusLog{{2, QString()}}));

    // Read back over the same link: the tool still talks to the loopback master.
    m_page->edtIP->clear();
    m_status.clear();
    QTest::mouseClick(m_page->btnReadNetwork, Qt::LeftButton);
    QTRY_COMPARE(m_page->edtIP->text(), typed.at(0));
}

void TestNetworkMacPage::incompleteAddressIsRefused_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("focused");

    // Each row gives the three texts, the word the message must name and the edit that must
    // receive focus.
    QTest::newRow("ip three numbers")
        << QStringList{"192.168.0", "255.255.255.0", "192.168.0.1"} << "IP address"
        << "edtIP";
    QTest::newRow("ip empty") << QStringList{"", "255.255.255.0", "192.168.0.1"} << "IP address"
                              << "edtIP";
    QTest::newRow("ip five numbers")
        << QStringList{"1.2.3.4.5", "255.255.255.0", "192.168.0.1"} << "IP address"
        << "edtIP";
    QTest::newRow("mask trailing dot")
        << QStringList{"192.168.0.100", "255.255.255.", "192.168.0.1"} << "subnet mask"
        << "edtMask";
    QTest::newRow("gateway 256") << QStringList{"192.168.0.100", "255.255.255.0", "192.168.0.256"}
                                 << "gateway"
                                 << "edtGateway";
    // "00" is a leading zero the mask would refuse, set here by program instead.
    QTest::newRow("gateway leading zero")
        << QStringList{"192.168.0.100", "255.255.255.0", "192.168.00.1"} << "gateway"
        << "edtGateway";
}

void TestNetworkMacPage::incompleteAddressIsRefused()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, field);
    QFETCH(QString, focused);

    // Text set by program bypasses the mask, as a half-typed address would.
    m_page->edtIP->setText(texts.at(0));
    m_page->edtMask->setText(texts.at(1));
    m_page->edtGateway->setText(texts.at(2));
    // Focus is moved away first, so the later focus check shows the page moved it to the bad
    // field.
    m_page->btnReadNetwork->setFocus();
    const quint32 ipBefore = m_sim->withEngine([](SimEngine& e) { return e.ipAddress(); });

    ModalSeen seen;
    watchModal([&] { QTest::mouseClick(m_page->btnWriteNetwork, Qt::LeftButton); }, &seen);
    // An incomplete address gives an Information box naming the field.
    QVERIFY(seen.messageBox);
    QCOMPARE(seen.icon, QMessageBox::Information);
    QVERIFY2(seen.text.contains(field), qPrintable(seen.text));
    QCOMPARE(m_page->focusWidget(), m_page->findChild<QLineEdit*>(focused));

    // The MAC read's answer proves earlier requests were handled; only its frame in the log shows
    // no write was sent.
    syncWithMacRead();
    QCOMPARE(framesSeen(), QList<QByteArray>{kReadMac});
    // The engine's address is unchanged by the refused write.
    QCOMPARE(m_sim->withEngine([](SimEngine& e) { return e.ipAddress(); }), ipBefore);
}

void TestNetworkMacPage::readMac()
{
    // Bytes are set on the engine directly, so the test judges only how the page reads and shows
    // them.
    m_sim->withEngine([](SimEngine& e) { e.setMac(QByteArray::fromHex("001A2B3C4D5E")); });
    QTest::mouseClick(m_page->btnReadMAC, Qt::LeftButton);
    QTRY_COMPARE(m_status.size(), 2);
    QCOMPARE(m_status, (StatusLog{{2, QString()}, {2, QStringLiteral("read successed!")}}));
    // The page shows the MAC in uppercase hex pairs joined by colons.
    QCOMPARE(m_page->edtMac->text(), QStringLiteral("00:1A:2B:3C:4D:5E"));
    QCOMPARE(framesSeen(), QList<QByteArray>{kReadMac});
}

void TestNetworkMacPage::writeMac_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("stored");

    // Each row gives the text in the field, the exact frame sent and the six bytes the engine must
    // store.
    QTest::newRow("example") << "01:02:03:04:05:06"
                             << QByteArray::fromHex("680900051000 010203040506 2A16")
                             << QByteArray::fromHex("010203040506");
    QTest::newRow("mixed case") << "0A:0b:0C:0d:0E:0f"
                                << QByteArray::fromHex("680900051000 0A0B0C0D0E0F 6016")
                                << QByteArray::fromHex("0A0B0C0D0E0F");
    // Blanks around the text are dropped, giving the same frame as the first row.
    QTest::newRow("blanks around")
        << "  01:02:03:04:05:06 " << QByteArray::fromHex("680900051000 010203040506 2A16")
        << QByteArray::fromHex("010203040506");
    // Single-digit parts give the same bytes as two-digit ones.
    QTest::newRow("single digits")
        << "1:2:3:4:5:6" << QByteArray::fromHex("680900051000 010203040506 2A16")
        << QByteArray::fromHex("010203040506");
    // A part above 0xFF keeps its low 8 bits: 0x123 & 0xFF = 0x23.
    QTest::newRow("low 8 bits") << "123:02:03:04:05:06"
                                << QByteArray::fromHex("680900051000 230203040506 4C16")
                                << QByteArray::fromHex("230203040506");
}

void TestNetworkMacPage::writeMac()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, stored);

    // btnWriteMAC starts hidden, as unlock checks, so it is shown directly instead of going
    // through the password.
    m_page->btnWriteMAC->show();
    // setText bypasses the input mask, so texts the mask would refuse still reach the write.
    m_page->edtMac->setText(text);
    ModalSeen seen;
    watchModal([&] { QTest::mouseClick(m_page->btnWriteMAC, Qt::LeftButton); }, &seen);
    QCOMPARE(seen.widget, nullptr);
    QTRY_COMPARE(m_sim->requestLog().size(), 1);
    QCOMPARE(framesSeen(), QList<QByteArray>{frame});
    QCOMPARE(m_sim->withEngine([](SimEngine& e) { return e.mac(); }), stored);
    QTest::qWait(100);
    QCOMPARE(m_status, (StatusLog{{2, QString()}}));
}

// Rows with a wrong number of parts expect an Information box; rows with a part that is not hex
// expect a Critical box quoting that part.
void TestNetworkMacPage::refusedMac_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("message");

    const QString input = QStringLiteral("Please Input MAC!");
    const int info = QMessageBox::Information;
    const int critical = QMessageBox::Critical;
    QTest::newRow("empty") << "" << info << input;
    QTest::newRow("blanks only") << "    " << info << input;
    QTest::newRow("five parts") << "01:02:03:04:05" << info << input;
    QTest::newRow("trailing colon") << "01:02:03:04:05:06:" << info << input;
    QTest::newRow("not hex") << "01:02:03:04:05:GG" << critical
                             << "'GG' is not a valid hexadecimal value";
    // An empty part between two colons is quoted as ''.
    QTest::newRow("empty part") << "01::03:04:05:06" << critical
                                << "'' is not a valid hexadecimal value";
    QTest::newRow("prefix") << "0x1:02:03:04:05:06" << critical
                            << "'0x1' is not a valid hexadecimal value";
    QTest::newRow("sign") << "-1:02:03:04:05:06" << critical
                          << "'-1' is not a valid hexadecimal value";
}

void TestNetworkMacPage::refusedMac()
{
    QFETCH(QString, text);
    QFETCH(int, icon);
    QFETCH(QString, message);

    const QByteArray macBefore = m_sim->withEngine([](SimEngine& e) { return e.mac(); });
    m_page->btnWriteMAC->show();
    m_page->edtMac->setText(text);
    m_page->btnReadMAC->setFocus();
    ModalSeen seen;
    watchModal([&] { QTest::mouseClick(m_page->btnWriteMAC, Qt::LeftButton); }, &seen);
    QVERIFY(seen.messageBox);
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.text, message);
    // Focus moves to edtMac only for the Information case.
    if (icon == QMessageBox::Information)
        QCOMPARE(m_page->focusWidget(), m_page->edtMac);
    // A refused write does not start an operation.
    QCOMPARE(m_status, StatusLog{});

    // Only the MAC read's frame in the log proves the refused write sent nothing.
    syncWithMacRead();
    QCOMPARE(framesSeen(), QList<QByteArray>{kReadMac});
    QCOMPARE(m_sim->withEngine([](SimEngine& e) { return e.mac(); }), macBefore);
}

// Neither a plain click nor a Shift-click on the label opens a dialog or changes the button,
// whether it starts hidden or visible.
void TestNetworkMacPage::labelWithoutCtrlDoesNothing()
{
    for (bool visible : {false, true}) {
        m_page->btnWriteMAC->setVisible(visible);
        ModalSeen seen;
        watchModal([&] { ctrlClickLabel(Qt::NoModifier); }, &seen);
        QCOMPARE(seen.widget, nullptr);
        QCOMPARE(m_page->btnWriteMAC->isVisible(), visible);
        watchModal([&] { ctrlClickLabel(Qt::ShiftModifier); }, &seen);
        QCOMPARE(seen.widget, nullptr);
        QCOMPARE(m_page->btnWriteMAC->isVisible(), visible);
    }
}

// Each row gives the password typed, whether the dialog is closed by its window instead of OK, and
// whether the write button must end up visible.
void TestNetworkMacPage::unlock_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("closeWindow");
    QTest::addColumn<bool>("unlocked");

    QTest::newRow("right") << "640359" << false << true;
    QTest::newRow("wrong") << "640358" << false << false;
    QTest::newRow("blank before") << " 640359" << false << false;
    QTest::newRow("blank after") << "640359 " << false << false;
    QTest::newRow("empty") << "" << false << false;
    // The right password does not unlock when the window is closed instead of pressing OK.
    QTest::newRow("right, window closed") << "640359" << true << false;
}

void TestNetworkMacPage::unlock()
{
    QFETCH(QString, password);
    QFETCH(bool, closeWindow);
    QFETCH(bool, unlocked);

    // Each row starts from a fresh page, where the button is hidden.
    QVERIFY(m_page->btnWriteMAC->isHidden());
    // Text left in the field must be gone when the dialog opens, which passwordAtOpen checks.
    m_dialog->edtPwd->setText(QStringLiteral("left over"));
    ModalSeen seen;
    watchModal([&] { ctrlClickLabel(Qt::ControlModifier); }, &seen,
               [&](QWidget* dialog) {
                   auto* frm = static_cast<TfrmPassword*>(dialog);
                   QTest::keyClicks(frm->edtPwd, password);
                   if (closeWindow)
                       frm->close();
                   else
                       QTest::mouseClick(frm->cxButton1, Qt::LeftButton);
               });
    // The dialog opened must be the one given to the page by setPasswordDialog.
    QCOMPARE(seen.widget, m_dialog);
    QCOMPARE(seen.passwordAtOpen, QString());
    QCOMPARE(m_page->btnWriteMAC->isVisible(), unlocked);
    // The dialog is hidden again whatever the row's outcome.
    QVERIFY(m_dialog->isHidden());
    if (!unlocked)
        return;

    // Visible: the next Ctrl-click hides it without asking.
    ModalSeen again;
    watchModal([&] { ctrlClickLabel(Qt::ControlModifier); }, &again);
    QCOMPARE(again.widget, nullptr);
    QVERIFY(m_page->btnWriteMAC->isHidden());
}

void TestNetworkMacPage::readOverTcp()
{
    // The page is removed before the link goes down, and init rebuilds it on the new TCP link; the
    // link stays TCP for later tests.
    m_page.reset();
    stopLink();
    startLink(false);
    init();

    m_sim->withEngine(
        [](SimEngine& e) { e.setNetworkSettings(0xC0A80064, 0xFFFFFF00, 0xC0A80001); });
    QTest::mouseClick(m_page->btnReadNetwork, Qt::LeftButton);
    QTRY_COMPARE(m_page->edtIP->text(), QStringLiteral("192.168.0.100"));
    QCOMPARE(m_page->edtGateway->text(), QStringLiteral("192.168.0.1"));
    // One request over TCP, carrying the same network-read frame as over UDP.
    QCOMPARE(m_sim->requestLog().size(), 1);
    QCOMPARE(m_sim->requestLog().first().transport, SimTransport::Tcp);
    QCOMPARE(m_sim->requestLog().first().frame, kReadNetwork);
}

// Each row names the button clicked while the master is unreachable.
void TestNetworkMacPage::notSentWithoutConnection_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("network read") << "btnReadNetwork";
    QTest::newRow("network write") << "btnWriteNetwork";
    QTest::newRow("MAC read") << "btnReadMAC";
    QTest::newRow("MAC write") << "btnWriteMAC";
}

void TestNetworkMacPage::notSentWithoutConnection()
{
    QFETCH(QString, button);
    // A TCP link whose master has gone: the connection is down and being re-made.
    if (UsedUDP.load() || m_sim->isRunning()) {
        m_page.reset();
        stopLink();
        startLink(false);
        init();
        // Stopping the simulator after init drops the TCP connection under the new page.
        m_sim->stop();
    }
    // Waits until the link reports the connection is down.
    QTRY_VERIFY(!curRemoteContext->isConnected());
    // Every field holds valid input, so only the missing connection can stop the send.
    m_page->btnWriteMAC->show();
    m_page->edtIP->setText(QStringLiteral("192.168.0.100"));
    m_page->edtMask->setText(QStringLiteral("255.255.255.0"));
    m_page->edtGateway->setText(QStringLiteral("192.168.0.1"));
    m_page->edtMac->setText(QStringLiteral("01:02:03:04:05:06"));

    ModalSeen seen;
    // click() triggers the button directly.
    watchModal([&] { m_page->findChild<QPushButton*>(button)->click(); }, &seen);
    // No message box is shown; the refusal goes to the status panel instead.
    QVERIFY(!seen.messageBox);
    // value() gives an empty pair when the log is empty, so an empty log fails the compare instead
    // of crashing.
    QCOMPARE(m_status.value(m_status.size() - 1),
             (QPair<int, QString>(2, QStringLiteral("Not sent: no connection to the master"))));
    // The typed values are kept for a later retry.
    QCOMPARE(m_page->edtIP->text(), QStringLiteral("192.168.0.100"));
    QCOMPARE(m_page->edtMac->text(), QStringLiteral("01:02:03:04:05:06"));
}

// Each of the three buttons runs once with its request answered and once with it dropped.
void TestNetworkMacPage::unansweredRequestShowsNoAnswer_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("answered");
    for (const char* button : {"btnReadNetwork", "btnReadMAC", "btnWriteNetwork"}) {
        QTest::addRow("%s answered", button) << QString::fromLatin1(button) << true;
        QTest::addRow("%s unanswered", button) << QString::fromLatin1(button) << false;
    }
}

void TestNetworkMacPage::unansweredRequestShowsNoAnswer()
{
    QFETCH(QString, button);
    QFETCH(bool, answered);
    // The "No answer" text is expected on panel 1, not panel 2.
    const StatusLog::value_type noAnswer{1, QStringLiteral("No answer")};
    // Earlier tests may leave a TCP link without its connection.
    if (!UsedUDP.load()) {
        stopLink();
        startLink(true);
    }
    // Cleared here because startLink may or may not have run above.
    m_sim->clearRequestLog();
    // A 300 ms timeout keeps the unanswered rows short.
    m_page->setAnswerTimeout(300);
    // Valid addresses let the write button send a frame like the reads.
    m_page->edtIP->setText(QStringLiteral("192.168.0.2"));
    m_page->edtMask->setText(QStringLiteral("255.255.255.0"));
    m_page->edtGateway->setText(QStringLiteral("192.168.0.1"));
    SimFaults faults;
    // ignoreNext = 1 makes the simulator drop the next request; 0 answers it.
    faults.ignoreNext = answered ? 0 : 1;
    m_sim->setFaults(faults);
    // Faults are restored even when a check returns early.
    auto restore = qScopeGuard([this] { m_sim->setFaults(SimFaults{}); });

    QTest::mouseClick(m_page->findChild<QPushButton*>(button), Qt::LeftButton);
    QTRY_COMPARE(m_sim->requestLog().size(), 1);
    if (answered) {
        QTRY_VERIFY(!m_page->isWaitingForAnswer());
        // 600 ms is twice the timeout, enough for a late "No answer" to show up if the answer had
        // not ended the wait.
        QTest::qWait(600);
        QVERIFY(!m_status.contains(noAnswer));
    } else {
        // Up to 10 s is allowed for the timeout to be reported.
        QTRY_VERIFY_WITH_TIMEOUT(m_status.contains(noAnswer), 10000);
        QVERIFY(!m_page->isWaitingForAnswer());
    }
}

// QTEST_MAIN creates the application object and runs every private slot as a test.
QTEST_MAIN(TestNetworkMacPage)
#include "tst_networkmac.moc"
