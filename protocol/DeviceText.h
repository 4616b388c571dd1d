#pragma once

#include <QByteArray>
#include <QString>

// Texts that devices and masters keep as bytes: device identities and the serial numbers of
// the port-function block. Bytes that are valid UTF-8 are read as UTF-8, any others as
// Windows-1252, the masters' code page.

QString DecodeDeviceText(const char* bytes, qsizetype n);

enum class DeviceTextEncoding
{
    None, // a zero or an unpaired surrogate: no bytes read back as this text
    Windows1252,
    Utf8,
};

// Bytes that DecodeDeviceText reads back as text: Windows-1252 when every character has a
// byte there and those bytes are not taken for UTF-8, otherwise UTF-8.
DeviceTextEncoding EncodeDeviceText(const QString& text, QByteArray* out);
