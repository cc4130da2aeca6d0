/*
 * Tests a command-line parser driven by a table of options, and the number parser that goes with
 * it. The parsing tests run one shared table over a list of arguments through a helper that
 * returns both the outcome and the filled object, so they can check what was reported and what was
 * stored. Two tests look at text generated from a table: the full usage, and a synopsis too long
 * for one line. The last one calls the number parser directly, at the edges of its ranges and
 * types.
 */
#include "common/Options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace vexor {
namespace {

// The defaults of port and dir are not the empty values of their types, so a test can tell a field
// that was left alone from one that was cleared.
struct Tool {
    bool verbose = false;
    uint16_t port = 8080;
    std::string name;
    std::filesystem::path dir = "here";
    std::vector<std::string> inputs;
};

const OptionTable<Tool>& Table() {
    static const OptionTable<Tool> table(
        "tool",
        {
            {"--verbose", "", "say more", SwitchOn(&Tool::verbose)},
            {"--port", "P", "the port (default 8080)",
             Number<Tool, uint16_t>(&Tool::port, 1, 65535)},
            {"--name", "NAME", "who runs\nand why", Text(&Tool::name), Presence::Required},
            {"--dir", "DIR", "where", Path(&Tool::dir)},
        },
        "[INPUT...]");
    return table;
}

struct Run {
    Result<Parsed> parsed;
    Tool tool;
};

// Operands land in the same tool as the options, so the reader captures it by reference, and the
// tool is moved out only once parsing has ended. The input "bad" is there to show that an error
// from the reader becomes the error of the whole parse.
Run Parse(std::vector<std::string_view> args) {
    Tool tool;
    auto parsed = Table().Parse(args, tool, [&tool](std::string_view input) {
        if (input == "bad")
            return Status::Fail("no bad inputs");
        tool.inputs.emplace_back(input);
        return Status::Ok();
    });
    return {std::move(parsed), std::move(tool)};
}

TEST(OptionTable, ReadsBothFormsInOrderAndKeepsTheDefaultsOfTheRest) {
    auto run = Parse({"a", "--name", "ana", "--port=9000", "--verbose", "b", "--port", "9001"});
    ASSERT_TRUE(run.parsed) << run.parsed.error();
    EXPECT_EQ(run.parsed.value(), Parsed::Run);
    EXPECT_TRUE(run.tool.verbose);
    EXPECT_EQ(run.tool.port, 9001) << "the last one wins";
    EXPECT_EQ(run.tool.name, "ana");
    EXPECT_EQ(run.tool.dir, "here");
    EXPECT_EQ(run.tool.inputs, (std::vector<std::string>{"a", "b"}));

    // "--name=a=b" must give "a=b", and "--dir" must take "--odd" even though it looks like an
    // option.
    auto values = Parse({"--name=a=b", "--dir", "--odd"});
    ASSERT_TRUE(values.parsed) << values.parsed.error();
    EXPECT_EQ(values.tool.name, "a=b") << "split at the first '='";
    EXPECT_EQ(values.tool.dir, "--odd") << "the next argument is the value, whatever it is";
}

TEST(OptionTable, EveryMistakeIsNamed) {
    // Options are checked as they are read and the required ones only at the end: "--nope" alone
    // reports the unknown option, while "--verbose" alone gets as far as the missing --name. The
    // port is tried on both sides of its range, 0 and 65536; the latter does not fit a uint16_t
    // either.
    const struct {
        std::vector<std::string_view> args;
        std::string error;
    } cases[] = {
        {{"--nope"}, "unknown option --nope"},
        {{"-x"}, "unknown option -x"},
        {{"--"}, "unknown option --"},
        {{"--name", "a", "--port"}, "--port needs a value"},
        {{"--name", "a", "--port", "x"}, "--port needs a number from 1 to 65535, not \"x\""},
        {{"--name", "a", "--port", "0"}, "--port needs a number from 1 to 65535, not \"0\""},
        {{"--name", "a", "--port=65536"}, "--port needs a number from 1 to 65535, not \"65536\""},
        {{"--name", "a", "--port", " 80"}, "--port needs a number from 1 to 65535, not \" 80\""},
        {{"--name", "a", "--dir="}, "--dir needs a path, not \"\""},
        {{"--verbose=1"}, "--verbose takes no value"},
        {{"--help=1"}, "--help takes no value"},
        {{"--verbose"}, "--name NAME is required"},
        {{"--name", "a", "bad"}, "no bad inputs"},
    };
    for (const auto& c : cases) {
        auto run = Parse(c.args);
        ASSERT_FALSE(run.parsed) << c.error;
        EXPECT_EQ(run.parsed.error(), c.error);
    }

    // Without the third argument there is nobody to take operands, so the first one is an error.
    Tool tool;
    std::vector<std::string_view> stray = {"--name", "a", "stray"};
    auto parsed = Table().Parse(stray, tool);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), "unexpected argument \"stray\"") << "no operands without a reader";
}

TEST(OptionTable, HelpEndsTheReadingWhereverItStands) {
    for (std::string_view help : {"--help", "-h"}) {
        auto run = Parse({"--verbose", help, "--nope"});
        ASSERT_TRUE(run.parsed) << run.parsed.error();
        EXPECT_EQ(run.parsed.value(), Parsed::Help) << "no required option, nothing after it";
    }
    // Arguments are read from left to right, so --nope fails before --help is seen. In the next
    // line --help is consumed as the value of --port, where it is not a number.
    EXPECT_FALSE(Parse({"--nope", "--help"}).parsed) << "a mistake before it still counts";
    EXPECT_FALSE(Parse({"--name", "a", "--port", "--help"}).parsed) << "the value of --port";
}

TEST(OptionTable, UsageComesFromTheTable) {
    // Help texts line up after the widest entry: "--name NAME" is 11 characters, plus 2 before and
    // 2 after, so text starts after 15 columns, and so does a line following a newline in the
    // help. The required option has no brackets, and the --help row is added without being in the
    // table.
    EXPECT_EQ(Table().Usage(),
              "usage: tool [--verbose] [--port P] --name NAME [--dir DIR] [INPUT...]\n"
              "  --verbose    say more\n"
              "  --port P     the port (default 8080)\n"
              "  --name NAME  who runs\n"
              "               and why\n"
              "  --dir DIR    where\n"
              "  --help       print this help and exit (also -h)\n");
}

TEST(OptionTable, ALongSynopsisWrapsUnderTheFirstOption) {
    std::vector<Option<Tool>> options;
    std::vector<std::string> flags;
    for (int i = 0; i < 12; ++i)
        flags.push_back("--option-" + std::to_string(i));
    // The flags are complete before any option is built from them, so no later push_back can move
    // these strings.
    for (const std::string& flag : flags)
        options.push_back({flag, "VALUE", "help", Text(&Tool::name)});
    const std::string synopsis = OptionTable<Tool>("long-tool", options).Synopsis("usage: ");
    std::istringstream lines(synopsis);
    std::string line;
    int count = 0;
    std::string joined;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 80u) << line;
        // Both leads are 16 characters wide. An option such as " [--option-0 VALUE]" takes 19, so
        // three fit within 80 (16 + 57 = 73) and a fourth would not.
        const std::string lead = count++ == 0 ? "usage: long-tool" : std::string(16, ' ');
        EXPECT_EQ(line.rfind(lead + " [--option-", 0), 0u) << line;
        joined += line;
    }
    EXPECT_GE(count, 3);
    // Lines were joined with their indent, so an option split over two lines would have 16 spaces
    // inside it and not be found.
    for (const std::string& flag : flags)
        EXPECT_NE(joined.find("[" + flag + " VALUE]"), std::string::npos) << flag;
}

TEST(ParseNumber, TakesTheWholeTextWithinTheRange) {
    EXPECT_EQ(ParseNumber("7", 1, 10).value(), 7);
    EXPECT_EQ(ParseNumber("-3", -5, 5).value(), -3);
    EXPECT_EQ(ParseNumber<uint64_t>("18446744073709551615").value(),
              std::numeric_limits<uint64_t>::max());
    // The error is a phrase that can follow "needs", as in the option errors above. With no upper
    // limit given it ends in "up" instead of naming the largest value of the type.
    const struct {
        Result<int64_t> parsed;
        const char* error;
    } failures[] = {
        {ParseNumber<int64_t>("0", 1, 10), "a number from 1 to 10"},
        {ParseNumber<int64_t>("11", 1, 10), "a number from 1 to 10"},
        {ParseNumber<int64_t>("12z", 1, 10), "a number from 1 to 10"},
        {ParseNumber<int64_t>("", 1, 10), "a number from 1 to 10"},
        {ParseNumber<int64_t>("+5", 1, 10), "a number from 1 to 10"},
        {ParseNumber<int64_t>("0x5", 0), "a number from 0 up"},
        {ParseNumber<int64_t>("0", 1), "a number from 1 up"},
    };
    for (const auto& f : failures) {
        EXPECT_FALSE(f.parsed) << f.error;
        EXPECT_EQ(f.parsed.error(), f.error);
    }
    EXPECT_FALSE(ParseNumber<uint64_t>("18446744073709551616")) << "past the type";
    EXPECT_FALSE(ParseNumber<uint32_t>("-1")) << "no sign on an unsigned number";
}

}  // namespace
}  // namespace vexor
