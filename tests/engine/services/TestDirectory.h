#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/Log.h"

namespace vexor::engine::testing {

// A fresh directory removed with everything in it when the test ends.
class TestDirectory {
  public:
    TestDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vexor-test-XXXXXX").string();
        // mkdtemp overwrites the X's in the buffer with the unique name, so the path is taken from
        // pattern only afterwards.
        const char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        _path = pattern;
    }
    ~TestDirectory() {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing from the
        // destructor.
        std::filesystem::remove_all(_path, ec);
    }
    TestDirectory(const TestDirectory&) = delete;
    TestDirectory& operator=(const TestDirectory&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    std::filesystem::path operator/(const std::string& name) const { return _path / name; }

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        // Iteration order is unspecified, so compare the names only after sorting; subdirectories
        // are not entered.
        for (const auto& entry : std::filesystem::directory_iterator(_path)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

  private:
    std::filesystem::path _path;
};

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void WriteFile(const std::filesystem::path& file, const std::string& content) {
    // The temporary stream closes at the end of this statement, so the content can be read back
    // right after the call.
    std::ofstream(file, std::ios::binary) << content;
}

// Collects log lines of the test's lifetime instead of printing them.
class CapturedLog {
  public:
    CapturedLog() {
        Log::SetSink([this](LogLevel, std::string_view tag, std::string_view line) {
            lines.push_back(std::string(tag) + ": " + std::string(line));
        });
    }
    ~CapturedLog() { Log::SetSink(nullptr); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::vector<std::string> lines;
};

// Sets (or, for null, unsets) an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : _name(name) {
        // Copied, since setenv may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name))
            _old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { _old ? ::setenv(_name, _old->c_str(), 1) : ::unsetenv(_name); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Not copied: the name must outlive this object.
    const char* _name;
    std::optional<std::string> _old;
};

}  // namespace vexor::engine::testing
