#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace vexor {

enum class LogLevel { Debug, Info, Warning, Error };

// "debug", "info", "warning" or "error", as log lines print it.
const char* LevelName(LogLevel level);

// The one logging facade: every subsystem logs through it, never printf.
// The sink defaults to stderr; tests and tools may replace it.
class Log {
  public:
    using Sink = std::function<void(LogLevel, std::string_view tag, std::string_view line)>;

    static void SetSink(Sink sink);
    static void SetMinLevel(LogLevel level);
    static bool Enabled(LogLevel level);
    static void Write(LogLevel level, std::string_view tag, std::string_view line);

    template <typename... Parts>
    static void Debug(std::string_view tag, const Parts&... parts) {
        Emit(LogLevel::Debug, tag, parts...);
    }
    template <typename... Parts>
    static void Info(std::string_view tag, const Parts&... parts) {
        Emit(LogLevel::Info, tag, parts...);
    }
    template <typename... Parts>
    static void Warning(std::string_view tag, const Parts&... parts) {
        Emit(LogLevel::Warning, tag, parts...);
    }
    template <typename... Parts>
    static void Error(std::string_view tag, const Parts&... parts) {
        Emit(LogLevel::Error, tag, parts...);
    }

  private:
    template <typename... Parts>
    static void Emit(LogLevel level, std::string_view tag, const Parts&... parts) {
        if (!Enabled(level))
            return;
        std::ostringstream out;
        (out << ... << parts);
        Write(level, tag, out.str());
    }
};

}  // namespace vexor
