/*
 * Checks that analytics events pass from GameEvents to the installed sink with key, parameter and
 * value unchanged. A recording sink turns each form, key alone, key with text and key with number,
 * into one line to compare.
 */
#include "core/GameEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/AnalyticsKeys.h"
#include "engine/platform/Analytics.h"

namespace vexor::core {
namespace {

class RecordingSink : public engine::AnalyticsSink {
  public:
    // The sink itself is handed over to Analytics, so it writes to a vector the test owns and can
    // still read after the sink is gone.
    explicit RecordingSink(std::vector<std::string>* lines) : _lines(lines) {}
    void LogEvent(std::string_view key) override { _lines->push_back(std::string(key)); }
    void LogEvent(std::string_view key, std::string_view parameter,
                  std::string_view value) override {
        // Text is quoted and numbers are not, so a line also shows which overload ran.
        _lines->push_back(std::string(key) + " " + std::string(parameter) + "=\"" +
                          std::string(value) + "\"");
    }
    void LogEvent(std::string_view key, std::string_view parameter, int value) override {
        _lines->push_back(std::string(key) + " " + std::string(parameter) + "=" +
                          std::to_string(value));
    }

  private:
    std::vector<std::string>* _lines;
};

TEST(GameEvents, EachFormReachesTheSinkUnchanged) {
    // Without a sink the events are dropped quietly.
    engine::Analytics::SetSink(nullptr);
    GameEvents::LogAnalyticsEvent(AnalyticsKeys::EnterLobby);

    std::vector<std::string> lines;
    engine::Analytics::SetSink(std::make_unique<RecordingSink>(&lines));
    GameEvents::LogAnalyticsEvent(AnalyticsKeys::EnterLobby);
    GameEvents::LogAnalyticsEvent("join_failed_room_full", AnalyticsKeys::JoinFailedRoomId, "r-7");
    GameEvents::LogAnalyticsEvent(AnalyticsKeys::GameStart, AnalyticsKeys::GameStartPlayers, 6);
    // The sink is global and points at the local lines, so it must be removed before the test
    // returns.
    engine::Analytics::SetSink(nullptr);

    EXPECT_EQ(lines,
              (std::vector<std::string>{"enter_lobby", "join_failed_room_full roomID=\"r-7\"",
                                        "game_start players=6"}));
}

}  // namespace
}  // namespace vexor::core
