#include "link/uProtocoProcessing.h"

#include "link/TcpClient.h"
#include "link/TcpConnection.h"
#include "link/UdpSendSocket.h"
#include "link/UdpServer.h"
#include "protocol/ResponseDecoder.h"
#include "protocol/StreamReassembler.h"
#include "protocol/uProtocol.h"

#include <algorithm>
#include <array>
#include <cstring>

Q_LOGGING_CATEGORY(lcFrames, "vyrk.link.frames", QtWarningMsg)

UdpServer* IocpUdpServer1 = nullptr;
UdpSendSocket* IocpUdpSocket1 = nullptr;
TcpClient* IocpTcpClient1 = nullptr;
std::shared_ptr<TcpConnection> curRemoteContext;
LinkPorts curLinkPorts;
std::atomic<int> nRetryConnect{0};
std::atomic<LinkTransport> linkTransport{LinkTransport::Undecided};
TMyEventHandler MyEventHandler;

namespace {

StreamReassembler szTcpBuf;
std::function<void(const QString&)> linkErrorReporter;

QByteArray hexOf(const quint8* buf, std::size_t len)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(buf), qsizetype(len)).toHex(' ');
}

void storeText(QString* target, const QString& text)
{
    std::lock_guard lock(curMasterCS);
    *target = text;
}

void storeIdentity(const IdentityRecord& record)
{
    std::lock_guard lock(curMasterCS);
    if (SlaveStationInfoList == nullptr)
        return;
    for (qsizetype i = 0; i < std::min<qsizetype>(8, SlaveStationInfoList->size()); ++i) {
        TSlaveStationInfo* info = SlaveStationInfoList->at(i);
        if (info->PortIdx != record.port)
            continue;
        info->state = record.state;
        if (record.hasIdentity) {
            info->VendorID = record.VendorID;
            info->VendorName = record.VendorName;
            info->VendorText = record.VendorText;
            info->ProductName = record.ProductName;
            info->ProductID = record.ProductID;
            info->ProductText = record.ProductText;
            info->SerialNumber = record.SerialNumber;
            info->HardwareRev = record.HardwareRev;
            info->FirmwareRev = record.FirmwareRev;
            info->AppSpecific = record.AppSpecific;
        }
        return;
    }
}

bool hasIdentityEntry(quint8 port)
{
    std::lock_guard lock(curMasterCS);
    if (SlaveStationInfoList == nullptr)
        return false;
    for (qsizetype i = 0; i < std::min<qsizetype>(8, SlaveStationInfoList->size()); ++i) {
        if (SlaveStationInfoList->at(i)->PortIdx == port)
            return true;
    }
    return false;
}

// The first transport the master answers on is kept for the rest of the run.
bool claimTransport(LinkTransport transport)
{
    LinkTransport expected = LinkTransport::Undecided;
    return linkTransport.compare_exchange_strong(expected, transport) || expected == transport;
}

} // namespace

void SetLinkErrorReporter(std::function<void(const QString&)> reporter)
{
    linkErrorReporter = std::move(reporter);
}

void ReportLinkError(const QString& text)
{
    if (linkErrorReporter)
        linkErrorReporter(text);
}

void InitSocketServer(const LinkPorts& ports)
{
    nRetryConnect.store(0);
    linkTransport.store(LinkTransport::Undecided);
    curLinkPorts = ports;
    IocpUdpServer1 = new UdpServer(
        ports.udpListenPort, [](const QHostAddress& from, const quint8* buf, std::size_t len) {
            MyEventHandler.IocpUdpServer1DataReceived(from, buf, len);
        });
    IocpUdpSocket1 = new UdpSendSocket(ports.udpRemotePort);
    TcpClient::Handlers handlers;
    handlers.connected = [](TcpConnection& c) { MyEventHandler.IocpTcpClient1ContextConnected(c); };
    handlers.error = [](TcpConnection& c, int code) {
        MyEventHandler.IocpTcpClient1ContextError(c, code);
    };
    handlers.data = [](TcpConnection& c, const quint8* buf, std::size_t len) {
        MyEventHandler.IocpTcpClient1DataReceived(c, buf, len);
    };
    IocpTcpClient1 = new TcpClient(std::move(handlers));
    IocpTcpClient1->setConnectTimeout(ports.tcpConnectTimeoutMs);
}

void UnInitSocketServer()
{
    if (IocpUdpServer1 != nullptr) {
        IocpUdpServer1->Close();
        delete IocpUdpServer1;
        IocpUdpServer1 = nullptr;
    }
    if (IocpUdpSocket1 != nullptr) {
        IocpUdpSocket1->Close();
        delete IocpUdpSocket1;
        IocpUdpSocket1 = nullptr;
    }
    if (IocpTcpClient1 != nullptr) {
        IocpTcpClient1->Close();
        delete IocpTcpClient1;
        IocpTcpClient1 = nullptr;
    }
    curRemoteContext.reset();
}

bool SendMsg(const quint8* buf, quint32 len, bool isUsedUDP, QString* failure)
{
    if (isUsedUDP) {
        std::array<quint8, 4097> datagram{};
        if (len + kSlmpHeaderLen > datagram.size() || IocpUdpSocket1 == nullptr)
            return false;
        const int n = MakeCCLinkUDPFrame(buf, len, datagram.data());
        qCDebug(lcFrames) << "udp >" << hexOf(buf, len);
        QString error;
        if (!IocpUdpSocket1->SendBuffer(datagram.data(), std::size_t(n), &error)) {
            if (failure != nullptr)
                *failure = error;
            else
                ReportLinkError(error);
            return false;
        }
        return true;
    }
    if (curRemoteContext) {
        qCDebug(lcFrames) << "tcp >" << hexOf(buf, len);
        curRemoteContext->Send(buf, len);
    }
    return true;
}

void TMyEventHandler::IocpUdpServer1DataReceived(const QHostAddress& from, const quint8* buf,
                                                 std::size_t len)
{
    // Only the master we send to may speak: anyone else on the segment is ignored.
    if (IocpUdpSocket1 == nullptr ||
        !from.isEqual(IocpUdpSocket1->remoteAddress(), QHostAddress::ConvertV4MappedToIPv4))
        return;
    const ByteView frame = AcceptDatagram(buf, len);
    if (frame.data == nullptr)
        return;
    qCDebug(lcFrames) << "udp <" << hexOf(frame.data, frame.size);
    DataReceived(frame.data, frame.size);
}

void TMyEventHandler::IocpTcpClient1DataReceived(TcpConnection& Context, const quint8* buf,
                                                 std::size_t len, int /*ErrorCode*/)
{
    const auto result = szTcpBuf.feed(buf, len, [](const quint8* frame, std::size_t n) {
        qCDebug(lcFrames) << "tcp <" << hexOf(frame, n);
        DataReceived(frame, n);
    });
    if (result == StreamReassembler::Result::CloseConnection)
        Context.Close();
}

void TMyEventHandler::IocpTcpClient1ContextConnected(TcpConnection& Context)
{
    if (!claimTransport(LinkTransport::Tcp)) {
        Context.Close();
        return;
    }
    UsedUDP.store(false);
    szTcpBuf.clear();
    quint8 msg[65] = {};
    const int n = MakeReadOrderNoFrame(msg);
    qCDebug(lcFrames) << "tcp >" << hexOf(msg, std::size_t(n));
    Context.Send(msg, std::size_t(n));
    curMasterHandle.post(kMsgConnect, 0, 1);
}

void TMyEventHandler::IocpTcpClient1ContextError(TcpConnection& /*Context*/, int ErrorCode)
{
    if (ErrorCode != kErrorConnectTimedOut)
        return;
    if (nRetryConnect.fetch_add(1) + 1 >= 3 && IocpTcpClient1 != nullptr)
        IocpTcpClient1->setDisableAutoConnect(true);
}

StreamReassembler& TMyEventHandler::tcpBuffer()
{
    return szTcpBuf;
}

void DataReceived(const quint8* buf, std::size_t len)
{
    using Kind = DecodedResponse::Kind;
    if (!CheckFrame(buf, len))
        return;
    const DecodedResponse r = DecodeResponse(buf, len);
    switch (r.kind) {
    case Kind::OrderNo:
        storeText(&curMasterOrderNo, r.text);
        curMasterTimer.requestStop(AnswerKey::of(AnswerKey::Kind::OrderNo));
        curMasterHandle.post(kMsgReadOrderNo, 0, 0);
        break;
    case Kind::HardwareVer:
        storeText(&curMasterHardwareVer, r.text);
        curMasterTimer.requestStop(AnswerKey::of(AnswerKey::Kind::HardwareVer));
        curMasterHandle.post(kMsgReadHardwareVer, 0, 0);
        break;
    case Kind::FirmwareVer:
        storeText(&curMasterFirmwareVer, r.text);
        curMasterTimer.requestStop(AnswerKey::of(AnswerKey::Kind::FirmwareVer));
        curMasterHandle.post(kMsgReadFirmwareVer, 0, 0);
        break;
    case Kind::Mac:
        storeText(&curMasterMac, r.text);
        curMasterHandle.post(kMsgReadMac, 0, 0);
        break;
    case Kind::Network: {
        std::lock_guard lock(curMasterCS);
        std::memcpy(curMasterNetworkBuf, r.network.data(), r.network.size());
    }
        curMasterHandle.post(kMsgReadNetwork, 0, 0);
        break;
    case Kind::PortFunctionBlock: {
        std::lock_guard lock(curMasterCS);
        std::memcpy(curMasterPortFunctionBuf, r.block.data, r.block.size);
    }
        curMasterTimer.requestStop(AnswerKey::of(AnswerKey::Kind::PortFunctionBlock));
        curMasterHandle.post(kMsgReadPortFunction, 0, qintptr(r.block.size));
        break;
    case Kind::IsduRead: {
        IsduReadResult isdu;
        if (!DecodeIsduRead(buf, len, &isdu))
            return;
        {
            std::lock_guard lock(curMasterCS);
            nReadSingleIndex = isdu.index;
            nReadSingleSubIndex = isdu.subIndex;
            nReadSingleLen = isdu.len;
            std::memcpy(szReadSingleData, isdu.data.data(), isdu.len);
        }
        curSlaveTimer.requestStop(AnswerKey::isduRead(buf[4], isdu.index, isdu.subIndex));
        curSlaveHandle.post(kMsgReadSingle, isdu.index, isdu.subIndex);
        break;
    }
    case Kind::Identity: {
        // Without the identity list there is nowhere to keep the answer.
        if (hasIdentityEntry(buf[4])) {
            const IdentityRecord record = DecodeIdentity(buf, len);
            storeIdentity(record);
            curMasterTimer.requestStop(AnswerKey::identity(buf[4]));
            curMasterHandle.post(kMsgReadSlaveStationInfo, record.state, record.port);
        } else {
            curMasterTimer.requestStop(AnswerKey::identity(buf[4]));
        }
        break;
    }
    case Kind::RegistrationAck:
        curSplashTimer.requestStop(AnswerKey::of(AnswerKey::Kind::Registration));
        // A master that answered on TCP first keeps TCP; closing it now would leave no link.
        if (!claimTransport(LinkTransport::Udp))
            break;
        if (IocpTcpClient1 != nullptr) {
            IocpTcpClient1->setDisableAutoConnect(true);
            IocpTcpClient1->Close();
        }
        curMasterHandle.post(kMsgConnect, 1, 1);
        break;
    case Kind::PortFunctionWriteAck:
        curMasterTimer.requestStop(AnswerKey::of(AnswerKey::Kind::PortFunctionWrite));
        curMasterHandle.post(kMsgWrite, 1, 1);
        break;
    case Kind::IsduWriteAck:
        curSlaveTimer.requestStop(AnswerKey::of(AnswerKey::Kind::IsduWrite));
        curSlaveHandle.post(kMsgWrite, 0xA1, 0);
        break;
    case Kind::Ignored:
        break;
    }
}
