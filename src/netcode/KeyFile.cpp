#include "netcode/KeyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace vexor::netcode {
namespace {

int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsSpace(uint8_t c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

std::optional<Key> FromHex(std::span<const uint8_t> text) {
    while (!text.empty() && IsSpace(text.front()))
        text = text.subspan(1);
    while (!text.empty() && IsSpace(text.back()))
        text = text.first(text.size() - 1);
    if (text.size() != 2 * kKeyBytes)
        return std::nullopt;
    Key key;
    auto out = key.MutableBytes();
    for (size_t i = 0; i < kKeyBytes; ++i) {
        int hi = HexValue(text[2 * i]);
        int lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out[i] = uint8_t(hi << 4 | lo);
    }
    return key;
}

}  // namespace

KeyFileResult LoadKeyFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {std::nullopt, "cannot read key file " + path};
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    KeyFileResult result;
    if (bytes.size() == kKeyBytes) {
        result.key = Key(std::span<const uint8_t, kKeyBytes>(bytes.data(), kKeyBytes));
    } else {
        result.key = FromHex(bytes);
    }
    crypto::Wipe(bytes);
    if (!result.key) {
        result.error = "key file " + path + " holds neither 32 raw bytes nor 64 hex digits";
    }
    return result;
}

std::string SaveKeyFile(const std::string& path, const Key& key) {
    static const char kDigits[] = "0123456789abcdef";
    char text[2 * kKeyBytes + 1];
    for (size_t i = 0; i < kKeyBytes; ++i) {
        text[2 * i] = kDigits[key.Bytes()[i] >> 4];
        text[2 * i + 1] = kDigits[key.Bytes()[i] & 15];
    }
    text[2 * kKeyBytes] = '\n';
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return "cannot create " + temp + ": " + std::strerror(errno);
    ::fchmod(fd, 0600);  // an older temp file may have had wider rights
    bool ok = ::write(fd, text, sizeof text) == ssize_t(sizeof text) && ::fsync(fd) == 0;
    ::close(fd);
    crypto::Wipe({reinterpret_cast<uint8_t*>(text), sizeof text});
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        std::string error = "cannot write key file " + path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return error;
    }
    return {};
}

}  // namespace vexor::netcode
