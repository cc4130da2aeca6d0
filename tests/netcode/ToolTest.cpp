/*
 * These tests run the command-line tool named by VEXOR_NETCODE_TOOL as real processes and judge it
 * by exit status and printed text. The fixture gives each test a directory named after the process
 * id, where keys, tokens and damaged inputs are written, and deletes it afterwards. The main test
 * chains the steps in the order they depend on each other: a key, a token sealed with it, a server
 * holding the same key, then a client that presents the token.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "netcode/Socket.h"

namespace vexor::netcode {
namespace {

using ::testing::HasSubstr;

struct ShellRun {
    int status = -1;
    std::string output;
};

// Runs a command to completion and returns its standard output with the raw pclose status, which
// is 0 only for a normal exit with code 0. If the pipe cannot be opened, status stays -1, so
// callers expecting 0 fail.
ShellRun Shell(const std::string& command) {
    ShellRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, n);
    run.status = ::pclose(pipe);
    return run;
}

class ToolTest : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string dir = ::testing::TempDir() + "netcode-tool-" + std::to_string(::getpid());
    std::string tool = VEXOR_NETCODE_TOOL;
};

TEST_F(ToolTest, TokenFromTheToolConnectsToTheToolsEchoServer) {
    std::string key = dir + "/server.key";
    std::string token = dir + "/token.bin";
    ASSERT_EQ(Shell(tool + " keygen --key-file " + key).status, 0);
    // Port 0 lets the system choose a free port. The socket is a temporary that ends with this
    // statement, leaving the number for the server started below.
    uint16_t port = Socket::Open(*Address::Parse("127.0.0.1:0"))->LocalAddress().Port();
    std::string server = "127.0.0.1:" + std::to_string(port);
    // The protocol id is hexadecimal here and decimal for serve: 0x5678 is 22136, so both
    // notations must parse to the same id.
    ASSERT_EQ(Shell(tool + " token --protocol-id 0x5678 --key-file " + key + " --server " + server +
                    " --client-id 31 --timeout 2 > " + token)
                  .status,
              0);
    EXPECT_EQ(std::filesystem::file_size(token), 2048u);

    FILE* serve = ::popen(
        (tool + " serve --bind " + server +
         " --protocol-id 22136 --max-clients 2 --seconds 2 --key-file " + key + " 2>/dev/null")
            .c_str(),
        "r");
    ASSERT_NE(serve, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, serve), nullptr);  // waits until it listens
    EXPECT_THAT(line, HasSubstr("serving on " + server));

    ShellRun connect =
        Shell(tool + " connect --token " + token + " --send hello --seconds 1 2>/dev/null");
    std::string served;
    // Reading to end of file lasts until the server's two seconds are over, so its closing totals
    // are included.
    while (std::fgets(line, sizeof line, serve))
        served += line;
    EXPECT_EQ(::pclose(serve), 0);

    EXPECT_EQ(connect.status, 0) << connect.output;
    EXPECT_THAT(connect.output, HasSubstr("state 1 sending connection request"));
    EXPECT_THAT(connect.output, HasSubstr("state 3 connected"));
    EXPECT_THAT(connect.output, HasSubstr("payload 1 (5 bytes)"));
    EXPECT_THAT(connect.output, HasSubstr("payloads received: 1"));
    EXPECT_THAT(served, HasSubstr("connected: id 31"));
    EXPECT_THAT(served, HasSubstr("payloads echoed: 1"));
}

TEST_F(ToolTest, BadArgumentsFailWithAReason) {
    std::string key = dir + "/k";
    ASSERT_EQ(Shell(tool + " keygen --key-file " + key).status, 0);
    const std::pair<std::string, std::string> cases[] = {
        {"token --protocol-id 12z --key-file " + key + " --server 127.0.0.1:1", "protocol-id"},
        {"token --protocol-id 1 --key-file " + dir + "/missing --server 127.0.0.1:1", "missing"},
        {"token --protocol-id 1 --key-file " + key, "--server"},
        {"token --protocol-id 1 --key-file " + key + " --server nowhere", "nowhere"},
        {"connect --token " + dir + "/none", "cannot read"},
        {"serve --protocol-id 1 --key-file " + key, "--bind"},
        {"frobnicate", "usage"},
    };
    for (const auto& [arguments, reason] : cases) {
        // The redirection order matters: standard error goes to the pipe first, then standard
        // output is discarded. Reversed, both would be lost and no reason could be matched.
        ShellRun run = Shell(tool + " " + arguments + " 2>&1 >/dev/null");
        EXPECT_NE(run.status, 0) << arguments;
        EXPECT_THAT(run.output, HasSubstr(reason)) << arguments;
    }
    // The zero file has the full token size of 2048 bytes, so its content, not its length, has to
    // be refused.
    ShellRun invalid = Shell("head -c 2048 /dev/zero > " + dir + "/zero && " + tool +
                             " connect --token " + dir + "/zero 2>/dev/null");
    EXPECT_NE(invalid.status, 0);
    EXPECT_THAT(invalid.output, HasSubstr("state -5 invalid connect token"));
}

}  // namespace
}  // namespace vexor::netcode
