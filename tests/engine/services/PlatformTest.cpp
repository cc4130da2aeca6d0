/*
 * Checks the facts the engine takes from its host: a stored device id, the language, the data
 * directory, the memory size and the services used without a display. Inputs are steered through
 * temporary settings files and environment variables, so results do not depend on the machine,
 * except for the memory test, which compares with the kernel's own figure.
 */
#include "engine/platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "TestDirectory.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/platform/Settings.h"

namespace vexor::engine {
namespace {

using testing::TestDirectory;

TEST(Platform, DeviceIdIsMadeOnceAndSurvivesRestarts) {
    TestDirectory dir;
    std::string first;
    {
        // The inner scope ends this store before the file is opened again, so the second store has
        // to find the id on disk.
        Settings settings(dir / "settings.json");
        first = Platform::DeviceId(settings);
        EXPECT_EQ(first.size(), 32u);
        EXPECT_EQ(Platform::DeviceId(settings), first);
    }
    Settings restarted(dir / "settings.json");
    EXPECT_EQ(Platform::DeviceId(restarted), first);

    TestDirectory otherMachine;
    Settings other(otherMachine / "settings.json");
    EXPECT_NE(Platform::DeviceId(other), first);
}

TEST(Platform, MalformedStoredDeviceIdIsReplaced) {
    testing::CapturedLog log;
    // The last value has the right length but upper-case digits, and is replaced as well, since
    // ids use lower-case hex.
    for (const char* stored : {"", "not-an-id", "0123456789ABCDEF0123456789ABCDEF"}) {
        Settings settings;
        settings.SetString(Platform::kDeviceIdKey, stored);
        std::string id = Platform::DeviceId(settings);
        EXPECT_NE(id, stored);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        EXPECT_EQ(settings.GetString(Platform::kDeviceIdKey), id);
    }
    EXPECT_EQ(log.lines.size(), 2u) << "an empty value is simply absent";
}

TEST(Platform, LanguageComesFromTheLocaleEnvironment) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    // The first non-empty variable wins, in the order LC_ALL, LC_MESSAGES, LANG. The part before
    // the underscore is taken in lower case, so "pt_BR.UTF-8" gives "pt". Names that do not begin
    // with a two-letter code fall back to "en".
    const Case cases[] = {
        {nullptr, nullptr, "pt_BR.UTF-8", "pt"},
        {nullptr, nullptr, "ru_RU", "ru"},
        {nullptr, "es_ES.UTF-8", "de_DE.UTF-8", "es"},
        {"fr_FR@euro", "es_ES", "de_DE", "fr"},
        {"", nullptr, "RU", "ru"},
        {nullptr, nullptr, "C.UTF-8", "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, "x1_YZ", "en"},
        {nullptr, nullptr, "toolong_XX", "en"},
        {nullptr, nullptr, nullptr, "en"},
    };
    for (const Case& c : cases) {
        testing::ScopedEnv all("LC_ALL", c.all);
        testing::ScopedEnv messages("LC_MESSAGES", c.messages);
        testing::ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(Platform::Language(), c.expected) << (c.lang ? c.lang : "(none)");
    }
}

TEST(Platform, DataDirectoryFollowsDataDirThenXdgThenHome) {
    testing::ScopedEnv home("HOME", "/home/agent");
    {
        testing::ScopedEnv xdg("XDG_DATA_HOME", "/xdg");
        // A directory passed in is used as it is, while one from the environment gets "vexor"
        // appended.
        EXPECT_EQ(Platform::DataDirectory("/data"), "/data");
        EXPECT_EQ(Platform::DataDirectory(), "/xdg/vexor");
    }
    // A relative path is ignored, and the lookup goes on to HOME.
    testing::ScopedEnv xdg("XDG_DATA_HOME", "relative");
    EXPECT_EQ(Platform::DataDirectory(), "/home/agent/.local/share/vexor");
}

TEST(Platform, FactsForLinux) {
    EXPECT_EQ(Platform::Code(), 5);
    EXPECT_FALSE(Platform::Version().empty());

    // The same number /proc/meminfo reports, in megabytes.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    // Reads the first word of a line and skips the rest, stopping with the stream just before the
    // number. If the key never turns up, the number stays 0 and the assertion below fails.
    while (meminfo >> key && key != "MemTotal:")
        meminfo.ignore(256, '\n');
    meminfo >> kilobytes;
    ASSERT_GT(kilobytes, 0u);
    // The tolerance of one megabyte allows for rounding to a whole number.
    EXPECT_NEAR(static_cast<double>(Platform::MemoryMegabytes()), kilobytes / 1024.0, 1.0);
}

TEST(Platform, HeadlessServicesKeepTheClipboardAndLogAddresses) {
    PlatformHeadless headless;
    EXPECT_EQ(headless.ClipboardText(), "");
    EXPECT_TRUE(headless.SetClipboardText("ABCDE"));
    EXPECT_EQ(headless.ClipboardText(), "ABCDE");

    testing::CapturedLog log;
    EXPECT_TRUE(headless.OpenUrl("https://example.org/privacy"));
    ASSERT_EQ(headless.OpenedUrls().size(), 1u);
    EXPECT_EQ(log.lines.size(), 1u);

    EXPECT_FALSE(headless.QuitRequested());
    headless.RequestQuit();
    EXPECT_TRUE(headless.QuitRequested());

    // Without an installed backend the process-wide services are headless.
    EXPECT_NE(dynamic_cast<PlatformHeadless*>(&PlatformServices::Current()), nullptr);
}

}  // namespace
}  // namespace vexor::engine
