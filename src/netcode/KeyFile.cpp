/*
 * Converts a Key to and from its on-disk form. Loading reads the file's bytes, takes them raw or
 * passes them through the hex parser according to their length, and wipes the read buffer before
 * reporting the outcome. Saving produces lower-case hex that the loader accepts, then wipes its
 * text once the write returns.
 */
#include "netcode/KeyFile.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/AtomicFile.h"
#include "common/Hex.h"

namespace vexor::netcode {
namespace {

bool IsSpace(uint8_t c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

std::optional<Key> FromHex(std::span<const uint8_t> text) {
    while (!text.empty() && IsSpace(text.front()))
        text = text.subspan(1);
    while (!text.empty() && IsSpace(text.back()))
        text = text.first(text.size() - 1);
    // The length must match exactly after trimming, so white space between digits is refused as
    // well as missing or extra digits.
    if (text.size() != 2 * kKeyBytes)
        return std::nullopt;
    Key key;
    auto out = key.MutableBytes();
    for (size_t i = 0; i < kKeyBytes; ++i) {
        int hi = HexDigitValue(static_cast<char>(text[2 * i]));
        int lo = HexDigitValue(static_cast<char>(text[2 * i + 1]));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // The first digit is the high half: "af" gives 10 << 4 | 15, which is 175.
        out[i] = uint8_t(hi << 4 | lo);
    }
    return key;
}

}  // namespace

Result<Key> LoadKeyFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Result<Key>::Fail("cannot read key file " + path.string());
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    std::optional<Key> key;
    // The raw length is tested before any trimming, because a raw key may itself begin or end with
    // a byte that equals white space.
    if (bytes.size() == kKeyBytes) {
        key = Key(std::span<const uint8_t, kKeyBytes>(bytes.data(), kKeyBytes));
    } else {
        key = FromHex(bytes);
    }
    // Wiping comes before the check of key, so the failure path clears the bytes too.
    crypto::Wipe(bytes);
    if (!key)
        return Result<Key>::Fail("key file " + path.string() +
                                 " holds neither 32 raw bytes nor 64 hex digits");
    return Result<Key>::Ok(*key);
}

Status SaveKeyFile(const std::filesystem::path& path, const Key& key) {
    static const char kDigits[] = "0123456789abcdef";
    // The string starts as 65 newlines and the loop overwrites the first 64, which leaves one
    // newline at the end for FromHex to trim.
    std::string text(2 * kKeyBytes + 1, '\n');
    for (size_t i = 0; i < kKeyBytes; ++i) {
        text[2 * i] = kDigits[key.Bytes()[i] >> 4];
        text[2 * i + 1] = kDigits[key.Bytes()[i] & 15];
    }
    auto written = WriteFileAtomically(path, text, 0600);
    crypto::Wipe({reinterpret_cast<uint8_t*>(text.data()), text.size()});
    return written;
}

}  // namespace vexor::netcode
