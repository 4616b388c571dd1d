#pragma once

#include "commissioning/MasterReading.h"
#include "configuration/ConfigurationChange.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One write of an apply and the read that verifies it.
struct ApplyStep
{
    enum class Kind
    {
        Block,
        PinInputs,
        PinOutputs,
        Parameter,
        Network,
    };

    Kind kind = Kind::Block;
    // 0..7, or -1 for the master as a whole.
    int port = -1;
    // In words, for the log and the progress: "port-function block", "ISDU 0x0018.0 …".
    QString what;
    QString oldValue;
    QString newValue;
    QByteArray writeFrame;
    QByteArray readFrame;
    // What the read-back must show: the data octets (pin configuration, parameters); for the
    // block and the network the file's values are compared field by field.
    QByteArray expected;
};

// What applying a configuration file to a master writes, in a safe order: the port-function
// block, then each port's device (pin configuration, parameters), the network settings last
// since they may move the master. Only what differs is written. Pure: no link, no timers.
class ApplyPlan
{
public:
    static ApplyPlan make(const MasterConfiguration& file, const MasterReading& master);

    // Set when nothing may be written at all (another kind of master); steps are then empty.
    QString refusal;
    QList<ApplyStep> steps;
    // The differences that will be written, in the order of the steps, for a confirmation.
    QList<ConfigurationChange> changes;
    // Differences that are not written, and why (another device on a port, ...).
    QStringList notes;
    // The file the plan writes, for verifying the block and network read-backs.
    MasterConfiguration file;

    bool isEmpty() const { return steps.isEmpty(); }
};
