#pragma once

#include "link/PostTarget.h"
#include "link/RetryTimer.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <mutex>

// Identity of the IO-Link device on one port.
struct TSlaveStationInfo
{
    qint32 state = 0;
    qint32 PortIdx = 0;
    quint16 errorCode = 0;
    QString VendorID;
    QString VendorName;
    QString VendorText;
    QString ProductName;
    QString ProductID;
    QString ProductText;
    QString HardwareRev;
    QString FirmwareRev;
    QString SerialNumber;
    QString AppSpecific;
};

using TSlaveStationInfoList = QList<TSlaveStationInfo*>;

// Link state shared by the receive threads and the windows; one instance for the process.

// True while the link runs over UDP with the SLMP envelope, false on TCP.
extern std::atomic<bool> UsedUDP;
// Dotted IPv4 address of the local adapter chosen for the link (GUI thread only).
extern QString curIP;

extern PostTarget curMasterHandle;
extern PostTarget curSlaveHandle;
// Retry timers of the main window, the device dialog and the connect dialog.
extern RetryTimerSlot curMasterTimer;
extern RetryTimerSlot curSlaveTimer;
extern RetryTimerSlot curSplashTimer;

// Guards the master's decoded values below, the last ISDU result and the identity records.
// Held only while one value is stored or copied; never while posting or calling a socket.
extern std::mutex curMasterCS;
extern QString curMasterOrderNo;
extern QString curMasterHardwareVer;
extern QString curMasterFirmwareVer;
extern QString curMasterMac;
extern quint8 curMasterNetworkBuf[33];
extern quint8 curMasterPortFunctionBuf[256];
extern quint16 nReadSingleIndex;
extern quint8 nReadSingleSubIndex;
extern quint8 nReadSingleLen;
extern quint8 szReadSingleData[256];

// Eight entries, PortIdx 0..7; null until the main window has identified the master.
extern TSlaveStationInfoList* SlaveStationInfoList;

// GUI thread. Creating replaces nothing that exists; freeing is safe when absent.
void CreateSlaveStationInfoList();
void FreeSlaveStationInfoList();
// Copy of the record of one port under the lock; false when the list or entry is missing.
bool CopySlaveStationInfo(int port, TSlaveStationInfo* out);
