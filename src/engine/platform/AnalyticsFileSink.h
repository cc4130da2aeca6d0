#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/platform/Analytics.h"

namespace vexor::engine {

// Usage events as JSON lines appended to a file, one object per event:
//   {"time":"2026-12-23T09:02:14.123Z","key":"game_start","parameter":"players","value":5}
// ("parameter" and "value" only for events that have one). Each line goes
// out in one write as the event happens. A file that cannot be opened is
// reported once; its events are dropped.
class AnalyticsFileSink final : public AnalyticsSink {
  public:
    static constexpr std::string_view kFileName = "analytics.jsonl";

    explicit AnalyticsFileSink(std::filesystem::path file);
    ~AnalyticsFileSink() override;
    AnalyticsFileSink(const AnalyticsFileSink&) = delete;
    AnalyticsFileSink& operator=(const AnalyticsFileSink&) = delete;

    const std::filesystem::path& File() const { return _file; }
    bool IsOpen() const { return _fd >= 0; }

    void LogEvent(std::string_view key) override;
    void LogEvent(std::string_view key, std::string_view parameter,
                  std::string_view value) override;
    void LogEvent(std::string_view key, std::string_view parameter, int value) override;

  private:
    void Append(const std::string& line);

    std::filesystem::path _file;
    int _fd = -1;
};

}  // namespace vexor::engine
