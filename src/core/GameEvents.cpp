/*
 * Forwards usage events to the analytics sink, which is looked up afresh on each call, so a sink
 * installed later receives the calls that follow while earlier ones are lost.
 */
#include "core/GameEvents.h"

#include "engine/platform/Analytics.h"

namespace vexor::core {

void GameEvents::LogAnalyticsEvent(std::string_view key) {
    if (auto* sink = engine::Analytics::Sink())
        sink->LogEvent(key);
}

void GameEvents::LogAnalyticsEvent(std::string_view key, std::string_view parameter,
                                   std::string_view value) {
    if (auto* sink = engine::Analytics::Sink())
        sink->LogEvent(key, parameter, value);
}

void GameEvents::LogAnalyticsEvent(std::string_view key, std::string_view parameter, int value) {
    if (auto* sink = engine::Analytics::Sink())
        sink->LogEvent(key, parameter, value);
}

}  // namespace vexor::core
