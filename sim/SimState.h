#pragma once

#include "sim/SimConfig.h"
#include "sim/SimDevice.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class SimEngine;

// What a tool can change on the simulated master and read back as its setup, kept in a JSON
// file across restarts (docs/simulated-master.md). The model and the devices come from the
// command line; the file names them only so that it is not loaded into another master.
class SimState
{
public:
    static constexpr int kVersion = 1;
    static constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;
    static constexpr int kMaxValuesPerPort = 1024;
    // The most an ISDU write can carry; a longer value cannot have been written.
    static constexpr int kMaxValueBytes = 255;
    static constexpr int kMaxTextLength = 256;

    struct Port
    {
        QString device; // SimDevice::description()
        QList<SimDevice::StoredValue> values;
        bool operator==(const Port&) const = default;
    };

    QString model;
    QByteArray mac;
    quint32 ipAddress = 0;
    quint32 subnetMask = 0;
    quint32 gateway = 0;
    QByteArray portFunctionBlock;
    std::array<Port, SimConfig::kPortCount> ports;

    bool operator==(const SimState&) const = default;

    // Values longer than kMaxValueBytes are left out: they are the device's own, not written.
    static SimState capture(const SimEngine& engine);
    // Why this state does not belong to engine's master (model, block length, a port's
    // device), one "file: path: what" line each; empty when it fits.
    QStringList mismatches(const SimEngine& engine, const QString& fileName) const;
    void applyTo(SimEngine& engine) const;

    QByteArray toJson() const;
    // nullopt with problems, each "file: path: what", for anything but a well-formed state.
    static std::optional<SimState> fromJson(const QByteArray& json, const QString& fileName,
                                            QStringList* problems);
    // Bounded read; *missing is set (and nullopt returned) when the file does not exist.
    static std::optional<SimState> readFile(const QString& path, bool* missing,
                                            QStringList* problems);
    // Through a temporary file and a rename; refuses a state that could not be read back.
    bool writeFile(const QString& path, QString* error) const;
};
