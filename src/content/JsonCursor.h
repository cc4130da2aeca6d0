#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Math.h"
#include "content/ContentError.h"

namespace vexor::content {

// Keeps the first problem met while reading a document; later ones are
// consequences of the first and would only confuse the author.
class ProblemLog {
  public:
    explicit ProblemLog(std::string file) : _file(std::move(file)) {}

    void Report(std::string path, std::string message);
    bool HasProblem() const { return _hasProblem; }
    const ContentError& First() const { return _first; }
    const std::string& File() const { return _file; }

  private:
    std::string _file;
    bool _hasProblem = false;
    ContentError _first;
};

// A position in a parsed JSON document with its JSON-pointer path. Reads
// report a missing or mistyped value to the log and return a neutral value,
// so a reader walks the whole document without checking after every call.
class JsonCursor {
  public:
    JsonCursor(const nlohmann::json& value, std::string path, ProblemLog& log)
        : _value(&value), _path(std::move(path)), _log(&log) {}

    const std::string& Path() const { return _path; }
    bool Has(std::string_view key) const;

    JsonCursor Field(std::string_view key) const;
    // Runs read on the field when present; absent fields keep their default.
    void Optional(std::string_view key, const std::function<void(const JsonCursor&)>& read) const;
    std::vector<JsonCursor> Items() const;

    double Number() const;
    float Float() const { return static_cast<float>(Number()); }
    // An integer in [min, max].
    int Int(int min, int max) const;
    bool Bool() const;
    std::string String() const;
    Vec2 Point() const;

    void Fail(std::string message) const { _log->Report(_path, std::move(message)); }

  private:
    const nlohmann::json* _value;
    std::string _path;
    ProblemLog* _log;
};

// Parses text as JSON; a syntax error becomes a problem at the document root.
nlohmann::json ParseJson(std::string_view text, ProblemLog& log);

}  // namespace vexor::content
