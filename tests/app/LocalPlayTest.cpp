#include <gtest/gtest.h>

#include <string>

#include "app/LocalPlay.h"

namespace vexor::app {
namespace {

using Kind = PlayRequest::Kind;

// A local run without a window is a script's: it plays a public match on
// the fast timings and ends with it, whether the command line was bare or
// said --local; in a window the player picks in the menu at the normal pace.
// What the command line asked for stays.
TEST(LocalPlay, WhatALocalRunPlays) {
    struct Case {
        const char* name;
        bool window;
        Kind asked;
        std::string profile;
        Kind kind;
        std::string pace;
        bool exits;
    };
    const Case cases[] = {
        {"headless, nothing asked", false, Kind::None, "", Kind::Public, "fast", true},
        {"headless private room", false, Kind::Private, "", Kind::Private, "fast", true},
        {"headless at the normal pace", false, Kind::None, "normal", Kind::Public, "normal", true},
        {"window, nothing asked", true, Kind::None, "", Kind::None, "normal", false},
        {"window, a public match asked", true, Kind::Public, "fast", Kind::Public, "fast", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientOptions options;
        options.play.kind = c.asked;
        options.profile = c.profile;
        LocalPlay::Prepare(options, c.window);
        EXPECT_EQ(options.play.kind, c.kind);
        EXPECT_EQ(options.profile, c.pace);
        EXPECT_EQ(options.play.exitAfterGame, c.exits);
    }
}

}  // namespace
}  // namespace vexor::app
