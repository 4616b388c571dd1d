#include "link/MasterConnect.h"

#include "link/TcpClient.h"
#include "link/UdpSendSocket.h"
#include "link/UdpServer.h"
#include "link/uAdapterInfo.h"
#include "link/uProtocoProcessing.h"
#include "protocol/uProtocol.h"

bool OpenMasterLink(const QHostAddress& master, const QString& masterHost, const QString& localIP,
                    RegistrationFrames* frames, QString* error)
{
    if (IocpUdpSocket1 == nullptr || IocpUdpServer1 == nullptr || IocpTcpClient1 == nullptr) {
        if (error != nullptr)
            *error = QStringLiteral("The link is not initialised");
        return false;
    }
    // Only the address of the latest Connect may become the link: an attempt to an earlier one
    // ends here, and a TCP link it had made is no longer the link's choice.
    if (curRemoteContext) {
        IocpTcpClient1->Release(curRemoteContext);
        curRemoteContext.reset();
        LinkTransport tcp = LinkTransport::Tcp;
        linkTransport.compare_exchange_strong(tcp, LinkTransport::Undecided);
    }
    UsedUDP.store(true);
    if (!IocpUdpSocket1->open(master, error))
        return false;
    if (!IocpUdpServer1->setActive(error))
        return false;

    frames->szMsg.fill(0);
    frames->szUDP.fill(0);
    // No usable adapter leaves the address empty: the registration then carries 0.0.0.0.
    const quint32 ip = ip2Int(localIP);
    frames->msgLen = MakeReadIPPortFrame(1, ip, IocpUdpServer1->listenPort(), frames->szMsg.data());
    frames->udpLen =
        MakeCCLinkUDPFrame(frames->szMsg.data(), quint32(frames->msgLen), frames->szUDP.data());
    if (!IocpUdpSocket1->SendBuffer(frames->szUDP.data(), std::size_t(frames->udpLen), error))
        return false;

    // Once a master has acknowledged over UDP, TCP stays off for the run.
    if (linkTransport.load() != LinkTransport::Udp)
        curRemoteContext = IocpTcpClient1->Connect(masterHost, curLinkPorts.tcpRemotePort, true);
    return true;
}

bool ResendRegistration(const RegistrationFrames& frames, QString* error)
{
    if (IocpUdpSocket1 == nullptr)
        return false;
    return IocpUdpSocket1->SendBuffer(frames.szUDP.data(), std::size_t(frames.udpLen), error);
}
