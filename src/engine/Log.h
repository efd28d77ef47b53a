#pragma once
// One line per event, three levels. Callers prefix the line with their class in brackets,
// e.g. "[ArchiveUtility] DelDir e = ...".
#include <functional>
#include <string_view>

namespace Quorvel::Engine {

enum class LogLevel { Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

void Log(LogLevel level, std::string_view line);
inline void LogInfo(std::string_view line) { Log(LogLevel::Info, line); }
inline void LogWarning(std::string_view line) { Log(LogLevel::Warning, line); }
inline void LogError(std::string_view line) { Log(LogLevel::Error, line); }

// Replaces the sink (stderr by default); an empty sink restores the default. Tests capture lines
// with this.
void SetLogSink(LogSink sink);
// Lines below this level are dropped (default Info).
void SetLogLevel(LogLevel minimum);

}  // namespace Quorvel::Engine
