// Connect token readers: the public token a client is handed and the private
// part a server decrypts. An odd first byte lays the rest over a valid token
// from its timeout field on, so the address list reader is reached at once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "netcode/ConnectToken.h"

namespace {

using namespace vexor::netcode;

std::array<uint8_t, kConnectTokenBytes> Template() {
    ConnectTokenParams params;
    params.createTimestamp = 1;
    params.serverAddresses.Add(*Address::Parse("127.0.0.1:1"));
    return *GenerateConnectToken(params, Key::Random());
}

void ReadAll(std::span<const uint8_t> bytes) {
    if (auto token = ConnectToken::Read(bytes)) {
        std::array<uint8_t, kConnectTokenBytes> out;
        token->Write(out);
    }
    if (auto secret = PrivateConnectToken::Read(bytes)) {
        std::array<uint8_t, kPrivateConnectTokenBytes> out;
        secret->Write(out);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto kTemplate = Template();
    if (size == 0)
        return 0;
    std::span<const uint8_t> rest(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        ReadAll(rest);
        return 0;
    }
    auto token = kTemplate;
    constexpr size_t kTimeoutOffset = 13 + 8 + 8 + 8 + kTokenNonceBytes + kPrivateConnectTokenBytes;
    std::copy_n(rest.begin(), std::min(rest.size(), token.size() - kTimeoutOffset),
                token.begin() + kTimeoutOffset);
    ReadAll(token);
    return 0;
}
