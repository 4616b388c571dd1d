#pragma once

#include "codecs/PortFunctionBlock.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>

// A master's whole setup as plain values: what a configuration file holds and what the tool
// reads from a connected master. Every member is within its range once it has come through
// ConfigurationReader; values set in code are the caller's responsibility.
class MasterConfiguration
{
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr int kPortCount = PortFunctionBlock::kPortCount;

    struct Identity
    {
        QString orderNumber;
        QString hardwareVersion;
        QString firmwareVersion;
        // Six bytes, or empty when not read.
        QByteArray mac;

        bool operator==(const Identity&) const = default;
    };

    // Addresses with the first dotted number in the most significant byte.
    struct Network
    {
        bool present = false;
        quint32 ip = 0;
        quint32 mask = 0;
        quint32 gateway = 0;

        bool operator==(const Network&) const = default;
    };

    struct Validation
    {
        // 0 "No validation", 1 "Compatible", 2 "identical".
        int mode = 0;
        quint16 vendorId = 0;
        // 24 bits.
        quint32 deviceId = 0;
        QString serialNumber;

        bool operator==(const Validation&) const = default;
    };

    // A port's part of the port-function block. cycleTime and validation exist only in the
    // 224-byte form of the block.
    struct PortSettings
    {
        int pin4Function = 0;
        int pin2Function = 0;
        int pin4SafeState = 0;
        int pin2SafeState = 0;
        quint8 cycleTime = 0;
        Validation validation;

        bool operator==(const PortSettings&) const = default;
    };

    // Channel bits of the maker's modules (index 0x40 normally closed inputs, 0x41 outputs).
    struct PinConfiguration
    {
        bool present = false;
        quint32 inputs = 0;
        bool hasOutputs = false;
        quint32 outputs = 0;

        bool operator==(const PinConfiguration&) const = default;
    };

    struct DeviceParameter
    {
        quint16 index = 0;
        quint8 subindex = 0;
        QByteArray value;
        QString name;

        bool operator==(const DeviceParameter&) const = default;
    };

    // Identity texts as the device reports them, and the writable parameters the tool knows.
    struct Device
    {
        bool present = false;
        QString vendorId;
        QString vendorName;
        QString vendorText;
        QString productName;
        QString productId;
        QString productText;
        QString serialNumber;
        QString hardwareRevision;
        QString firmwareRevision;
        QString applicationSpecificTag;
        PinConfiguration pinConfiguration;
        QList<DeviceParameter> parameters;

        bool operator==(const Device&) const = default;
    };

    struct Port
    {
        PortSettings settings;
        Device device;

        bool operator==(const Port&) const = default;
    };

    int schemaVersion = kSchemaVersion;
    Identity master;
    Network network;
    // True for the 224-byte block with port entries, false for the 32-byte one.
    bool blockHasEntries = false;
    // The block as read from the master; empty when the configuration was not made from one.
    QByteArray blockBytes;
    std::array<Port, kPortCount> ports{};

    // A port's block fields by their names in the file, with values in the file's text form;
    // cycle time and validation only withEntries.
    struct NamedValue
    {
        QString field;
        QString value;
    };
    static QList<NamedValue> namedFields(const PortSettings& settings, bool withEntries);

    // Named port fields and blockHasEntries from a block; blockBytes is left alone.
    void setBlock(const PortFunctionBlock& block);
    // The block the named fields describe, ready for toBytes().
    PortFunctionBlock block() const;

    bool operator==(const MasterConfiguration&) const = default;
};
