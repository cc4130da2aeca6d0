// Packet readers of both sides. The first byte picks how the rest is used:
//   0  raw datagram through the client's and the server's packet reader
//   1  type, sequence and data sealed with the right key first, so the
//      checks after the MAC and the per-type readers are reached
//   2  raw datagram into a running server over loopback
//   3  a private connect token plaintext, sealed and sent as a request to
//      a running server
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/Log.h"
#include "netcode/ByteIO.h"
#include "netcode/ConnectToken.h"
#include "netcode/Packet.h"
#include "netcode/Server.h"
#include "netcode/Socket.h"

namespace {

using namespace vexor::netcode;

// Turns each input into packet reads in memory or datagrams to a live loopback server, with the
// first byte modulo four choosing the route. One World serves the whole process, so its key, both
// replay windows, the server and its clock carry over from input to input, and a result can depend
// on what ran before. Sealed packets and sealed tokens use the same key the server was configured
// with.
constexpr uint64_t kProtocolId = 0x0123456789abcdefull;
constexpr uint8_t kClientReads =
    PacketMask(PacketType::ConnectionDenied) | PacketMask(PacketType::ConnectionChallenge) |
    PacketMask(PacketType::KeepAlive) | PacketMask(PacketType::Payload) |
    PacketMask(PacketType::Disconnect);
constexpr uint8_t kServerReads =
    PacketMask(PacketType::ConnectionResponse) | PacketMask(PacketType::KeepAlive) |
    PacketMask(PacketType::Payload) | PacketMask(PacketType::Disconnect);

struct World {
    Key key = Key::Random();
    ReplayProtection clientReplay;
    ReplayProtection serverReplay;
    std::optional<Server> server;
    std::optional<Socket> sender;
    double time = 1000;

    // Port 0 lets the system choose a free port, so the server's real address is known only after
    // binding, and SendToServer asks for it on every send.
    World() {
        vexor::Log::SetMinLevel(vexor::LogLevel::Error);
        crypto::Init();
        ServerConfig config;
        config.bindAddress = *Address::Parse("127.0.0.1:0");
        config.protocolId = kProtocolId;
        config.privateKey = key;
        config.maxClients = 2;
        server.emplace(config);
        server->Start(time);
        sender = Socket::Open(*Address::Parse("127.0.0.1:0"));
    }

    // Each reader gets its own buffer, so nothing the client's read does to the bytes reaches the
    // server's. Separate replay windows likewise keep a sequence seen by one side from counting
    // against the other.
    void ReadBothSides(std::vector<uint8_t> datagram) {
        PacketView view;
        std::vector<uint8_t> copy = datagram;
        ReadPacket(copy, {kProtocolId, kClientReads, &key, &clientReplay}, view);
        ReadPacket(datagram, {kProtocolId, kServerReads, &key, &serverReplay}, view);
    }

    void SendToServer(const std::vector<uint8_t>& datagram) {
        sender->SendTo(server->BoundAddress(), datagram);
        // The server runs only here, on a clock moved by hand: 100 sends make one second.
        server->Update(time += 0.01);
    }

    void SealedRequest(std::span<const uint8_t> plain) {
        ConnectToken token;
        token.protocolId = kProtocolId;
        // The expiry follows the hand-moved clock: at time 1000.5 it is 1100. Seal gets the same
        // protocol id, expiry and nonce that the request carries in the open.
        token.expireTimestamp = uint64_t(time) + 100;
        std::copy_n(plain.begin(), std::min(plain.size(), size_t(1008)),
                    token.sealedPrivate.begin());
        PrivateConnectToken::Seal(token.sealedPrivate, kProtocolId, token.expireTimestamp,
                                  token.nonce, key);
        std::vector<uint8_t> request(kConnectionRequestBytes);
        WriteConnectionRequest(request, token);
        SendToServer(request);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 1)
        return 0;
    std::span<const uint8_t> rest(data + 1, size - 1);
    std::vector<uint8_t> bytes(rest.begin(), rest.end());
    switch (data[0] % 4) {
        case 0:
            world.ReadBothSides(bytes);
            break;
        case 1: {
            // Nine bytes are one for the type and eight for the sequence; exactly nine leaves an
            // empty payload.
            if (rest.size() < 9)
                return 0;
            ByteReader reader(rest);
            // The modulo folds every byte value into the range of packet types.
            auto type = PacketType(reader.U8() % kPacketTypeCount);
            uint64_t sequence = reader.U64();
            auto payload = rest.subspan(9);
            std::vector<uint8_t> packet(kMaxPacketBytes);
            size_t written = WritePacket(packet, type, sequence, payload, kProtocolId, world.key);
            if (written == 0)
                return 0;
            // Cut to the written length, so the readers don't take the unused tail of the buffer
            // as part of the datagram.
            packet.resize(written);
            world.ReadBothSides(packet);
            break;
        }
        case 2:
            world.SendToServer(bytes);
            break;
        case 3:
            world.SealedRequest(rest);
            break;
    }
    return 0;
}
