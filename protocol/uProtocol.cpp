/*
 * Builds the byte frames sent to the master. Each builder writes the start byte, little-endian
 * length, control, address and function through putHeader, then its own data, then checksum and
 * end byte through finish, and returns the frame length. MakeCCLinkUDPFrame wraps such a frame in
 * the 15-byte envelope that AcceptDatagram strips from answers. The remaining functions are byte
 * and bit helpers.
 */
#include "protocol/uProtocol.h"

#include <cstring>

namespace {

void putLe16(quint8* p, quint32 v)
{
    p[0] = quint8(v & 0xFF);
    p[1] = quint8((v >> 8) & 0xFF);
}

void putLe32(quint8* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = quint8((v >> (8 * i)) & 0xFF);
}

// Writes start, length, control, address and function; returns the offset of the data field.
int putHeader(quint8* buf, quint32 dataLen, quint8 control, quint8 address, quint8 function)
{
    buf[0] = kFrameStart;
    // The length field counts control, address and function as well as the data, hence the + 3.
    putLe16(buf + 1, dataLen + 3);
    buf[3] = control;
    buf[4] = address;
    buf[5] = function;
    return 6;
}

// Checksum and end byte after the data field; returns the frame length.
int finish(quint8* buf, quint32 dataLen)
{
    const quint32 end = 6 + dataLen;
    // The checksum covers bytes 3 up to the end of the data. For the order-number read, 01 + 01 +
    // 00 gives 02, so the frame is 68 03 00 01 01 00 02 16.
    buf[end] = FrameChecksum(buf + 3, end - 3);
    buf[end + 1] = kFrameEnd;
    return int(end + 2);
}

int makeRead(quint8* buf, quint8 address, quint8 function)
{
    // A read carries no data and is eight bytes in all.
    putHeader(buf, 0, kControlRead, address, function);
    return finish(buf, 0);
}

} // namespace

quint8 FrameChecksum(const quint8* p, quint32 len)
{
    quint32 sum = 0;
    for (quint32 i = 0; i < len; ++i)
        sum += p[i];
    return quint8(sum & 0xFF);
}

int MakeReadOrderNoFrame(quint8* buf)
{
    return makeRead(buf, kItemOrderNo, kFuncMaster);
}
int MakeReadHardwareVerFrame(quint8* buf)
{
    return makeRead(buf, kItemHardwareVer, kFuncMaster);
}
int MakeReadFirmwareVerFrame(quint8* buf)
{
    return makeRead(buf, kItemFirmwareVer, kFuncMaster);
}
int MakeReadMACFrame(quint8* buf)
{
    return makeRead(buf, kItemMac, kFuncMaster);
}
int MakeReadNetworkFrame(quint8* buf)
{
    return makeRead(buf, kItemNetwork, kFuncMaster);
}

int MakeReadPortFunctionParametersFrame(quint8* buf)
{
    return makeRead(buf, 0x00, kFuncPortFunction);
}

int MakeReadSlaveStationInfoFrame(quint8* buf, quint8 idx)
{
    return makeRead(buf, idx, kFuncDeviceIdentity);
}

int MakeReadSingleFrame(quint8* buf, quint8 nPort, quint32 nIndex, quint32 nSubIndex)
{
    // Three data bytes follow: the index little-endian, then the subindex; the frame is 11 bytes
    // in all.
    const int d = putHeader(buf, 3, kControlRead, nPort, kFuncIsdu);
    putLe16(buf + d, nIndex & 0xFFFF);
    buf[d + 2] = quint8(nSubIndex & 0xFF);
    return finish(buf, 3);
}

int MakeWriteSingleFrame(quint8* buf, quint8 nPort, quint32 nIndex, quint32 nSubIndex,
                         const quint8* pData, quint32 nDatalen)
{
    // Four fixed bytes come ahead of the data, so the frame is 12 + nDatalen bytes, which is what
    // kMaxIsduWriteData is based on.
    const int d = putHeader(buf, nDatalen + 4, kControlWrite, nPort, kFuncIsdu);
    putLe16(buf + d, nIndex & 0xFFFF);
    buf[d + 2] = quint8(nSubIndex & 0xFF);
    buf[d + 3] = quint8(nDatalen & 0xFF);
    if (nDatalen > 0)
        std::memcpy(buf + d + 4, pData, nDatalen);
    return finish(buf, nDatalen + 4);
}

int MakeWritePortFunctionParametersFrame(quint8* buf, const quint8* Param, quint32 ParamLen)
{
    const int d = putHeader(buf, ParamLen, kControlWrite, 0x00, kFuncPortFunction);
    if (ParamLen > 0)
        std::memcpy(buf + d, Param, ParamLen);
    return finish(buf, ParamLen);
}

int MakeWriteNetworkFrame(quint8* buf, quint32 nIP, quint32 nMask, quint32 nGatway)
{
    const int d = putHeader(buf, 12, kControlWrite, kItemNetwork, kFuncMaster);
    putLe32(buf + d, nIP);
    putLe32(buf + d + 4, nMask);
    putLe32(buf + d + 8, nGatway);
    return finish(buf, 12);
}

int MakeWriteMACFrame(quint8* buf, const quint8* MAC)
{
    const int d = putHeader(buf, 6, kControlWrite, kItemMac, kFuncMaster);
    std::memcpy(buf + d, MAC, 6);
    return finish(buf, 6);
}

int MakeReadIPPortFrame(quint8 protocol, quint32 nIP, quint16 nPort, quint8* buf)
{
    // This frame goes out with the write control byte to the registration item. Its seven data
    // bytes are the protocol, the address little-endian and the port little-endian.
    const int d = putHeader(buf, 7, kControlWrite, kItemRegistration, kFuncMaster);
    buf[d] = protocol;
    putLe32(buf + d + 1, nIP);
    putLe16(buf + d + 5, nPort);
    return finish(buf, 7);
}

int MakeCCLinkUDPFrame(const quint8* Msg, quint32 MsgLen, quint8* buf)
{
    static constexpr quint8 head[] = {0x50, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00};
    std::memcpy(buf, head, sizeof head);
    // The value counts the six header bytes after the length field plus the message;
    // AcceptDatagram checks the same value against len - 9.
    putLe16(buf + 7, MsgLen + 6);
    static constexpr quint8 tail[] = {0x00, 0x00, 0x01, 0x04, 0x01, 0x00};
    std::memcpy(buf + 9, tail, sizeof tail);
    if (MsgLen > 0)
        std::memcpy(buf + kSlmpHeaderLen, Msg, MsgLen);
    return int(MsgLen) + kSlmpHeaderLen;
}

quint16 Swap16(quint16 Value)
{
    // 0x1234 becomes 0x3412.
    return quint16((Value >> 8) | (Value << 8));
}

quint32 Swap32(quint32 Value)
{
    return ((Value & 0x000000FFu) << 24) | ((Value & 0x0000FF00u) << 8) |
           ((Value & 0x00FF0000u) >> 8) | ((Value & 0xFF000000u) >> 24);
}

bool IsHex(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

quint8 myGetBit(quint8 value, quint8 n1, quint8 n2)
{
    if (n1 > n2 || n1 > 7)
        return 0;
    // An n2 above 7 is clipped to 7. For 0xB4 with bits 2..4: width 3, mask 7, 0xB4 >> 2 = 0x2D,
    // result 5.
    const unsigned width = unsigned(qMin<quint8>(n2, 7) - n1 + 1);
    const unsigned mask = (1u << width) - 1u;
    return quint8((unsigned(value) >> n1) & mask);
}
