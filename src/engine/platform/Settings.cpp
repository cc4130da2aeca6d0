#include "engine/platform/Settings.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "engine/platform/Platform.h"

namespace vexor::engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::string_view kTag = "settings";
// Far above anything the game stores; a bigger file is not ours.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

std::unique_ptr<Settings>& Installed() {
    static std::unique_ptr<Settings> settings;
    return settings;
}

json Load(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec))
        return json::object();
    std::uintmax_t size = fs::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) {
        Log::Warning(kTag, "cannot read ", file.string(), "; starting from defaults");
        return json::object();
    }
    if (size > kMaxFileBytes) {
        Log::Warning(kTag, file.string(), " is too large (", size,
                     " bytes); starting from defaults");
        return json::object();
    }
    std::ostringstream content;
    content << in.rdbuf();
    json values = json::parse(content.str(), nullptr, /*allow_exceptions=*/false);
    if (!values.is_object()) {
        Log::Warning(kTag, file.string(), " is not a settings file; starting from defaults");
        return json::object();
    }
    return values;
}

}  // namespace

fs::path Settings::DefaultFile(const fs::path& dataDir) {
    if (!dataDir.empty())
        return dataDir / "settings.json";
    // XDG base directories must be absolute; a relative one is ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        return fs::path(config) / "vexor" / "settings.json";
    }
    return Platform::HomeDirectory() / ".config" / "vexor" / "settings.json";
}

Settings& Settings::Current() {
    static Settings inMemory;
    auto& installed = Installed();
    return installed ? *installed : inMemory;
}

void Settings::SetCurrent(std::unique_ptr<Settings> settings) {
    Installed() = std::move(settings);
}

struct Settings::Values {
    json doc;

    const json* Find(std::string_view key) const {
        auto it = doc.find(key);
        return it == doc.end() ? nullptr : &*it;
    }
};

Settings::Settings() : _values(std::make_unique<Values>(Values{json::object()})) {}

Settings::Settings(fs::path file)
    : _file(std::move(file)), _values(std::make_unique<Values>(Values{Load(_file)})) {}

Settings::~Settings() = default;

bool Settings::HasKey(std::string_view key) const {
    return _values->Find(key) != nullptr;
}

int Settings::GetInt(std::string_view key, int fallback) const {
    const json* value = _values->Find(key);
    if (!value || !value->is_number_integer())
        return fallback;
    if (value->is_number_unsigned()) {
        auto number = value->get<std::uint64_t>();
        return number <= std::numeric_limits<int>::max() ? static_cast<int>(number) : fallback;
    }
    auto number = value->get<std::int64_t>();
    bool fits =
        number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
    return fits ? static_cast<int>(number) : fallback;
}

float Settings::GetFloat(std::string_view key, float fallback) const {
    const json* value = _values->Find(key);
    return value && value->is_number_float() ? value->get<float>() : fallback;
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
    const json* value = _values->Find(key);
    return value && value->is_string() ? value->get<std::string>() : std::string(fallback);
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
    const json* value = _values->Find(key);
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

bool Settings::SetInt(std::string_view key, int value) {
    return Put(key, value);
}

bool Settings::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        Log::Warning(kTag, "refused a non-finite value for ", key);
        return false;
    }
    return Put(key, static_cast<double>(value));
}

bool Settings::SetString(std::string_view key, std::string_view value) {
    return Put(key, std::string(value));
}

bool Settings::SetBool(std::string_view key, bool value) {
    return Put(key, value);
}

bool Settings::DeleteKey(std::string_view key) {
    json& doc = _values->doc;
    auto it = doc.find(key);
    if (it == doc.end())
        return true;
    doc.erase(it);
    return Save();
}

template <typename T>
bool Settings::Put(std::string_view key, T raw) {
    json value(std::move(raw));
    json& doc = _values->doc;
    auto it = doc.find(key);
    if (it != doc.end() && *it == value && it->type() == value.type())
        return true;
    doc[std::string(key)] = std::move(value);
    return Save();
}

bool Settings::Save() const {
    if (_file.empty())
        return true;
    // Invalid UTF-8 in a string would make the dump throw; replace it instead.
    std::string content = _values->doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    std::error_code ec;
    if (_file.has_parent_path())
        fs::create_directories(_file.parent_path(), ec);
    // Mode 0600: the file holds the user id, all a client needs to be that user.
    auto written = WriteFileAtomically(_file, content, 0600);
    if (!written)
        Log::Error(kTag, written.error());
    return written.ok();
}

}  // namespace vexor::engine
