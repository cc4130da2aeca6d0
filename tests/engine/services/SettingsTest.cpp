#include "engine/platform/Settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "TestDirectory.h"

namespace vexor::engine {
namespace {

using testing::CapturedLog;
using testing::ReadFile;
using testing::ScopedEnv;
using testing::TestDirectory;
using testing::WriteFile;

TEST(Settings, ValuesOfEveryTypeAreOnDiskWhenTheSetterReturns) {
    TestDirectory dir;
    Settings settings(dir / "settings.json");
    EXPECT_TRUE(settings.SetInt("FPS", 60));
    EXPECT_TRUE(settings.SetFloat("volume", 0.3f));
    EXPECT_TRUE(settings.SetString("display_name", "Zoë \"Z\" <b>"));
    EXPECT_TRUE(settings.SetBool("RateUsDone", true));
    EXPECT_TRUE(settings.SetInt("gone", 1));
    EXPECT_TRUE(settings.DeleteKey("gone"));

    // A second reader while the first is still alive: nothing waits for a
    // destructor or a flush.
    Settings reread(dir / "settings.json");
    EXPECT_EQ(reread.GetInt("FPS"), 60);
    EXPECT_FLOAT_EQ(reread.GetFloat("volume"), 0.3f);
    EXPECT_EQ(reread.GetString("display_name"), "Zoë \"Z\" <b>");
    EXPECT_TRUE(reread.GetBool("RateUsDone"));
    EXPECT_FALSE(reread.HasKey("gone"));
    EXPECT_EQ(reread.GetInt("absent", 30), 30);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"settings.json"}) << "no temp file left";
}

TEST(Settings, AGetterOfAnotherTypeAnswersItsFallback) {
    TestDirectory dir;
    WriteFile(dir / "settings.json",
              R"({"int": 5, "float": 2.5, "string": "7", "bool": true, "list": [1, 2],
                  "huge": 99999999999, "negative": -3})");
    Settings settings(dir / "settings.json");
    struct Case {
        const char* key;
        int asInt;
        float asFloat;
        std::string asString;
        bool asBool;
    };
    const Case cases[] = {
        {"int", 5, -1, "-", false},       {"float", -1, 2.5f, "-", false},
        {"string", -1, -1, "7", false},   {"bool", -1, -1, "-", true},
        {"list", -1, -1, "-", false},     {"huge", -1, -1, "-", false},
        {"negative", -3, -1, "-", false},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(settings.HasKey(c.key)) << c.key;
        EXPECT_EQ(settings.GetInt(c.key, -1), c.asInt) << c.key;
        EXPECT_EQ(settings.GetFloat(c.key, -1), c.asFloat) << c.key;
        EXPECT_EQ(settings.GetString(c.key, "-"), c.asString) << c.key;
        EXPECT_EQ(settings.GetBool(c.key, false), c.asBool) << c.key;
    }

    // Replacing a value with another type, and keeping what no getter reads.
    EXPECT_TRUE(settings.SetString("int", "five"));
    EXPECT_EQ(settings.GetInt("int", -1), -1);
    Settings reread(dir / "settings.json");
    EXPECT_EQ(reread.GetString("int"), "five");
    EXPECT_NE(ReadFile(dir / "settings.json").find("\"list\""), std::string::npos);
}

TEST(Settings, CorruptOrUnreadableFileGivesDefaultsAndIsReplacedByTheNextSave) {
    const std::string contents[] = {"{\"FPS\": 6", "not json", "[1, 2]",
                                    "\"text\"",    "",         std::string("{\"a\":\0}", 8)};
    for (const std::string& content : contents) {
        TestDirectory dir;
        WriteFile(dir / "settings.json", content);
        CapturedLog log;
        Settings settings(dir / "settings.json");
        EXPECT_EQ(log.lines.size(), 1u) << "one line for " << content;
        EXPECT_EQ(settings.GetInt("FPS", 30), 30);
        EXPECT_TRUE(settings.SetInt("MuteSound", 1));
        Settings reread(dir / "settings.json");
        EXPECT_EQ(reread.GetInt("MuteSound"), 1);
        EXPECT_FALSE(reread.HasKey("FPS"));
    }

    TestDirectory dir;
    std::filesystem::create_directory(dir / "settings.json");  // unreadable as a file
    CapturedLog log;
    Settings settings(dir / "settings.json");
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_FALSE(settings.SetInt("FPS", 60)) << "cannot replace a directory";
    EXPECT_EQ(settings.GetInt("FPS"), 60) << "still kept in memory";
}

TEST(Settings, AFailedWriteLeavesTheOldFileIntactAndNoTempFile) {
    TestDirectory dir;
    Settings settings(dir / "settings.json");
    ASSERT_TRUE(settings.SetString("display_name", "Ana"));
    const std::string before = ReadFile(dir / "settings.json");

    // A file size limit makes the write itself fail half way.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = before.size() + 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    CapturedLog log;
    bool stored = settings.SetString("user_id", std::string(200, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(stored);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(ReadFile(dir / "settings.json"), before);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(settings.GetString("user_id").size(), 200u);
}

TEST(Settings, RefusesNonFiniteFloatsAndSkipsUnchangedWrites) {
    TestDirectory dir;
    Settings settings(dir / "settings.json");
    CapturedLog log;
    EXPECT_FALSE(settings.SetFloat("volume", std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(settings.HasKey("volume"));

    ASSERT_TRUE(settings.SetInt("FPS", 30));
    std::filesystem::remove(dir / "settings.json");
    EXPECT_TRUE(settings.SetInt("FPS", 30));
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.json")) << "no change, no write";
    EXPECT_TRUE(settings.SetFloat("FPS", 30));
    EXPECT_TRUE(std::filesystem::exists(dir / "settings.json")) << "a type change is a change";
}

TEST(Settings, DefaultFileFollowsDataDirThenXdgThenHome) {
    ScopedEnv home("HOME", "/home/agent");
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
        EXPECT_EQ(Settings::DefaultFile("/data"), "/data/settings.json");
        EXPECT_EQ(Settings::DefaultFile(), "/xdg/vexor/settings.json");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/dir");
        EXPECT_EQ(Settings::DefaultFile(), "/home/agent/.config/vexor/settings.json");
    }
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(Settings::DefaultFile(), "/home/agent/.config/vexor/settings.json");
}

TEST(Settings, SavingCreatesMissingDirectories) {
    TestDirectory dir;
    Settings settings(dir / "config" / "vexor" / "settings.json");
    EXPECT_TRUE(settings.SetInt("FPS", 60));
    EXPECT_EQ(Settings(dir / "config" / "vexor" / "settings.json").GetInt("FPS"), 60);
}

}  // namespace
}  // namespace vexor::engine
