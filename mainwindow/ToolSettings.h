#pragma once

#include <QSettings>

#include <memory>

// The tool's preferences (the write check, the recent files), apart from the settings file
// that holds the unlock password.
namespace ToolSettings {

inline constexpr const char* kVerifyWritesKey = "writes/verifyByReadingBack";
inline constexpr const char* kShowPortStatusKey = "ports/showStatus";
// Seconds between automatic port status reads; 0: only after identification and on request.
inline constexpr const char* kPortStatusIntervalKey = "ports/statusIntervalSeconds";

std::unique_ptr<QSettings> open();

} // namespace ToolSettings
