/*
 * Converts between a PortFunctionBlock and the per-port settings of MasterConfiguration, and lists
 * a port's fields as name and text pairs. setBlock copies the four pin codes of every port and,
 * only when the block has entries, its cycle time and validation; block() builds a block back from
 * the same fields and writes vendor and device IDs as fixed-width hexadecimal text. namedFields
 * gives the same fields as text, using ValueText::hexNumber with the block's digit counts as
 * block() does.
 */
#include "configuration/MasterConfiguration.h"

#include "configuration/ValueText.h"

void MasterConfiguration::setBlock(const PortFunctionBlock& block)
{
    // Copied before the loop so that a 32-byte block also resets the entries-only fields of every
    // port below.
    blockHasEntries = block.hasEntries;
    for (int port = 0; port < kPortCount; ++port) {
        PortSettings& s = ports[port].settings;
        s.pin4Function = block.codes[PortFunctionBlock::Pin4Function][port];
        s.pin2Function = block.codes[PortFunctionBlock::Pin2Function][port];
        s.pin4SafeState = block.codes[PortFunctionBlock::Pin4SafeState][port];
        s.pin2SafeState = block.codes[PortFunctionBlock::Pin2SafeState][port];
        const PortFunctionBlock::PortEntry& e = block.entries[port];
        // Without entries, cycle time and validation are reset rather than kept, so values from an
        // earlier 224-byte block do not linger in the ports.
        if (!block.hasEntries) {
            s.cycleTime = 0;
            s.validation = Validation{};
            continue;
        }
        s.cycleTime = e.cycleTime;
        s.validation.mode = e.validationMode;
        // The vendor ID is read with a count of 2 and the device ID with 3; the quint16 cast keeps
        // only the low 16 bits of the vendor result.
        s.validation.vendorId = quint16(PortFunctionBlock::hexPairsValue(e.vendorId, 2));
        s.validation.deviceId = PortFunctionBlock::hexPairsValue(e.deviceId, 3);
        s.validation.serialNumber = e.serialNumber;
    }
}

PortFunctionBlock MasterConfiguration::block() const
{
    PortFunctionBlock block;
    // Entries are filled only when blockHasEntries is set; otherwise block.entries keep their
    // default values.
    block.hasEntries = blockHasEntries;
    for (int port = 0; port < kPortCount; ++port) {
        const PortSettings& s = ports[port].settings;
        block.codes[PortFunctionBlock::Pin4Function][port] = s.pin4Function;
        block.codes[PortFunctionBlock::Pin2Function][port] = s.pin2Function;
        block.codes[PortFunctionBlock::Pin4SafeState][port] = s.pin4SafeState;
        block.codes[PortFunctionBlock::Pin2SafeState][port] = s.pin2SafeState;
        if (!blockHasEntries)
            continue;
        PortFunctionBlock::PortEntry& e = block.entries[port];
        e.cycleTime = s.cycleTime;
        e.validationMode = s.validation.mode;
        e.vendorId =
            ValueText::hexNumber(s.validation.vendorId, PortFunctionBlock::kVendorIdDigits);
        // Masking keeps only the low 24 bits, so a value set in code above 0xFFFFFF cannot widen
        // the text past kDeviceIdDigits; 0x1234567, for example, is written from 0x234567.
        e.deviceId = ValueText::hexNumber(s.validation.deviceId & 0xFFFFFF,
                                          PortFunctionBlock::kDeviceIdDigits);
        e.serialNumber = s.validation.serialNumber;
    }
    return block;
}

QList<MasterConfiguration::NamedValue> MasterConfiguration::namedFields(const PortSettings& s,
                                                                        bool withEntries)
{
    QList<NamedValue> fields = {
        {QStringLiteral("pin4Function"), QString::number(s.pin4Function)},
        {QStringLiteral("pin2Function"), QString::number(s.pin2Function)},
        {QStringLiteral("pin4SafeState"), QString::number(s.pin4SafeState)},
        {QStringLiteral("pin2SafeState"), QString::number(s.pin2SafeState)},
    };
    // Four pairs for a 32-byte block; with entries, five more follow, nine in all.
    if (!withEntries)
        return fields;
    const Validation& v = s.validation;
    // IDs are upper-case hexadecimal padded to the block's digit counts; the serial number is
    // given as stored.
    fields += {
        {QStringLiteral("cycleTime"), QString::number(s.cycleTime)},
        {QStringLiteral("validation.mode"), QString::number(v.mode)},
        {QStringLiteral("validation.vendorId"),
         ValueText::hexNumber(v.vendorId, PortFunctionBlock::kVendorIdDigits)},
        {QStringLiteral("validation.deviceId"),
         ValueText::hexNumber(v.deviceId, PortFunctionBlock::kDeviceIdDigits)},
        {QStringLiteral("validation.serialNumber"), v.serialNumber},
    };
    return fields;
}
