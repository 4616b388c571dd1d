/*
 * Builds the link frame for one ISDU read or write of a device on a port, in a stack buffer, and
 * returns a copy of the bytes the builder reports.
 */
#include "deviceparameters/IsduFrames.h"

#include "protocol/uProtocol.h"

namespace IsduFrames {

QByteArray build(quint8 port, const ParameterRequest& request)
{
    quint8 buf[kRequestBufferLen];
    int len = 0;
    if (request.kind == ParameterRequest::Kind::Read) {
        len = MakeReadSingleFrame(buf, port, request.index, request.subindex);
    } else {
        // Write data that is too long is refused before the frame builder is called. The empty
        // result is the only sign of that refusal.
        if (request.data.size() > kMaxIsduWriteData)
            return {};
        len = MakeWriteSingleFrame(buf, port, request.index, request.subindex,
                                   reinterpret_cast<const quint8*>(request.data.constData()),
                                   quint32(request.data.size()));
    }
    return QByteArray(reinterpret_cast<const char*>(buf), len);
}

} // namespace IsduFrames
