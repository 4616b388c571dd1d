#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The IO-Link device on one port of the simulated master: nothing, one of the maker's
// modules (vendor 0x0B7D), or a device of another vendor. Keeps its identity texts and the
// ISDU parameters written to it.
class SimDevice
{
public:
    enum class Kind
    {
        None,
        Maker,
        Foreign
    };
    // In the order of the identification indexes 0x10..0x18.
    enum IdentityText
    {
        VendorName,
        VendorText,
        ProductName,
        ProductId,
        ProductText,
        SerialNumber,
        HardwareRevision,
        FirmwareRevision,
        ApplicationTag,
        IdentityTextCount
    };

    static constexpr quint16 kMakerVendorId = 0x0B7D;
    static constexpr quint16 kFirstIdentityIndex = 0x10;
    static constexpr quint16 kInputBitsIndex = 0x40;
    static constexpr quint16 kOutputBitsIndex = 0x41;
    static constexpr int kDetailedStatusEntries = 4;

    // An empty port.
    SimDevice() = default;
    // Any product ID is accepted; the channel bit fields exist only for the known models,
    // including combined IDs such as "QS1310 with QS0410".
    static SimDevice maker(const QString& productId);
    static SimDevice foreign(quint16 vendorId, const QString& productName);
    // "none", a product ID of the maker, or "foreign:VVVV:Product name" (VVVV hexadecimal).
    static std::optional<SimDevice> fromDescription(const QString& description,
                                                    QString* error = nullptr);
    // As the device was created; writes to its identity texts do not change it.
    QString description() const;

    Kind kind() const { return m_kind; }
    bool isPresent() const { return m_kind != Kind::None; }
    // State byte of the identity answer: 0 for an empty port, 1 by default otherwise.
    quint8 state() const { return m_state; }
    void setState(quint8 state) { m_state = state; }
    quint16 vendorId() const { return m_vendorId; }
    quint32 deviceId() const { return m_deviceId; }
    void setDeviceId(quint32 deviceId) { m_deviceId = deviceId & 0xFFFFFF; }
    QString identityText(IdentityText which) const;
    void setIdentityText(IdentityText which, const QString& text);
    // The 16 bytes of direct parameter page 1 (vendor ID at 7-8, device ID at 9-11, MSB first).
    QByteArray directParameterPage() const;

    // Channel configuration of the maker's modules: bit N of index 0x40 = channel N is a
    // normally closed input, of index 0x41 = channel N is an output (DIDO models only).
    int channelCount() const { return m_channels; }
    bool hasOutputField() const { return m_outputLength > 0; }
    quint32 inputBits() const;
    quint32 outputBits() const;
    void setInputBits(quint32 bits);
    void setOutputBits(quint32 bits);

    // DeviceStatus (0..4) and the DetailedDeviceStatus entries (3 octets each: event
    // qualifier, event code most significant octet first).
    quint8 deviceStatus() const { return m_deviceStatus; }
    void setDeviceStatus(quint8 status) { m_deviceStatus = status; }
    QByteArray detailedDeviceStatus() const { return m_detailedStatus; }
    void setDetailedDeviceStatus(const QByteArray& entries);

    // Direct Parameter Page 1, DeviceStatus and DetailedDeviceStatus are answered from the
    // device's state, the identification indexes give the identity texts; anything else
    // reads back what was written or its default (standard objects and the device's own
    // IODD); nullopt for a parameter that has neither.
    std::optional<QByteArray> readIsdu(quint16 index, quint8 subindex) const;
    void writeIsdu(quint16 index, quint8 subindex, const QByteArray& data);

    struct StoredValue
    {
        quint16 index = 0;
        quint8 subindex = 0;
        QByteArray data;
        bool operator==(const StoredValue&) const = default;
    };
    // Everything an ISDU write can change, as writeIsdu() takes it back: the identity texts
    // and every stored parameter; empty for an empty port.
    QList<StoredValue> storedValues() const;

private:
    static quint32 key(quint16 index, quint8 subindex) { return quint32(index) << 8 | subindex; }
    static QByteArray bitField(quint32 bits, int length);
    // Tags, locks, error count and process data, then the defaults of the device's IODD.
    void setParameterDefaults();
    static quint32 bitValue(const QByteArray& field);

    Kind m_kind = Kind::None;
    QString m_description;
    quint8 m_state = 0;
    quint16 m_vendorId = 0;
    quint32 m_deviceId = 0;
    std::array<QString, IdentityTextCount> m_texts;
    int m_channels = 0;
    int m_inputLength = 0;
    int m_outputLength = 0;
    QMap<quint32, QByteArray> m_isdu;
    quint8 m_deviceStatus = 0;
    QByteArray m_detailedStatus = QByteArray(kDetailedStatusEntries * 3, '\0');
};
