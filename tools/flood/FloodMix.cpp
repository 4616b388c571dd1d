#include "tools/flood/FloodMix.h"

#include "protocol/uProtocol.h"
#include "sim/SimEngine.h"
#include "sim/SimFrame.h"

namespace {

QByteArray request(int (*build)(quint8*))
{
    quint8 buf[kRequestBufferLen] = {};
    const int n = build(buf);
    return QByteArray(reinterpret_cast<const char*>(buf), n);
}

} // namespace

FloodMix::FloodMix(double garbageShare, quint32 seed, const QStringList& kinds)
    : m_garbageShare(garbageShare), m_random(seed)
{
    // The answers a master gives, taken from the simulated one.
    SimEngine engine;
    QList<QByteArray> requests;
    if (kinds.contains(QLatin1String("order")))
        requests.append(request(MakeReadOrderNoFrame));
    if (kinds.contains(QLatin1String("block")))
        requests.append(request(MakeReadPortFunctionParametersFrame));
    quint8 buf[kRequestBufferLen] = {};
    for (quint8 port = 0; port < 4; ++port) {
        if (kinds.contains(QLatin1String("identity"))) {
            requests.append(QByteArray(reinterpret_cast<const char*>(buf),
                                       MakeReadSlaveStationInfoFrame(buf, port)));
        }
        if (!kinds.contains(QLatin1String("isdu")))
            continue;
        for (quint32 index : {0x10u, 0x12u, 0x13u, 0x40u}) {
            requests.append(QByteArray(reinterpret_cast<const char*>(buf),
                                       MakeReadSingleFrame(buf, port, index, 0)));
        }
    }
    for (const QByteArray& r : requests) {
        for (const QByteArray& frame : engine.handleFrame(r))
            m_responses.append(SimFrame::envelope(frame));
    }
}

QByteArray FloodMix::next()
{
    m_lastGarbage = m_responses.isEmpty() || m_random.generateDouble() < m_garbageShare;
    if (m_lastGarbage)
        return garbage();
    return m_responses.at(m_random.bounded(int(m_responses.size())));
}

QByteArray FloodMix::garbage()
{
    auto randomBytes = [this](int n) {
        QByteArray bytes(n, '\0');
        for (char& b : bytes)
            b = char(m_random.bounded(256));
        return bytes;
    };
    QByteArray valid = m_responses.isEmpty()
                           ? QByteArray(SimFrame::kEnvelopeLength + 8, '\0')
                           : m_responses.at(m_random.bounded(int(m_responses.size())));
    switch (m_random.bounded(6)) {
    case 0:
        return randomBytes(1 + m_random.bounded(600));
    case 1: // a sound envelope around a frame of random content and length field
        return valid.left(SimFrame::kEnvelopeLength) + QByteArray(1, char(SimFrame::kStart)) +
               randomBytes(5 + m_random.bounded(600));
    case 2: // cut short
        return valid.left(m_random.bounded(int(valid.size())));
    case 3: { // one byte changed
        const int at = m_random.bounded(int(valid.size()));
        valid[at] = char(valid.at(at) ^ (1 + m_random.bounded(255)));
        return valid;
    }
    case 4: // longer than any frame the tool accepts
        return valid + randomBytes(4000 + m_random.bounded(4000));
    default: // a frame whose length field promises more than it holds
        if (valid.size() > SimFrame::kEnvelopeLength + 3)
            valid[SimFrame::kEnvelopeLength + 2] = char(0x7F);
        return valid;
    }
}
