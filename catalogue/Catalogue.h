#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Built-in knowledge of the supported masters and of the values a port parameter may take.
// Filled on the GUI thread at start-up, read only on the GUI thread (the simulated master
// keeps its own copy through the same Init calls in its own process).

enum TLinkProtocolSet : quint8
{
    lpPROFINRT = 0,
    lpEtherNetIP = 1,
    lpCCLink = 2,
    lpEtherCAT = 3
};

struct TMasterStationInfo
{
    QString TypeNo;
    QString OrderNo;
    TLinkProtocolSet Protocol = lpPROFINRT;
    qint32 Port = 0;
    QString Func;
};

struct TCycleTimeInfo
{
    quint8 Data = 0;
    QString text;
};

struct TPortInfo
{
    quint8 value = 0;
    QString name;
};

using TMasterStationInfoList = QList<TMasterStationInfo>;
using TCycleTimeInfoList = QList<TCycleTimeInfo>;
using TPortInfoList = QList<TPortInfo>;

// Process-wide tables. A list pointer is null until its Init runs and after its UnInit.
extern TMasterStationInfoList* msInfoList;
extern qint32 msCurrInfoIndex;
extern TCycleTimeInfoList* msCycleTimeInfoList;
extern TPortInfoList* msPin4_cs8IOLinkList;
extern TPortInfoList* msPin2_cs8IOLinkList;
extern TPortInfoList* msPin4_cs16DIList;
extern TPortInfoList* msPin2_cs16DIList;
extern TPortInfoList* msPin4_cs16DOList;
extern TPortInfoList* msPin2_cs16DOList;
extern TPortInfoList* msPin4_cs16DIDOList;
extern TPortInfoList* msPin2_cs16DIDOList;

void InitMasterStationInfo();
void UnInitMasterStationInfo();
void InitCycleTimeInfoList();
void UnInitCycleTimeInfoList();
void InitMasterStationPinInfo();
void UnInitMasterStationPinInfo();

// Lookups. Each works on the lists above and is harmless when a list does not exist.

// First row whose OrderNo equals orderNo exactly; -1 when none (or no list).
int FindMasterStationIndex(const QString& orderNo);
// Order-number lookup: stores the first matching row in msCurrInfoIndex; no match keeps it.
void SelectMasterStation(const QString& orderNo);
// Row at msCurrInfoIndex copied out; an empty row when the list or the row is missing.
TMasterStationInfo CurrentMasterStation();
// Position of the first cycle-time entry whose Data equals data; -1 when none.
int FindCycleTimeIndex(quint8 data);
// The IO-Link cycle-time byte as the cycle-time boxes name it ("automatic", "6.4mS"); a byte
// with the reserved time base as "0xC5". Pure: any thread.
QString CycleTimeText(quint8 data);
// Data of the cycle-time entry at position index; 0 when out of range.
quint8 CycleTimeDataAt(int index);
// The pin-4 / pin-2 list for a channel kind ("IOLink", "DI", "DO", "DIDO"); null otherwise.
const TPortInfoList* Pin4ListForFunc(const QString& func);
const TPortInfoList* Pin2ListForFunc(const QString& func);
// Port-function block length the tool writes for a channel kind: 224 for "IOLink", else 32.
int PortFunctionBlockLength(const QString& func);
