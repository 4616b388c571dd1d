/*
 * Creates the eight pin-4 and pin-2 choice lists, one pair per channel kind, and hands them out by
 * kind name. MakePinList numbers the entries from 0 in the order given, so an entry's value is its
 * position. InitMasterStationPinInfo first frees every list through UnInit, so repeated Init calls
 * replace the lists instead of leaking them. After UnInit each pointer is null, and the
 * ListForFunc lookups then return null, as they do for unknown kinds.
 */
#include "catalogue/Catalogue.h"

#include <initializer_list>

TPortInfoList* msPin4_cs8IOLinkList = nullptr;
TPortInfoList* msPin2_cs8IOLinkList = nullptr;
TPortInfoList* msPin4_cs16DIList = nullptr;
TPortInfoList* msPin2_cs16DIList = nullptr;
TPortInfoList* msPin4_cs16DOList = nullptr;
TPortInfoList* msPin2_cs16DOList = nullptr;
TPortInfoList* msPin4_cs16DIDOList = nullptr;
TPortInfoList* msPin2_cs16DIDOList = nullptr;

namespace {

// The code written to the parameter block is the entry's position, so values are assigned here.
TPortInfoList* MakePinList(std::initializer_list<const char*> names)
{
    auto* list = new TPortInfoList;
    list->reserve(qsizetype(names.size()));
    // For {"NO Input", "NC Input", "Output"} the values are 0, 1 and 2. Reordering the names
    // changes the codes written for them.
    quint8 value = 0;
    for (const char* name : names)
        list->append(TPortInfo{value++, QString::fromLatin1(name)});
    return list;
}

// Takes the pointer by reference so that the global itself becomes null, not a copy of it.
void FreePinList(TPortInfoList*& list)
{
    delete list;
    list = nullptr;
}

} // namespace

void InitMasterStationPinInfo()
{
    UnInitMasterStationPinInfo();
    // Only this pin-4 IOLink list offers "IO-Link", as value 3.
    msPin4_cs8IOLinkList = MakePinList({"NO Input", "NC Input", "Output", "IO-Link"});
    msPin2_cs8IOLinkList = MakePinList({"NO Input", "NC Input", "Output"});
    msPin4_cs16DIList = MakePinList({"NO Input", "NC Input", "Output"});
    msPin2_cs16DIList = MakePinList({"NO Input", "NC Input", "Output"});
    // DO lists hold the single entry "Output" with value 0.
    msPin4_cs16DOList = MakePinList({"Output"});
    msPin2_cs16DOList = MakePinList({"Output"});
    // Both DIDO lists add the universal mode as value 3.
    msPin4_cs16DIDOList =
        MakePinList({"NO Input", "NC Input", "Output", "input/output (Universal)"});
    msPin2_cs16DIDOList =
        MakePinList({"NO Input", "NC Input", "Output", "input/output (Universal)"});
}

void UnInitMasterStationPinInfo()
{
    FreePinList(msPin4_cs8IOLinkList);
    FreePinList(msPin2_cs8IOLinkList);
    FreePinList(msPin4_cs16DIList);
    FreePinList(msPin2_cs16DIList);
    FreePinList(msPin4_cs16DOList);
    FreePinList(msPin2_cs16DOList);
    FreePinList(msPin4_cs16DIDOList);
    FreePinList(msPin2_cs16DIDOList);
}

// Exact, case-sensitive match on the four kind names. A known kind still returns null before Init
// or after UnInit.
const TPortInfoList* Pin4ListForFunc(const QString& func)
{
    if (func == QLatin1String("IOLink"))
        return msPin4_cs8IOLinkList;
    if (func == QLatin1String("DI"))
        return msPin4_cs16DIList;
    if (func == QLatin1String("DO"))
        return msPin4_cs16DOList;
    if (func == QLatin1String("DIDO"))
        return msPin4_cs16DIDOList;
    return nullptr;
}

const TPortInfoList* Pin2ListForFunc(const QString& func)
{
    if (func == QLatin1String("IOLink"))
        return msPin2_cs8IOLinkList;
    if (func == QLatin1String("DI"))
        return msPin2_cs16DIList;
    if (func == QLatin1String("DO"))
        return msPin2_cs16DOList;
    if (func == QLatin1String("DIDO"))
        return msPin2_cs16DIDOList;
    return nullptr;
}
