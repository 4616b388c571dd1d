#pragma once

#include "deviceparameters/ParameterRequest.h"

#include <QByteArray>

// The device frame of an ISDU request for the device on a port, as the link sends it.
namespace IsduFrames {

// Empty when the write data do not fit a request (more than kMaxIsduWriteData octets).
QByteArray build(quint8 port, const ParameterRequest& request);

} // namespace IsduFrames
