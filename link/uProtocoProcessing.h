#pragma once

#include "link/LinkState.h"
#include "link/WindowMessages.h"

#include <QHostAddress>
#include <QLoggingCategory>

#include <cstddef>
#include <functional>
#include <memory>

class TcpClient;
class TcpConnection;
class UdpSendSocket;
class UdpServer;
class StreamReassembler;

// Frame traces (hex of every frame with its transport); off unless enabled, for example with
// QT_LOGGING_RULES="vyrk.link.frames.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcFrames)
// Input the link drops, each with its reason and peer; off unless enabled, for example with
// QT_LOGGING_RULES="vyrk.link.drops.info=true". The user is not told of these.
Q_DECLARE_LOGGING_CATEGORY(lcDrops)

// Ports of the link. Tests inject free ones; the defaults are what a master speaks.
struct LinkPorts
{
    quint16 udpListenPort = 20000;
    quint16 udpRemotePort = 20000;
    quint16 tcpRemotePort = 12345;
    int tcpConnectTimeoutMs = 5000;
};

// The endpoints; created by InitSocketServer, freed by UnInitSocketServer (GUI thread).
extern UdpServer* IocpUdpServer1;
extern UdpSendSocket* IocpUdpSocket1;
extern TcpClient* IocpTcpClient1;
// The TCP connection every TCP send goes to (GUI thread).
extern std::shared_ptr<TcpConnection> curRemoteContext;
extern LinkPorts curLinkPorts;
// Connection attempts that timed out since start-up; the third stops the TCP client.
extern std::atomic<int> nRetryConnect;
// Which transport the master answered on first; decided once per InitSocketServer.
enum class LinkTransport
{
    Undecided,
    Udp,
    Tcp
};
extern std::atomic<LinkTransport> linkTransport;

// Where a frame came from, for the drop log; any member may be missing.
struct LinkPeer
{
    const char* transport = "link";
    const QHostAddress* address = nullptr;
    const QString* host = nullptr;
    quint16 port = 0;
};

void InitSocketServer(const LinkPorts& ports = LinkPorts{});
void UnInitSocketServer();

enum class SendFailure
{
    None,
    Reported,     // an error of the platform: given to the link error reporter, or left in
                  // errorText when given
    NoConnection, // no TCP connection is up (before it is made, or while it is re-made)
};

// Sends one device frame over UDP (in the SLMP envelope) or TCP; false when nothing was sent,
// with the reason in failure when given. The window that asked says so on NoConnection.
bool SendMsg(const quint8* buf, quint32 len, bool isUsedUDP, SendFailure* failure = nullptr,
             QString* errorText = nullptr);
// What a window shows for a request that found no connection.
QString NotSentText();

// How the GUI shows an error of the platform (the system's text). Unset: ignored.
void SetLinkErrorReporter(std::function<void(const QString&)> reporter);
void ReportLinkError(const QString& text);

// While set, every frame that passes the frame checks, except a registration acknowledgement,
// goes to the tap on the receiving worker thread instead of the windows: a job that reads or
// writes a whole master takes the answers for itself. Unset with an empty function; a frame
// being handed over when it is unset may still reach the old tap.
using AnswerTap = std::function<void(const quint8* frame, std::size_t len)>;
void SetAnswerTap(AnswerTap tap);

// Decodes one complete device frame: stores, stops the asking window's timer, posts.
void DataReceived(const quint8* buf, std::size_t len, const LinkPeer& peer = LinkPeer{});

// Callbacks of the endpoints. Stateless apart from the TCP reassembly buffer.
class TMyEventHandler
{
public:
    void IocpUdpServer1DataReceived(const QHostAddress& from, const quint8* buf, std::size_t len,
                                    quint16 fromPort = 0);
    void IocpTcpClient1DataReceived(TcpConnection& Context, const quint8* buf, std::size_t len,
                                    int ErrorCode = 0);
    void IocpTcpClient1ContextConnected(TcpConnection& Context);
    void IocpTcpClient1ContextError(TcpConnection& Context, int ErrorCode);

    // TCP reassembly (TCP worker thread only).
    StreamReassembler& tcpBuffer();
};

extern TMyEventHandler MyEventHandler;
