// The load figures of one server: vexor-server in a child process, and in
// this one R rooms x N bots playing whole matches on the fast profile
// (VEXOR_BENCH_ROOMS and VEXOR_BENCH_PER_ROOM, default 100 x 10). Reported:
// the server's CPU time per room and 60 Hz tick and the clients one core
// serves at 30 Hz world states, both over the span in which every room was
// in its game (not the joins before nor the idle tail after the first rooms
// ended); world states and bytes per client per second, server memory per
// room, and the bots' input latency and loss. Goal: every room ends.
// VEXOR_BENCH_GAME_THREADS sets the server's --game-threads (default: its
// own); VEXOR_BENCH_SERVER_CPUS=K pins the server to CPUs 0..K-1 and the bots
// to the others, as taskset would, so the bots take no core the server needs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/Log.h"
#include "content/StationContent.h"
#include "goals/Goal.h"
#include "server/bots/BotRun.h"

namespace {

using namespace vexor::server::bots;

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// This thread (and what it starts or forks later) on CPUs [first, last).
bool PinTo(int first, int last) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    for (int cpu = first; cpu < last; ++cpu)
        CPU_SET(cpu, &cpus);
    return first < last && sched_setaffinity(0, sizeof(cpus), &cpus) == 0;
}

// utime + stime of a process in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i)  // state .. cmajflt
        fields >> skip;
    double utime = 0, stime = 0;
    fields >> utime >> stime;
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double RssKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("VmRSS:"))
            return std::atof(line.c_str() + 6);
    }
    return 0;
}

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The server's CPU time sampled along the run, and the span in which every
// room was playing: from the last game start to the first game end.
class LoadWindow {
  public:
    void Sample(double at, double cpu) {
        std::lock_guard lock(_mutex);
        _samples.push_back({at, cpu});
    }
    void RoomEnded(double at, double gameSeconds) {
        std::lock_guard lock(_mutex);
        _lastStart = std::max(_lastStart, at - gameSeconds);
        _firstEnd = std::min(_firstEnd, at);
    }
    double Seconds() const { return std::max(0.0, _firstEnd - _lastStart); }
    // CPU seconds the server spent within the span.
    double Cpu() const { return CpuAt(_firstEnd) - CpuAt(_lastStart); }

  private:
    struct Point {
        double at, cpu;
    };
    double CpuAt(double at) const {
        const auto after = std::find_if(_samples.begin(), _samples.end(),
                                        [at](const Point& p) { return p.at >= at; });
        if (after == _samples.end())
            return _samples.empty() ? 0 : _samples.back().cpu;
        if (after == _samples.begin())
            return after->cpu;
        const Point& before = *(after - 1);
        const double share = (at - before.at) / std::max(after->at - before.at, 1e-9);
        return before.cpu + share * (after->cpu - before.cpu);
    }
    std::mutex _mutex;
    std::vector<Point> _samples;
    double _lastStart = 0;
    double _firstEnd = 1e300;
};

struct Child {
    pid_t pid = -1;
    uint16_t routerPort = 0;
};

Child StartServer(const std::filesystem::path& state, int clients, int gameThreads,
                  int serverCpus) {
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const auto maxClients = std::to_string(clients + 16);
    const auto threads = std::to_string(gameThreads);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (serverCpus > 0)
            PinTo(0, serverCpus);
        ::dup2(out[1], STDOUT_FILENO);
        if (const int null = ::open("/dev/null", O_WRONLY); null >= 0)
            ::dup2(null, STDERR_FILENO);  // its log would drown the figures
        ::close(out[0]);
        ::close(out[1]);
        // Every bot is a new account on one address: the per-address caps
        // are lifted to the load's size.
        ::execl(VEXOR_SERVER_BINARY, VEXOR_SERVER_BINARY, "--router-port", "0", "--game-port", "0",
                "--profile", "fast", "--max-clients", maxClients.c_str(), "--state-dir",
                state.c_str(), "--max-connections", maxClients.c_str(),
                "--max-connections-per-address", maxClients.c_str(), "--account-burst",
                maxClients.c_str(), "--max-lobbies-per-address", maxClients.c_str(), "--max-rooms",
                maxClients.c_str(),
                gameThreads > 0 ? "--game-threads" : static_cast<char*>(nullptr), threads.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string banner;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        banner += c;
    ::close(out[0]);
    std::smatch port;
    if (!std::regex_search(banner, port, std::regex(":(\\d+)/ws")))
        return {pid, 0};
    return {pid, static_cast<uint16_t>(std::stoi(port[1].str()))};
}

void BM_ServerUnderBotLoad(benchmark::State& state) {
    vexor::Log::SetMinLevel(vexor::LogLevel::Error);
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    BotRunOptions options;
    options.rooms = EnvInt("VEXOR_BENCH_ROOMS", 100);
    options.perRoom = EnvInt("VEXOR_BENCH_PER_ROOM", 10);
    options.vexors = 2;  // ten-player rooms end sooner with two hunters
    options.patienceSeconds = 2;
    options.timeoutSeconds = 180;
    options.seed = 7;
    std::string error;
    auto knowledge = BotKnowledge::Load(*vexor::content::FindDataRoot(), error);
    if (!knowledge) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int gameThreads = EnvInt("VEXOR_BENCH_GAME_THREADS", 0);
    const int serverCpus = EnvInt("VEXOR_BENCH_SERVER_CPUS", 0);
    const int cpus = static_cast<int>(std::thread::hardware_concurrency());
    if (serverCpus >= cpus) {
        state.SkipWithError("VEXOR_BENCH_SERVER_CPUS leaves no CPU for the bots");
        return;
    }
    const auto stateDir =
        std::filesystem::temp_directory_path() / ("vexor-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(stateDir);
    const int clients = options.rooms * options.perRoom;
    const auto server = StartServer(stateDir, clients, gameThreads, serverCpus);
    if (server.routerPort == 0) {
        state.SkipWithError("vexor-server did not start");
        return;
    }
    if (serverCpus > 0 && PinTo(serverCpus, cpus))
        options.threads = cpus - serverCpus;
    options.routerPort = server.routerPort;
    const double idleKiB = RssKiB(server.pid);

    for (auto _ : state) {
        std::atomic<bool> running = true;
        double peakKiB = idleKiB;
        LoadWindow window;
        const auto start = Clock::now();
        std::thread sampler([&] {
            while (running) {
                peakKiB = std::max(peakKiB, RssKiB(server.pid));
                window.Sample(Since(start), CpuSeconds(server.pid));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const auto run = RunBots(*knowledge, options, [&](const RoomReport& room) {
            if (room.ok)
                window.RoomEnded(Since(start), room.seconds);
        });
        running = false;
        sampler.join();

        const auto& t = run.total;
        const double span = window.Seconds();
        const double coresUsed = span > 0 ? window.Cpu() / span : 0;
        const auto ended = std::count_if(run.rooms.begin(), run.rooms.end(),
                                         [](const RoomReport& r) { return r.ok; });
        vexor::bench::AtLeast(state, "rooms_ended", static_cast<double>(ended), options.rooms);
        state.counters["clients"] = clients;
        state.counters["game_threads"] = gameThreads;
        state.counters["full_load_s"] = span;
        state.counters["server_cpu_us_per_room_tick"] =
            span > 0 ? window.Cpu() / (span * 60 * options.rooms) * 1e6 : 0;
        state.counters["server_cores_used"] = coresUsed;
        state.counters["clients_per_core_30hz"] = coresUsed > 0 ? clients / coresUsed : 0;
        state.counters["world_states_per_client_s"] =
            t.playingSeconds > 0 ? static_cast<double>(t.worldStates) / t.playingSeconds : 0;
        state.counters["world_state_bytes_per_client_s"] =
            t.playingSeconds > 0 ? static_cast<double>(t.worldStateBytes) / t.playingSeconds : 0;
        state.counters["server_kib_per_room"] = (peakKiB - idleKiB) / options.rooms;
        state.counters["input_latency_mean_ms"] = t.inputLatency.MeanMs();
        state.counters["input_latency_p95_ms"] = t.inputLatency.PercentileMs(0.95);
        state.counters["loss_pct"] = 100 * t.LostUnreliable();
        if (!run.AllEnded())
            state.SkipWithError((std::to_string(run.rooms.size() - ended) +
                                 " rooms failed or stalled; first: " +
                                 [&] {
                                     for (const auto& r : run.rooms)
                                         if (!r.ok)
                                             return r.failure;
                                     return std::string();
                                 }())
                                    .c_str());
    }
    ::kill(server.pid, SIGTERM);
    ::waitpid(server.pid, nullptr, 0);
    std::filesystem::remove_all(stateDir);
}

BENCHMARK(BM_ServerUnderBotLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
