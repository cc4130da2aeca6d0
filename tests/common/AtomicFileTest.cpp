/*
 * Checks that WriteFileAtomically either replaces a file completely, with exact bytes and mode, or
 * fails and leaves the folder as it was. Each test works in a fresh temporary folder and reads
 * back the content, the mode and the list of entries, since a leftover temporary file shows only
 * in that list. The failures are real ones, provoked through folders in the way, a file size limit
 * and missing permissions. Tests that change the state of the process put it back before they
 * assert.
 */
#include "common/AtomicFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vexor {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vexor-atomic-XXXXXX").string();
        // mkdtemp writes the name it chose over the X characters, so pattern holds the real path
        // only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "state.json";
    }
    void TearDown() override {
        std::error_code ec;
        // A test may have taken away the right to write the folder, without which its entries
        // could not be removed. The error_code overloads keep the cleanup from throwing.
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }

    // A missing file reads as an empty string, so a test that expects empty content cannot tell
    // the two apart by this alone.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }
    static void Write(const fs::path& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    static unsigned Mode(const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        // Keeps the permission bits and drops the file type that st_mode also holds.
        return st.st_mode & 0777;
    }
    // The order of the names is not specified, so the tests compare single entries or two listings
    // of the same folder.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir;
    fs::path file;
};

TEST_F(AtomicFileTest, ReplacesTheFileWithExactlyTheBytesAndTheMode) {
    std::string big(1 << 20, 'x');
    // A zero byte inside the content shows that the length is taken from the string and not from a
    // terminator. The short case below gives its length of 3 for the same reason.
    big[12345] = '\0';
    const struct {
        mode_t mode;
        std::string bytes;
    } cases[] = {
        {0600, "{\"users\": []}\n"}, {0640, std::string("a\0b", 3)}, {0644, ""}, {0600, big}};
    for (const auto& c : cases) {
        // The old file gets mode 0666, which no case asks for, so a mode carried over from it
        // would be noticed.
        Write(file, "old");
        ::chmod(file.c_str(), 0666);
        auto written = WriteFileAtomically(file, c.bytes, c.mode);
        ASSERT_TRUE(written) << written.error();
        EXPECT_EQ(Read(file), c.bytes);
        EXPECT_EQ(Mode(file), unsigned(c.mode)) << "not the old file's mode, nor the umask's";
        EXPECT_EQ(Entries(), std::vector<std::string>{"state.json"}) << "no temp file left";
    }

    fs::remove(file);
    ASSERT_TRUE(WriteFileAtomically(file, "new", 0600)) << "a file that is not there yet";
    EXPECT_EQ(Read(file), "new");
}

TEST_F(AtomicFileTest, AFileNameWithoutAFolderIsWrittenInTheWorkingFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    // The name has no parent path, so the temporary file has to go into the working folder as
    // well.
    auto written = WriteFileAtomically("plain.txt", "here", 0600);
    // Restored before the first ASSERT: a failure returns at once and would leave later tests in a
    // folder that has been removed.
    fs::current_path(before);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(Read(dir / "plain.txt"), "here");
    EXPECT_EQ(Entries(), std::vector<std::string>{"plain.txt"});
}

// Every failure leaves the folder as it was and says which file it was about.
TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileAndNoTempFile) {
    // arrange puts the obstacle in place, and target is the path then written to.
    const struct {
        const char* name;
        std::function<void(const fs::path& target)> arrange;
        fs::path target;
    } cases[] = {
        {"the target is a folder", [](const fs::path& t) { fs::create_directory(t); }, file},
        {"the folder is missing", [](const fs::path&) {}, dir / "absent" / "state.json"},
        {"the folder is a file", [this](const fs::path&) { Write(dir / "plain", "x"); },
         dir / "plain" / "state.json"},
    };
    for (const auto& c : cases) {
        // Removes what the case before left behind, which may be a folder and not a file.
        fs::remove_all(file);
        fs::remove_all(dir / "plain");
        Write(dir / "other", "kept");
        c.arrange(c.target);
        // Listed after arrange, so the obstacle counts as part of the state to keep.
        const auto entries = Entries();
        auto written = WriteFileAtomically(c.target, "new", 0600);
        ASSERT_FALSE(written) << c.name;
        EXPECT_THAT(written.error(), HasSubstr(c.target.string())) << c.name;
        EXPECT_EQ(Entries(), entries) << c.name;
        EXPECT_EQ(Read(dir / "other"), "kept") << c.name;
        // True only for the first case, where the target is itself a folder; in the others nothing
        // exists at that path.
        EXPECT_EQ(fs::is_directory(file), c.target == file) << "a folder in the way stays";
    }
}

TEST_F(AtomicFileTest, AWriteCutShortLeavesTheOldFile) {
    Write(file, "old content");
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so it may be raised again afterwards. The 1000 bytes below
    // cannot fit into 64.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto written = WriteFileAtomically(file, std::string(1000, 'y'), 0600);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and handler are put back before any check, since a failure would leave the test early
    // with both still changed.
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(written);
    EXPECT_THAT(written.error(), HasSubstr("cannot write " + file.string()));
    EXPECT_EQ(Read(file), "old content");
    EXPECT_EQ(Entries(), std::vector<std::string>{"state.json"});
}

// Run as a user without the right to write the folder (root may write
// anywhere, so the check drops to nobody in a child process).
TEST_F(AtomicFileTest, AFolderThatIsNotWritableLeavesTheOldFile) {
    // The modes that follow let another user enter the folder and read the file, but not create
    // anything beside it.
    Write(file, "old content");
    ::chmod(file.c_str(), 0644);
    ::chmod(dir.c_str(), 0555);
    // The statement runs in a child process, so the parent keeps its user. The child answers by
    // exit code: 0 when the write failed with the expected message, 1 when it did not, and 3 when
    // the user could not be changed.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && ::setuid(65534) != 0)
                std::_Exit(3);
            auto written = WriteFileAtomically(file, "new", 0600);
            const bool named =
                written.error().find("cannot create a file beside " + file.string()) == 0;
            std::_Exit(!written && named ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Read(file), "old content");
    EXPECT_EQ(Entries(), std::vector<std::string>{"state.json"});
}

}  // namespace
}  // namespace vexor
