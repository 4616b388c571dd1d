#pragma once

#include <QStringView>

// Numbers read from text as QStringView's own conversions read them in base 10, with a short
// way for plain digits, which make up nearly every number of a description file; anything
// else goes to Qt.
namespace DecimalText {

int toInt(QStringView text, bool* ok);
uint toUInt(QStringView text, bool* ok);
qint64 toLongLong(QStringView text, bool* ok);
quint64 toULongLong(QStringView text, bool* ok);
double toDouble(QStringView text, bool* ok);

} // namespace DecimalText
