#pragma once

#include "session/MasterIdentity.h"

#include <QObject>

class MasterExchange;

// Reads a master's identity through an exchange: the order number first (a peer that does not
// answer it is no master), then the versions, the MAC and the network settings.
class IdentityReader : public QObject
{
    Q_OBJECT
public:
    IdentityReader(MasterExchange* exchange, const QString& address, QObject* parent = nullptr);

    void start();

Q_SIGNALS:
    // Once, with what could be read; identity.problem names what could not.
    void finished(const MasterIdentity& identity);
    // Once, when the order number got no answer: not a master, or none that answers.
    void notAMaster(const QString& text);

private:
    void ask(int item);

    MasterExchange* m_exchange;
    MasterIdentity m_identity;
};
