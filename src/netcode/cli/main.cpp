// vexor-netcode: checks a netcode deployment by hand.
//
//   vexor-netcode keygen --key-file F
//   vexor-netcode token --protocol-id ID --key-file F --server HOST:PORT [--server ...]
//                       [--client-id N] [--timeout S] [--expire S]   > token.bin
//   vexor-netcode connect --token FILE [--echo] [--send TEXT] [--seconds N]
//   vexor-netcode serve --bind HOST:PORT --protocol-id ID --key-file F [--max-clients N]
//                       [--public HOST:PORT] [--seconds N]
//
// serve echoes every payload to its sender; --public is the address tokens
// name when it differs from --bind (binding 0.0.0.0, or behind NAT).
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "netcode/Client.h"
#include "netcode/ConnectToken.h"
#include "netcode/KeyFile.h"
#include "netcode/Server.h"

namespace {

using namespace vexor::netcode;

std::atomic<bool> g_stop = false;

// --name value pairs and bare --flags; a repeated option keeps every value.
class Options {
  public:
    Options(int argc, char** argv, int first) {
        for (int i = first; i < argc; ++i) {
            std::string name = argv[i];
            if (name.rfind("--", 0) != 0) {
                bad_ = "unexpected argument " + name;
                return;
            }
            name = name.substr(2);
            if (name == "echo") {
                values_[name].push_back("");
            } else if (i + 1 < argc) {
                values_[name].push_back(argv[++i]);
            } else {
                bad_ = "--" + name + " needs a value";
                return;
            }
        }
    }

    const std::string& Bad() const { return bad_; }
    bool Has(const std::string& name) const { return values_.count(name) > 0; }
    std::string Get(const std::string& name, const std::string& fallback = "") const {
        auto it = values_.find(name);
        return it == values_.end() ? fallback : it->second.back();
    }
    std::vector<std::string> All(const std::string& name) const {
        auto it = values_.find(name);
        return it == values_.end() ? std::vector<std::string>{} : it->second;
    }

  private:
    std::map<std::string, std::vector<std::string>> values_;
    std::string bad_;
};

// Decimal or 0x-hex.
std::optional<uint64_t> ParseNumber(const std::string& text) {
    int base = 10;
    std::string_view digits = text;
    if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) {
        base = 16;
        digits.remove_prefix(2);
    }
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

int Fail(const std::string& message) {
    std::cerr << "vexor-netcode: " << message << "\n";
    return 2;
}

double UnixNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::optional<Key> LoadKey(const Options& options, std::string& error) {
    if (!options.Has("key-file")) {
        error = "--key-file is required";
        return std::nullopt;
    }
    auto loaded = LoadKeyFile(options.Get("key-file"));
    error = loaded.error;
    return loaded.key;
}

int Keygen(const Options& options) {
    if (!options.Has("key-file"))
        return Fail("--key-file is required");
    if (!crypto::Init())
        return Fail("libsodium failed to initialise");
    std::string error = SaveKeyFile(options.Get("key-file"), Key::Random());
    if (!error.empty())
        return Fail(error);
    std::cout << "wrote a new key to " << options.Get("key-file") << "\n";
    return 0;
}

int Token(const Options& options) {
    auto protocolId = ParseNumber(options.Get("protocol-id"));
    if (!protocolId)
        return Fail("--protocol-id must be a decimal or 0x-hex number");
    std::string error;
    auto key = LoadKey(options, error);
    if (!key)
        return Fail(error);
    if (!crypto::Init())
        return Fail("libsodium failed to initialise");
    ConnectTokenParams params;
    params.protocolId = *protocolId;
    params.createTimestamp = uint64_t(UnixNow());
    for (const std::string& server : options.All("server")) {
        auto address = Address::Resolve(server);
        if (!address)
            return Fail("cannot read server address " + server);
        if (!params.serverAddresses.Add(*address))
            return Fail("at most 32 servers");
    }
    if (params.serverAddresses.Size() == 0)
        return Fail("--server HOST:PORT is required");
    uint64_t clientId = 0;
    crypto::RandomBytes({reinterpret_cast<uint8_t*>(&clientId), sizeof clientId});
    auto chosenId = ParseNumber(options.Get("client-id", std::to_string(clientId)));
    auto timeout = ParseNumber(options.Get("timeout", "10"));
    auto expire = ParseNumber(options.Get("expire", "60"));
    if (!chosenId || !timeout || !expire || *timeout > INT32_MAX || *expire > UINT32_MAX) {
        return Fail("--client-id, --timeout and --expire must be whole numbers");
    }
    params.clientId = *chosenId;
    params.timeoutSeconds = int32_t(*timeout);
    params.expireSeconds = uint32_t(*expire);
    if (::isatty(STDOUT_FILENO))
        return Fail("the token is binary: redirect stdout to a file");
    auto token = GenerateConnectToken(params, *key);
    if (!token)
        return Fail("could not make the token");
    std::cout.write(reinterpret_cast<const char*>(token->data()), std::streamsize(token->size()));
    return std::cout.flush() ? 0 : 1;
}

// Runs until the time is up, a stop signal arrives or done() says so.
template <typename Step, typename Done>
void RunFor(double seconds, Step step, Done done) {
    auto started = std::chrono::steady_clock::now();
    while (!g_stop && !done() &&
           (seconds <= 0 ||
            std::chrono::steady_clock::now() - started < std::chrono::duration<double>(seconds))) {
        step(UnixNow());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int Connect(const Options& options) {
    if (!options.Has("token"))
        return Fail("--token FILE is required");
    std::ifstream in(options.Get("token"), std::ios::binary);
    if (!in)
        return Fail("cannot read " + options.Get("token"));
    std::vector<uint8_t> token((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    auto seconds = ParseNumber(options.Get("seconds", "10"));
    if (!seconds)
        return Fail("--seconds must be a whole number");
    bool echo = options.Has("echo");
    std::string greeting = options.Get("send");

    Client client;
    uint64_t payloads = 0;
    bool failed = false;
    client.SetStateChangedHandler([&](ClientState state) {
        std::cout << "state " << int(state) << " " << ClientStateName(state) << std::endl;
        if (state < ClientState::Disconnected)
            failed = true;
        if (state == ClientState::Connected && !greeting.empty()) {
            client.Send({reinterpret_cast<const uint8_t*>(greeting.data()), greeting.size()});
        }
    });
    client.SetMessageHandler([&](std::span<const uint8_t> payload) {
        ++payloads;
        std::cout << "payload " << payloads << " (" << payload.size() << " bytes)" << std::endl;
        if (echo)
            client.Send(payload);
    });
    if (!client.Connect(token, false, UnixNow()))
        return 1;
    RunFor(
        double(*seconds), [&](double now) { client.Tick(now); },
        [&] { return client.State() <= ClientState::Disconnected; });
    client.Disconnect();
    std::cout << "payloads received: " << payloads << std::endl;
    return failed ? 1 : 0;
}

int Serve(const Options& options) {
    auto protocolId = ParseNumber(options.Get("protocol-id"));
    if (!protocolId)
        return Fail("--protocol-id must be a decimal or 0x-hex number");
    auto bind = Address::Resolve(options.Get("bind"));
    if (!bind)
        return Fail("--bind HOST:PORT is required");
    auto maxClients = ParseNumber(options.Get("max-clients", "16"));
    auto seconds = ParseNumber(options.Get("seconds", "0"));
    if (!maxClients || *maxClients < 1 || *maxClients > 1024 || !seconds) {
        return Fail("--max-clients must be 1..1024 and --seconds a whole number");
    }
    std::string error;
    auto key = LoadKey(options, error);
    if (!key)
        return Fail(error);

    ServerConfig config;
    config.bindAddress = *bind;
    if (options.Has("public")) {
        config.publicAddress = Address::Resolve(options.Get("public"));
        if (!config.publicAddress)
            return Fail("cannot read --public " + options.Get("public"));
    }
    config.protocolId = *protocolId;
    config.privateKey = *key;
    config.maxClients = int(*maxClients);
    Server server(config);
    server.SetClientConnectedHandler([&](int index) {
        std::cout << "client " << index << " connected: id " << server.ClientId(index) << " from "
                  << server.ClientAddress(index).ToString() << std::endl;
    });
    server.SetClientDisconnectedHandler(
        [&](int index) { std::cout << "client " << index << " disconnected" << std::endl; });
    if (!server.Start(UnixNow()))
        return 1;
    std::cout << "serving on " << server.BoundAddress().ToString() << std::endl;
    uint64_t echoed = 0;
    auto step = [&](double now) {
        server.Update(now);
        for (int i = 0; i < server.MaxClients(); ++i) {
            while (auto payload = server.ReceivePayload(i)) {
                if (server.SendPayload(i, *payload))
                    ++echoed;
            }
        }
    };
    RunFor(double(*seconds), step, [] { return false; });
    server.Stop();
    std::cout << "payloads echoed: " << echoed << std::endl;
    return 0;
}

void Usage() {
    std::cerr << "usage: vexor-netcode keygen --key-file F\n"
                 "       vexor-netcode token --protocol-id ID --key-file F --server HOST:PORT\n"
                 "                     [--client-id N] [--timeout S] [--expire S] > token\n"
                 "       vexor-netcode connect --token FILE [--echo] [--send TEXT] [--seconds N]\n"
                 "       vexor-netcode serve --bind HOST:PORT --protocol-id ID --key-file F\n"
                 "                     [--max-clients N] [--public HOST:PORT] [--seconds N]\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        Usage();
        return 2;
    }
    std::signal(SIGINT, [](int) { g_stop = true; });
    std::signal(SIGTERM, [](int) { g_stop = true; });
    Options options(argc, argv, 2);
    if (!options.Bad().empty())
        return Fail(options.Bad());
    std::string command = argv[1];
    if (command == "keygen")
        return Keygen(options);
    if (command == "token")
        return Token(options);
    if (command == "connect")
        return Connect(options);
    if (command == "serve")
        return Serve(options);
    Usage();
    return 2;
}
