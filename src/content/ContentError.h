#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vexor::content {

// The first problem found in a content file: which file, where in it (a JSON
// pointer such as "/vents/3/connections" or a table path such as
// "Tasks[2].SubTaskSets"), and what is wrong.
struct ContentError {
    std::string file;
    std::string path;
    std::string message;

    std::string ToString() const;
};

// A loaded piece of content or the first problem that stopped it.
template <typename T>
class ContentResult {
  public:
    ContentResult(T value) : _value(std::move(value)) {}
    ContentResult(ContentError error) : _error(std::move(error)) {}

    bool ok() const { return _value.has_value(); }
    explicit operator bool() const { return ok(); }
    T& value() { return *_value; }
    const T& value() const { return *_value; }
    T* operator->() { return &*_value; }
    const T* operator->() const { return &*_value; }
    const ContentError& error() const { return _error; }

  private:
    std::optional<T> _value;
    ContentError _error;
};

}  // namespace vexor::content
