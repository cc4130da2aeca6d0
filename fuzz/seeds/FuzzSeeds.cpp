// Writes the fuzz targets' seed inputs to <out>/<target>/: each is made by
// the builders the game itself uses (schema builders, the envelope builder,
// the token generator, the settings store, the shipped content), so the
// seeds follow the schemas as they change. Run after a schema change:
//   vexor-fuzz-seeds fuzz/corpus <source root> <build's data root>
#include <flatbuffers/flatbuffers.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/Log.h"
#include "engine/platform/DeepLink.h"
#include "engine/platform/Settings.h"
#include "engine/ui/RichText.h"
#include "net/router/Network.h"
#include "netcode/ConnectToken.h"
#include "netcode/KeyFile.h"
#include "protocol/GameUDPEndpoints.h"
#include "schema/game_generated.h"
#include "schema/router_generated.h"
#include "server/game/ConnectUserData.h"
#include "server/router/UserStore.h"

namespace {

namespace fs = std::filesystem;
using namespace vexor;
using Bytes = std::vector<std::uint8_t>;
using Builder = flatbuffers::FlatBufferBuilder;
using protocol::GameUDPEndpoints;

// Copies the finished buffer out, because the builder frees its memory when it goes out of scope.
// The builder must already have been finished, since FlatBuffers only gives out its buffer after
// that.
Bytes Finished(const Builder& b) {
    return Bytes(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

// Runs `build` on a fresh builder and makes the offset it returns the root of the buffer. The
// offset means something only inside that builder, so everything the table refers to has to be
// created through the same `b`. The 256 is just a starting size; the builder grows when a table
// needs more.
template <typename Build>
Bytes Table(Build build) {
    Builder b(256);
    b.Finish(build(b));
    return Finished(b);
}

// A file that cannot be opened gives empty bytes, not an error, so the caller would then write a
// seed holding nothing beyond its own prefix.
Bytes Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Takes exactly the characters of the view, with no terminating zero, so the seed is as long as
// the text.
Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Puts the selector bytes a fuzz target reads first in front of the content it will hand on. For
// example, {1} and a 40-byte table give 41 bytes, and the target's reader sees the 40 from offset
// 1.
Bytes Prefixed(std::initializer_list<std::uint8_t> head, const Bytes& body) {
    Bytes out(head);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Owns the output tree: one directory per fuzz target, one file per seed. The seed functions share
// a single instance, so its count covers the whole run.
class Corpus {
  public:
    explicit Corpus(fs::path root) : _root(std::move(root)) {}

    // A second seed with the same target and name replaces the first, so names must differ within
    // a target. The directory is made on demand and may already exist from an earlier run.
    void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
        const fs::path dir = _root / target;
        fs::create_directories(dir);
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        ++_written;
    }
    int Written() const { return _written; }

  private:
    fs::path _root;
    // Counts calls to Write, so a name written twice counts twice.
    int _written = 0;
};

// A key no server uses: the seeds need the shape of one, not a secret.
netcode::Key SeedKey() {
    netcode::Key key;
    // Byte i holds the value i, so the key is the same on every run, and the token seed and the
    // key file seed share it.
    for (std::size_t i = 0; i < key.MutableBytes().size(); ++i)
        key.MutableBytes()[i] = static_cast<std::uint8_t>(i);
    return key;
}

// Wraps a payload with the game's own packet builder and copies the result, so the bytes outlive
// `packet`. An empty payload is allowed; the heartbeat seeds use one.
Bytes Envelope(std::string_view service, std::string_view endpoint, const Bytes& payload) {
    auto packet = net::router::Network::CreatePacket(service, endpoint, payload, 0, "");
    return Bytes(packet.data(), packet.data() + packet.size());
}

// Each payload table is built once and used twice: inside an envelope, and bare behind a selector
// that leads straight to its reader.
void RouterSeeds(Corpus& corpus) {
    namespace S = net::router::Services;
    namespace E = net::router::Endpoints;
    const Bytes profile = Table([](Builder& b) {
        // The strings and the settings table are finished before the answer's builder opens,
        // because FlatBuffers does not allow another object to be created while a table is under
        // construction.
        const auto id = b.CreateString("u-1");
        const auto name = b.CreateString("Nova");
        const auto code = b.CreateString("G-1");
        const auto update = b.CreateString("Version 2 is out");
        const auto settings = Packets::CreateClientSettingsTable(b, true);
        Packets::UserGetResponseBuilder answer(b);
        answer.add_ID(id);
        answer.add_Name(name);
        answer.add_GameCode(code);
        answer.add_HasUpdate(true);
        answer.add_UpdateMsg(update);
        answer.add_ClientSettings(settings);
        return answer.Finish();
    });
    const Bytes room = Table([](Builder& b) {
        // Only the length matters here: the field gets as many bytes as a real connect token has,
        // without one being generated.
        const Bytes token(netcode::kConnectTokenBytes, 0);
        return Packets::CreateNewGameResponseDirect(b, &token, 1'700'000'000, "ROOM1");
    });
    const Bytes refusal = Table([](Builder& b) { return Packets::CreateFindRoomAck(b, 3); });
    struct Seed {
        const char* name;
        std::string_view service, endpoint;
        Bytes payload;
    };
    const Seed seeds[] = {
        {"join-ack", S::Router, E::JoinAck, {}},
        {"heartbeat", S::Router, E::Heartbeat, {}},
        {"force-update", S::Router, E::ForceUpdate, {}},
        {"server-error", S::Router, E::ServerError, {}},
        {"profile", S::User, E::UserGet, profile},
        {"room", S::MatchMaker, E::NewGame, room},
        {"room-refused", S::MatchMaker, E::FindRoom, refusal},
    };
    // The same frame serves two targets. The dispatch target takes it as it is, while the envelope
    // target needs selector 0 in front to treat the rest as a whole frame.
    for (const Seed& s : seeds) {
        const Bytes frame = Envelope(s.service, s.endpoint, s.payload);
        corpus.Write("client-router-dispatch", s.name, frame);
        corpus.Write("router-envelope", s.name, Prefixed({0}, frame));
    }
    // These selectors must match the switch in the envelope fuzz target: 1 reads a profile, 2 a
    // room assignment, 3 a refusal. If the cases there move, these seeds would reach the wrong
    // reader.
    corpus.Write("router-envelope", "profile-table", Prefixed({1}, profile));
    corpus.Write("router-envelope", "room-table", Prefixed({2}, room));
    corpus.Write("router-envelope", "refusal-table", Prefixed({3}, refusal));
}

// One frame of a server-router-requests input: length (little-endian), bytes.
void AppendFrame(Bytes& out, const Bytes& frame) {
    // Low byte first, as the request target reads it back with `rest[0] | rest[1] << 8`. A
    // 300-byte frame is written as 0x2C, 0x01, since 300 = 1 * 256 + 44. Two bytes hold at most
    // 65535, so a frame must not be longer than that.
    out.push_back(static_cast<std::uint8_t>(frame.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(frame.size() >> 8));
    out.insert(out.end(), frame.begin(), frame.end());
}

// What a client asks the router, as the client builds it.
void RouterRequestSeeds(Corpus& corpus) {
    namespace S = net::router::Services;
    namespace E = net::router::Endpoints;
    const Bytes join =
        Envelope(S::Router, E::Join, Table([](Builder& b) {
                     return Packets::CreateRouterJoinDirect(b, 5, "1.0.0", "device", "");
                 }));
    const Bytes profile =
        Envelope(S::User, E::UserGet, Table([](Builder& b) {
                     return Packets::CreateUserGetDirect(b, "Nova", 5, "1.0.0", "device");
                 }));
    const Bytes rename =
        Envelope(S::User, E::UpdateProfile,
                 Table([](Builder& b) { return Packets::CreateUpdateProfileDirect(b, "Lyra"); }));
    const Bytes publicRoom =
        Envelope(S::MatchMaker, E::NewGame,
                 Table([](Builder& b) { return Packets::CreateNewGame(b, 2, false, 2); }));
    const Bytes privateRoom =
        Envelope(S::MatchMaker, E::NewGame,
                 Table([](Builder& b) { return Packets::CreateNewGame(b, 1, true, 4); }));
    const Bytes findRoom =
        Envelope(S::MatchMaker, E::FindRoom,
                 Table([](Builder& b) { return Packets::CreateFindRoomDirect(b, "ABCDEF"); }));
    const Bytes heartbeat = Envelope(S::Router, E::HeartbeatAnswer, {});
    // `joined` becomes the input's first byte, whose low bit picks a joined socket. `frames`
    // points at the locals above, which therefore have to outlive the table; sharing them avoids
    // copying a frame into several seeds.
    struct Seed {
        const char* name;
        std::uint8_t joined;
        std::vector<const Bytes*> frames;
    };
    // "before-join" has its first byte at 0, so the router gets a profile request and then a join
    // on a socket that had not joined. The others leave the join to the target, which sends its
    // own first. No seed comes near the target's limit of eight frames.
    const Seed seeds[] = {
        {"before-join", 0, {&profile, &join}},
        {"profile", 1, {&profile, &rename}},
        {"public-room", 1, {&profile, &publicRoom}},
        {"private-room", 1, {&profile, &privateRoom, &findRoom}},
        {"heartbeat", 1, {&heartbeat}},
    };
    for (const Seed& seed : seeds) {
        // The braces matter: they make a vector of one byte with this value. With parentheses the
        // value would be a size, and a `joined` of 0 would give an empty input.
        Bytes input{seed.joined};
        for (const Bytes* frame : seed.frames)
            AppendFrame(input, *frame);
        corpus.Write("server-router-requests", seed.name, input);
    }
}

// One message of a match-messages input: kind, length (little-endian), payload.
void Append(Bytes& out, GameUDPEndpoints kind, const Bytes& payload) {
    // Three header bytes come before each payload, so a 20-byte payload takes 23 bytes: the kind,
    // 20, 0, then the payload. The length has the same 65535 limit as a router frame.
    out.push_back(static_cast<std::uint8_t>(kind));
    out.push_back(static_cast<std::uint8_t>(payload.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
    out.insert(out.end(), payload.begin(), payload.end());
}

// Builds each message once, then strings them into three inputs, so that one seed carries several
// messages in sequence and not just one.
void MatchSeeds(Corpus& corpus) {
    const Bytes join = Table([](Builder& b) {
        // Each player is created first and only its offset is kept; the vector of offsets and then
        // the outer table follow, the inside-out order FlatBuffers requires.
        std::vector<flatbuffers::Offset<UDPPackets::Player>> players{
            UDPPackets::CreatePlayerDirect(b, 5, 5, false, "Lyra")};
        return UDPPackets::CreatePlayerJoin(b, b.CreateVector(players));
    });
    const Bytes start = Table([](Builder& b) {
        const std::vector<std::uint8_t> vexors{2};
        const std::vector<std::int8_t> tasks{1, 2, 3};
        const std::vector<std::int8_t> steps{0, 0, 0};
        return UDPPackets::CreateGameStartDirect(b, &vexors, &tasks, 9, &steps);
    });
    const Bytes world = Table([](Builder& b) {
        std::vector<flatbuffers::Offset<UDPPackets::PlayerState>> states{
            UDPPackets::CreatePlayerState(b, 1, 1.5, 2.5, 7),
            UDPPackets::CreatePlayerState(b, 2, -3.0, 4.0, 0)};
        return UDPPackets::CreateWorldState(b, b.CreateVector(states));
    });
    const Bytes kill =
        Table([](Builder& b) { return UDPPackets::CreateKillPlayerAck(b, 2, 3, 1.0f, 2.0f); });
    const Bytes report =
        Table([](Builder& b) { return UDPPackets::CreateReportBodyInfo(b, 3, 1, 30); });
    const Bytes chat = Table([](Builder& b) {
        // The text carries colour tags, so mutations start from a chat message that already has
        // markup in it.
        return UDPPackets::CreateChatMessageDirect(b, 4, "<color=#FF0000>red</color>", 1000);
    });
    const Bytes votes = Table([](Builder& b) {
        const std::vector<std::int8_t> cast{-1, 2, 2, -1, 2};
        return UDPPackets::CreateVotingResultDirect(b, &cast, true);
    });
    const Bytes leave =
        Table([](Builder& b) { return UDPPackets::CreatePlayerDisconnect(b, 4, 3, false); });
    const Bytes end = Table([](Builder& b) {
        const std::vector<std::uint8_t> vexors{2};
        return UDPPackets::CreateGameEndDirect(b, 2, &vexors, 1);
    });
    using K = GameUDPEndpoints;
    // Order within an input is the order of the Append calls. Both "match" and "meeting" open with
    // the same game start, ahead of the messages that belong to a running game.
    Bytes lobby, match, meeting;
    Append(lobby, K::PlayerJoin, join);
    Append(lobby, K::PlayerDisconnect, leave);
    Append(match, K::GameStart, start);
    Append(match, K::WorldState, world);
    Append(match, K::KillPlayerAck, kill);
    Append(match, K::GameEnd, end);
    Append(meeting, K::GameStart, start);
    Append(meeting, K::ReportBody, report);
    Append(meeting, K::ChatMessage, chat);
    Append(meeting, K::VotingResult, votes);
    corpus.Write("match-messages", "lobby", lobby);
    corpus.Write("match-messages", "match", match);
    corpus.Write("match-messages", "meeting", meeting);
}

void TokenSeeds(Corpus& corpus) {
    netcode::ConnectTokenParams params;
    params.protocolId = 0x56584f52ull;
    params.createTimestamp = 1'700'000'000;
    params.expireSeconds = 60;
    params.timeoutSeconds = 5;
    params.clientId = 42;
    params.serverAddresses.Add(*netcode::Address::Parse("127.0.0.1:40000"));
    const server::game::ConnectUserData user{"u-1", "Nova", "ROOM1"};
    // The encoded user data is kept in a variable because it goes two ways: into the token, and
    // out as a seed of its own. Taking it from Encode suits the user-data target, which aborts if
    // accepted bytes do not encode back to themselves.
    const auto data = user.Encode().value();
    params.userData = data;
    const auto token = netcode::GenerateConnectToken(params, SeedKey()).value();
    corpus.Write("netcode-token", "token", Bytes(token.begin(), token.end()));
    corpus.Write("server-connect-user-data", "user", Bytes(data.begin(), data.end()));
    // A default-constructed user gives the encoding with no field filled in, the other end from
    // the full one above.
    const auto empty = server::game::ConnectUserData{}.Encode().value();
    corpus.Write("server-connect-user-data", "empty", Bytes(empty.begin(), empty.end()));
}

// Lets the real stores write their files into `scratch`, then reads them back as seeds, so the
// layout on disk is the stores' own. The directory must exist before this is called.
void FileSeeds(Corpus& corpus, const fs::path& scratch) {
    const fs::path settingsFile = scratch / "settings.json";
    {
        // The block destroys the store before the file is read back. Nothing here asks it to save,
        // so the seed depends on the store having written its file by the closing brace. The
        // values cover a string, an int, a float and a bool.
        engine::Settings settings(settingsFile);
        settings.SetString("device_id", std::string(32, 'a'));
        settings.SetString("user_id", "u-1");
        settings.SetString("display_name", "Nova");
        settings.SetInt("FPS", 60);
        settings.SetFloat("volume", 0.5f);
        settings.SetBool("ColourLabels", true);
    }
    corpus.Write("engine-settings", "settings", Read(settingsFile));

    // Selector 0 is the config file, 1 the users file and 2 the key file, as in the server files
    // target. The two adjacent raw strings join into one JSON object; the break falls between a
    // key and its value.
    corpus.Write("server-files", "config",
                 Prefixed({0}, Text(R"({"router-port": 8080, "bind": "0.0.0.0", "public": )"
                                    R"("192.168.1.20", "profile": "fast", "max-clients": 64})")));
    const fs::path usersFile = scratch / "users.json";
    {
        server::router::UserStore users(usersFile);
        users.Create("Nova");
        users.Create("Lyra");
        (void)users.Save();
    }
    corpus.Write("server-files", "users", Prefixed({1}, Read(usersFile)));
    const fs::path keyFile = scratch / "private.key";
    (void)netcode::SaveKeyFile(keyFile, SeedKey());
    corpus.Write("server-files", "key", Prefixed({2}, Read(keyFile)));
}

void ContentSeeds(Corpus& corpus, const fs::path& source, const fs::path& data) {
    std::ifstream in(source / "data" / "station.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The last argument turns exceptions off: text that does not parse gives a discarded value,
    // which is not an object, so the loop below writes no map seeds.
    const nlohmann::json map = nlohmann::json::parse(text.str(), nullptr, false);
    std::uint8_t index = 0;
    // Writes one seed per top-level key of the map, with the key's position as the second byte.
    // The JSON library keeps object keys sorted, so positions follow the alphabet, not the file:
    // keys "b" and "a" get 1 and 0. A new key shifts the positions of those after it. The byte can
    // tell 256 keys apart.
    for (auto it = map.begin(); map.is_object() && it != map.end(); ++it, ++index)
        corpus.Write("content", "map-" + it.key(), Prefixed({0, index}, Text(it->dump())));
    const fs::path configs = data / "Configs";
    const Bytes tasks = Read(configs / "TasksConfig.bin");
    const Bytes sabotages = Read(configs / "SabotagesConfig.bin");
    // The content target's inputs all have a two-byte head, so these carry a 0 where the map seeds
    // carry a position.
    corpus.Write("content", "tasks", Prefixed({1, 0}, tasks));
    corpus.Write("content", "sabotages", Prefixed({2, 0}, sabotages));
    corpus.Write("content", "hats", Prefixed({3, 0}, Read(configs / "HatConfig.bin")));
    // The validation target has a one-byte head and its own numbering: tasks are 0 and sabotages 1
    // here, against 1 and 2 above.
    corpus.Write("content-validation", "tasks", Prefixed({0}, tasks));
    corpus.Write("content-validation", "sabotages", Prefixed({1}, sabotages));
    for (const char* clip : {"Avatar.json", "Pet.json"})
        corpus.Write("engine-animator", clip, Read(source / "data" / "anim" / clip));
}

// Gives both link targets the same three inputs: a link as the game builds it, one with the letter
// case swapped, and one that ends where the room code would start.
void LinkSeeds(Corpus& corpus) {
    const std::string link = engine::DeepLink::ForRoom("ABCDEF").url;
    for (const char* target : {"engine-deeplink-socket", "engine-deeplink"}) {
        corpus.Write(target, "link", Text(link));
        corpus.Write(target, "upper-case", Text("VEXOR://JOIN/abcdef"));
        corpus.Write(target, "no-code", Text("vexor://join/"));
    }
}

void TextSeeds(Corpus& corpus) {
    using engine::RichText;
    const Color red{1, 0, 0, 1};
    corpus.Write("engine-richtext", "plain", Text("Nova: where?"));
    corpus.Write("engine-richtext", "coloured", Text(RichText::Colored("Lyra", red)));
    // The inner coloured run sits between plain pieces of the outer one, so one colour opens and
    // closes while another is still open, and " c" has to return to the outer colour.
    corpus.Write("engine-richtext", "nested",
                 Text(RichText::Colored("a " + RichText::Colored("b", {0, 1, 0, 1}) + " c", red)));
}

}  // namespace

int main(int argc, char** argv) {
    // The program name counts as an argument, so 4 means exactly the three paths in the usage
    // line.
    if (argc != 4) {
        std::cerr << "usage: vexor-fuzz-seeds OUT_DIR SOURCE_ROOT DATA_ROOT\n";
        return 2;
    }
    // Silences the logging of the game code used below, leaving the summary line as the program's
    // output.
    Log::SetSink([](LogLevel, std::string_view, std::string_view) {});
    // The process id keeps two runs at the same time out of each other's scratch files.
    const fs::path scratch =
        fs::temp_directory_path() / ("vexor-fuzz-seeds-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    Corpus corpus(argv[1]);
    RouterSeeds(corpus);
    RouterRequestSeeds(corpus);
    MatchSeeds(corpus);
    TokenSeeds(corpus);
    FileSeeds(corpus, scratch);
    ContentSeeds(corpus, argv[2], argv[3]);
    TextSeeds(corpus);
    LinkSeeds(corpus);
    // Has to come after FileSeeds, which reads its seeds back from this directory. The other seed
    // functions do not use it, and their order among themselves does not matter.
    fs::remove_all(scratch);
    std::cout << corpus.Written() << " seeds in " << argv[1] << "\n";
    return 0;
}
