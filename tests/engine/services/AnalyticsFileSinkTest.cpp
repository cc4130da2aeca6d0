/*
 * Writes analytics events through the file sink, then reads the file back and parses it line by
 * line as JSON. Lines turns the file into JSON values and IsTimestamp checks the shape of each
 * time field. One test closes a sink and opens another on the same file to show that events are
 * appended; the other installs a sink that cannot open its file and counts the log lines.
 */
#include "engine/platform/AnalyticsFileSink.h"

#include <gtest/gtest.h>

#include <cctype>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "TestDirectory.h"

namespace vexor::engine {
namespace {

using nlohmann::json;
using testing::ReadFile;
using testing::TestDirectory;

// 2026-12-23T09:02:14.123Z: 'd' marks a digit.
bool IsTimestamp(const std::string& text) {
    // This checks shape, not range: a month of 99 would pass.
    const std::string pattern = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (text.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool ok = pattern[i] == 'd' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0
                                    : text[i] == pattern[i];
        if (!ok)
            return false;
    }
    return true;
}

std::vector<json> Lines(const std::filesystem::path& file) {
    std::vector<json> lines;
    std::istringstream in(ReadFile(file));
    for (std::string line; std::getline(in, line);) {
        // With exceptions off, a malformed line becomes a discarded value instead of throwing, and
        // the is_object check then fails for it.
        lines.push_back(json::parse(line, nullptr, false));
    }
    return lines;
}

TEST(AnalyticsFileSink, EachEventIsOneJsonLine) {
    TestDirectory dir;
    // Nothing here creates the data folder, so the sink has to do so for IsOpen to hold.
    auto file = dir / "data" / std::string(AnalyticsFileSink::kFileName);
    {
        AnalyticsFileSink sink(file);
        ASSERT_TRUE(sink.IsOpen());
        sink.LogEvent("play_clicked");
        sink.LogEvent("game_start", "players", 7);
        sink.LogEvent("kill_player_3", "room", "AB\"C\nD");
        // The last two bytes are not valid UTF-8. The line must still parse, and the check below
        // looks just at the three readable letters, leaving open what replaces the rest.
        sink.LogEvent(std::string("bad\xff\xfe", 5));
    }
    AnalyticsFileSink reopened(file);
    reopened.LogEvent("meeting_votes");

    std::vector<json> lines = Lines(file);
    ASSERT_EQ(lines.size(), 5u) << "appended, not truncated";
    for (const json& line : lines) {
        ASSERT_TRUE(line.is_object()) << "every line parses";
        EXPECT_TRUE(IsTimestamp(line.value("time", ""))) << line.dump();
    }
    EXPECT_EQ(lines[0]["key"], "play_clicked");
    EXPECT_FALSE(lines[0].contains("parameter"));
    EXPECT_EQ(lines[1]["parameter"], "players");
    EXPECT_EQ(lines[1]["value"], 7);
    EXPECT_EQ(lines[2]["value"], "AB\"C\nD");
    EXPECT_EQ(lines[3]["key"].get<std::string>().substr(0, 3), "bad");
    EXPECT_EQ(lines[4]["key"], "meeting_votes");
}

TEST(AnalyticsFileSink, AnUnopenableFileIsReportedOnceAndEventsAreDropped) {
    TestDirectory dir;
    // A directory sits where the file should go, so opening it for writing fails.
    std::filesystem::create_directory(dir / "analytics.jsonl");
    testing::CapturedLog log;
    Analytics::SetSink(std::make_unique<AnalyticsFileSink>(dir / "analytics.jsonl"));
    Analytics::Sink()->LogEvent("play_clicked");
    Analytics::Sink()->LogEvent("create_clicked", "players", 1);
    // The sink is global, so it is removed before the next test can log to it.
    Analytics::SetSink(nullptr);
    EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
}  // namespace vexor::engine
