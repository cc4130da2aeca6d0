/*
 * Packs the user id, name and room id into the fixed user-data block of a connect token and
 * unpacks them again. Both directions walk the same three fields in the same order, so a change to
 * one needs the same change in the other and a new kVersion.
 */
#include "server/game/ConnectUserData.h"

#include <algorithm>

namespace vexor::server::game {

std::optional<std::array<uint8_t, ConnectUserData::kSize>> ConnectUserData::Encode() const {
    if (userId.size() > kMaxUserId || name.size() > kMaxName || roomId.size() > kMaxRoomId) {
        return std::nullopt;
    }
    // At their limits the fields take 1 + 65 + 65 + 17 = 148 bytes, so they fit, and the rest
    // stays zero.
    std::array<uint8_t, kSize> bytes{};
    std::size_t at = 0;
    bytes[at++] = kVersion;
    for (const std::string* field : {&userId, &name, &roomId}) {
        bytes[at++] = static_cast<uint8_t>(field->size());
        std::copy(field->begin(), field->end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        at += field->size();
    }
    return bytes;
}

std::optional<ConnectUserData> ConnectUserData::Decode(std::span<const uint8_t> bytes) {
    // The size is tested first, so bytes[0] is not read from an empty span.
    if (bytes.size() != kSize || bytes[0] != kVersion)
        return std::nullopt;
    ConnectUserData data;
    std::size_t at = 1;
    const std::pair<std::string*, std::size_t> fields[] = {
        {&data.userId, kMaxUserId}, {&data.name, kMaxName}, {&data.roomId, kMaxRoomId}};
    for (auto [field, limit] : fields) {
        std::size_t length = bytes[at++];
        if (length > limit || at + length > bytes.size())
            return std::nullopt;
        field->assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    // Insisting on a zero tail leaves each set of fields exactly one valid encoding.
    if (std::any_of(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(),
                    [](uint8_t b) { return b != 0; })) {
        return std::nullopt;
    }
    return data;
}

}  // namespace vexor::server::game
