#pragma once

#include <memory>
#include <string_view>

namespace vexor::engine {

// Where usage events go: named events with at most one parameter.
class AnalyticsSink {
  public:
    virtual ~AnalyticsSink() = default;
    virtual void LogEvent(std::string_view key) = 0;
    virtual void LogEvent(std::string_view key, std::string_view parameter,
                          std::string_view value) = 0;
    virtual void LogEvent(std::string_view key, std::string_view parameter, int value) = 0;
};

// The process-wide sink; null until the application installs one (events are
// then dropped). Main thread only.
class Analytics {
  public:
    static void SetSink(std::unique_ptr<AnalyticsSink> sink);
    static AnalyticsSink* Sink();
};

}  // namespace vexor::engine
