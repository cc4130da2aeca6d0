// The load figures of one server: vexor-server in a child process, and in
// this one R rooms x N bots playing whole matches on the fast profile
// (VEXOR_BENCH_ROOMS and VEXOR_BENCH_PER_ROOM, default 100 x 10). Reported:
// the server's CPU time per room and 60 Hz tick, its mean tick (one game
// server's update: network in, rooms, network out) and the clients one core
// serves at 30 Hz world states, all over the span in which every room was in
// its game (not the joins before nor the idle tail after the first rooms
// ended); world states and bytes per client per second, server memory per
// room, and the bots' input latency and loss. Goal: every room ends.
// VEXOR_BENCH_GAME_SERVERS and VEXOR_BENCH_GAME_THREADS set the server's
// --game-servers and --game-threads (default: its own);
// VEXOR_BENCH_SERVER_CPUS=K pins the server to CPUs 0..K-1 and the bots to
// the others, as taskset would, so the bots take no core the server needs.
//
// Clients per machine is what the K server CPUs would serve before one of
// them, or the busiest server thread, is full: clients divided by the larger
// of (cores used / K) and the busiest thread's share of a core.
//
// VEXOR_BENCH_TABLE=K runs the scaling table instead: 1, 10, 50, 100 and 200
// rooms, first on one server CPU, then on K, with the server's defaults.
// Goal: at 200 rooms the K CPUs serve at least 0.8 K times the clients per
// machine one CPU does at 200 / K rooms, the same load per CPU.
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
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

// utime + stime in seconds of a process or, under /proc/<pid>/task, a thread.
double CpuSeconds(const std::filesystem::path& statFile) {
    std::ifstream in(statFile);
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

std::filesystem::path ProcDir(pid_t pid) {
    return "/proc/" + std::to_string(pid);
}

double RssKiB(pid_t pid) {
    std::ifstream in(ProcDir(pid) / "status");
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

// A counter sampled along the run, read at any moment between samples.
class Series {
  public:
    void Sample(double at, double value) { _points.push_back({at, value}); }
    double At(double at) const {
        const auto after = std::find_if(_points.begin(), _points.end(),
                                        [at](const Point& p) { return p.at >= at; });
        if (after == _points.end())
            return _points.empty() ? 0 : _points.back().value;
        if (after == _points.begin())
            return after->value;
        const Point& before = *(after - 1);
        const double share = (at - before.at) / std::max(after->at - before.at, 1e-9);
        return before.value + share * (after->value - before.value);
    }

  private:
    struct Point {
        double at, value;
    };
    std::vector<Point> _points;
};

// The server's counters sampled along the run, and the span in which every
// room was playing: from the last game start to the first game end.
class LoadWindow {
  public:
    void SampleCpu(double at, pid_t pid) {
        const double total = CpuSeconds(ProcDir(pid) / "stat");
        std::error_code ec;
        std::vector<std::pair<std::string, double>> threads;
        for (const auto& task : std::filesystem::directory_iterator(ProcDir(pid) / "task", ec))
            threads.emplace_back(task.path().filename(), CpuSeconds(task.path() / "stat"));
        std::lock_guard lock(_mutex);
        _cpu.Sample(at, total);
        for (const auto& [tid, cpu] : threads)
            _threads[tid].Sample(at, cpu);
    }
    void SampleUpdates(double at, double updates, double seconds) {
        std::lock_guard lock(_mutex);
        _updates.Sample(at, updates);
        _updateSeconds.Sample(at, seconds);
    }
    void RoomEnded(double at, double gameSeconds) {
        std::lock_guard lock(_mutex);
        _lastStart = std::max(_lastStart, at - gameSeconds);
        _firstEnd = std::min(_firstEnd, at);
    }
    double Seconds() const { return std::max(0.0, _firstEnd - _lastStart); }
    // CPU seconds the server spent within the span.
    double Cpu() const { return Within(_cpu); }
    // The most one of its threads spent.
    double BusiestThreadCpu() const {
        double most = 0;
        for (const auto& [tid, series] : _threads)
            most = std::max(most, Within(series));
        return most;
    }
    // A game server's mean update within the span; 0 when none was seen.
    double MeanUpdateSeconds() const {
        const double updates = Within(_updates);
        return updates > 0 ? Within(_updateSeconds) / updates : 0;
    }

  private:
    double Within(const Series& series) const {
        return series.At(_firstEnd) - series.At(_lastStart);
    }
    std::mutex _mutex;
    Series _cpu, _updates, _updateSeconds;
    std::map<std::string, Series> _threads;
    double _lastStart = 0;
    double _firstEnd = 1e300;
};

struct ServerSettings {
    int gameServers = 0;  // 0: the server's default, as for the others
    int gameThreads = 0;
    int cpus = 0;  // pinned to CPUs 0..cpus-1; 0: not pinned
};

// vexor-server in a child process; its stdout stays open for the stats lines.
class ServerProcess {
  public:
    ServerProcess(const std::filesystem::path& state, int clients, const ServerSettings& s) {
        int out[2];
        if (::pipe(out) != 0)
            return;
        const auto maxClients = std::to_string(clients + 16);
        std::vector<std::string> args = {
            "--router-port", "0", "--game-port", "0", "--profile", "fast", "--max-clients",
            maxClients, "--state-dir", state.string(), "--stats-every", "1",
            // Every bot is a new account on one address: the per-address
            // caps are lifted to the load's size.
            "--max-connections", maxClients, "--max-connections-per-address", maxClients,
            "--account-burst", maxClients, "--max-lobbies-per-address", maxClients, "--max-rooms",
            maxClients};
        if (s.gameServers > 0)
            args.insert(args.end(), {"--game-servers", std::to_string(s.gameServers)});
        if (s.gameThreads > 0)
            args.insert(args.end(), {"--game-threads", std::to_string(s.gameThreads)});
        std::vector<char*> argv = {const_cast<char*>(VEXOR_SERVER_BINARY)};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        _pid = ::fork();
        if (_pid == 0) {
            if (s.cpus > 0)
                PinTo(0, s.cpus);
            ::dup2(out[1], STDOUT_FILENO);
            if (const int null = ::open("/dev/null", O_WRONLY); null >= 0)
                ::dup2(null, STDERR_FILENO);  // its log would drown the figures
            ::close(out[0]);
            ::close(out[1]);
            ::execv(VEXOR_SERVER_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        _out = ::fdopen(out[0], "r");
        std::smatch port;
        const auto banner = ReadLine();
        if (banner && std::regex_search(*banner, port, std::regex(":(\\d+)/ws")))
            _routerPort = static_cast<uint16_t>(std::stoi(port[1].str()));
    }
    ~ServerProcess() {
        Stop();
        if (_out)
            std::fclose(_out);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    pid_t Pid() const { return _pid; }
    uint16_t RouterPort() const { return _routerPort; }
    // The next line it printed; nothing once it has exited.
    std::optional<std::string> ReadLine() {
        std::string line;
        for (int c; _out && (c = std::fgetc(_out)) != EOF;) {
            if (c == '\n')
                return line;
            line += static_cast<char>(c);
        }
        return std::nullopt;
    }
    void Stop() {
        if (_pid <= 0)
            return;
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

  private:
    pid_t _pid = -1;
    uint16_t _routerPort = 0;
    FILE* _out = nullptr;
};

double StatField(const std::string& line, const char* name) {
    const auto at = line.find(std::string(" ") + name + "=");
    return at == std::string::npos ? -1 : std::atof(line.c_str() + at + std::strlen(name) + 2);
}

struct CaseFigures {
    double clientsPerMachine = 0;
};

CaseFigures RunLoad(benchmark::State& state, int rooms, const ServerSettings& settings) {
    BotRunOptions options;
    options.rooms = rooms;
    options.perRoom = EnvInt("VEXOR_BENCH_PER_ROOM", 10);
    options.vexors = 2;  // ten-player rooms end sooner with two hunters
    options.patienceSeconds = 2;
    options.timeoutSeconds = 180;
    options.seed = 7;
    std::string error;
    auto knowledge = BotKnowledge::Load(*vexor::content::FindDataRoot(), error);
    if (!knowledge) {
        state.SkipWithError(error.c_str());
        return {};
    }
    const int cpus = static_cast<int>(std::thread::hardware_concurrency());
    if (settings.cpus >= cpus) {
        state.SkipWithError("VEXOR_BENCH_SERVER_CPUS leaves no CPU for the bots");
        return {};
    }
    const auto stateDir =
        std::filesystem::temp_directory_path() / ("vexor-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(stateDir);
    const int clients = options.rooms * options.perRoom;
    ServerProcess server(stateDir, clients, settings);
    if (server.RouterPort() == 0) {
        state.SkipWithError("vexor-server did not start");
        return {};
    }
    if (settings.cpus > 0 && PinTo(settings.cpus, cpus))
        options.threads = cpus - settings.cpus;
    options.routerPort = server.RouterPort();
    const double idleKiB = RssKiB(server.Pid());
    const int serverCpus = settings.cpus > 0 ? settings.cpus : cpus;

    CaseFigures figures;
    for (auto _ : state) {
        std::atomic<bool> running = true;
        double peakKiB = idleKiB;
        LoadWindow window;
        const auto start = Clock::now();
        std::thread sampler([&] {
            while (running) {
                peakKiB = std::max(peakKiB, RssKiB(server.Pid()));
                window.SampleCpu(Since(start), server.Pid());
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        std::thread stats([&] {
            while (const auto line = server.ReadLine()) {
                const double updates = StatField(*line, "updates");
                const double seconds = StatField(*line, "update_s");
                if (updates >= 0 && seconds >= 0)
                    window.SampleUpdates(Since(start), updates, seconds);
            }
        });
        const auto run = RunBots(*knowledge, options, [&](const RoomReport& room) {
            if (room.ok)
                window.RoomEnded(Since(start), room.seconds);
        });
        running = false;
        sampler.join();
        server.Stop();  // the stats reader sees the end of its output
        stats.join();

        const auto& t = run.total;
        const double span = window.Seconds();
        const double coresUsed = span > 0 ? window.Cpu() / span : 0;
        const double busiest = span > 0 ? window.BusiestThreadCpu() / span : 0;
        const double fullest = std::max(coresUsed / serverCpus, busiest);
        figures.clientsPerMachine = fullest > 0 ? clients / fullest : 0;
        const auto ended = std::count_if(run.rooms.begin(), run.rooms.end(),
                                         [](const RoomReport& r) { return r.ok; });
        vexor::bench::AtLeast(state, "rooms_ended", static_cast<double>(ended), options.rooms);
        state.counters["clients"] = clients;
        state.counters["server_cpus"] = serverCpus;
        state.counters["full_load_s"] = span;
        state.counters["server_cpu_us_per_room_tick"] =
            span > 0 ? window.Cpu() / (span * 60 * options.rooms) * 1e6 : 0;
        state.counters["tick_ms"] = window.MeanUpdateSeconds() * 1e3;
        state.counters["server_cores_used"] = coresUsed;
        state.counters["busiest_thread_cores"] = busiest;
        state.counters["clients_per_core_30hz"] = coresUsed > 0 ? clients / coresUsed : 0;
        state.counters["clients_per_machine"] = figures.clientsPerMachine;
        state.counters["world_states_per_client_s"] =
            t.playingSeconds > 0 ? static_cast<double>(t.worldStates) / t.playingSeconds : 0;
        state.counters["world_state_bytes_per_client_s"] =
            t.playingSeconds > 0 ? static_cast<double>(t.worldStateBytes) / t.playingSeconds : 0;
        state.counters["server_kib_per_room"] = (peakKiB - idleKiB) / options.rooms;
        state.counters["input_latency_mean_ms"] = t.inputLatency.MeanMs();
        state.counters["input_latency_p95_ms"] = t.inputLatency.PercentileMs(0.95);
        state.counters["loss_pct"] = 100 * t.LostUnreliable();
        // The figures stand beside the short rooms_ended: a stall is what
        // an overloaded server shows.
        for (const auto& r : run.rooms) {
            if (!r.ok) {
                std::cerr << run.rooms.size() - ended
                          << " rooms failed or stalled; first: " << r.failure << "\n";
                break;
            }
        }
    }
    PinTo(0, cpus);  // the next case pins afresh
    std::filesystem::remove_all(stateDir);
    return figures;
}

void Prepare() {
    vexor::Log::SetMinLevel(vexor::LogLevel::Error);
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

void BM_ServerUnderBotLoad(benchmark::State& state) {
    Prepare();
    RunLoad(state, EnvInt("VEXOR_BENCH_ROOMS", 100),
            {EnvInt("VEXOR_BENCH_GAME_SERVERS", 0), EnvInt("VEXOR_BENCH_GAME_THREADS", 0),
             EnvInt("VEXOR_BENCH_SERVER_CPUS", 0)});
}

// The scaling table: the 1-CPU cases run first and keep their figure for
// the K-CPU case with K times their rooms, the same load per CPU (a server
// loaded past its CPU batches more work per update, and would flatter the
// one it is compared with).
constexpr int kTableRooms[] = {1, 10, 50, 100, 200};
constexpr int kScalingRooms = 200;

void BM_ServerScaling(benchmark::State& state) {
    static std::map<int, double> oneCpu;  // clients per machine by rooms
    Prepare();
    const int rooms = static_cast<int>(state.range(0));
    const int cpus = static_cast<int>(state.range(1));
    const auto figures = RunLoad(state, rooms, {0, 0, cpus});
    if (cpus == 1)
        oneCpu[rooms] = figures.clientsPerMachine;
    else if (rooms == kScalingRooms && oneCpu.contains(rooms / cpus))
        vexor::bench::AtLeast(state, "scaling_vs_one_cpu",
                              figures.clientsPerMachine / oneCpu[rooms / cpus], 0.8 * cpus);
}

[[maybe_unused]] const bool kRegistered = [] {
    const int tableCpus = EnvInt("VEXOR_BENCH_TABLE", 0);
    if (tableCpus <= 0) {
        benchmark::RegisterBenchmark("BM_ServerUnderBotLoad", BM_ServerUnderBotLoad)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
        return true;
    }
    auto* table = benchmark::RegisterBenchmark("BM_ServerScaling", BM_ServerScaling)
                      ->ArgNames({"rooms", "server_cpus"})
                      ->Iterations(1)
                      ->Unit(benchmark::kSecond)
                      ->UseRealTime();
    std::set<int> oneCpuRooms(std::begin(kTableRooms), std::end(kTableRooms));
    oneCpuRooms.insert(std::max(kScalingRooms / tableCpus, 1));
    for (int rooms : oneCpuRooms)
        table->Args({rooms, 1});
    if (tableCpus > 1) {
        for (int rooms : kTableRooms)
            table->Args({rooms, tableCpus});
    }
    return true;
}();

}  // namespace
