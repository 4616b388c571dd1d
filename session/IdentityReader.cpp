/*
 * Reads a master's identity as a chain of five requests through a MasterExchange. Each answer's
 * callback stores the decoded field and only then asks for the next item, so requests never
 * overlap. No answer to the first request emits notAMaster. No answer to a later one emits
 * finished() with what was read so far and the problem text. After the fifth answer, finished()
 * carries the whole identity.
 */
#include "session/IdentityReader.h"

#include "commissioning/MasterExchange.h"
#include "protocol/ResponseDecoder.h"
#include "protocol/uProtocol.h"

#include <array>

namespace {

using Build = int (*)(quint8*);
// kRequests and kNames share indexes: item i builds request i and is called kNames[i] in failure
// text.
constexpr std::array<Build, 5> kRequests{MakeReadOrderNoFrame, MakeReadHardwareVerFrame,
                                         MakeReadFirmwareVerFrame, MakeReadMACFrame,
                                         MakeReadNetworkFrame};
const std::array<const char*, 5> kNames{"order number", "hardware version", "firmware version",
                                        "MAC address", "network settings"};

// Little-endian order: the bytes 01 02 03 04 give 0x04030201.
quint32 readLe32(const quint8* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

} // namespace

IdentityReader::IdentityReader(MasterExchange* exchange, const QString& address, QObject* parent)
    : QObject(parent), m_exchange(exchange)
{
    m_identity.address = address;
}

void IdentityReader::start()
{
    ask(0);
}

void IdentityReader::ask(int item)
{
    if (item >= int(kRequests.size())) {
        Q_EMIT finished(m_identity);
        return;
    }
    std::array<quint8, 64> buf{};
    const int n = kRequests[std::size_t(item)](buf.data());
    m_exchange->request(
        QByteArray(reinterpret_cast<const char*>(buf.data()), n),
        [this, item](const ExchangeResult& result) {
            if (!result.answered()) {
                const QString what = QString::fromLatin1(kNames[std::size_t(item)]);
                const QString text =
                    result.status == ExchangeResult::Status::NotSent
                        ? QStringLiteral("could not ask for the %1: %2").arg(what, result.error)
                        : QStringLiteral("no answer to the request for the %1").arg(what);
                // The order number is always asked first. If it gets no answer, the peer is taken
                // to be no master and nothing further is asked.
                if (item == 0) {
                    Q_EMIT notAMaster(text);
                    return;
                }
                m_identity.problem = text;
                Q_EMIT finished(m_identity);
                return;
            }
            const auto* p = reinterpret_cast<const quint8*>(result.answer.constData());
            const DecodedResponse r = DecodeResponse(p, std::size_t(result.answer.size()));
            switch (item) {
            case 0:
                m_identity.orderNumber = r.text;
                break;
            case 1:
                m_identity.hardwareVersion = r.text;
                break;
            case 2:
                m_identity.firmwareVersion = r.text;
                break;
            case 3:
                m_identity.mac = r.text.toUpper();
                break;
            case 4:
                m_identity.hasNetwork = true;
                // The network answer holds three 32-bit little-endian values at offsets 0, 4 and
                // 8, stored as IP, mask and gateway.
                m_identity.ip = readLe32(r.network.data());
                m_identity.mask = readLe32(r.network.data() + 4);
                m_identity.gateway = readLe32(r.network.data() + 8);
                break;
            }
            // The chain continues from inside the callback. With item 4 answered, ask(5) finds no
            // request left and emits finished().
            ask(item + 1);
        });
}
