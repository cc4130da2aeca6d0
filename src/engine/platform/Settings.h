#pragma once

#include <filesystem>
#include <initializer_list>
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
//
// A damaged file loses only what is damaged: a value with broken UTF-8 and a
// cut-off tail are dropped, every whole value before them is kept. A file
// that was damaged, or holds a value a getter refused, is copied to
// <file>.bad before its first rewrite; one that could not be read (too
// large, no access) is renamed to it. A store that cannot be written says so
// once in the log; later failures are quiet.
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
    // Loads `file`. A missing file starts empty; an unreadable one starts
    // empty and a damaged one with what is whole, each with one log line.
    explicit Settings(std::filesystem::path file);
    // In memory only, holding what is whole in `text` (a settings file's content).
    static std::unique_ptr<Settings> FromText(std::string_view text);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    const std::filesystem::path& File() const { return _file; }

    bool HasKey(std::string_view key) const;
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    bool GetBool(std::string_view key, bool fallback = false) const;
    // An int the game accepts: one of `accepted`, or clamped into [lo, hi].
    // Anything else answers (or is brought to) what the game can use.
    int GetIntOf(std::string_view key, int fallback, std::initializer_list<int> accepted) const;
    int GetIntIn(std::string_view key, int fallback, int lo, int hi) const;

    // Each returns whether the change is stored; the value is kept in memory
    // either way. A non-finite float is refused.
    bool SetInt(std::string_view key, int value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);
    bool SetBool(std::string_view key, bool value);
    bool DeleteKey(std::string_view key);

    // Why the store could not be written, the first time this is asked
    // after a failed write; empty otherwise and every later time, so the
    // player is told once.
    std::string TakeWriteFailure();

  private:
    // The JSON document, kept out of this header.
    struct Values;
    // Defined and used in the .cpp only.
    template <typename T>
    bool Put(std::string_view key, T value);
    bool Save() const;
    // A present value of another type or out of range: the file is kept
    // beside before its next rewrite.
    void Refused(std::string_view key, std::string_view why) const;
    // Says once what a failed write means; answers false.
    bool Unwritable(std::string_view error) const;

    std::filesystem::path _file;
    std::unique_ptr<Values> _values;
    // The file as read, while it still has to be kept as <file>.bad.
    mutable std::string _original;
    mutable bool _keepOriginal = false;
    mutable bool _moveAside = false;  // the file could not be read: renamed before a rewrite
    mutable bool _saidUnwritable = false;
    mutable std::string _writeFailure;  // until taken
};

}  // namespace vexor::engine
