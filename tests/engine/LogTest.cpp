/*
 * Checks that Log joins its arguments into one line and keeps lines below the minimum level from
 * the sink.
 */
#include "common/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vexor::Log;
using vexor::LogLevel;

TEST(Log, SinkReceivesJoinedPartsAboveMinLevel) {
    std::vector<std::string> lines;
    Log::SetSink([&](LogLevel, std::string_view tag, std::string_view line) {
        lines.push_back(std::string(tag) + ":" + std::string(line));
    });
    Log::SetMinLevel(LogLevel::Info);
    Log::Debug("t", "hidden");
    Log::Info("t", "port ", 8080, " up");
    // The sink refers to the local vector.
    Log::SetSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "t:port 8080 up");
}
