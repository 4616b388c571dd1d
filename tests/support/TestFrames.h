#pragma once

#include <QByteArray>
#include <QtGlobal>

// A device frame around the given data field, as a master sends it; the checksum is computed
// unless one is given.
inline QByteArray testFrame(quint8 control, quint8 address, quint8 function,
                            const QByteArray& data = {}, int checksum = -1)
{
    QByteArray f;
    const int l = 3 + int(data.size());
    f.append(char(0x68)).append(char(l & 0xFF)).append(char(l >> 8));
    f.append(char(control)).append(char(address)).append(char(function)).append(data);
    quint32 sum = 0;
    for (qsizetype i = 3; i < f.size(); ++i)
        sum += quint8(f[i]);
    f.append(char(checksum >= 0 ? checksum : int(sum & 0xFF))).append(char(0x16));
    return f;
}

// The identity answer of the maker's QS0410 on a port: state 1, vendor 0B7D, vendor name and
// product ID filled, the rest of the 513-byte data field zero.
inline QByteArray testIdentityFrame(quint8 port)
{
    QByteArray data(513, '\0');
    data[0] = 1;
    data[8] = char(0x0B);
    data[9] = char(0x7D);
    data.replace(23 - 6, 16, "VYRK Electronics");
    data.replace(215 - 6, 6, "QS0410");
    return testFrame(1, port, 0xAB, data);
}
