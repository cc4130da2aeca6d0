/*
 * Holds typed settings as one JSON object in memory and, when a file is named, writes the whole
 * object back after a change. Loading repairs the text's UTF-8, then runs a SAX parse that
 * collects whole top-level members, so damage still leaves a usable object. Getters read that
 * object, and a stored value they refuse marks the original text for keeping. Setters and deletes
 * end in Save, which sets a damaged or unread file aside before it writes the new one.
 */
#include "engine/platform/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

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

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t Utf8SequenceLength(std::string_view text) {
    // `text` must not be empty, since the lead byte is read unchecked; RepairUtf8 calls this only
    // while `i` is inside its text.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The size test comes first so that byte(1) is not read past the end. A cut E2 82 fails on
    // size, E0 80 80 on its second byte, which is below A0.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

// Replaces each byte that does not start a well-formed UTF-8 sequence with
// U+FFFD, so that one broken byte costs its value only; answers whether any did.
bool RepairUtf8(std::string& text) {
    std::string out;
    bool repaired = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(std::string_view(text).substr(i));
        if (length == 0) {
            out += kReplacement;
            repaired = true;
            // Only one byte is skipped, so a good character right after a bad byte survives: 61 FF
            // 62 becomes 61, U+FFFD, 62, and a lone E2 82 becomes two replacements.
            ++i;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    if (repaired)
        text = std::move(out);
    return repaired;
}

// Builds the top-level object member by member and keeps every member that
// was whole when the text ended or broke: a cut-off write or a stray byte
// loses the damaged member only. A number just before the break may itself
// be cut ("60" written as "6"), so it is dropped; a string, literal or
// container ends with its own delimiter. With repaired UTF-8, a member
// holding a replacement character is dropped: it was broken, not written so.
class MemberSalvage final : public nlohmann::json_sax<json> {
  public:
    explicit MemberSalvage(bool repaired) : _repaired(repaired) {}

    json members = json::object();
    bool notAnObject = false;
    bool broken = false;

    bool null() override { return Value(nullptr); }
    bool boolean(bool value) override { return Value(value); }
    bool number_integer(number_integer_t value) override { return Value(value, true); }
    bool number_unsigned(number_unsigned_t value) override { return Value(value, true); }
    bool number_float(number_float_t value, const string_t&) override { return Value(value, true); }
    bool string(string_t& value) override {
        Taint(value);
        return Value(value);
    }
    bool binary(binary_t& value) override { return Value(json::binary(value)); }
    bool start_object(std::size_t) override { return Open(json::object()); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(json::array()); }
    bool end_array() override { return Close(); }
    bool key(string_t& key) override {
        if (_open.empty()) {
            // A waiting number belongs to the previous key, so it is committed before _key and
            // _tainted change. Reaching another key also proves that the number was whole.
            CommitNumber();
            _key = key;
            _tainted = false;
            Taint(key);
        } else {
            // Below the top level the flag is raised but not cleared: one broken nested key or
            // string costs the whole top-level member.
            Taint(key);
            _open.back().key = key;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        broken = true;
        // In {"a":1,"b":6 with the rest cut off, 1 was committed when key b arrived, while 6 is
        // still waiting and is discarded here. Returning false ends the parse.
        _number.reset();
        return false;
    }

  private:
    struct OpenContainer {
        json value;
        std::string key;
    };

    void Taint(std::string_view text) {
        // U+FFFD counts as damage only after a repair; in a well-formed file it is ordinary text,
        // such as what Save writes in place of invalid bytes.
        if (_repaired && text.find(kReplacement) != std::string_view::npos)
            _tainted = true;
    }
    bool Open(json container) {
        // The first container must be the root object, which is not pushed on _open because its
        // members go to `members`. An empty _open therefore means the top level.
        if (!_rootOpen) {
            if (!container.is_object())
                return NotAnObject();
            _rootOpen = true;
            return true;
        }
        _open.push_back({std::move(container), {}});
        return true;
    }
    bool Close() {
        if (_open.empty()) {  // the root object
            CommitNumber();
            return true;
        }
        // A finished container is popped first, so that Value sees its parent. For {"a":{"b":1}}
        // the 1 goes into the open object under b, and closing that object commits {"b":1} under
        // a.
        json done = std::move(_open.back().value);
        _open.pop_back();
        return Value(std::move(done));
    }
    bool Value(json value, bool number = false) {
        if (!_rootOpen)
            return NotAnObject();
        if (!_open.empty()) {
            OpenContainer& parent = _open.back();
            if (parent.value.is_object())
                parent.value[parent.key] = std::move(value);
            else
                parent.value.push_back(std::move(value));
            return true;
        }
        // Only a top-level number has to wait; one inside a container is kept or lost with the
        // container, which ends with its own bracket.
        if (number)
            _number = std::move(value);
        else
            Commit(std::move(value));
        return true;
    }
    void CommitNumber() {
        if (_number)
            Commit(*std::exchange(_number, std::nullopt));
    }
    void Commit(json value) {
        if (_tainted)
            broken = true;
        else
            members[_key] = std::move(value);
    }
    bool NotAnObject() {
        notAnObject = true;
        return false;
    }

    const bool _repaired;
    bool _rootOpen = false;
    bool _tainted = false;
    std::string _key;
    // A top-level number waiting for the next key or the closing brace to prove it whole.
    std::optional<json> _number;
    std::vector<OpenContainer> _open;
};

struct Loaded {
    json values = json::object();
    std::string original;  // the text as read
    bool damaged = false;
    bool moveAside = false;  // a file that could not be read is renamed, not copied
};

// Reads what is whole in `text`; `where` names it in the log.
Loaded Parse(std::string text, std::string_view where) {
    Loaded loaded;
    // Copied before the repair, so the .bad file gets the bytes as they were read.
    loaded.original = text;
    const bool repaired = RepairUtf8(text);
    MemberSalvage salvage(repaired);
    // Strict parsing reports anything after the closing brace as an error. The members are
    // committed by then, so they survive, but the text counts as damaged.
    json::sax_parse(text, &salvage, json::input_format_t::json, /*strict=*/true);
    if (salvage.notAnObject || (salvage.broken && salvage.members.empty())) {
        Log::Warning(kTag, where, " is not a settings file; starting from defaults");
    } else if (salvage.broken || repaired) {
        Log::Warning(kTag, where, " is damaged; kept ", salvage.members.size(),
                     " whole values, the rest start from their defaults");
    }
    loaded.values = std::move(salvage.members);
    loaded.damaged = salvage.notAnObject || salvage.broken || repaired;
    return loaded;
}

fs::path Beside(const fs::path& file) {
    fs::path bad = file;
    bad += ".bad";
    return bad;
}

// Keeps the file as it was read beside it, as <file>.bad.
bool KeepBeside(const fs::path& file, std::string_view original) {
    auto written = WriteFileAtomically(Beside(file), original, 0600);
    if (written)
        Log::Warning(kTag, "the damaged file is kept as ", Beside(file).string());
    return written.ok();
}

// Moves a file that could not be read out of the way, to <file>.bad.
bool MoveBeside(const fs::path& file) {
    std::error_code ec;
    fs::rename(file, Beside(file), ec);
    if (!ec)
        Log::Warning(kTag, "the unread file is kept as ", Beside(file).string());
    return !ec;
}

Loaded Load(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec))
        return {};
    std::uintmax_t size = fs::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    // Whatever it holds, a plain file is not replaced unseen.
    Loaded unread;
    unread.moveAside = fs::is_regular_file(file, ec);
    if (ec || !in) {
        Log::Warning(kTag, "cannot read ", file.string(), "; starting from defaults");
        return unread;
    }
    // Checked before any content is read, so an oversized file is not loaded into memory. A file
    // of exactly 1048576 bytes is still accepted.
    if (size > kMaxFileBytes) {
        Log::Warning(kTag, file.string(), " is too large (", size,
                     " bytes); starting from defaults");
        return unread;
    }
    std::ostringstream content;
    content << in.rdbuf();
    return Parse(content.str(), file.string());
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

// Values set on the in-memory store are not carried over to one installed later. A reference to an
// installed store dies when SetCurrent replaces it.
Settings& Settings::Current() {
    static Settings inMemory;
    auto& installed = Installed();
    return installed ? *installed : inMemory;
}

void Settings::SetCurrent(std::unique_ptr<Settings> settings) {
    Installed() = std::move(settings);
}

// `doc` is an object from every constructor and from FromText, and doc[key] in Put relies on that.
// Find returns a pointer into it, to be used before the key is erased or the document replaced.
struct Settings::Values {
    json doc;

    const json* Find(std::string_view key) const {
        auto it = doc.find(key);
        return it == doc.end() ? nullptr : &*it;
    }
};

Settings::Settings() : _values(std::make_unique<Values>(Values{json::object()})) {}

Settings::Settings(fs::path file) : _file(std::move(file)) {
    Loaded loaded = Load(_file);
    _values = std::make_unique<Values>(Values{std::move(loaded.values)});
    _original = std::move(loaded.original);
    // An empty file holds nothing worth keeping.
    _keepOriginal = loaded.damaged && !_original.empty();
    _moveAside = loaded.moveAside;
}

std::unique_ptr<Settings> Settings::FromText(std::string_view text) {
    auto settings = std::make_unique<Settings>();
    settings->_values->doc = Parse(std::string(text), "the settings text").values;
    return settings;
}

// Defined here because unique_ptr needs the complete Values type to delete it.
Settings::~Settings() = default;

bool Settings::HasKey(std::string_view key) const {
    return _values->Find(key) != nullptr;
}

int Settings::GetInt(std::string_view key, int fallback) const {
    const json* value = _values->Find(key);
    if (!value)
        return fallback;
    // The parser stores 60 as unsigned, -60 as signed and 60.0 as a float; the first two count as
    // integers, the last is refused.
    if (!value->is_number_integer()) {
        Refused(key, "is not a whole number");
        return fallback;
    }
    // Compared at 64 bits before narrowing: with a 32-bit int, 3000000000 is above 2147483647 and
    // is refused instead of wrapping.
    const bool fits = value->is_number_unsigned()
                          ? value->get<std::uint64_t>() <= std::numeric_limits<int>::max()
                          : value->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                value->get<std::int64_t>() <= std::numeric_limits<int>::max();
    if (!fits) {
        Refused(key, "is out of range");
        return fallback;
    }
    return value->get<int>();
}

int Settings::GetIntOf(std::string_view key, int fallback,
                       std::initializer_list<int> accepted) const {
    if (!HasKey(key))
        return fallback;
    const int value = GetInt(key, fallback);
    if (std::find(accepted.begin(), accepted.end(), value) != accepted.end())
        return value;
    Refused(key, "is not a value the game accepts");
    return fallback;
}

int Settings::GetIntIn(std::string_view key, int fallback, int lo, int hi) const {
    if (!HasKey(key))
        return fallback;
    const int value = GetInt(key, fallback);
    if (value >= lo && value <= hi)
        return value;
    Refused(key, "is out of range");
    // With lo 0 and hi 100, a stored 250 answers 100 while the document still holds 250.
    // std::clamp needs lo <= hi.
    return std::clamp(value, lo, hi);
}

float Settings::GetFloat(std::string_view key, float fallback) const {
    // A stored 1 is an integer and is refused, while 1.0 passes. The range is tested on the
    // double, because converting 1e39 to float would be undefined.
    const json* value = _values->Find(key);
    if (value && value->is_number_float() &&
        std::abs(value->get<double>()) <= std::numeric_limits<float>::max())
        return value->get<float>();
    if (value)
        Refused(key, "is not a decimal number");
    return fallback;
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
    const json* value = _values->Find(key);
    if (value && value->is_string())
        return value->get<std::string>();
    if (value)
        Refused(key, "is not a text");
    return std::string(fallback);
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
    const json* value = _values->Find(key);
    if (value && value->is_boolean())
        return value->get<bool>();
    if (value)
        Refused(key, "is not true or false");
    return fallback;
}

void Settings::Refused(std::string_view key, std::string_view why) const {
    if (_original.empty())
        return;  // nothing read, or already rewritten with the value kept
    // The first refusal warns and sets the flag; later ones, and those in a file already found
    // damaged, add no line. The flag is mutable because getters are const.
    if (!_keepOriginal)
        Log::Warning(kTag, "the stored ", key, " ", why, "; using its default");
    _keepOriginal = true;
}

bool Settings::SetInt(std::string_view key, int value) {
    return Put(key, value);
}

bool Settings::SetFloat(std::string_view key, float value) {
    // nlohmann::json writes NaN and infinity as null, which GetFloat would refuse after a reload.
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
    // An unchanged value skips the write. The type must match too, since 1 and 1.0 compare equal:
    // SetFloat of 1 over a stored integer 1 has to replace it, or GetFloat would go on refusing
    // it.
    if (it != doc.end() && *it == value && it->type() == value.type())
        return true;
    doc[std::string(key)] = std::move(value);
    return Save();
}

// The old content is set aside before the new file is written, and each flag is cleared only once
// its step has succeeded, so the next change can try a failed step again.
bool Settings::Save() const {
    if (_file.empty())
        return true;
    // Invalid UTF-8 in a string would make the dump throw; replace it instead.
    std::string content = _values->doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    std::error_code ec;
    if (_file.has_parent_path())
        fs::create_directories(_file.parent_path(), ec);
    // Mode 0600: the file holds the user id, all a client needs to be that user.
    if (_keepOriginal && !KeepBeside(_file, _original))
        return Unwritable("cannot keep the damaged file beside");
    if (_moveAside && !MoveBeside(_file))
        return Unwritable("cannot move the unread file aside");
    // Cleared before the write, whose failure does not undo the rename: the unread file has left
    // this path, and a second rename would fail or put our own file over the kept one.
    _moveAside = false;
    auto written = WriteFileAtomically(_file, content, 0600);
    if (!written)
        return Unwritable(written.error());
    _keepOriginal = false;
    _original.clear();
    return true;
}

std::string Settings::TakeWriteFailure() {
    return std::exchange(_writeFailure, {});
}

bool Settings::Unwritable(std::string_view error) const {
    // std::exchange sets the flag and returns its former state, so only the first failure is
    // logged and stored for TakeWriteFailure.
    if (!std::exchange(_saidUnwritable, true)) {
        _writeFailure = error;
        Log::Error(kTag, error, ": settings, the device id and the account will not be kept ",
                   "after this run");
    }
    return false;
}

}  // namespace vexor::engine
