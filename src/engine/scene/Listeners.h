#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vexor::engine {

// Callbacks of a UI event (a button's onClick, a slider's onValueChanged).
// An invoke runs the listeners there were when it began: ones added meanwhile
// wait for the next, ones removed meanwhile still run in it. It copies
// nothing, so an event a frame costs no allocation.
template <typename... Args>
class Listeners {
  public:
    using Listener = std::function<void(Args...)>;

    std::uint64_t Add(Listener listener) {
        (_invoking ? _added : _entries).emplace_back(++_lastId, std::move(listener));
        return _lastId;
    }
    void Remove(std::uint64_t id) {
        if (_invoking)
            _removed.push_back(id);
        else
            std::erase_if(_entries, [id](const auto& entry) { return entry.first == id; });
    }
    void Clear() {
        _added.clear();
        if (!_invoking) {
            _entries.clear();
            return;
        }
        _removed.clear();
        for (const auto& entry : _entries)
            _removed.push_back(entry.first);
    }
    std::size_t Count() const { return _entries.size() + _added.size() - _removed.size(); }

    void Invoke(const Args&... args) const {
        // The entries stay where they are while any of them runs.
        ++_invoking;
        for (const auto& entry : _entries) {
            if (entry.second)
                entry.second(args...);
        }
        if (--_invoking == 0)
            Settle();
    }

  private:
    void Settle() const {
        for (const std::uint64_t id : _removed) {
            const auto same = [id](const auto& entry) { return entry.first == id; };
            std::erase_if(_entries, same);
            std::erase_if(_added, same);
        }
        _removed.clear();
        for (auto& entry : _added)
            _entries.push_back(std::move(entry));
        _added.clear();
    }

    mutable std::vector<std::pair<std::uint64_t, Listener>> _entries;
    mutable std::vector<std::pair<std::uint64_t, Listener>> _added;
    mutable std::vector<std::uint64_t> _removed;
    mutable int _invoking = 0;
    std::uint64_t _lastId = 0;
};

}  // namespace vexor::engine
