#pragma once

#include <string_view>

namespace vexor::core {

// Usage reporting: each call goes unchanged to the engine's analytics sink
// (dropped while none is installed). Keys are listed in AnalyticsKeys.h.
class GameEvents {
  public:
    static void LogAnalyticsEvent(std::string_view key);
    static void LogAnalyticsEvent(std::string_view key, std::string_view parameter,
                                  std::string_view value);
    static void LogAnalyticsEvent(std::string_view key, std::string_view parameter, int value);
};

}  // namespace vexor::core
