/*
 * Maps an outgoing request frame and an incoming response frame to the same kind of key, so that a
 * wait for a request can be matched to the response that ends it. awaitedBy reads the control,
 * address and function bytes of the request directly. answeredBy lets DecodeResponse classify the
 * response, then decodes identity and ISDU payloads to recover the port, index and subindex.
 * Whenever nothing is to be matched, both return the default key of kind None, which answers()
 * never accepts.
 */
#include "link/AnswerKey.h"

#include "protocol/ResponseDecoder.h"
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
            if (address == kItemMac)
                return of(Kind::Mac);
            if (address == kItemNetwork)
                return of(Kind::Network);
            // A master item not listed above gives None.
            return {};
        case kFuncPortFunction:
            return of(Kind::PortFunctionBlock);
        case kFuncDeviceIdentity:
            // The address byte is used as the port, the same value answeredBy takes from the
            // identity record's port.
            return identity(address);
        case kFuncIsdu:
            // Index (bytes 6 and 7) and subindex (byte 8) need nine bytes.
            if (len < 9)
                return {};
            // The index is low byte first: bytes 0x10, 0x01 give 0x0110, which is 272.
            return isduRead(address, quint16(frame[6] | frame[7] << 8), frame[8]);
        default:
            return {};
        }
    }
    // Writes are keyed by kind alone, so any acknowledgement of that kind ends the wait.
    if (control == kControlWrite) {
        if (function == kFuncMaster && address == kItemRegistration)
            return of(Kind::Registration);
        if (function == kFuncMaster && address == kItemMac)
            return of(Kind::MacWrite);
        if (function == kFuncMaster && address == kItemNetwork)
            return of(Kind::NetworkWrite);
        if (function == kFuncPortFunction)
            return of(Kind::PortFunctionWrite);
        if (function == kFuncIsdu)
            return of(Kind::IsduWrite);
    }
    // Any other control value, or an unlisted write, gives None.
    return {};
}

AnswerKey AnswerKey::answeredBy(const quint8* frame, std::size_t len)
{
    using Decoded = DecodedResponse::Kind;
    const DecodedResponse r = DecodeResponse(frame, len);
    switch (r.kind) {
    case Decoded::OrderNo:
        return of(Kind::OrderNo);
    case Decoded::HardwareVer:
        return of(Kind::HardwareVer);
    case Decoded::FirmwareVer:
        return of(Kind::FirmwareVer);
    case Decoded::Mac:
        return of(Kind::Mac);
    case Decoded::Network:
        return of(Kind::Network);
    case Decoded::PortFunctionBlock:
        return of(Kind::PortFunctionBlock);
    case Decoded::IsduRead: {
        IsduReadResult isdu;
        if (!DecodeIsduRead(frame, len, &isdu))
            return {};
        // Byte 4 of the response is in the same place as the request's address byte, so the keys
        // are equal only when port, index and subindex all agree.
        return isduRead(frame[4], isdu.index, isdu.subIndex);
    }
    case Decoded::Identity: {
        IdentityRecord record;
        // Too short for its state: the request is resent, as the windows do.
        if (!DecodeIdentity(frame, len, &record))
            return {};
        return identity(record.port);
    }
    case Decoded::RegistrationAck:
        return of(Kind::Registration);
    case Decoded::MacWriteAck:
        return of(Kind::MacWrite);
    case Decoded::NetworkWriteAck:
        return of(Kind::NetworkWrite);
    case Decoded::PortFunctionWriteAck:
        return of(Kind::PortFunctionWrite);
    case Decoded::IsduWriteAck:
        return of(Kind::IsduWrite);
    // Ignored and any unlisted kind fall through to None.
    case Decoded::Ignored:
        break;
    }
    return {};
}
