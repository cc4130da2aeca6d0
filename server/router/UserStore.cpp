#include "server/router/UserStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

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
        id += kHex[b >> 4];
        id += kHex[b & 15];
    }
    return id;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const auto n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Temp file beside the target, fsync, rename over it, fsync the folder so
// the rename itself survives a power cut. Mode 0600: user ids are the only
// thing a client needs to be that user.
Status ReplaceFile(const std::filesystem::path& file, std::string_view text) {
    const auto temp = file.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return Status::Fail("cannot write " + temp + ": " + std::strerror(errno));
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return Status::Fail("cannot replace " + file.string() + ": " + why);
    }
    const auto dir = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return Status::Ok();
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
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("users") ||
        !json["users"].is_array())
        return Status::Fail(_file.string() + " is not a user file");
    for (const auto& entry : json["users"]) {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() ||
            entry["id"].get_ref<const std::string&>().empty())
            return Status::Fail(_file.string() + " holds a user without an id");
        User user{entry["id"].get<std::string>(), ""};
        if (entry.contains("name") && entry["name"].is_string())
            user.name = entry["name"].get<std::string>();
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
    auto status = ReplaceFile(_file, nlohmann::json{{"users", users}}.dump(1) + "\n");
    if (status)
        _dirty = false;
    return status;
}

const User* UserStore::Find(std::string_view id) const {
    auto it = _users.find(id);
    return it == _users.end() ? nullptr : &it->second;
}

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
