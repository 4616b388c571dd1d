/*
 * Connects the sockets to the protocol decoder. InitSocketServer creates one UDP receiver, one UDP
 * sender and one TCP client as globals, and their handlers feed received bytes into decodeFrame.
 * UDP datagrams are checked for their source and passed through AcceptDatagram; TCP chunks are cut
 * into frames by the shared StreamReassembler. decodeFrame stores each answer under curMasterCS,
 * stops the matching answer timer and posts a window message. The first transport that answers is
 * claimed in linkTransport: a registration acknowledgement claims UDP, a TCP connection claims
 * TCP, and traffic on the other transport is then dropped.
 */
#include "link/uProtocoProcessing.h"

#include "link/LinkTraffic.h"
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
Q_LOGGING_CATEGORY(lcDrops, "vyrk.link.drops", QtWarningMsg)

UdpServer* IocpUdpServer1 = nullptr;
UdpSendSocket* IocpUdpSocket1 = nullptr;
TcpClient* IocpTcpClient1 = nullptr;
// SendMsg sends TCP frames through this handle; UnInitSocketServer resets it.
std::shared_ptr<TcpConnection> curRemoteContext;
LinkPorts curLinkPorts;
// Counts connect timeouts; the third one switches automatic connection off.
std::atomic<int> nRetryConnect{0};
// Undecided until the first answer claims a transport; InitSocketServer resets it.
std::atomic<LinkTransport> linkTransport{LinkTransport::Undecided};
TMyEventHandler MyEventHandler;

namespace {

// One reassembler serves all TCP data; IocpTcpClient1ContextConnected clears it for each new
// connection.
StreamReassembler szTcpBuf;
std::function<void(const QString&)> linkErrorReporter;
std::mutex answerTapMutex;
// Held by shared_ptr so that decodeFrame can copy it under the lock and call it without the lock,
// while SetAnswerTap replaces it.
std::shared_ptr<const AnswerTap> answerTap;

QByteArray hexOf(const quint8* buf, std::size_t len)
{
    // fromRawData only wraps the bytes, and toHex makes a new array, so nothing points into buf
    // afterwards; for example, 0x50 0x00 gives "50 00".
    return QByteArray::fromRawData(reinterpret_cast<const char*>(buf), qsizetype(len)).toHex(' ');
}

QString peerText(const LinkPeer& peer)
{
    // Prefers the address over the host name; with neither, the text is just the transport,
    // otherwise it has the form "udp <host>:<port>".
    const QString host = peer.address != nullptr ? peer.address->toString()
                         : peer.host != nullptr  ? *peer.host
                                                 : QString();
    if (host.isEmpty())
        return QString::fromLatin1(peer.transport);
    return QStringLiteral("%1 %2:%3").arg(QLatin1String(peer.transport), host).arg(peer.port);
}

void logDrop(const LinkPeer& peer, std::size_t len, const char* reason)
{
    qCInfo(lcDrops).noquote().nospace()
        << "dropped " << len << " bytes from " << peerText(peer) << ": " << reason;
}

void logUnknownKind(const LinkPeer& peer, const quint8* frame, std::size_t len)
{
    // Reads the bytes at offsets 3, 5 and 4 of the frame.
    qCInfo(lcDrops).noquote().nospace()
        << "dropped " << len << " bytes from " << peerText(peer) << ": unknown kind, control "
        << hexOf(frame + 3, 1) << " function " << hexOf(frame + 5, 1) << " address "
        << hexOf(frame + 4, 1);
}

void storeText(QString* target, const QString& text)
{
    // curMasterCS guards the master data that the windows read after the posted message.
    std::lock_guard lock(curMasterCS);
    *target = text;
}

void storeIdentity(const IdentityRecord& record)
{
    std::lock_guard lock(curMasterCS);
    if (SlaveStationInfoList == nullptr)
        return;
    // Only the first eight entries are searched, and only the first entry with a matching port is
    // updated.
    for (qsizetype i = 0; i < std::min<qsizetype>(8, SlaveStationInfoList->size()); ++i) {
        TSlaveStationInfo* info = SlaveStationInfoList->at(i);
        if (info->PortIdx != record.port)
            continue;
        info->state = record.state;
        // Without an identity, only the state is updated.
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

// Uses the same first-eight search as storeIdentity, so this check and the store agree.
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

void noteUdp(const QHostAddress& from, quint16 fromPort, const quint8* buf, std::size_t len,
             const char* dropReason)
{
    if (!LinkTrafficWanted())
        return;
    // Ends from this side: the sender's local address with the receiver's listen port. An object
    // that does not exist gives 0.
    const LinkTrafficEnds ends{
        IocpUdpSocket1 != nullptr ? IocpUdpSocket1->localAddress().toIPv4Address() : 0,
        IocpUdpServer1 != nullptr ? IocpUdpServer1->listenPort() : quint16(0), from.toIPv4Address(),
        fromPort};
    NoteLinkTraffic(TrafficDirection::Received, TrafficTransport::Udp, ends, buf, len, dropReason);
}

void noteTcp(const TcpConnection& context, const quint8* buf, std::size_t len,
             const char* dropReason)
{
    if (!LinkTrafficWanted())
        return;
    const TcpConnection::Ends e = context.ends();
    NoteLinkTraffic(TrafficDirection::Received, TrafficTransport::Tcp,
                    {e.localAddress, e.localPort, e.peerAddress, e.peerPort}, buf, len, dropReason);
}

// The first transport the master answers on is kept for the rest of the run.
bool claimTransport(LinkTransport transport)
{
    LinkTransport expected = LinkTransport::Undecided;
    // Undecided becomes the transport once; a later call for the same transport also succeeds. For
    // example, after a TCP connection a UDP registration acknowledgement gets false.
    return linkTransport.compare_exchange_strong(expected, transport) || expected == transport;
}

// Decodes one frame and acts on it. note(dropReason) is called once, with null when the frame
// is taken, before anything is stored, handed on or posted: an answer is noted before a request
// that it prompts. Returns the reason the frame was dropped, or null.
template <class Note>
const char* decodeFrame(const quint8* buf, std::size_t len, const LinkPeer& peer, const Note& note)
{
    using Kind = DecodedResponse::Kind;
    // Logs, notes and returns the reason, so that each case can end with return drop(...).
    const auto drop = [&](const char* why) {
        logDrop(peer, len, why);
        note(why);
        return why;
    };
    const char* failure = nullptr;
    if (!CheckFrame(buf, len, &failure))
        return drop(failure);
    const DecodedResponse r = DecodeResponse(buf, len);
    // The registration stays with the link: it decides the transport.
    if (r.kind != Kind::RegistrationAck) {
        std::shared_ptr<const AnswerTap> tap;
        {
            std::lock_guard lock(answerTapMutex);
            tap = answerTap;
        }
        // A tap takes the frame whole: nothing is stored, no timer is stopped and no message is
        // posted.
        if (tap) {
            note(nullptr);
            (*tap)(buf, len);
            return nullptr;
        }
    }
    switch (r.kind) {
    case Kind::OrderNo:
        note(nullptr);
        storeText(&curMasterOrderNo, r.text);
        curMasterTimer.requestStop(AnswerKey::of(AnswerKey::Kind::OrderNo));
        curMasterHandle.post(kMsgReadOrderNo, 0, 0);
        break;
    case Kind::HardwareVer:
        note(nullptr);
        storeText(&curMasterHardwareVer, r.text);
        curMasterTimer.requestStop(AnswerKey::of(AnswerKey::Kind::HardwareVer));
        curMasterHandle.post(kMsgReadHardwareVer, 0, 0);
        break;
    case Kind::FirmwareVer:
        note(nullptr);
        storeText(&curMasterFirmwareVer, r.text);
        curMasterTimer.requestStop(AnswerKey::of(AnswerKey::Kind::FirmwareVer));
        curMasterHandle.post(kMsgReadFirmwareVer, 0, 0);
        break;
    case Kind::Mac:
        note(nullptr);
        storeText(&curMasterMac, r.text);
        curMasterTimer.requestStop(AnswerKey::of(AnswerKey::Kind::Mac));
        curMasterHandle.post(kMsgReadMac, 0, 0);
        break;
    case Kind::Network: {
        note(nullptr);
        std::lock_guard lock(curMasterCS);
        // The copy is made under the lock; the lock is released at the closing brace, before the
        // timer stop and the post.
        std::memcpy(curMasterNetworkBuf, r.network.data(), r.network.size());
    }
        curMasterTimer.requestStop(AnswerKey::of(AnswerKey::Kind::Network));
        curMasterHandle.post(kMsgReadNetwork, 0, 0);
        break;
    case Kind::PortFunctionBlock: {
        note(nullptr);
        std::lock_guard lock(curMasterCS);
        std::memcpy(curMasterPortFunctionBuf, r.block.data, r.block.size);
    }
        curMasterTimer.requestStop(AnswerKey::of(AnswerKey::Kind::PortFunctionBlock));
        // lParam carries the block size.
        curMasterHandle.post(kMsgReadPortFunction, 0, qintptr(r.block.size));
        break;
    case Kind::IsduRead: {
        IsduReadResult isdu;
        // The frame is noted only after this check, so a short ISDU result is noted once, as
        // dropped.
        if (!DecodeIsduRead(buf, len, &isdu))
            return drop("ISDU result shorter than its length byte says");
        note(nullptr);
        {
            std::lock_guard lock(curMasterCS);
            nReadSingleIndex = isdu.index;
            nReadSingleSubIndex = isdu.subIndex;
            nReadSingleLen = isdu.len;
            std::memcpy(szReadSingleData, isdu.data.data(), isdu.len);
        }
        // The key includes frame byte 4 and the index and subindex, so only the timer of the
        // matching request stops.
        curSlaveTimer.requestStop(AnswerKey::isduRead(buf[4], isdu.index, isdu.subIndex));
        curSlaveHandle.post(kMsgReadSingle, isdu.index, isdu.subIndex);
        break;
    }
    case Kind::Identity: {
        IdentityRecord record;
        // Not an answer yet: the request is resent.
        if (!DecodeIdentity(buf, len, &record))
            return drop("identity answer too short for its state and vendor ID");
        // Without the identity list there is nowhere to keep the answer.
        if (!hasIdentityEntry(record.port)) {
            const char* why = drop("identity answer for a port without an identity entry");
            // The timer is stopped although the frame is dropped, so the request is not sent again
            // for a port that has no entry.
            curMasterTimer.requestStop(AnswerKey::identity(record.port));
            return why;
        }
        note(nullptr);
        storeIdentity(record);
        curMasterTimer.requestStop(AnswerKey::identity(record.port));
        curMasterHandle.post(kMsgReadSlaveStationInfo, record.state, record.port);
        break;
    }
    case Kind::RegistrationAck:
        // The splash timer stops before the transport check, so even an acknowledgement that is
        // refused stops it.
        curSplashTimer.requestStop(AnswerKey::of(AnswerKey::Kind::Registration));
        // A master that answered on TCP first keeps TCP; closing it now would leave no link.
        if (!claimTransport(LinkTransport::Udp))
            return drop("registration acknowledged while the link is on TCP");
        note(nullptr);
        // Also a client not started yet, or still trying, never connects now.
        if (IocpTcpClient1 != nullptr)
            IocpTcpClient1->Stop();
        // wParam 1 marks the UDP link; the TCP connected path posts 0.
        curMasterHandle.post(kMsgConnect, 1, 1);
        break;
    case Kind::MacWriteAck:
        note(nullptr);
        curMasterTimer.requestStop(AnswerKey::of(AnswerKey::Kind::MacWrite));
        curMasterHandle.post(kMsgWrite, kFuncMaster, kItemMac);
        break;
    case Kind::NetworkWriteAck:
        note(nullptr);
        curMasterTimer.requestStop(AnswerKey::of(AnswerKey::Kind::NetworkWrite));
        curMasterHandle.post(kMsgWrite, kFuncMaster, kItemNetwork);
        break;
    case Kind::PortFunctionWriteAck:
        note(nullptr);
        curMasterTimer.requestStop(AnswerKey::of(AnswerKey::Kind::PortFunctionWrite));
        curMasterHandle.post(kMsgWrite, 1, 1);
        break;
    case Kind::IsduWriteAck:
        note(nullptr);
        curSlaveTimer.requestStop(AnswerKey::of(AnswerKey::Kind::IsduWrite));
        curSlaveHandle.post(kMsgWrite, 0xA1, 0);
        break;
    case Kind::Ignored:
        // With a reason from the decoder it is an ordinary drop; otherwise the control, function
        // and address bytes are logged as an unknown kind.
        if (r.ignoredBecause != nullptr)
            return drop(r.ignoredBecause);
        logUnknownKind(peer, buf, len);
        note("unknown kind");
        return "unknown kind";
    }
    return nullptr;
}

} // namespace

void SetAnswerTap(AnswerTap tap)
{
    // An empty function clears the tap; the allocation happens outside the lock.
    auto next = tap ? std::make_shared<const AnswerTap>(std::move(tap)) : nullptr;
    std::lock_guard lock(answerTapMutex);
    answerTap = std::move(next);
}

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
    // A new session decides its transport again and counts retries from zero.
    nRetryConnect.store(0);
    linkTransport.store(LinkTransport::Undecided);
    curLinkPorts = ports;
    // These handlers run on the receiver's and the client's worker threads, not on the caller's.
    IocpUdpServer1 = new UdpServer(ports.udpListenPort, [](const QHostAddress& from, quint16 port,
                                                           const quint8* buf, std::size_t len) {
        MyEventHandler.IocpUdpServer1DataReceived(from, buf, len, port);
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
    // The timeout is set before any Connect, so the first attempt already uses it.
    IocpTcpClient1->setConnectTimeout(ports.tcpConnectTimeoutMs);
}

void UnInitSocketServer()
{
    // The receiver is closed first: its handler reads IocpUdpSocket1 and IocpUdpServer1, which are
    // deleted here.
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

bool SendMsg(const quint8* buf, quint32 len, bool isUsedUDP, SendFailure* failure,
             QString* errorText)
{
    const auto failed = [failure](SendFailure why) {
        if (failure != nullptr)
            *failure = why;
        return false;
    };
    if (failure != nullptr)
        *failure = SendFailure::None;
    if (isUsedUDP) {
        std::array<quint8, 4097> datagram{};
        if (IocpUdpSocket1 == nullptr)
            return failed(SendFailure::NoConnection);
        // A frame that would not fit the 4097-byte datagram together with its header is refused
        // before it is built.
        if (len + kSlmpHeaderLen > datagram.size()) {
            const QString error =
                QStringLiteral("A frame of %1 bytes does not fit a datagram").arg(len);
            if (errorText != nullptr)
                *errorText = error;
            else
                ReportLinkError(error);
            return failed(SendFailure::Reported);
        }
        const int n = MakeCCLinkUDPFrame(buf, len, datagram.data());
        QString error;
        if (!IocpUdpSocket1->SendBuffer(datagram.data(), std::size_t(n), &error)) {
            if (errorText != nullptr)
                *errorText = error;
            else
                ReportLinkError(error);
            return failed(SendFailure::Reported);
        }
        return true;
    }
    // Send returns false when the connection is not up, is closing, has no worker or gets no
    // bytes.
    if (curRemoteContext && curRemoteContext->Send(buf, len))
        return true;
    qCDebug(lcFrames) << "tcp > not sent, no connection:" << hexOf(buf, len);
    return failed(SendFailure::NoConnection);
}

QString NotSentText()
{
    return QStringLiteral("Not sent: no connection to the master");
}

void TMyEventHandler::IocpUdpServer1DataReceived(const QHostAddress& from, const quint8* buf,
                                                 std::size_t len, quint16 fromPort)
{
    const LinkPeer peer{"udp", &from, nullptr, fromPort};
    // Only the master we send to may speak: anyone else on the segment is ignored.
    if (IocpUdpSocket1 == nullptr ||
        !from.isEqual(IocpUdpSocket1->remoteAddress(), QHostAddress::ConvertV4MappedToIPv4)) {
        const char* why = "foreign source, not the master's address";
        logDrop(peer, len, why);
        noteUdp(from, fromPort, buf, len, why);
        return;
    }
    // A master that answered on TCP answers nothing over UDP.
    if (linkTransport.load() == LinkTransport::Tcp) {
        const char* why = "the link is on TCP";
        logDrop(peer, len, why);
        noteUdp(from, fromPort, buf, len, why);
        return;
    }
    const char* failure = nullptr;
    const ByteView frame = AcceptDatagram(buf, len, &failure);
    // A null view means AcceptDatagram refused the datagram and gave the reason in failure.
    if (frame.data == nullptr) {
        logDrop(peer, len, failure);
        noteUdp(from, fromPort, buf, len, failure);
        return;
    }
    // The note records the whole datagram, not just the frame inside it.
    decodeFrame(frame.data, frame.size, peer,
                [&](const char* why) { noteUdp(from, fromPort, buf, len, why); });
}

void TMyEventHandler::IocpTcpClient1DataReceived(TcpConnection& Context, const quint8* buf,
                                                 std::size_t len, int /*ErrorCode*/)
{
    const LinkPeer peer{"tcp", nullptr, &Context.host(), Context.port()};
    if (linkTransport.load() == LinkTransport::Udp) {
        const char* why = "the link is on UDP";
        logDrop(peer, len, why);
        noteTcp(Context, buf, len, why);
        // With automatic reconnection the connection may be opened again;
        // IocpTcpClient1ContextConnected then closes it at once.
        Context.Close();
        return;
    }
    if (len > StreamReassembler::kMaxChunk) {
        const char* why = "oversized chunk, 4096 bytes or more";
        logDrop(peer, len, why);
        // Only the first kMaxChunk bytes are noted.
        noteTcp(Context, buf, std::min<std::size_t>(len, StreamReassembler::kMaxChunk), why);
        return;
    }
    // Bytes of the stream not yet handed on as frames, this chunk included.
    std::size_t pending = szTcpBuf.size() + len;
    const auto result =
        szTcpBuf.feed(buf, len, [&peer, &Context, &pending](const quint8* frame, std::size_t n) {
            pending -= n;
            decodeFrame(frame, n, peer, [&](const char* why) { noteTcp(Context, frame, n, why); });
        });
    if (result == StreamReassembler::Result::CloseConnection) {
        logDrop(peer, len, szTcpBuf.closeReason());
        // The frames taken from this chunk are noted already.
        const std::size_t rest = std::min(pending, len);
        noteTcp(Context, buf + (len - rest), rest, szTcpBuf.closeReason());
        Context.Close();
    }
}

void TMyEventHandler::IocpTcpClient1ContextConnected(TcpConnection& Context)
{
    // A TCP connection made after UDP was claimed is closed at once.
    if (!claimTransport(LinkTransport::Tcp)) {
        qCInfo(lcDrops).noquote() << "closed the connection to tcp" << Context.host()
                                  << "at once: the link is on UDP";
        Context.Close();
        return;
    }
    UsedUDP.store(false);
    // Clearing drops leftovers of an earlier connection, so they cannot prefix the new stream.
    szTcpBuf.clear();
    quint8 msg[65] = {};
    const int n = MakeReadOrderNoFrame(msg);
    Context.Send(msg, std::size_t(n));
    // wParam 0 marks the TCP link.
    curMasterHandle.post(kMsgConnect, 0, 1);
}

void TMyEventHandler::IocpTcpClient1ContextError(TcpConnection& /*Context*/, int ErrorCode)
{
    // Only connect timeouts are counted; other errors keep retrying.
    if (ErrorCode != kErrorConnectTimedOut)
        return;
    // fetch_add returns the old count, so the third timeout (2 + 1 >= 3) turns automatic
    // connection off.
    if (nRetryConnect.fetch_add(1) + 1 >= 3 && IocpTcpClient1 != nullptr)
        IocpTcpClient1->setDisableAutoConnect(true);
}

StreamReassembler& TMyEventHandler::tcpBuffer()
{
    return szTcpBuf;
}

void DataReceived(const quint8* buf, std::size_t len, const LinkPeer& peer)
{
    // The note does nothing: frames fed in here leave no traffic record.
    decodeFrame(buf, len, peer, [](const char*) {});
}
