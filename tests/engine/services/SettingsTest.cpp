/*
 * Tests a key-value store kept as a JSON file, mostly by writing through one store and reading the
 * result through a second one opened on the same path. Other tests prepare damaged, oversized or
 * unwritable files first and check what is still readable, what is logged and what the next save
 * leaves in the directory. Log capture starts before the store is opened where messages from
 * loading matter. A value whose write fails is still expected to be readable from the store that
 * took it.
 */
#include "engine/platform/Settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "TestDirectory.h"
#include "engine/platform/Platform.h"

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
    // The quotes, the angle brackets and the non-ASCII letter must come back unchanged from the
    // escaping done on the way to disk.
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
    // The columns give the answers as int, float, string and bool, where -1, "-" and false are the
    // fallbacks. Nothing is converted: the int 5 is not read as 5.0, nor the text "7" as a number.
    // 99999999999 does not fit an int and gives the fallback instead of a truncated value.
    const Case cases[] = {
        {"int", 5, -1, "-", false},       {"float", -1, 2.5f, "-", false},
        {"string", -1, -1, "7", false},   {"bool", -1, -1, "-", true},
        {"list", -1, -1, "-", false},     {"huge", -1, -1, "-", false},
        {"negative", -3, -1, "-", false},
    };
    for (const Case& c : cases) {
        // A value of another type still counts as present, although the getter answers as if it
        // were missing.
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
    // The list has no getter, yet it must survive a rewrite caused by another key.
    EXPECT_NE(ReadFile(dir / "settings.json").find("\"list\""), std::string::npos);
}

// What a damaged file must not cost: the device and the account. Each case
// keeps them and leaves the file as it was beside it, as settings.json.bad.
TEST(Settings, ADamagedFileLosesOnlyTheDamagedValueAndIsKeptBesideBeforeTheRewrite) {
    // 32 lower-case hex digits, a form Platform::DeviceId accepts. A malformed id would be
    // replaced, and the check below would fail for the wrong reason.
    const std::string device = std::string(32, 'a');
    // Opens the object and leaves it open, so each case can add its damage after the two values
    // that have to survive.
    const std::string head = R"({"device_id": ")" + device + R"(", "user_id": "u-7", )";
    struct Case {
        const char* what;
        std::string content;
        const char* key;   // answers its default, read as `type`
        char type;         // i(nt), I(nt of 30/60), s(tring), b(ool), f(loat)
        const char* kept;  // a key after the damage that survives, or null
    };
    // A number at the very end of a cut file is dropped, because the 6 may be the start of 60. A
    // text or a list that is cut off is dropped too, while the complete values before it stay.
    // With garbage after the object nothing inside is lost, so display_name is merely absent.
    // 1e300 is a valid number but beyond the largest float, about 3.4e38.
    const Case cases[] = {
        {"bad UTF-8 in the name", head + "\"display_name\": \"Zo\xC3\", \"FPS\": 60}",
         "display_name", 's', "FPS"},
        {"overlong UTF-8 in the name", head + "\"display_name\": \"\xC0\xAF\", \"FPS\": 60}",
         "display_name", 's', "FPS"},
        {"cut off after a number", head + R"("FPS": 6)", "FPS", 'i', nullptr},
        {"cut off in a text", head + R"("FPS": 60, "display_name": "An)", "display_name", 's',
         "FPS"},
        {"cut off in a list", head + R"("FPS": 60, "list": [1, 2)", "list", 's', "FPS"},
        {"garbage after the object", head + R"("FPS": 60} trailing)", "display_name", 's', "FPS"},
        {"FPS as text", head + R"("FPS": "60", "MuteSound": 1})", "FPS", 'i', "MuteSound"},
        {"mute as a bool", head + R"("MuteSound": true, "FPS": 60})", "MuteSound", 'i', "FPS"},
        {"name as a number", head + R"("display_name": 5, "FPS": 60})", "display_name", 's', "FPS"},
        {"volume as text", head + R"("volume": "loud", "FPS": 60})", "volume", 'f', "FPS"},
        {"volume beyond a float", head + R"("volume": 1e300, "FPS": 60})", "volume", 'f', "FPS"},
        {"flag as a number", head + R"("RateUsDone": 1, "FPS": 60})", "RateUsDone", 'b', "FPS"},
        {"huge FPS", head + R"("FPS": 2147483647, "MuteSound": 1})", "FPS", 'I', "MuteSound"},
        {"FPS beyond an int", head + R"("FPS": 99999999999, "MuteSound": 1})", "FPS", 'i',
         "MuteSound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDirectory dir;
        WriteFile(dir / "settings.json", c.content);
        CapturedLog log;
        Settings settings(dir / "settings.json");
        switch (c.type) {
            case 'i':
                EXPECT_EQ(settings.GetInt(c.key, 30), 30);
                break;
            case 'I':
                // 2147483647 still fits an int, so a plain GetInt would return it. The list of
                // accepted values is what turns it into 30.
                EXPECT_EQ(settings.GetIntOf(c.key, 30, {30, 60}), 30);
                break;
            case 's':
                EXPECT_EQ(settings.GetString(c.key, "-"), "-");
                break;
            case 'b':
                EXPECT_FALSE(settings.GetBool(c.key, false));
                break;
            case 'f':
                EXPECT_EQ(settings.GetFloat(c.key, 0.5f), 0.5f);
                break;
        }
        EXPECT_EQ(Platform::DeviceId(settings), device);
        EXPECT_EQ(settings.GetString("user_id"), "u-7");
        if (c.kept) {
            EXPECT_TRUE(settings.HasKey(c.kept));
        }
        // Checked after the getters, so a message counts whether it came from loading the file or
        // from reading a value.
        EXPECT_FALSE(log.lines.empty()) << "the damage is said";

        // This first change rewrites the file, so the copy beside it has to hold the original
        // bytes, damage included.
        ASSERT_TRUE(settings.SetInt("NumberOfGamesPlayed", 1));
        EXPECT_EQ(ReadFile(dir / "settings.json.bad"), c.content);
        Settings reread(dir / "settings.json");
        EXPECT_EQ(reread.GetString("device_id"), device);
        EXPECT_EQ(reread.GetString("user_id"), "u-7");
        EXPECT_EQ(reread.GetInt("NumberOfGamesPlayed"), 1);
        if (c.kept) {
            EXPECT_TRUE(reread.HasKey(c.kept));
        }
    }
}

// A file the store cannot read is not silently replaced: it moves aside.
TEST(Settings, AFileTooLargeToReadIsMovedAsideBeforeTheRewrite) {
    TestDirectory dir;
    // The padding is 2 << 20, or 2097152 characters.
    const std::string huge = R"({"user_id": "u-7", "pad": ")" + std::string(2 << 20, 'x') + "\"}";
    WriteFile(dir / "settings.json", huge);
    CapturedLog log;
    Settings settings(dir / "settings.json");
    // The user id stands at the very start of the text but is still absent: a file over the limit
    // is not read in part.
    EXPECT_FALSE(settings.HasKey("user_id"));
    ASSERT_TRUE(settings.SetInt("FPS", 60));
    EXPECT_EQ(ReadFile(dir / "settings.json.bad"), huge);
    EXPECT_EQ(Settings(dir / "settings.json").GetInt("FPS"), 60);
}

TEST(Settings, AWholeFileIsNotKeptBesideAndInMemoryTextReadsLikeAFile) {
    TestDirectory dir;
    WriteFile(dir / "settings.json", R"({"FPS": 60, "nested": {"a": [1, {"b": "c"}]}})");
    CapturedLog log;
    Settings settings(dir / "settings.json");
    EXPECT_EQ(settings.GetIntOf("FPS", 30, {30, 60}), 60);
    ASSERT_TRUE(settings.SetInt("MuteSound", 1));
    EXPECT_TRUE(log.lines.empty());
    // There is no settings.json.bad, since a copy is kept only for a file that had something wrong
    // with it.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"settings.json"});
    // The searched text includes the space after the colon, so this also fixes the spacing the
    // writer uses.
    EXPECT_NE(ReadFile(dir / "settings.json").find(R"("b": "c")"), std::string::npos);

    // The byte C3 opens a two-byte UTF-8 character, but a quote follows it. The name is dropped
    // and FPS before it is kept.
    auto text = Settings::FromText("{\"FPS\": 60, \"display_name\": \"Zo\xC3\"}");
    EXPECT_EQ(text->GetInt("FPS"), 60);
    EXPECT_FALSE(text->HasKey("display_name"));
    EXPECT_TRUE(text->SetInt("FPS", 30)) << "in memory: nothing to write";
}

TEST(Settings, IntsAreBroughtToWhatTheGameAccepts) {
    auto settings = Settings::FromText(R"({"low": -5, "high": 900, "ok": 3, "text": "3"})");
    // GetIntIn moves a number to the nearer end of the range: -5 becomes 0 and 900 becomes 10. The
    // fallback 1 is for values that are absent or not ints.
    EXPECT_EQ(settings->GetIntIn("low", 1, 0, 10), 0);
    EXPECT_EQ(settings->GetIntIn("high", 1, 0, 10), 10);
    EXPECT_EQ(settings->GetIntIn("ok", 1, 0, 10), 3);
    EXPECT_EQ(settings->GetIntIn("text", 1, 0, 10), 1);
    EXPECT_EQ(settings->GetIntIn("absent", 1, 0, 10), 1);
    // GetIntOf does not look for the nearest accepted value. 3 is not in the list, so the fallback
    // is returned.
    EXPECT_EQ(settings->GetIntOf("ok", 30, {30, 60}), 30);
    EXPECT_EQ(settings->GetIntOf("absent", 30, {30, 60}), 30);
}

// Run as root, a mode does not stop a write: a folder under a plain file does.
TEST(Settings, AFolderThatCannotBeWrittenIsSaidOnceWithWhatItMeans) {
    TestDirectory dir;
    std::filesystem::path file = dir / "ro" / "settings.json";
    if (::geteuid() == 0) {
        WriteFile(dir / "ro", "a file, not a folder");
    } else {
        // Mode 0500 lets the owner list and enter the folder but not create files in it. It is
        // opened up again at the end of the test so that the directory can be cleaned up.
        std::filesystem::create_directory(dir / "ro");
        ::chmod((dir / "ro").c_str(), 0500);
    }
    CapturedLog log;
    Settings settings(file);
    EXPECT_FALSE(settings.SetString("device_id", std::string(32, 'b')));
    EXPECT_FALSE(settings.SetString("user_id", "u-1"));
    EXPECT_FALSE(settings.SetInt("FPS", 60));
    // Three setters failed, but the message appears once for the store and not once per write.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("will not be kept after this run"), std::string::npos)
        << log.lines[0];
    EXPECT_EQ(settings.GetString("user_id"), "u-1") << "this run still has it";
    ::chmod((dir / "ro").c_str(), 0700);
}

TEST(Settings, CorruptOrUnreadableFileGivesDefaultsAndIsReplacedByTheNextSave) {
    // The last text has a zero byte inside, so its length is passed explicitly; a plain C string
    // would end there. The 8 bytes are the seven written ones and the literal's own terminator.
    const std::string contents[] = {"{\"FPS\": 6", "not json", "[1, 2]",
                                    "\"text\"",    "",         std::string("{\"a\":\0}", 8)};
    for (const std::string& content : contents) {
        TestDirectory dir;
        WriteFile(dir / "settings.json", content);
        CapturedLog log;
        Settings settings(dir / "settings.json");
        EXPECT_EQ(log.lines.size(), 1u) << "one line for " << content;
        // The first text breaks off after "FPS": 6, and that 6 must not be taken as the value.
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
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write returns an error that the store can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Leaves room for 8 bytes more than the present file, while the new value alone needs 200, so
    // the write cannot finish. Only the soft limit is lowered, because an unprivileged process may
    // raise that again up to the hard limit.
    small.rlim_cur = before.size() + 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    CapturedLog log;
    // The result is kept and checked after the limit is lifted. The limit holds for the whole
    // process and could also cut off what the test itself writes to a file.
    bool stored = settings.SetString("user_id", std::string(200, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(stored);
    EXPECT_EQ(log.lines.size(), 1u);
    // An unchanged file means the new text was not written over the old one in place.
    EXPECT_EQ(ReadFile(dir / "settings.json"), before);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(settings.GetString("user_id").size(), 200u);
}

TEST(Settings, RefusesNonFiniteFloatsAndSkipsUnchangedWrites) {
    TestDirectory dir;
    Settings settings(dir / "settings.json");
    CapturedLog log;
    EXPECT_FALSE(settings.SetFloat("volume", std::numeric_limits<float>::infinity()));
    // A refused value is not kept in memory either, unlike a valid value whose write failed.
    EXPECT_FALSE(settings.HasKey("volume"));

    ASSERT_TRUE(settings.SetInt("FPS", 30));
    // With the file gone, a skipped write can be seen: setting 30 again must not bring the file
    // back.
    std::filesystem::remove(dir / "settings.json");
    EXPECT_TRUE(settings.SetInt("FPS", 30));
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.json")) << "no change, no write";
    // The number is equal, but an int becomes a float, which the getters tell apart, so it has to
    // be written.
    EXPECT_TRUE(settings.SetFloat("FPS", 30));
    EXPECT_TRUE(std::filesystem::exists(dir / "settings.json")) << "a type change is a change";
}

TEST(Settings, DefaultFileFollowsDataDirThenXdgThenHome) {
    ScopedEnv home("HOME", "/home/agent");
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
        // A directory passed in gets just the file name, while the environment's directories get a
        // "vexor" folder as well.
        EXPECT_EQ(Settings::DefaultFile("/data"), "/data/settings.json");
        EXPECT_EQ(Settings::DefaultFile(), "/xdg/vexor/settings.json");
    }
    {
        // A relative path is passed over in favour of HOME, just as when the variable is unset.
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/dir");
        EXPECT_EQ(Settings::DefaultFile(), "/home/agent/.config/vexor/settings.json");
    }
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(Settings::DefaultFile(), "/home/agent/.config/vexor/settings.json");
}

TEST(Settings, SavingCreatesMissingDirectories) {
    TestDirectory dir;
    // Neither "config" nor "vexor" exists yet, so the first save has to create two levels.
    Settings settings(dir / "config" / "vexor" / "settings.json");
    EXPECT_TRUE(settings.SetInt("FPS", 60));
    EXPECT_EQ(Settings(dir / "config" / "vexor" / "settings.json").GetInt("FPS"), 60);
}

}  // namespace
}  // namespace vexor::engine
