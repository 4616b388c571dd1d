#pragma once

#include <QString>

// The version this build was made from (git describe at configure time, otherwise the
// project's version), the same text the package carries.
namespace BuildVersion {

QString text();

// The version every program prints for --version and shows in its About box.
void applyToApplication();

} // namespace BuildVersion
