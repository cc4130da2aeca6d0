/*
 * Reads values out of a parsed JSON tree and turns the first bad one into an error that carries
 * its path. ParseJson makes the tree, a JsonCursor on the root hands out child cursors through
 * Field and Items, and the typed reads at the leaves return a value or a neutral default. Cursors
 * derived from one another share one ProblemLog, so a reader can run to the end and look at the
 * log once. They hold plain pointers to the tree and the log, which must both outlive them.
 */
#include "content/JsonCursor.h"

#include <cmath>

namespace vexor::content {

namespace {

// Static, because cursors for missing fields keep a pointer to it after Field returns.
const nlohmann::json& Null() {
    static const nlohmann::json null;
    return null;
}

// JSON pointer escaping of one reference token.
std::string Escape(std::string_view key) {
    std::string out;
    for (char c : key) {
        // Each character is handled once, so the tilde of a written "~1" is not escaped again:
        // "a/b~c" gives "a~1b~0c".
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string ContentError::ToString() const {
    std::string out = file;
    if (!path.empty())
        out += ": " + path;
    return out + ": " + message;
}

void ProblemLog::Report(std::string path, std::string message) {
    if (_hasProblem)
        return;
    _hasProblem = true;
    _first = {_file, std::move(path), std::move(message)};
}

bool JsonCursor::Has(std::string_view key) const {
    return _value->is_object() && _value->contains(key);
}

JsonCursor JsonCursor::Field(std::string_view key) const {
    std::string path = _path + "/" + Escape(key);
    if (!_value->is_object()) {
        Fail("expected an object");
        return {Null(), std::move(path), *_log};
    }
    auto it = _value->find(key);
    if (it == _value->end()) {
        // Reported at the parent, since the child path names nothing in the document.
        _log->Report(_path, "missing field \"" + std::string(key) + "\"");
        return {Null(), std::move(path), *_log};
    }
    return {*it, std::move(path), *_log};
}

void JsonCursor::Optional(std::string_view key,
                          const std::function<void(const JsonCursor&)>& read) const {
    if (Has(key))
        read(Field(key));
}

std::vector<JsonCursor> JsonCursor::Items() const {
    std::vector<JsonCursor> items;
    if (!_value->is_array()) {
        Fail("expected an array");
        return items;
    }
    items.reserve(_value->size());
    for (size_t i = 0; i < _value->size(); ++i) {
        items.emplace_back((*_value)[i], _path + "/" + std::to_string(i), *_log);
    }
    return items;
}

double JsonCursor::Number() const {
    if (!_value->is_number()) {
        Fail("expected a number");
        return 0;
    }
    double number = _value->get<double>();
    // The bound also keeps the later narrowing in Float finite.
    if (!std::isfinite(number) || std::fabs(number) > 1e6) {
        Fail("number out of range");
        return 0;
    }
    return number;
}

int JsonCursor::Int(int min, int max) const {
    if (!_value->is_number_integer()) {
        Fail("expected an integer");
        return min;
    }
    // Compared in 64 bits, so 5000000000 is refused instead of being cut down to some int within
    // the range.
    auto number = _value->get<std::int64_t>();
    if (number < min || number > max) {
        Fail("expected an integer from " + std::to_string(min) + " to " + std::to_string(max) +
             ", got " + std::to_string(number));
        return min;
    }
    return static_cast<int>(number);
}

bool JsonCursor::Bool() const {
    if (!_value->is_boolean()) {
        Fail("expected true or false");
        return false;
    }
    return _value->get<bool>();
}

std::string JsonCursor::String() const {
    if (!_value->is_string()) {
        Fail("expected a string");
        return {};
    }
    return _value->get<std::string>();
}

Vec2 JsonCursor::Point() const {
    if (!_value->is_array() || _value->size() != 2) {
        Fail("expected [x, y]");
        return {};
    }
    auto items = Items();
    return {items[0].Float(), items[1].Float()};
}

nlohmann::json ParseJson(std::string_view text, ProblemLog& log) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        // Parse errors and out-of-range numbers alike.
        log.Report("", std::string("not valid JSON: ") + error.what());
        // A null document: reads on it fail too, but the log keeps the parse error.
        return {};
    }
}

}  // namespace vexor::content
