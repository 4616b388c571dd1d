#pragma once

#include "commissioning/MasterReading.h"
#include "deviceparameters/IoddDocument.h"

#include <QObject>

#include <functional>

class MasterExchange;
struct ExchangeResult;

// Reads everything a configuration file holds from a connected master: identity, network,
// the port-function block and, for an IO-Link master, each port's device with its pin
// configuration (the maker's modules) and its writable parameters (the standard objects and,
// when the user has imported one, the IODD's). Requests go one at a time through the exchange.
class SaveCollector : public QObject
{
    Q_OBJECT
public:
    // Finds the IODD of a device off the GUI thread and calls done with it (an invalid
    // document when there is none), later, on the collector's thread.
    using DocumentLookup = std::function<void(quint16 vendorId, quint32 deviceId,
                                              std::function<void(const IoddDocument&)> done)>;

    explicit SaveCollector(MasterExchange* exchange, QObject* parent = nullptr);

    void setDocumentLookup(DocumentLookup lookup) { m_lookup = std::move(lookup); }

    void start();
    // Stops at once; neither finished nor failed follows.
    void cancel();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // done of total requests; total grows as devices are found.
    void progress(int done, int total, const QString& what);
    void finished(const MasterReading& reading);
    void failed(const QString& text);

private:
    using Handler = std::function<void(const QByteArray& answer)>;

    void askMaster();
    void ask(const QByteArray& frame, const QString& what, Handler handler);
    void onBlock(const QByteArray& answer);
    void onIdentity(int port, const QByteArray& answer);
    void onDirectPage(int port, const QByteArray& answer);
    void onDocument(int port, const IoddDocument& document);
    void askPinField(int port, quint16 index);
    void askParameter(int port, const ParameterVariable& variable);
    void settle();
    void fail(const QString& text);

    MasterExchange* m_exchange;
    DocumentLookup m_lookup;
    MasterReading m_reading;
    bool m_running = false;
    int m_outstanding = 0; // requests and lookups not finished
    int m_done = 0;
    int m_total = 0;
    quint64 m_generation = 0;
};
