/*
 * Checks which usage keys the request log reports for the packets the client builds. Each case
 * calls one PacketHelper builder; the RequestAnalytics installed as its request log turns the call
 * into keys, and a recording sink stores them in the test's vector for comparison. Sink and log
 * are installed globally, so both are set before the first case and cleared after the last.
 */
#include "app/RequestAnalytics.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Analytics.h"
#include "protocol/PacketHelper.h"

namespace vexor::app {
namespace {

// Keeps only the key of an event. The parameters of the longer overloads are dropped, so the test
// makes no statement about them.
class RecordingAnalytics : public engine::AnalyticsSink {
  public:
    explicit RecordingAnalytics(std::vector<std::string>& keys) : _keys(keys) {}
    void LogEvent(std::string_view key) override { _keys.emplace_back(key); }
    void LogEvent(std::string_view key, std::string_view, std::string_view) override {
        _keys.emplace_back(key);
    }
    void LogEvent(std::string_view key, std::string_view, int) override { _keys.emplace_back(key); }

  private:
    std::vector<std::string>& _keys;
};

// What the installed log makes of each builder the player's intents use;
// with no game connection the request is dropped but still counted.
TEST(RequestAnalytics, EachRequestLogsItsUsageKey) {
    std::vector<std::string> keys;
    engine::Analytics::SetSink(std::make_unique<RecordingAnalytics>(keys));
    protocol::PacketHelper::SetRequestLog(std::make_unique<RequestAnalytics>());
    using P = protocol::PacketHelper;
    struct Case {
        std::function<void()> send;
        std::vector<std::string> keys;
    };
    // An empty key list is an expectation as well: that request must log nothing.
    const Case cases[] = {
        {[] { P::SendEnterVent(3); }, {"enter_vent_3"}},
        {[] { P::SendNavigateToVent(12); }, {"navigate_to_vent_12"}},
        {[] { P::SendExitVent(0); }, {"exit_vent_0"}},
        {[] { P::SendKillPlayer(4); }, {"kill_player_4"}},
        {[] { P::SendSabotage(9); }, {"sabotage_start_9"}},
        {[] { P::SendEmergencyMeeting(2); }, {"meeting_call_emergency"}},
        {[] { P::SendReportDeadbody(5); }, {"meeting_call_report"}},
        {[] { P::SendChatMessage(2, "hi"); }, {"meeting_messages"}},
        {[] { P::SendVote(1, 255); }, {"meeting_votes"}},
        {[] { P::SendJoinMatch("QX7K2M"); }, {}},
        {[] { P::SendKickPlayer(7); }, {}},
        {[] { P::SendStartTask(6); }, {}},
        {[] { P::SendPlayerHatPetCustomize(1, 2); }, {}},
        {[] { P::SendSabotageEndTask(2, 22); }, {}},
        {[] { P::SendCameraAccess(); }, {}},
    };
    for (const auto& c : cases) {
        // Starting each case empty makes the comparison exact, so a second key from the same
        // request fails it.
        keys.clear();
        c.send();
        EXPECT_EQ(keys, c.keys);
    }
    protocol::PacketHelper::SetRequestLog(nullptr);
    // The sink refers to the local vector and must not stay installed once the test returns.
    engine::Analytics::SetSink(nullptr);
}

}  // namespace
}  // namespace vexor::app
