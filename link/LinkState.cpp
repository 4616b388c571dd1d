/*
 * Defines the process-wide link state and manages the list of eight per-port identity records. The
 * list is built outside the lock and published under curMasterCS. Freeing swaps the pointer out
 * under the lock and deletes the list outside it. Readers copy one record under the lock.
 */
#include "link/LinkState.h"

std::atomic<bool> UsedUDP{false};
QString curIP;
PostTarget curMasterHandle;
PostTarget curSlaveHandle;
RetryTimerSlot curMasterTimer;
RetryTimerSlot curSlaveTimer;
RetryTimerSlot curSplashTimer;

std::mutex curMasterCS;
QString curMasterOrderNo;
QString curMasterHardwareVer;
QString curMasterFirmwareVer;
QString curMasterMac;
quint8 curMasterNetworkBuf[33] = {};
quint8 curMasterPortFunctionBuf[256] = {};
quint16 nReadSingleIndex = 0;
quint8 nReadSingleSubIndex = 0;
quint8 nReadSingleLen = 0;
quint8 szReadSingleData[256] = {};

TSlaveStationInfoList* SlaveStationInfoList = nullptr;

void CreateSlaveStationInfoList()
{
    // Building the list first keeps the lock held only while the pointer is checked and stored.
    auto* list = new TSlaveStationInfoList;
    for (int i = 0; i < 8; ++i) {
        auto* info = new TSlaveStationInfo;
        info->PortIdx = i;
        list->append(info);
    }
    std::lock_guard lock(curMasterCS);
    // A list already in place is kept, and the new one is discarded.
    if (SlaveStationInfoList != nullptr) {
        qDeleteAll(*list);
        delete list;
        return;
    }
    SlaveStationInfoList = list;
}

void FreeSlaveStationInfoList()
{
    TSlaveStationInfoList* list = nullptr;
    {
        std::lock_guard lock(curMasterCS);
        list = SlaveStationInfoList;
        SlaveStationInfoList = nullptr;
    }
    // After the swap, CopySlaveStationInfo sees null, so the deletion can happen without the lock.
    if (list != nullptr) {
        qDeleteAll(*list);
        delete list;
    }
}

bool CopySlaveStationInfo(int port, TSlaveStationInfo* out)
{
    std::lock_guard lock(curMasterCS);
    if (SlaveStationInfoList == nullptr)
        return false;
    for (const TSlaveStationInfo* info : *SlaveStationInfoList) {
        if (info->PortIdx == port) {
            *out = *info;
            return true;
        }
    }
    return false;
}
