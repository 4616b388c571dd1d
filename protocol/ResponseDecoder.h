#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>

// Checks and decodes the master's responses. Pure: bytes in, decoded value out. What a
// response means for the link state and the windows is decided in link/.

inline constexpr std::size_t kMaxFrameLen = 4095;         // frames are accepted below 4096 bytes
inline constexpr std::size_t kPortFunctionStoreLen = 256; // the link's block store
inline constexpr std::size_t kIdentityFrameLen = 521;

struct ByteView
{
    const quint8* data = nullptr;
    std::size_t size = 0;
};

// The device frame inside a datagram with a valid SLMP envelope, or an empty view; failure,
// when given, then names what is wrong.
ByteView AcceptDatagram(const quint8* buf, std::size_t len, const char** failure = nullptr);

// Start byte, length field, end byte and size limits of one device frame; failure, when
// given, names the first test the frame fails.
bool CheckFrame(const quint8* buf, std::size_t len, const char** failure = nullptr);

struct IdentityRecord
{
    quint8 port = 0;
    quint8 state = 0;
    bool hasIdentity = false; // state 1 or 2
    QString VendorID;
    QString VendorName;
    QString VendorText;
    QString ProductName;
    QString ProductID;
    QString ProductText;
    QString SerialNumber;
    QString HardwareRev;
    QString FirmwareRev;
    QString AppSpecific;
};

struct IsduReadResult
{
    quint16 index = 0;
    quint8 subIndex = 0;
    quint8 len = 0;
    std::array<quint8, 256> data{};
};

struct DecodedResponse
{
    enum class Kind
    {
        Ignored,
        OrderNo,
        HardwareVer,
        FirmwareVer,
        Mac,
        Network,
        PortFunctionBlock,
        IsduRead,
        Identity,
        RegistrationAck,
        MacWriteAck,
        NetworkWriteAck,
        PortFunctionWriteAck,
        IsduWriteAck,
    };
    Kind kind = Kind::Ignored;
    // Why a frame of a known kind is ignored; null for kinds the tool does not use.
    const char* ignoredBecause = nullptr;
    QString text;                     // OrderNo, HardwareVer, FirmwareVer, Mac
    std::array<quint8, 12> network{}; // Network
    ByteView block;                   // PortFunctionBlock: points into the decoded frame
};

// Decodes a frame that passed CheckFrame. Kinds that carry large payloads are decoded by the
// dedicated functions below so that the common path allocates nothing.
DecodedResponse DecodeResponse(const quint8* frame, std::size_t len);

// ISDU read result; false when the frame does not hold all the bytes its length byte promises.
bool DecodeIsduRead(const quint8* frame, std::size_t len, IsduReadResult* out);

// Device identity, taken from the data field only; false when the field ends before the state,
// or, for state 1 or 2, before the vendor ID. Texts are read up to the first zero byte, the
// field's width or the end of the data field, and decoded by DecodeDeviceText.
bool DecodeIdentity(const quint8* frame, std::size_t len, IdentityRecord* out);

// Zero-terminated text of a data field, one character per byte.
QString DecodeFrameText(const quint8* frame, std::size_t len);
