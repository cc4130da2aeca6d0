// The players' chat server link: from the command line, else the config
// file, and only as a web address.

#include "app/CommandLine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vexor::app {
namespace {

namespace fs = std::filesystem;

// Writes a config file for each case, parses a command line that names it and checks the link that
// ResolveChatServer yields. The flag wins over the file. An unusable value in the file still lets
// parsing succeed and leaves the link empty, whereas an unusable value in the flag makes parsing
// itself fail.
TEST(CommandLine, TheChatServerLinkIsAWebAddressFromTheFlagOrTheConfig) {
    const fs::path dir =
        fs::temp_directory_path() / ("vexor-chat-link-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path config = dir / "client.json";

    struct Case {
        const char* flag;  // null: none given
        const char* file;  // the config file's text
        const char* link;  // what the run uses
    };
    const Case cases[] = {
        {nullptr, R"({"chatServer": "https://chat.example.org/x"})", "https://chat.example.org/x"},
        {"http://lan.chat/y", R"({"chatServer": "https://chat.example.org/x"})",
         "http://lan.chat/y"},
        {nullptr, R"j({"chatServer": "javascript:alert(1)"})j", ""},
        {nullptr, R"({"chatServer": "https://chat.example.org/a b"})", ""},
        {nullptr, R"({"chatServer": 7})", ""},
        {nullptr, R"({"router": {"host": "h"}})", ""},
        {nullptr, "not json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the parser opens the file; opening it also drops the previous case's text.
        std::ofstream(config) << c.file;
        std::vector<std::string> args = {"--config", config.string()};
        if (c.flag) {
            args.push_back("--chat-server");
            args.push_back(c.flag);
        }
        // The views point into the strings of args, so they are made only after the last
        // push_back, which could move those strings.
        const std::vector<std::string_view> views(args.begin(), args.end());
        auto options = ParseCommandLine(views);
        ASSERT_TRUE(options) << options.error();
        EXPECT_EQ(ResolveChatServer(options.value()), c.link);
    }
    // No config is given here, so the refusal can only come from the flag's value: a wrong scheme
    // or a space in the address.
    for (const char* bad : {"ftp://chat.example.org", "https://a b", "file:///etc/passwd"}) {
        const std::vector<std::string_view> args = {"--chat-server", bad};
        EXPECT_FALSE(ParseCommandLine(args)) << bad;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vexor::app
