#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vexor {

// A value or the reason there is none; engine calls that can fail on bad
// names or paths return this instead of throwing.
template <typename T>
class Result {
  public:
    static Result Ok(T value) { return Result(std::move(value), {}); }
    static Result Fail(std::string error) { return Result(std::nullopt, std::move(error)); }

    bool ok() const { return _value.has_value(); }
    explicit operator bool() const { return ok(); }
    T& value() { return *_value; }
    const T& value() const { return *_value; }
    T* operator->() { return &*_value; }
    const std::string& error() const { return _error; }

  private:
    Result(std::optional<T> value, std::string error)
        : _value(std::move(value)), _error(std::move(error)) {}
    std::optional<T> _value;
    std::string _error;
};

// Success or the reason for the failure.
class Status {
  public:
    static Status Ok() { return Status({}); }
    // An empty reason still reads as a failure.
    static Status Fail(std::string error) {
        return Status(error.empty() ? std::string("failed") : std::move(error));
    }

    bool ok() const { return _error.empty(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return _error; }

  private:
    explicit Status(std::string error) : _error(std::move(error)) {}
    std::string _error;
};

}  // namespace vexor
