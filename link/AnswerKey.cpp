#include "link/AnswerKey.h"

#include "protocol/uProtocol.h"

AnswerKey AnswerKey::awaitedBy(const quint8* frame, std::size_t len)
{
    // Start byte, length, control, address, function; an ISDU read adds index and subindex.
    if (frame == nullptr || len < 6 || frame[0] != kFrameStart)
        return {};
    const quint8 control = frame[3];
    const quint8 address = frame[4];
    const quint8 function = frame[5];
    if (control == kControlRead) {
        switch (function) {
        case kFuncMaster:
            if (address == kItemOrderNo)
                return of(Kind::OrderNo);
            if (address == kItemHardwareVer)
                return of(Kind::HardwareVer);
            if (address == kItemFirmwareVer)
                return of(Kind::FirmwareVer);
            return {};
        case kFuncPortFunction:
            return of(Kind::PortFunctionBlock);
        case kFuncDeviceIdentity:
            return identity(address);
        case kFuncIsdu:
            if (len < 9)
                return {};
            return isduRead(address, quint16(frame[6] | frame[7] << 8), frame[8]);
        default:
            return {};
        }
    }
    if (control == kControlWrite) {
        if (function == kFuncMaster && address == kItemRegistration)
            return of(Kind::Registration);
        if (function == kFuncPortFunction)
            return of(Kind::PortFunctionWrite);
        if (function == kFuncIsdu)
            return of(Kind::IsduWrite);
    }
    return {};
}
