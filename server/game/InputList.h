#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>

#include "common/Math.h"

namespace vexor::server::game {

// The joystick inputs of one InputState message, held inline: every client
// sends one per tick, so reading it must not touch the heap. More than the
// capacity is no honest client's message; the list remembers that it
// overflowed and keeps the first kCapacity.
class InputList {
  public:
    static constexpr std::size_t kCapacity = 64;  // the client sends at most 25

    InputList() = default;
    InputList(std::initializer_list<Vec2> inputs) : InputList(std::span(inputs)) {}
    explicit InputList(std::span<const Vec2> inputs) {
        for (Vec2 v : inputs)
            push_back(v);
    }

    void push_back(Vec2 v) {
        if (_size == kCapacity) {
            _overflowed = true;
            return;
        }
        _items[_size++] = v;
    }
    void resize(std::size_t size) {
        _overflowed = _overflowed || size > kCapacity;
        const std::size_t kept = std::min(size, kCapacity);
        std::fill(_items.begin() + static_cast<std::ptrdiff_t>(std::min(_size, kept)),
                  _items.begin() + static_cast<std::ptrdiff_t>(kept), Vec2{});
        _size = kept;
    }
    void clear() {
        _size = 0;
        _overflowed = false;
    }

    bool Overflowed() const { return _overflowed; }
    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    std::span<const Vec2> View() const { return {_items.data(), _size}; }
    Vec2* begin() { return _items.data(); }
    Vec2* end() { return _items.data() + _size; }
    const Vec2* begin() const { return _items.data(); }
    const Vec2* end() const { return _items.data() + _size; }
    const Vec2& operator[](std::size_t i) const { return _items[i]; }

  private:
    std::array<Vec2, kCapacity> _items{};
    std::size_t _size = 0;
    bool _overflowed = false;
};

}  // namespace vexor::server::game
