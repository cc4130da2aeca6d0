#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vexor::engine {

// The stored key/value settings: typed values by key, kept in one JSON file.
// Every change rewrites the file atomically (temp file, fsync, rename), so a
// value is on disk when its setter returns and a crash never leaves a torn
// file. Main thread only.
//
// A getter answers its fallback when the key is absent or holds another type
// (an int is not a float, a bool is not an int). Values of types the getters
// do not know are kept and written back untouched.
class Settings {
  public:
    // Where the application keeps its settings: <dataDir>/settings.json when
    // a data directory is given, else $XDG_CONFIG_HOME/vexor/settings.json,
    // else ~/.config/vexor/settings.json.
    static std::filesystem::path DefaultFile(const std::filesystem::path& dataDir = {});

    // The store the application installed, or a process-wide one that only
    // lives in memory until it does.
    static Settings& Current();
    static void SetCurrent(std::unique_ptr<Settings> settings);

    // In memory only: nothing is read or written.
    Settings();
    // Loads `file`. A missing file starts empty; an unreadable or corrupt one
    // starts empty with one log line and is replaced by the next change.
    explicit Settings(std::filesystem::path file);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    const std::filesystem::path& File() const { return _file; }

    bool HasKey(std::string_view key) const;
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    bool GetBool(std::string_view key, bool fallback = false) const;

    // Each returns whether the change is stored; the value is kept in memory
    // either way. A non-finite float is refused.
    bool SetInt(std::string_view key, int value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);
    bool SetBool(std::string_view key, bool value);
    bool DeleteKey(std::string_view key);

  private:
    // The JSON document, kept out of this header.
    struct Values;
    // Defined and used in the .cpp only.
    template <typename T>
    bool Put(std::string_view key, T value);
    bool Save() const;

    std::filesystem::path _file;
    std::unique_ptr<Values> _values;
};

}  // namespace vexor::engine
