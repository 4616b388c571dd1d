/*
 * Refreshes the state of the ports in two waves through a MasterExchange. start() queues one
 * identity read per port; each identity answer showing a device queues that port's DeviceStatus
 * read. m_outstanding counts requests whose outcome has not come back, and settle() emits
 * finished() once it reaches zero. A generation number, bumped by cancel(), makes callbacks of a
 * cancelled or earlier run return without touching state.
 */
#include "commissioning/PortStatusReader.h"

#include "commissioning/MasterExchange.h"
#include "deviceparameters/StandardObjects.h"
#include "protocol/ResponseDecoder.h"
#include "protocol/uProtocol.h"

#include <array>

namespace {

const quint8* bytes(const QByteArray& b)
{
    return reinterpret_cast<const quint8*>(b.constData());
}

} // namespace

PortStatusReader::PortStatusReader(MasterExchange* exchange, QObject* parent)
    : QObject(parent), m_exchange(exchange)
{}

void PortStatusReader::start()
{
    cancel();
    m_running = true;
    // Every port starts Unknown and stays so if its identity answer does not decode or the run
    // ends first.
    m_ports = QList<PortStatus>(kPortCount);
    const quint64 generation = m_generation;
    for (int port = 0; port < kPortCount; ++port) {
        // A request refused on the spot has already ended the refresh.
        if (generation != m_generation)
            return;
        std::array<quint8, kRequestBufferLen> buf{};
        const int n = MakeReadSlaveStationInfoFrame(buf.data(), quint8(port));
        // Counted before request() because done can run inside that call when the sender refuses
        // the frame.
        ++m_outstanding;
        m_exchange->request(QByteArray(reinterpret_cast<const char*>(buf.data()), n),
                            [this, generation, port](const ExchangeResult& result) {
                                if (generation != m_generation)
                                    return;
                                --m_outstanding;
                                if (!result.answered()) {
                                    // The master is gone: the other ports would wait as long.
                                    giveUp();
                                    return;
                                }
                                onIdentity(port, result.answer);
                                // settle() runs after onIdentity(), which may have queued a status
                                // read and raised m_outstanding, so finished() waits for it.
                                settle();
                            });
    }
}

void PortStatusReader::cancel()
{
    ++m_generation;
    // Only a running reader cancels the exchange, so cancel() on an idle reader leaves the
    // exchange's queue alone.
    if (m_running)
        m_exchange->cancel();
    m_running = false;
    m_outstanding = 0;
}

void PortStatusReader::onIdentity(int port, const QByteArray& answer)
{
    IdentityRecord record;
    // An identity answer that does not decode leaves the port Unknown and queues nothing for it.
    if (!DecodeIdentity(bytes(answer), std::size_t(answer.size()), &record))
        return;
    PortStatus& status = m_ports[port];
    if (!record.hasIdentity) {
        status.state = PortStatus::State::Empty;
        return;
    }
    status.state = PortStatus::State::Present;
    status.productId = record.ProductID;
    std::array<quint8, kRequestBufferLen> buf{};
    const int n = MakeReadSingleFrame(buf.data(), quint8(port), kDeviceStatusIndex, 0);
    ++m_outstanding;
    const quint64 generation = m_generation;
    m_exchange->request(QByteArray(reinterpret_cast<const char*>(buf.data()), n),
                        [this, generation, port](const ExchangeResult& result) {
                            if (generation != m_generation)
                                return;
                            --m_outstanding;
                            // An unanswered status read leaves the port Present with deviceStatus
                            // -1, and the refresh goes on.
                            if (result.answered())
                                onDeviceStatus(port, result.answer);
                            settle();
                        });
}

void PortStatusReader::onDeviceStatus(int port, const QByteArray& answer)
{
    IsduReadResult isdu;
    if (!DecodeIsduRead(bytes(answer), std::size_t(answer.size()), &isdu) || isdu.len < 1)
        return;
    PortStatus& status = m_ports[port];
    // Only the first data byte is used; any nonzero value, say 2, turns the port into Problem.
    status.deviceStatus = isdu.data[0];
    status.deviceStatusText = StandardObjects::deviceStatusText(isdu.data[0]);
    if (status.deviceStatus != 0)
        status.state = PortStatus::State::Problem;
}

void PortStatusReader::giveUp()
{
    cancel();
    // cancel() comes first, so this is the only finished() of the run; it carries the ports as
    // read so far.
    Q_EMIT finished(m_ports);
}

void PortStatusReader::settle()
{
    if (!m_running || m_outstanding > 0)
        return;
    m_running = false;
    Q_EMIT finished(m_ports);
}
