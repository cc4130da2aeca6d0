#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "common/Result.h"

namespace vexor::server::router {

struct User {
    std::string id;
    std::string name;
};

// The account records: one JSON file, rewritten atomically (temp file,
// fsync, rename) so a crash leaves the old or the new file, never a torn
// one. Changes are held in memory until Save, which the router calls soon
// after each change, so a burst of new users costs one write.
class UserStore {
  public:
    // An empty path keeps everything in memory.
    explicit UserStore(std::filesystem::path file = {});

    // Reads the file; a missing file is an empty store. A corrupt one is an
    // error and is left untouched, so no account is overwritten by mistake.
    Status Load();
    Status Save();
    bool Dirty() const { return _dirty; }

    const User* Find(std::string_view id) const;
    // A user with a fresh random id.
    const User& Create(std::string name);
    // False for an unknown id or a name that is not 1-12 letters or digits.
    bool SetName(std::string_view id, std::string_view name);
    std::size_t Count() const { return _users.size(); }

    static bool ValidName(std::string_view name);

  private:
    std::filesystem::path _file;
    std::map<std::string, User, std::less<>> _users;
    bool _dirty = false;
};

}  // namespace vexor::server::router
