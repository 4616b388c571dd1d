#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <memory>

class SimHost;

// A whole session of the tool with the simulated master at kMaster over one transport,
// driven through the link's own sending and receiving: registration, order number, versions,
// port-function block read and write, identities, ISDU read and write; over UDP also a
// datagram from a foreign address, which the link drops: the session ends once seen() says
// so. Install a traffic log first.
class TrafficSession
{
public:
    static const QHostAddress kMaster;
    static const QHostAddress kForeign;

    // A simulated master at kMaster on free ports, serving both transports.
    static std::unique_ptr<SimHost> startSim();

    // False with what went wrong in error.
    static bool run(const SimHost& sim, bool udp, const std::function<bool()>& dropSeen,
                    QString* error);
    // The device frames the session sends, in order, after the registration.
    static QList<QByteArray> requests(bool udp);
};
