#pragma once

#include "link/RawAdapter.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// A usable adapter: physical, with an IPv4 address, not loopback or a virtual machine's.
struct TAdapterInfo
{
    QString AdapterName; // description as the system reports it
    QString GUID;        // system name of the interface
    QString MAC;         // "00-1A-2B-3C-4D-5E"
    QString IP;          // first IPv4 address, dotted
};

using TAdapterInfoList = QList<TAdapterInfo>;

// Created, filled and freed by the connect dialog; null outside its lifetime.
extern TAdapterInfoList* AdapterInfoList;

// Empties aList and fills it with the usable adapters of this machine, in system order.
void GetPhysicalAdapterInfo(TAdapterInfoList* aList);
// Same filter over an explicit list of adapters as the system would report them.
void GetPhysicalAdapterInfo(TAdapterInfoList* aList, const TRawAdapterList& rawAdapters);

// True when a hardware device backs the interface of that system name.
bool IsPhysicalAdapter(const QString& sAdapterGUID);

// Bytes as two-digit upper-case hexadecimal numbers joined by "-"; empty for no bytes.
QString MACToStr(const quint8* ByteArr, int Len);

// Dotted IPv4 text to the value with the first number in the top byte. Empty text gives 0.
// A piece that is not a number 0-255, an empty piece or more than four pieces give 0 with
// *ok set to false.
quint32 ip2Int(const QString& strIP, bool* ok = nullptr);
