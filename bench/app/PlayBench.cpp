// Peak memory of the whole client: the real vexor binary, with the reference
// server and its bots in the same process, joins one local public match on
// the fast room timings and quits on its own when the match ends. Reported:
// the child's peak resident set (the kernel's high-water mark, from wait4),
// headless and in a window on $DISPLAY or, without one, a private Xvfb; the
// window plays through SDL's dummy audio driver, whose mixer still loads and
// mixes every clip. Goal: under 40 MB each. VEXOR_BENCH_PLAY_TIMEOUT (seconds,
// default 300) bounds a run; a child that does not end by then is killed and
// its benchmark fails.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "goals/Goal.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kGoalMiB = 40;

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// This process's environment with `overrides` ("NAME=value") in place of
// the variables they name.
std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& o : overrides)
            replaced = replaced || o.starts_with(name);
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), overrides.begin(), overrides.end());
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// A child with its output in `log`; -1 when it could not start.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    auto args = Pointers(argv);
    auto vars = Pointers(env);
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), vars.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

struct Ended {
    int status = 0;
    long peakKiB = 0;
    bool timedOut = false;
};

// Waits for `pid` until `timeout`, then kills it.
Ended WaitFor(pid_t pid, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Ended ended;
    rusage usage{};
    while (wait4(pid, &ended.status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            wait4(pid, &ended.status, 0, &usage);
            ended.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ended.peakKiB = usage.ru_maxrss;
    return ended;
}

// The X display the window opens on: $DISPLAY, else an Xvfb of our own,
// stopped with this object.
class Display {
  public:
    Display() {
        if (const char* display = std::getenv("DISPLAY"); display && *display) {
            _name = display;
            return;
        }
        Start();
    }
    ~Display() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Empty when there is none.
    const std::string& Name() const { return _name; }

  private:
    void Start() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::vector<std::string> argv = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                         "-screen",   "0",          "1280x800x24",
                                         "-nolisten", "tcp"};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        auto args = Pointers(argv);
        const int spawned = posix_spawnp(&_pid, "Xvfb", &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0)
            _pid = -1;
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        while (_pid > 0 && poll(&ready, 1, 5000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty())
            _name = ":" + number;
    }

    pid_t _pid = -1;
    std::string _name;
};

// One whole local match of the client, its peak set against the goal.
void PlayMatch(benchmark::State& state, bool window) {
    std::optional<Display> display;
    if (window) {
        display.emplace();
        if (display->Name().empty()) {
            state.SkipWithError("no display and no Xvfb");
            return;
        }
    }
    const fs::path home =
        fs::temp_directory_path() /
        ("vexor-bench-play-" + std::to_string(getpid()) + (window ? "-window" : "-headless"));
    fs::remove_all(home);
    fs::create_directories(home);
    // Settings, the profile and the local server's keys stay in the run's
    // own folder.
    std::vector<std::string> env = Environment({
        "HOME=" + home.string(),
        "XDG_CONFIG_HOME=" + (home / "config").string(),
        "XDG_DATA_HOME=" + (home / "data").string(),
        "XDG_STATE_HOME=" + (home / "state").string(),
        "SDL_AUDIODRIVER=dummy",
        "DISPLAY=" + (display ? display->Name() : std::string()),
    });
    std::vector<std::string> argv = {VEXOR_CLIENT_BINARY,
                                     "--local",
                                     "--play",
                                     "public",
                                     "--profile",
                                     "fast",
                                     "--exit-after-game",
                                     "--data-dir",
                                     (home / "data").string()};
    if (!window)
        argv.push_back("--headless");
    const fs::path log = home / "vexor.log";
    const auto timeout = std::chrono::seconds(EnvInt("VEXOR_BENCH_PLAY_TIMEOUT", 300));
    Ended ended;
    for (auto _ : state) {
        const pid_t pid = Spawn(argv, env, log);
        if (pid < 0) {
            state.SkipWithError("vexor did not start");
            return;
        }
        ended = WaitFor(pid, timeout);
    }
    const bool played =
        !ended.timedOut && WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0;
    if (!played) {
        // The log stays for a look.
        const std::string why =
            (ended.timedOut ? "the match did not end; see " : "vexor failed; see ") + log.string();
        state.SkipWithError(why.c_str());
        return;
    }
    fs::remove_all(home);
    vexor::bench::AtMost(state, "peak_MiB", static_cast<double>(ended.peakKiB) / 1024, kGoalMiB);
}

void BM_PlayHeadless(benchmark::State& state) {
    PlayMatch(state, false);
}
void BM_PlayWindow(benchmark::State& state) {
    PlayMatch(state, true);
}

BENCHMARK(BM_PlayHeadless)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PlayWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
