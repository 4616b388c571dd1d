#pragma once

#include <QSettings>

#include <memory>

// The tool's preferences (the write check, the recent files), apart from the settings file
// that holds the unlock password.
namespace ToolSettings {

inline constexpr const char* kVerifyWritesKey = "writes/verifyByReadingBack";

std::unique_ptr<QSettings> open();

} // namespace ToolSettings
