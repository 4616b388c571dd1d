#pragma once

#include "commissioning/ApplyRunner.h"
#include "configuration/ConfigurationChange.h"
#include "session/MasterIdentity.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The shapes of vyrk's results: JSON objects as docs/cli.md describes them, and the tables
// printed from the same objects.
namespace CliOutput {

QJsonObject identity(const MasterIdentity& identity);
QJsonObject change(const ConfigurationChange& change);
// The commissioning log's entry of the write, and its problem.
QJsonObject write(const ApplyOutcome& outcome);

// The human-readable form of a whole result.
QString table(const QJsonObject& result);

} // namespace CliOutput
