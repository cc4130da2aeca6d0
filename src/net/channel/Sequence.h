#pragma once

#include <cstdint>

namespace vexor::net::game {

// A 16-bit sequence number that stays ordered across the wrap from 65535 to 0:
// `a < b` when b lies less than half the number space ahead of a, so a long
// match keeps comparing correctly after 65,536 messages.
struct Sequence {
    std::uint16_t value = 0;

    constexpr Sequence() = default;
    constexpr Sequence(std::uint16_t v) : value(v) {}  // NOLINT: numbers convert freely

    constexpr Sequence operator+(int n) const {
        return Sequence(static_cast<std::uint16_t>(value + n));
    }
    constexpr Sequence operator-(int n) const {
        return Sequence(static_cast<std::uint16_t>(value - n));
    }
    constexpr Sequence& operator++() {
        ++value;
        return *this;
    }

    // Signed steps from `older` to `newer`, in [-32768, 32767].
    friend constexpr int Distance(Sequence newer, Sequence older) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(newer.value - older.value));
    }

    friend constexpr bool operator==(Sequence a, Sequence b) = default;
    // Exactly half a lap apart is broken by the plain value so the order stays total.
    friend constexpr bool operator>(Sequence a, Sequence b) {
        return (a.value > b.value && a.value - b.value <= 32768) ||
               (a.value < b.value && b.value - a.value > 32768);
    }
    friend constexpr bool operator<(Sequence a, Sequence b) { return b > a; }
    friend constexpr bool operator>=(Sequence a, Sequence b) { return !(a < b); }
    friend constexpr bool operator<=(Sequence a, Sequence b) { return !(a > b); }
};

}  // namespace vexor::net::game
