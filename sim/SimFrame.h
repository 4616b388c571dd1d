#pragma once

#include <QByteArray>
#include <QtGlobal>

// Device frames as the master sends them: 68, length (LE, 3 + data), control, address,
// function, data, checksum, 16; over UDP behind a 15-byte SLMP envelope.
class SimFrame
{
public:
    static constexpr quint8 kStart = 0x68;
    static constexpr quint8 kEnd = 0x16;
    static constexpr quint8 kControlRead = 0x01;
    static constexpr quint8 kControlWrite = 0x05;
    static constexpr quint8 kFuncMaster = 0x00;
    static constexpr quint8 kFuncPortFunction = 0x01;
    static constexpr quint8 kFuncIsdu = 0xA1;
    static constexpr quint8 kFuncIdentity = 0xAB;
    static constexpr quint8 kItemOrderNo = 0x01;
    static constexpr quint8 kItemHardwareVersion = 0x02;
    static constexpr quint8 kItemFirmwareVersion = 0x03;
    static constexpr quint8 kItemMac = 0x10;
    static constexpr quint8 kItemNetwork = 0x11;
    static constexpr quint8 kItemRegistration = 0x20;
    static constexpr int kOverhead = 8; // frame bytes besides the data
    static constexpr int kEnvelopeLength = 15;
    // Larger frames are refused by the tool's receive path.
    static constexpr int kMaxFrameLength = 4095;

    static QByteArray build(quint8 control, quint8 address, quint8 function,
                            const QByteArray& data = QByteArray());
    // Sum of control through the last data byte of a whole frame (0 when too short).
    static quint8 checksum(const QByteArray& frame);
    static QByteArray envelope(const QByteArray& frame);

    // Field accessors of a frame at least kOverhead bytes long.
    static quint8 control(const QByteArray& frame) { return quint8(frame.at(3)); }
    static quint8 address(const QByteArray& frame) { return quint8(frame.at(4)); }
    static quint8 function(const QByteArray& frame) { return quint8(frame.at(5)); }
    static QByteArray data(const QByteArray& frame) { return frame.mid(6, frame.size() - 8); }
};
