#pragma once

#include "session/MasterSession.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// Exit codes of vyrk (docs/cli.md).
enum CliExit
{
    kExitOk = 0,
    kExitMasterFailed = 1, // at least one master failed: no link, no answer, a write not verified
    kExitUsage = 2,
    kExitDifferences = 3, // diff: some master differs from the file (none failed)
    kExitFile = 4,        // a configuration file cannot be read or is refused
    kExitUdpPort = 5,     // UDP was asked for and its port cannot be used
};

// A command line of vyrk, checked: the command, its arguments and the common options.
struct CliOptions
{
    QString command;
    // Addresses of the masters (identify, save, diff, apply, isdu, set-network).
    QList<QHostAddress> masters;
    QString range; // scan
    QString file;  // diff, apply: the configuration file; save: the output (-o)
    // isdu
    bool isduWrite = false;
    int isduPort = 0;
    quint16 isduIndex = 0;
    quint8 isduSubindex = 0;
    QByteArray isduData;
    // set-network
    quint32 ip = 0;
    quint32 mask = 0;
    quint32 gateway = 0;

    bool json = false;
    bool quiet = false;
    quint16 tcpPort = 12345;
    quint16 udpPort = 20000;      // the masters'
    quint16 localUdpPort = 20000; // this computer's
    MasterSession::Transport transport = MasterSession::Transport::Auto;
    int timeoutMs = 1000;
    int resends = 2;
    int jobs = 64;
    QString logPath; // empty: the commissioning log in the user's data folder
};

// Parses arguments (without the program name). Returns -1 when the command should run;
// otherwise the exit code, after printing help, the version or the usage error (to *out for
// help and version, to *err for errors).
int parseCliOptions(const QStringList& arguments, CliOptions* options, QString* out, QString* err);
