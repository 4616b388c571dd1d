#pragma once

#include <QChar>
#include <QtGlobal>

// Request builders. Each fills the caller's buffer and returns the number of bytes written;
// none of them sends anything or keeps state. Callers keep buffer and length so that a timer
// can resend them unchanged.

inline constexpr quint8 kFrameStart = 0x68;
inline constexpr quint8 kFrameEnd = 0x16;
inline constexpr quint8 kControlRead = 0x01;
inline constexpr quint8 kControlWrite = 0x05;
inline constexpr quint8 kFuncMaster = 0x00;
inline constexpr quint8 kFuncPortFunction = 0x01;
inline constexpr quint8 kFuncIsdu = 0xA1;
inline constexpr quint8 kFuncDeviceIdentity = 0xAB;
inline constexpr quint8 kItemOrderNo = 0x01;
inline constexpr quint8 kItemHardwareVer = 0x02;
inline constexpr quint8 kItemFirmwareVer = 0x03;
inline constexpr quint8 kItemMac = 0x10;
inline constexpr quint8 kItemNetwork = 0x11;
inline constexpr quint8 kItemRegistration = 0x20;
inline constexpr int kSlmpHeaderLen = 15;
// The request buffers of the windows hold 257 bytes; an ISDU write is 12 bytes plus its data.
inline constexpr int kRequestBufferLen = 257;
inline constexpr int kMaxIsduWriteData = kRequestBufferLen - 12;

int MakeReadOrderNoFrame(quint8* buf);
int MakeReadHardwareVerFrame(quint8* buf);
int MakeReadFirmwareVerFrame(quint8* buf);
int MakeReadMACFrame(quint8* buf);
int MakeReadNetworkFrame(quint8* buf);
int MakeReadPortFunctionParametersFrame(quint8* buf);
int MakeReadSlaveStationInfoFrame(quint8* buf, quint8 idx);
int MakeReadSingleFrame(quint8* buf, quint8 nPort, quint32 nIndex, quint32 nSubIndex);
// nDatalen must fit the one-byte length field (0..255).
int MakeWriteSingleFrame(quint8* buf, quint8 nPort, quint32 nIndex, quint32 nSubIndex,
                         const quint8* pData, quint32 nDatalen);
int MakeWritePortFunctionParametersFrame(quint8* buf, const quint8* Param, quint32 ParamLen);
// Addresses in host form: the first dotted number in the most significant byte.
int MakeWriteNetworkFrame(quint8* buf, quint32 nIP, quint32 nMask, quint32 nGatway);
int MakeWriteMACFrame(quint8* buf, const quint8* MAC);
int MakeReadIPPortFrame(quint8 protocol, quint32 nIP, quint16 nPort, quint8* buf);
// Msg and buf must not overlap; buf needs MsgLen + 15 bytes.
int MakeCCLinkUDPFrame(const quint8* Msg, quint32 MsgLen, quint8* buf);

quint16 Swap16(quint16 Value);
quint32 Swap32(quint32 Value);
bool IsHex(QChar ch);
// Bits n1..n2 of value shifted down to bit 0; 0 when n1 > n2. Meaningful for n2 <= 7.
quint8 myGetBit(quint8 value, quint8 n1, quint8 n2);

// Low 8 bits of the sum of len bytes.
quint8 FrameChecksum(const quint8* p, quint32 len);
