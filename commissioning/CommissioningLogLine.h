#pragma once

#include "commissioning/CommissioningEntry.h"

#include <QByteArray>

// One entry of the commissioning log as one line of JSON (docs/configuration.md).
namespace CommissioningLogLine {

// Lines longer than this are not read, so texts are cut to keep every line below it.
constexpr qsizetype kMaxLineBytes = 64 * 1024;

// The compact JSON object without the line end; always shorter than kMaxLineBytes.
QByteArray encode(const CommissioningEntry& entry);
// False for anything that is not an entry as encode() writes it (unknown items are allowed).
bool decode(const QByteArray& line, CommissioningEntry* entry);

} // namespace CommissioningLogLine
