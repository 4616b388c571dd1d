/*
 * Builds one fully filled MasterConfiguration that tests share as a fixture. Port settings are
 * derived from the port index so that neighbouring ports differ. blockBytes is produced from those
 * settings by block().toBytes() once all of them are set. Two devices are added: a pin module on
 * port 1 and a sensor with two parameters on port 5.
 */
#pragma once

#include "configuration/MasterConfiguration.h"

#include <QByteArray>

// A QMPL10-like master with an IO-Link block, network settings and two devices.
inline MasterConfiguration sampleConfiguration()
{
    MasterConfiguration c;
    c.master.orderNumber = QStringLiteral("QMPL10-8IOL");
    c.master.hardwareVersion = QStringLiteral("V1.2");
    c.master.firmwareVersion = QStringLiteral("V3.0.7");
    c.master.mac = QByteArray::fromHex("001A2B3C4D5E");
    c.network = {true, 0xC0A80064, 0xFFFFFF00, 0xC0A80001};
    c.blockHasEntries = true;
    for (int port = 0; port < MasterConfiguration::kPortCount; ++port) {
        MasterConfiguration::PortSettings& s = c.ports[port].settings;
        // For example, port 5 gets pin 4 function 1, pin 2 function 2, and safe states 2 and 1.
        s.pin4Function = port % 4;
        s.pin2Function = (port + 1) % 4;
        s.pin4SafeState = port % 3;
        s.pin2SafeState = (port + 2) % 3;
        // Port 0 keeps cycle time 0; every other port gets 0x44.
        s.cycleTime = port == 0 ? 0 : 0x44;
        s.validation = {port % 3, 0x0B7D, quint32(0x000100 + port), QString()};
    }
    // A non-ASCII serial number, on port 2 only.
    c.ports[2].settings.validation.serialNumber = QStringLiteral("SN-0042\u00E9");
    // Taken after all settings, so the raw block matches them; changing a setting afterwards would
    // leave it behind.
    c.blockBytes = c.block().toBytes();

    MasterConfiguration::Device& pins = c.ports[1].device;
    pins.present = true;
    pins.vendorId = QStringLiteral("0B7D");
    pins.vendorName = QStringLiteral("VYRK Electronics");
    pins.productName = QStringLiteral("QS1310");
    pins.productId = QStringLiteral("QS1310");
    pins.serialNumber = QStringLiteral("A1000");
    pins.pinConfiguration = {true, 0x0200, true, 0x0001};

    MasterConfiguration::Device& sensor = c.ports[5].device;
    sensor.present = true;
    sensor.vendorId = QStringLiteral("0A1C");
    sensor.productName = QStringLiteral("Distance sensor");
    sensor.productId = QStringLiteral("DS-40");
    // Index 0x18 holds the tag text; the report test renames the second parameter to carry markup.
    sensor.parameters = {
        {0x0018, 0, QByteArray("Line 3"), QStringLiteral("Application Specific Tag")},
        {0x0040, 2, QByteArray::fromHex("01F4"), QStringLiteral("Switch point")},
    };
    return c;
}
