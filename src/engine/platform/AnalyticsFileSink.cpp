/*
 * Turns a usage event into one compact JSON line and appends it to a file. The LogEvent overloads
 * build the object with Event, serialize it with Line and hand the text to Append. They share the
 * descriptor _fd: -1 means closed, and after a failed open or write Append returns without doing
 * anything.
 */
#include "engine/platform/AnalyticsFileSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "common/Log.h"

namespace vexor::engine {
namespace {

using nlohmann::json;

// UTC with milliseconds, e.g. 2026-12-23T09:02:14.123Z.
std::string Timestamp() {
    auto now = std::chrono::system_clock::now();
    // Seconds and milliseconds come from the same clock reading, so they can't disagree:
    // 1700000000123 ms gives 1700000000 s and .123.
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    std::time_t seconds = static_cast<std::time_t>(millis.count() / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ",
                  static_cast<int>(millis.count() % 1000));
    return text;
}

json Event(std::string_view key) {
    return json{{"time", Timestamp()}, {"key", key}};
}

// The dump escapes newlines inside strings, so the one added here is the only one in the line.
std::string Line(const json& event) {
    // Invalid UTF-8 in a key would make the dump throw; replace it instead.
    return event.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace

AnalyticsFileSink::AnalyticsFileSink(std::filesystem::path file) : _file(std::move(file)) {
    std::error_code ec;
    if (_file.has_parent_path())
        std::filesystem::create_directories(_file.parent_path(), ec);
    // A folder that could not be made shows up here as a failed open. The mode 0600 applies only
    // when this call creates the file.
    _fd = ::open(_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (_fd < 0) {
        Log::Error("analytics", "cannot open ", _file.string(), ": ", std::strerror(errno),
                   "; events are dropped");
    }
}

AnalyticsFileSink::~AnalyticsFileSink() {
    if (_fd >= 0)
        ::close(_fd);
}

void AnalyticsFileSink::LogEvent(std::string_view key) {
    Append(Line(Event(key)));
}

void AnalyticsFileSink::LogEvent(std::string_view key, std::string_view parameter,
                                 std::string_view value) {
    json event = Event(key);
    event["parameter"] = parameter;
    event["value"] = value;
    Append(Line(event));
}

void AnalyticsFileSink::LogEvent(std::string_view key, std::string_view parameter, int value) {
    json event = Event(key);
    event["parameter"] = parameter;
    event["value"] = value;
    Append(Line(event));
}

void AnalyticsFileSink::Append(const std::string& line) {
    if (_fd < 0)
        return;
    // O_APPEND keeps a whole line together even with another writer.
    std::size_t done = 0;
    while (done < line.size()) {
        // A write may take only part of the line; the next round sends the rest, starting at done.
        ssize_t written = ::write(_fd, line.data() + done, line.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            Log::Error("analytics", "cannot write ", _file.string(), ": ", std::strerror(errno),
                       "; events are dropped");
            ::close(_fd);
            // Giving up the descriptor makes this the last attempt, so a full disk is logged once
            // and not for every event.
            _fd = -1;
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace vexor::engine
