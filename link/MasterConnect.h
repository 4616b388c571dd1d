#pragma once

#include <QHostAddress>
#include <QString>

#include <array>

// What Connect sends: the address registration and the same request in its SLMP envelope,
// kept so that the registration timer can repeat it unchanged.
struct RegistrationFrames
{
    std::array<quint8, 1025> szMsg{};
    int msgLen = 0;
    std::array<quint8, 1025> szUDP{};
    int udpLen = 0;
};

// Starts both transports towards a master (endpoints from InitSocketServer must exist):
// points the UDP socket at `master`, activates the UDP server, sends the registration carrying
// `localIP` and the server's port, and starts the TCP client towards `masterHost` unless the
// link is already on UDP. The TCP connection of an earlier call is ended first.
// False with the system's text when the UDP side cannot be set up; nothing is sent then.
bool OpenMasterLink(const QHostAddress& master, const QString& masterHost, const QString& localIP,
                    RegistrationFrames* frames, QString* error);

// Repeats the stored registration datagram; false with the system's text on a socket error.
bool ResendRegistration(const RegistrationFrames& frames, QString* error);
