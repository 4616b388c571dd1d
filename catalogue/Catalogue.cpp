/*
 * Builds the process-wide table of supported masters and answers lookups on it.
 * InitMasterStationInfo replaces any earlier list with 17 fixed rows in four protocol families.
 * UnInitMasterStationInfo frees the list and nulls the pointer, so the lookups then return -1 or
 * an empty row. SelectMasterStation moves msCurrInfoIndex only on a match, and
 * CurrentMasterStation reads the row through that index.
 */
#include "catalogue/Catalogue.h"

TMasterStationInfoList* msInfoList = nullptr;
// Starts at 0, so once the list exists and before any selection, CurrentMasterStation returns the
// first row.
qint32 msCurrInfoIndex = 0;

namespace {

void AddMaster(const char* typeNo, const char* orderNo, TLinkProtocolSet protocol, qint32 port,
               const char* func)
{
    msInfoList->append(TMasterStationInfo{QString::fromLatin1(typeNo), QString::fromLatin1(orderNo),
                                          protocol, port, QString::fromLatin1(func)});
}

} // namespace

void InitMasterStationInfo()
{
    // Deleting first makes a repeated Init replace the old list instead of leaking it.
    // msCurrInfoIndex is not reset, so an earlier selection keeps its position.
    delete msInfoList;
    msInfoList = new TMasterStationInfoList;
    msInfoList->reserve(17);

    AddMaster("ZT-PN-1", "QMPL10", lpPROFINRT, 8, "IOLink");
    AddMaster("ZT-PN-2", "QMPI10", lpPROFINRT, 16, "DI");
    AddMaster("ZT-PN-3", "QMPO10", lpPROFINRT, 16, "DO");
    AddMaster("ZT-PN-4", "QMPX10", lpPROFINRT, 16, "DIDO");

    AddMaster("ZT-EN-1", "QMEL10", lpEtherNetIP, 8, "IOLink");
    AddMaster("ZT-EN-2", "QMEI10", lpEtherNetIP, 16, "DI");
    AddMaster("ZT-EN-3", "QMEO10", lpEtherNetIP, 16, "DO");
    AddMaster("ZT-EN-4", "QMEX10", lpEtherNetIP, 16, "DIDO");

    // QMCX10 really is a DI model; the DIDO one of this family is QMCX30.
    AddMaster("ZT-CE-1", "QMCL10", lpCCLink, 8, "IOLink");
    AddMaster("ZT-CE-2", "QMCI10", lpCCLink, 16, "DI");
    AddMaster("ZT-CE-3", "QMCO10", lpCCLink, 16, "DO");
    AddMaster("ZT-CE-4", "QMCX10", lpCCLink, 16, "DI");
    AddMaster("ZT-CE-5", "QMCX30", lpCCLink, 16, "DIDO");

    AddMaster("ZT-EC-1", "QMTL10", lpEtherCAT, 8, "IOLink");
    AddMaster("ZT-EC-2", "QMTI10", lpEtherCAT, 16, "DI");
    AddMaster("ZT-EC-3", "QMTO10", lpEtherCAT, 16, "DO");
    AddMaster("ZT-EC-4", "QMTX10", lpEtherCAT, 16, "DIDO");
}

void UnInitMasterStationInfo()
{
    delete msInfoList;
    msInfoList = nullptr;
}

int FindMasterStationIndex(const QString& orderNo)
{
    if (!msInfoList)
        return -1;
    for (qsizetype i = 0; i < msInfoList->size(); ++i) {
        if (msInfoList->at(i).OrderNo == orderNo)
            return int(i);
    }
    return -1;
}

void SelectMasterStation(const QString& orderNo)
{
    const int index = FindMasterStationIndex(orderNo);
    if (index >= 0)
        msCurrInfoIndex = index;
}

TMasterStationInfo CurrentMasterStation()
{
    // The index is checked against the list on every call because msCurrInfoIndex is a plain
    // global that any code may set.
    if (!msInfoList || msCurrInfoIndex < 0 || msCurrInfoIndex >= msInfoList->size())
        return {};
    return msInfoList->at(msCurrInfoIndex);
}

int PortFunctionBlockLength(const QString& func)
{
    // The comparison is exact and case-sensitive, so "iolink" or an empty string gets 32.
    return func == QLatin1String("IOLink") ? 224 : 32;
}
