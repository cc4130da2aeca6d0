#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace vexor::testing {

// Reads the root table's vtable straight from the bytes, so layout tests pin
// what goes on the wire rather than what the generated accessors believe.
struct RootLayout {
    std::vector<std::uint16_t> fieldOffsets;  // per slot; 0 = absent
    std::uint16_t objectSize = 0;             // inline size of the table
    const std::uint8_t* table = nullptr;

    // vtable offsets (4 + 2 * slot) of every field present in the buffer.
    std::vector<int> PresentVtableOffsets() const {
        std::vector<int> present;
        for (std::size_t slot = 0; slot < fieldOffsets.size(); ++slot) {
            if (fieldOffsets[slot] != 0)
                present.push_back(4 + 2 * static_cast<int>(slot));
        }
        return present;
    }
};

template <typename T>
T ReadLittle(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline RootLayout ProbeRoot(std::span<const std::uint8_t> buffer) {
    RootLayout layout;
    const std::uint8_t* table = buffer.data() + ReadLittle<std::uint32_t>(buffer.data());
    const std::uint8_t* vtable = table - ReadLittle<std::int32_t>(table);
    const auto vtableSize = ReadLittle<std::uint16_t>(vtable);
    layout.objectSize = ReadLittle<std::uint16_t>(vtable + 2);
    for (std::uint16_t at = 4; at < vtableSize; at += 2) {
        layout.fieldOffsets.push_back(ReadLittle<std::uint16_t>(vtable + at));
    }
    layout.table = table;
    return layout;
}

}  // namespace vexor::testing
