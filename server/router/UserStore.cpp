/*
 * Keeps user records in a map keyed by id and moves them to and from a JSON file. Load replaces
 * the map with the file's users, Create and SetName change it in memory and mark it dirty, and a
 * successful Save clears that mark. With an empty path, Load and Save succeed without touching the
 * disk.
 */
#include "server/router/UserStore.h"

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/AtomicFile.h"
#include "netcode/Crypto.h"

namespace vexor::server::router {

namespace {

std::string FreshUserId() {
    std::array<uint8_t, 16> bytes{};
    netcode::crypto::Init();
    netcode::crypto::RandomBytes(bytes);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (auto b : bytes) {
        // High nibble first, so 16 bytes give 32 characters: 0xa7 becomes "a7".
        id += kHex[b >> 4];
        id += kHex[b & 15];
    }
    return id;
}

}  // namespace

UserStore::UserStore(std::filesystem::path file) : _file(std::move(file)) {}

Status UserStore::Load() {
    _users.clear();
    _dirty = false;
    if (_file.empty())
        return Status::Ok();
    std::error_code ec;
    if (!std::filesystem::exists(_file, ec))
        return Status::Ok();
    std::ifstream in(_file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in)
        return Status::Fail("cannot read " + _file.string());
    // With exceptions turned off, malformed text yields a discarded value, which the next check
    // turns into a failed Status.
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("users") ||
        !json["users"].is_array())
        return Status::Fail(_file.string() + " is not a user file");
    for (const auto& entry : json["users"]) {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() ||
            entry["id"].get_ref<const std::string&>().empty())
            return Status::Fail(_file.string() + " holds a user without an id");
        // A missing or non-string name is tolerated and stays empty; only the id is mandatory.
        User user{entry["id"].get<std::string>(), ""};
        if (entry.contains("name") && entry["name"].is_string())
            user.name = entry["name"].get<std::string>();
        // The key needs its own copy because the user, id included, is moved into the map. If an
        // id repeats, emplace keeps the first entry.
        auto id = user.id;
        _users.emplace(std::move(id), std::move(user));
    }
    return Status::Ok();
}

Status UserStore::Save() {
    if (_file.empty()) {
        _dirty = false;
        return Status::Ok();
    }
    nlohmann::json users = nlohmann::json::array();
    for (const auto& [id, user] : _users)
        users.push_back({{"id", user.id}, {"name", user.name}});
    // Mode 0600: a user id is all a client needs to be that user.
    auto status = WriteFileAtomically(_file, nlohmann::json{{"users", users}}.dump(1) + "\n", 0600);
    // A failed write leaves the store dirty, so the changes still count as unsaved.
    if (status)
        _dirty = false;
    return status;
}

// The pointer stays valid while other users are added, since map nodes do not move; Load clears
// the map and invalidates it.
const User* UserStore::Find(std::string_view id) const {
    auto it = _users.find(id);
    return it == _users.end() ? nullptr : &it->second;
}

// Stores the name as given, without calling ValidName.
const User& UserStore::Create(std::string name) {
    auto id = FreshUserId();
    while (_users.contains(id))
        id = FreshUserId();
    _dirty = true;
    auto key = id;
    return _users.emplace(std::move(key), User{std::move(id), std::move(name)}).first->second;
}

bool UserStore::SetName(std::string_view id, std::string_view name) {
    auto it = _users.find(id);
    if (it == _users.end() || !ValidName(name))
        return false;
    // Setting the same name again succeeds without marking the store dirty, which avoids a
    // needless write.
    if (it->second.name != name) {
        it->second.name = std::string(name);
        _dirty = true;
    }
    return true;
}

bool UserStore::ValidName(std::string_view name) {
    if (name.empty() || name.size() > 12)
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace vexor::server::router
