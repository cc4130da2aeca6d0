/*
 * Sends each line that reaches Write to one process-wide sink, or to stderr while no sink is set.
 * The sink sits behind a mutex, while the minimum level is atomic so that the check before a
 * message is built takes no lock.
 */
#include "common/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace vexor {
namespace {

std::mutex g_sinkMutex;
Log::Sink g_sink;
std::atomic<int> g_minLevel{static_cast<int>(LogLevel::Info)};

}  // namespace

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::SetSink(Sink sink) {
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}

void Log::SetMinLevel(LogLevel level) {
    g_minLevel = static_cast<int>(level);
}

bool Log::Enabled(LogLevel level) {
    return static_cast<int>(level) >= g_minLevel;
}

// Does not look at the level; callers are expected to have asked Enabled first.
void Log::Write(LogLevel level, std::string_view tag, std::string_view line) {
    // Held while the sink runs, so lines from two threads come one after the other. The mutex is
    // not recursive: a sink must not log or replace the sink.
    std::lock_guard lock(g_sinkMutex);
    if (g_sink) {
        g_sink(level, tag, line);
        return;
    }
    std::fprintf(stderr, "[%s] %.*s: %.*s\n", LevelName(level), static_cast<int>(tag.size()),
                 tag.data(), static_cast<int>(line.size()), line.data());
}

}  // namespace vexor
