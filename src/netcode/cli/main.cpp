// vexor-netcode: checks a netcode deployment by hand; `vexor-netcode --help`
// lists the commands.
//
// serve echoes every payload to its sender; --public is the address tokens
// name when it differs from --bind (binding 0.0.0.0, or behind NAT).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "common/Options.h"
#include "netcode/Client.h"
#include "netcode/ConnectToken.h"
#include "netcode/KeyFile.h"
#include "netcode/Server.h"

namespace {

using namespace vexor::netcode;
using vexor::Number;
using vexor::OptionSetter;
using vexor::OptionTable;
using vexor::Parsed;
using vexor::Presence;
using vexor::Status;
using vexor::SwitchOn;
using vexor::Text;

// Set by the signal handlers in main and polled by RunFor. A handler may do little more than set a
// lock-free atomic, so the actual shutdown runs in the command's own code.
std::atomic<bool> g_stop = false;

// Decimal or 0x-hex.
std::optional<uint64_t> ParseId(std::string_view digits) {
    // The prefix is stripped here because from_chars does not accept it: "0x1F" becomes "1F" in
    // base 16, which is 31.
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        base = 16;
        digits.remove_prefix(2);
    }
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // The whole text must be used up, so "12z" fails because parsing stops at the z. A bare "0x"
    // is empty by now, and a value past 64 bits sets ec.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// Into a uint64_t or an optional one.
template <typename T, typename Field>
OptionSetter<T> Id(Field T::*member) {
    // The setter writes the member only after a successful parse. The failure text names what was
    // expected, not what was wrong.
    return [member](T& target, std::string_view text) {
        auto id = ParseId(text);
        if (!id)
            return Status::Fail("a decimal or 0x-hex number");
        target.*member = *id;
        return Status::Ok();
    };
}

struct KeygenArgs {
    std::string keyFile;
};

// Run starts from these initialisers, so they are the defaults for options left out. The help
// texts in TokenTable repeat 10 and 60 by hand and must be changed along with them.
struct TokenArgs {
    uint64_t protocolId = 0;
    std::string keyFile;
    std::vector<std::string> servers;
    std::optional<uint64_t> clientId;  // empty: a random one
    int32_t timeout = 10;
    uint32_t expire = 60;
};

struct ConnectArgs {
    std::string token;
    bool echo = false;
    std::string send;
    uint64_t seconds = 10;
};

// As with the other argument structs, the defaults are repeated in the help texts of the table. A
// seconds of 0 means no time limit, which RunFor implements.
struct ServeArgs {
    std::string bind;
    uint64_t protocolId = 0;
    std::string keyFile;
    int maxClients = 16;
    std::optional<std::string> publicAddress;
    uint64_t seconds = 0;
};

const OptionTable<KeygenArgs>& KeygenTable() {
    // Built on first use and kept until exit, so the returned reference stays valid; the other
    // tables work the same way.
    static const OptionTable<KeygenArgs> table(
        "vexor-netcode keygen", {{"--key-file", "F", "where the new private key goes (mode 0600)",
                                  Text(&KeygenArgs::keyFile), Presence::Required}});
    return table;
}

const OptionTable<TokenArgs>& TokenTable() {
    using T = TokenArgs;
    static const OptionTable<TokenArgs> table(
        "vexor-netcode token",
        {
            {"--protocol-id", "ID", "the deployment's protocol id", Id(&T::protocolId),
             Presence::Required},
            {"--key-file", "F", "the servers' private key", Text(&T::keyFile), Presence::Required},
            {"--server", "HOST:PORT", "a server the token admits to; repeat for up to 32",
             [](T& t, std::string_view value) {
                 // Appends where the other setters overwrite, which is what lets the option
                 // repeat. The limit of 32 is not checked here but in Token, when the addresses
                 // are added.
                 t.servers.emplace_back(value);
                 return Status::Ok();
             },
             Presence::Required},
            {"--client-id", "N", "the client's id (default: random)", Id(&T::clientId)},
            {"--timeout", "S", "seconds without a packet before a side gives up (default 10)",
             Number<T, int32_t>(&T::timeout, 0)},
            {"--expire", "S", "seconds the token stays valid (default 60)",
             Number<T, uint32_t>(&T::expire, 0)},
        },
        "> token");
    return table;
}

const OptionTable<ConnectArgs>& ConnectTable() {
    using C = ConnectArgs;
    static const OptionTable<ConnectArgs> table(
        "vexor-netcode connect",
        {
            {"--token", "FILE", "a connect token made by `token`", Text(&C::token),
             Presence::Required},
            {"--echo", "", "send every payload received back", SwitchOn(&C::echo)},
            {"--send", "TEXT", "a payload to send once connected", Text(&C::send)},
            {"--seconds", "N", "how long to stay (default 10)",
             Number<C, uint64_t>(&C::seconds, 0)},
        });
    return table;
}

const OptionTable<ServeArgs>& ServeTable() {
    using S = ServeArgs;
    static const OptionTable<ServeArgs> table(
        "vexor-netcode serve",
        {
            {"--bind", "HOST:PORT", "the address to serve on", Text(&S::bind), Presence::Required},
            {"--protocol-id", "ID", "the deployment's protocol id", Id(&S::protocolId),
             Presence::Required},
            {"--key-file", "F", "the servers' private key", Text(&S::keyFile), Presence::Required},
            {"--max-clients", "N", "clients at once (default 16)", Number(&S::maxClients, 1, 1024)},
            {"--public", "HOST:PORT", "the address tokens name, when it is not the bound one",
             [](S& s, std::string_view value) {
                 // Stored as text; Serve resolves it, and an option left out stays distinct from
                 // one given.
                 s.publicAddress = std::string(value);
                 return Status::Ok();
             }},
            {"--seconds", "N", "how long to serve (default 0: until stopped)",
             Number<S, uint64_t>(&S::seconds, 0)},
        });
    return table;
}

std::string Usage() {
    // The seven spaces match the width of "usage: ", so the four synopses line up.
    return KeygenTable().Synopsis("usage: ") + TokenTable().Synopsis("       ") +
           ConnectTable().Synopsis("       ") + ServeTable().Synopsis("       ") +
           "`vexor-netcode COMMAND --help` describes the command's options.\n";
}

// Returns the exit status so callers can write return Fail(...). Status 2 marks bad arguments or
// failed setup, while the commands return 1 for failures once they are under way. Writing to
// stderr keeps messages out of a token redirected from stdout.
int Fail(const std::string& message) {
    std::cerr << "vexor-netcode: " << message << "\n";
    return 2;
}

// Wall-clock seconds since the Unix epoch, with a fraction. Token timestamps need a clock that
// different machines share, which a steady clock is not.
double UnixNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int Keygen(const KeygenArgs& args) {
    // libsodium has to be initialised before the key is drawn.
    if (!crypto::Init())
        return Fail("libsodium failed to initialise");
    if (auto saved = SaveKeyFile(args.keyFile, Key::Random()); !saved)
        return Fail(saved.error());
    std::cout << "wrote a new key to " << args.keyFile << "\n";
    return 0;
}

int Token(const TokenArgs& args) {
    auto key = LoadKeyFile(args.keyFile);
    if (!key)
        return Fail(key.error());
    if (!crypto::Init())
        return Fail("libsodium failed to initialise");
    ConnectTokenParams params;
    params.protocolId = args.protocolId;
    // Drops the fraction: a token made at 1000.9 is stamped 1000.
    params.createTimestamp = uint64_t(UnixNow());
    for (const std::string& server : args.servers) {
        auto address = Address::Resolve(server);
        if (!address)
            return Fail("cannot read server address " + server);
        // A refused address is reported as one too many, and no token is written.
        if (!params.serverAddresses.Add(*address))
            return Fail("at most 32 servers");
    }
    // Testing the optional rather than its value lets --client-id 0 be used as given. Otherwise
    // all 8 bytes of the id are filled at random.
    if (args.clientId)
        params.clientId = *args.clientId;
    else
        crypto::RandomBytes({reinterpret_cast<uint8_t*>(&params.clientId), sizeof params.clientId});
    params.timeoutSeconds = args.timeout;
    params.expireSeconds = args.expire;
    // Checked before the token is made, so binary data never reaches a terminal.
    if (::isatty(STDOUT_FILENO))
        return Fail("the token is binary: redirect stdout to a file");
    auto token = GenerateConnectToken(params, key.value());
    if (!token)
        return Fail("could not make the token");
    std::cout.write(reinterpret_cast<const char*>(token->data()), std::streamsize(token->size()));
    // Output is buffered, so a failed write, on a full disk for example, may only show at the
    // flush; it then becomes exit status 1.
    return std::cout.flush() ? 0 : 1;
}

// Runs until the time is up, a stop signal arrives or done() says so.
template <typename Step, typename Done>
void RunFor(double seconds, Step step, Done done) {
    // The time limit uses the steady clock, so setting the system clock does not stretch or
    // shorten a run. The steps still get wall-clock time.
    auto started = std::chrono::steady_clock::now();
    // Tested before each step, so a stop signal takes effect after the current step and its sleep.
    // With seconds at 0 only the signal or done() ends the loop.
    while (!g_stop && !done() &&
           (seconds <= 0 ||
            std::chrono::steady_clock::now() - started < std::chrono::duration<double>(seconds))) {
        step(UnixNow());
        // Keeps the loop from spinning, at the cost of at most about 200 steps a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int Connect(const ConnectArgs& args) {
    std::ifstream in(args.token, std::ios::binary);
    if (!in)
        return Fail("cannot read " + args.token);
    // The extra parentheses make this a variable; without them the line would declare a function.
    std::vector<uint8_t> token((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());

    Client client;
    uint64_t payloads = 0;
    bool failed = false;
    // Both handlers are in place before Connect is called, so state changes during that call are
    // reported too.
    client.SetStateChangedHandler([&](ClientState state) {
        std::cout << "state " << int(state) << " " << ClientStateName(state) << std::endl;
        // States ordered below Disconnected count as failures. The flag is never cleared, so a
        // later plain disconnect still leaves exit status 1.
        if (state < ClientState::Disconnected)
            failed = true;
        // Sent from the handler because this is the moment the connection is ready; an empty
        // --send sends nothing.
        if (state == ClientState::Connected && !args.send.empty()) {
            client.Send({reinterpret_cast<const uint8_t*>(args.send.data()), args.send.size()});
        }
    });
    client.SetMessageHandler([&](std::span<const uint8_t> payload) {
        ++payloads;
        std::cout << "payload " << payloads << " (" << payload.size() << " bytes)" << std::endl;
        if (args.echo)
            client.Send(payload);
    });
    if (!client.Connect(token, false, UnixNow()))
        return 1;
    // Tick drives the client, and the handlers above do the printing and sending. The loop also
    // ends early on Disconnected or any state below it, so a failed connection does not wait out
    // --seconds.
    RunFor(
        double(args.seconds), [&](double now) { client.Tick(now); },
        [&] { return client.State() <= ClientState::Disconnected; });
    // Reached after a timeout or a stop signal as well, when the client may still be connected.
    client.Disconnect();
    std::cout << "payloads received: " << payloads << std::endl;
    return failed ? 1 : 0;
}

int Serve(const ServeArgs& args) {
    auto bind = Address::Resolve(args.bind);
    if (!bind)
        return Fail("cannot read --bind " + args.bind);
    auto key = LoadKeyFile(args.keyFile);
    if (!key)
        return Fail(key.error());

    ServerConfig config;
    config.bindAddress = *bind;
    if (args.publicAddress) {
        // An address that does not resolve leaves the optional empty, which would look like no
        // --public at all, hence the test right after.
        config.publicAddress = Address::Resolve(*args.publicAddress);
        if (!config.publicAddress)
            return Fail("cannot read --public " + *args.publicAddress);
    }
    config.protocolId = args.protocolId;
    config.privateKey = key.value();
    config.maxClients = args.maxClients;
    Server server(config);
    // Handlers are set before Start, so they are ready for the first client.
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
        // Update runs first, then each client slot is drained until it has no payload left, so one
        // pass can echo several payloads per client. Only those SendPayload accepts are counted.
        server.Update(now);
        for (int i = 0; i < server.MaxClients(); ++i) {
            while (auto payload = server.ReceivePayload(i)) {
                if (server.SendPayload(i, *payload))
                    ++echoed;
            }
        }
    };
    // The done test is always false: serving ends only by time or by signal, and either way Stop
    // and the final count follow.
    RunFor(double(args.seconds), step, [] { return false; });
    server.Stop();
    std::cout << "payloads echoed: " << echoed << std::endl;
    return 0;
}

// Reads the command's options and runs it; its --help prints its usage.
template <typename T>
int Run(const OptionTable<T>& table, std::span<const std::string_view> args,
        int (*command)(const T&)) {
    // T comes from both the table and the command, so pairing a table with the wrong command does
    // not compile. The command runs only after a parse that neither failed nor asked for help.
    T parsed;
    auto outcome = table.Parse(args, parsed);
    if (!outcome)
        return Fail(outcome.error());
    if (outcome.value() == Parsed::Help) {
        std::cout << table.Usage();
        return 0;
    }
    return command(parsed);
}

}  // namespace

int main(int argc, char** argv) {
    // With no argument the command is empty, matches nothing below and ends at the usage text on
    // stderr with status 2. An explicit --help prints the same text to stdout with status 0.
    const std::string_view command = argc < 2 ? "" : argv[1];
    if (command == "--help" || command == "-h") {
        std::cout << Usage();
        return 0;
    }
    // Installed before any command runs, so Ctrl-C lets connect and serve finish their loop and
    // print their totals instead of killing the process.
    std::signal(SIGINT, [](int) { g_stop = true; });
    std::signal(SIGTERM, [](int) { g_stop = true; });
    // Skips the program and command names. The min keeps the start within the array: with argc 1
    // both ends are argv + 1 and the list is empty.
    const std::vector<std::string_view> args(argv + std::min(argc, 2), argv + argc);
    if (command == "keygen")
        return Run(KeygenTable(), args, Keygen);
    if (command == "token")
        return Run(TokenTable(), args, Token);
    if (command == "connect")
        return Run(ConnectTable(), args, Connect);
    if (command == "serve")
        return Run(ServeTable(), args, Serve);
    std::cerr << Usage();
    return 2;
}
