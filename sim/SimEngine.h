#pragma once

#include "sim/SimConfig.h"
#include "sim/SimDevice.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The simulated master without any sockets: request frames in, response frames out. Keeps
// the master's state, checks every request strictly and counts what it finds wrong; a
// request with a fault is not answered and changes nothing.
class SimEngine
{
public:
    struct UdpReply
    {
        QList<QByteArray> frames; // bare device frames
        QHostAddress address;     // where the frames go
        quint16 port = 0;
        bool unregistered = false; // nothing answered for want of an address registration
    };

    explicit SimEngine(const SimConfig& config = SimConfig());

    // Zero or more bare response frames for one bare request frame.
    QList<QByteArray> handleFrame(const QByteArray& deviceFrame);
    // A device frame that came by UDP from sender: answered only once an address
    // registration has arrived (which is answered itself); replies go to the registered
    // address, or to the sender of the registration when it registered 0.0.0.0.
    UdpReply handleUdpFrame(const QByteArray& deviceFrame, const QHostAddress& sender);
    // The device frame inside an SLMP datagram; nullopt (and a violation) for a bad envelope.
    std::optional<QByteArray> unwrapDatagram(const QByteArray& datagram);
    // Counts the faults of a request without acting on it (for requests that are ignored).
    bool checkFrame(const QByteArray& deviceFrame);

    QString orderNo() const { return m_orderNo; }
    // Also resets the port-function block when the block length changes with the kind.
    void setOrderNo(const QString& orderNo);
    QString channelKind() const { return m_kind; }
    int portFunctionBlockLength() const { return m_kind == QLatin1String("IOLink") ? 224 : 32; }
    QString hardwareVersion() const { return m_hardwareVersion; }
    void setHardwareVersion(const QString& text) { m_hardwareVersion = text; }
    QString firmwareVersion() const { return m_firmwareVersion; }
    void setFirmwareVersion(const QString& text) { m_firmwareVersion = text; }
    QByteArray mac() const { return m_mac; }
    void setMac(const QByteArray& mac);
    // The 12 bytes as they travel: IP address, subnet mask, gateway, each little-endian.
    QByteArray networkSettings() const;
    quint32 ipAddress() const { return m_ip; }
    quint32 subnetMask() const { return m_mask; }
    quint32 gateway() const { return m_gateway; }
    void setNetworkSettings(quint32 ip, quint32 mask, quint32 gateway);
    QByteArray portFunctionBlock() const { return m_block; }
    // Cut or zero-padded to the block length of the current kind.
    void setPortFunctionBlock(const QByteArray& block);
    static QByteArray defaultPortFunctionBlock(int length);

    // Ports 0..7; out-of-range ports give an empty device and are not stored.
    SimDevice device(int port) const;
    void setDevice(int port, const SimDevice& device);
    std::optional<QByteArray> isdu(int port, quint16 index, quint8 subindex) const;
    void setIsdu(int port, quint16 index, quint8 subindex, const QByteArray& data);

    // Counts the requests that changed what a tool can read back as setup (MAC, network
    // settings, port-function block, ISDU writes); an address registration does not.
    quint64 stateGeneration() const { return m_stateGeneration; }

    bool isRegistered() const { return m_registrationCount > 0; }
    int registrationCount() const { return m_registrationCount; }
    quint8 registeredProtocol() const { return m_registeredProtocol; }
    // Host form; 0 when the tool registered 0.0.0.0.
    quint32 registeredIp() const { return m_registeredIp; }
    QHostAddress replyAddress() const;
    quint16 replyPort() const { return m_registeredPort; }
    void clearRegistration();

    int violationCount() const { return m_violationCount; }
    // The most recent descriptions (at most kMaxViolationTexts), oldest first.
    QStringList violations() const { return m_violations; }
    void addViolation(const QString& what);
    void clearViolations();

    static constexpr int kMaxViolationTexts = 1000;

private:
    QList<QByteArray> answerMaster(quint8 control, quint8 item, const QByteArray& data);
    QByteArray answerIsdu(quint8 control, quint8 port, const QByteArray& data);
    QByteArray answerIdentity(quint8 port) const;
    static QByteArray textField(const QString& text, int width);

    QString m_orderNo;
    QString m_kind;
    QString m_hardwareVersion;
    QString m_firmwareVersion;
    QByteArray m_mac;
    quint32 m_ip = 0;
    quint32 m_mask = 0;
    quint32 m_gateway = 0;
    QByteArray m_block;
    std::array<SimDevice, SimConfig::kPortCount> m_devices;

    quint64 m_stateGeneration = 0;
    int m_registrationCount = 0;
    quint8 m_registeredProtocol = 0;
    quint32 m_registeredIp = 0;
    quint16 m_registeredPort = 0;
    QHostAddress m_registrationSender;

    int m_violationCount = 0;
    QStringList m_violations;
};
