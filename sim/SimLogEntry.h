#pragma once

#include <QByteArray>

enum class SimTransport
{
    Udp,
    Tcp
};

// One request as the simulated master received it: the bare device frame (for UDP the
// frame behind a well-formed envelope).
struct SimLogEntry
{
    SimTransport transport = SimTransport::Udp;
    QByteArray frame;
};
