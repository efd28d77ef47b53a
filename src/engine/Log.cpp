/*
 * Filters lines by level, then passes each to the installed sink, or to stderr when there is none,
 * under a mutex that SetLogSink also takes.
 */
#include "engine/Log.h"

#include <cstdio>
#include <mutex>

namespace Quorvel::Engine {
namespace {
// Built on first use, so logging during static initialisation works.
std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}
LogSink& Sink() {
    static LogSink sink;
    return sink;
}
LogLevel g_minimum = LogLevel::Info;

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "I";
        case LogLevel::Warning: return "W";
        case LogLevel::Error: return "E";
    }
    return "?";
}
}  // namespace

void Log(LogLevel level, std::string_view line) {
    if (level < g_minimum) return;
    std::lock_guard lock(SinkMutex());
    if (Sink()) {
        // Runs with the mutex held: a sink that calls Log or SetLogSink would deadlock.
        Sink()(level, line);
        return;
    }
    std::fprintf(stderr, "%s %.*s\n", LevelName(level), static_cast<int>(line.size()), line.data());
}

void SetLogSink(LogSink sink) {
    std::lock_guard lock(SinkMutex());
    Sink() = std::move(sink);
}

void SetLogLevel(LogLevel minimum) { g_minimum = minimum; }

}  // namespace Quorvel::Engine
