#pragma once

#include <array>
#include <cstddef>

#include "net/channel/Sequence.h"

namespace vexor::net::game {

// A ring of N entries addressed by sequence number (slot = sequence mod N).
// A slot remembers which number it holds, so a lookup for a number that was
// overwritten a lap later finds nothing. Entries keep their storage when a
// slot is reused or the ring is reset, so steady use allocates nothing.
template <typename T, std::size_t N>
class SequenceBuffer {
    static_assert(N > 0 && 65536 % N == 0, "the ring must divide the 16-bit number space");

  public:
    static constexpr std::size_t Size = N;
    static constexpr std::size_t IndexOf(Sequence s) { return s.value % N; }

    // Empties every slot.
    void Reset() { _occupied.fill(false); }

    // Claims the slot of `s` for it, abandoning what the slot held; the entry
    // keeps its previous contents for the caller to overwrite.
    T& Insert(Sequence s) {
        const std::size_t i = IndexOf(s);
        _occupied[i] = true;
        _sequences[i] = s;
        return _entries[i];
    }

    void Remove(Sequence s) {
        if (Exists(s))
            _occupied[IndexOf(s)] = false;
    }

    bool Exists(Sequence s) const {
        const std::size_t i = IndexOf(s);
        return _occupied[i] && _sequences[i] == s;
    }

    T* Find(Sequence s) { return Exists(s) ? &_entries[IndexOf(s)] : nullptr; }
    const T* Find(Sequence s) const { return Exists(s) ? &_entries[IndexOf(s)] : nullptr; }

    // Slot-level access, for walks over the whole ring.
    bool Occupied(std::size_t index) const { return _occupied[index]; }
    Sequence SequenceAt(std::size_t index) const { return _sequences[index]; }
    T& At(std::size_t index) { return _entries[index]; }
    const T& At(std::size_t index) const { return _entries[index]; }

  private:
    std::array<T, N> _entries{};
    std::array<Sequence, N> _sequences{};
    std::array<bool, N> _occupied{};
};

}  // namespace vexor::net::game
