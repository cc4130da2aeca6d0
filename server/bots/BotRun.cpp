#include "server/bots/BotRun.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/Log.h"
#include "engine/websocket/WebSocket.h"
#include "server/bots/Bot.h"

namespace vexor::server::bots {

namespace {

constexpr double kTick = 1.0 / 60;

double UnixNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

uint64_t BotSeed(uint64_t seed, int room, int index) {
    // splitmix64 over the three numbers: neighbouring bots get unrelated streams.
    uint64_t z = seed + 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(room * 1000 + index + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct RoomPlan {
    int index = 0;
    std::vector<std::unique_ptr<Bot>> bots;
    double startedAt = 0;
    bool reported = false;
};

RoomReport Report(RoomPlan& plan, const std::string& stalled) {
    RoomReport r;
    r.bots = static_cast<int>(plan.bots.size());
    r.ok = stalled.empty();
    r.failure = stalled;
    for (auto& bot : plan.bots) {
        if (r.roomId.empty())
            r.roomId = bot->RoomId();
        r.stats.Merge(bot->Stats());
        if (bot->GetPhase() == Bot::Phase::Failed && r.ok) {
            r.ok = false;
            r.failure = bot->Name() + ": " + bot->Failure();
        }
        const auto& o = bot->Result();
        if (bot->GetPhase() == Bot::Phase::Ended && r.winner == 0) {
            r.winner = o.winner;
            r.reason = o.reason;
            r.seconds = o.endedAt - o.startedAt;
        }
    }
    if (r.roomId.empty())
        r.roomId = "#" + std::to_string(plan.index + 1);
    return r;
}

// One thread's share of the rooms, stepped at the client's fixed rate.
class RoomGroup {
  public:
    RoomGroup(const BotKnowledge& k, const BotRunOptions& o, std::vector<int> rooms) : _options(o) {
        const auto url = "ws://" + o.routerHost + ":" + std::to_string(o.routerPort) + "/ws";
        for (int room : rooms) {
            auto& plan = _plans.emplace_back();
            plan.index = room;
            for (int i = 0; i < o.perRoom; ++i) {
                auto name = "Bot" + std::to_string(room + 1) + "x" + std::to_string(i + 1);
                plan.bots.push_back(
                    std::make_unique<Bot>(k, _loop, url, name, BotSeed(o.seed, room, i)));
                plan.bots.back()->SetPatience(o.patienceSeconds);
                const auto& l = o.link;
                if (l.dropRate > 0 || l.duplicateRate > 0 || l.reorderRate > 0 || l.latency > 0 ||
                    l.jitter > 0)
                    plan.bots.back()->SetLink(l);
            }
        }
    }

    void Run(const std::function<void(RoomReport)>& done, std::stop_token stop) {
        for (auto& plan : _plans) {
            plan.startedAt = UnixNow();
            for (auto& bot : plan.bots)
                bot->Start();
        }
        auto next = std::chrono::steady_clock::now();
        std::size_t open = _plans.size();
        while (open > 0) {
            _loop.Poll();
            const double now = UnixNow();
            for (auto& plan : _plans) {
                if (plan.reported)
                    continue;
                Coordinate(plan);
                for (auto& bot : plan.bots)
                    bot->Step(now);
                const bool finished = std::all_of(plan.bots.begin(), plan.bots.end(),
                                                  [](auto& b) { return b->Done(); });
                const bool stalled = now - plan.startedAt > _options.timeoutSeconds;
                if (finished || stalled || stop.stop_requested()) {
                    plan.reported = true;
                    --open;
                    done(Report(plan, finished  ? ""
                                      : stalled ? "stalled: no game end in time"
                                                : "stopped"));
                    plan.bots.clear();  // sockets closed, memory back
                }
            }
            next += std::chrono::microseconds(static_cast<int>(kTick * 1e6));
            const auto late = std::chrono::steady_clock::now();
            if (next < late)
                next = late;  // behind: no burst to catch up
            std::this_thread::sleep_until(next);
        }
    }

  private:
    void Coordinate(RoomPlan& plan) {
        auto& host = *plan.bots.front();
        // A private room of bots below the server's minimum never starts: say
        // so at once. Public rooms and joined ones may have people in them.
        const bool botsOnly = !_options.publicRooms && _options.joinCode.empty();
        if (const int min = host.MinPlayers();
            botsOnly && min > static_cast<int>(plan.bots.size())) {
            for (auto& bot : plan.bots)
                bot->Abandon("the server's rooms need at least " + std::to_string(min) +
                             " players");
            return;
        }
        if (!_options.joinCode.empty()) {
            for (auto& bot : plan.bots) {
                if (bot->ReadyToAsk())
                    bot->AskRoom(_options.joinCode);
            }
            return;
        }
        if (_options.publicRooms) {
            for (auto& bot : plan.bots) {
                if (bot->ReadyToAsk())
                    bot->AskNewGame(false, _options.vexors);
            }
            return;
        }
        if (host.ReadyToAsk()) {
            host.AskNewGame(true, _options.vexors);
            host.StartWhenLobbyHas(_options.perRoom);
        }
        if (host.RoomId().empty())
            return;
        for (auto& bot : plan.bots) {
            if (bot.get() != &host && bot->ReadyToAsk())
                bot->AskRoom(host.RoomId());
        }
    }

    const BotRunOptions& _options;
    engine::NetworkLoop _loop;
    std::vector<RoomPlan> _plans;
};

template <typename Int>
bool ParseNumber(std::string_view text, Int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool RunReport::AllEnded() const {
    return !rooms.empty() &&
           std::all_of(rooms.begin(), rooms.end(), [](const RoomReport& r) { return r.ok; });
}

RunReport RunBots(const BotKnowledge& knowledge, const BotRunOptions& options,
                  const std::function<void(const RoomReport&)>& onRoom, std::stop_token stop) {
    BotRunOptions o = options;
    if (!o.joinCode.empty())
        o.rooms = 1;
    int threads = o.threads;
    if (threads <= 0) {
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        threads = std::clamp((o.rooms + 9) / 10, 1, std::max(1, cores / 2));
    }
    // Public rooms are filled by the matchmaker, which knows nothing of our
    // groups: one group keeps every bot of a room on one thread.
    if (o.publicRooms)
        threads = 1;
    threads = std::min(threads, o.rooms);

    RunReport run;
    std::mutex mutex;
    const double started = UnixNow();
    std::vector<std::unique_ptr<RoomGroup>> groups;
    for (int t = 0; t < threads; ++t) {
        std::vector<int> rooms;
        for (int r = t; r < o.rooms; r += threads)
            rooms.push_back(r);
        groups.push_back(std::make_unique<RoomGroup>(knowledge, o, std::move(rooms)));
    }
    auto done = [&](RoomReport report) {
        std::lock_guard lock(mutex);
        if (onRoom)
            onRoom(report);
        run.total.Merge(report.stats);
        run.rooms.push_back(std::move(report));
    };
    {
        std::vector<std::jthread> workers;
        for (auto& g : groups)
            workers.emplace_back([&g, &done, stop] { g->Run(done, stop); });
    }
    run.seconds = UnixNow() - started;
    return run;
}

std::string_view EndReasonName(int reason) {
    switch (reason) {
        case 1:
            return "ejection";
        case 2:
            return "all tasks done";
        case 3:
            return "Agents killed";
        case 4:
            return "the last Vexor left";
        case 5:
            return "an Agent left";
        case 6:
            return "energy not repaired";
        default:
            return "no end";
    }
}

namespace {

std::string Figures(const BotStats& s) {
    const double loss = 100.0 * s.LostUnreliable();
    char text[200];
    std::snprintf(text, sizeof text,
                  "%llu messages, loss %.2f%%, input latency mean %.1f ms p95 %d ms p99 %d ms",
                  static_cast<unsigned long long>(s.messagesIn), loss, s.inputLatency.MeanMs(),
                  s.inputLatency.PercentileMs(0.95), s.inputLatency.PercentileMs(0.99));
    return text;
}

}  // namespace

std::string RoomLine(const RoomReport& r) {
    std::ostringstream line;
    line << "room " << r.roomId << ": ";
    if (r.ok) {
        line << (r.winner == 2 ? "Vexors" : "Agents") << " won, reason " << r.reason << " ("
             << EndReasonName(r.reason) << "), ";
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f s", r.seconds);
        line << seconds << ", ";
    } else {
        line << "FAILED (" << r.failure << "), ";
    }
    line << r.bots << " bots, " << Figures(r.stats);
    return line.str();
}

std::string SummaryLine(const RunReport& run) {
    const auto ok = std::count_if(run.rooms.begin(), run.rooms.end(), [](auto& r) { return r.ok; });
    std::ostringstream line;
    line << "total: " << ok << "/" << run.rooms.size() << " rooms ended, " << run.total.tasksDone
         << " task steps, " << run.total.kills << " kills, " << run.total.vents << " vents, "
         << run.total.votes << " votes, " << Figures(run.total);
    return line.str();
}

Result<BotRunOptions> ParseBotArgs(std::span<const std::string_view> args) {
    using R = Result<BotRunOptions>;
    BotRunOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto arg = args[i];
        if (arg == "--help" || arg == "-h")
            return R::Fail(BotUsage());
        if (arg == "--public") {
            o.publicRooms = true;
            continue;
        }
        if (i + 1 >= args.size())
            return R::Fail(std::string(arg) + " needs a value");
        const auto value = args[++i];
        bool ok = true;
        if (arg == "--router") {
            const auto colon = value.rfind(':');
            ok = colon != std::string_view::npos && colon > 0 &&
                 ParseNumber(value.substr(colon + 1), o.routerPort) && o.routerPort != 0;
            if (ok)
                o.routerHost = std::string(value.substr(0, colon));
        } else if (arg == "--rooms") {
            ok = ParseNumber(value, o.rooms) && o.rooms >= 1 && o.rooms <= 1000;
        } else if (arg == "--per-room") {
            ok = ParseNumber(value, o.perRoom) && o.perRoom >= 1 && o.perRoom <= 10;
        } else if (arg == "--vexors") {
            ok = ParseNumber(value, o.vexors) && o.vexors >= 1 && o.vexors <= 2;
        } else if (arg == "--seed") {
            ok = ParseNumber(value, o.seed);
        } else if (arg == "--timeout") {
            int seconds = 0;
            ok = ParseNumber(value, seconds) && seconds > 0;
            o.timeoutSeconds = seconds;
        } else if (arg == "--patience") {
            int seconds = 0;
            ok = ParseNumber(value, seconds) && seconds >= 0;
            o.patienceSeconds = seconds;
        } else if (arg == "--threads") {
            ok = ParseNumber(value, o.threads) && o.threads >= 1 && o.threads <= 64;
        } else if (arg == "--loss" || arg == "--latency") {
            // Percent lost, or one-way milliseconds (a fifth of it as jitter).
            int n = 0;
            ok = ParseNumber(value, n) && n >= 0 && n <= (arg == "--loss" ? 100 : 2000);
            if (ok && arg == "--loss")
                o.link.dropRate = n / 100.0;
            if (ok && arg == "--latency") {
                o.link.latency = n / 1000.0;
                o.link.jitter = n / 5000.0;
            }
        } else if (arg == "--join") {
            o.joinCode = std::string(value);
        } else if (arg == "--data-dir") {
            o.dataDir = std::string(value);
        } else {
            return R::Fail("unknown option " + std::string(arg));
        }
        if (!ok)
            return R::Fail("bad value \"" + std::string(value) + "\" for " + std::string(arg));
    }
    return R::Ok(std::move(o));
}

std::string BotUsage() {
    return "usage: vexor-bots --router HOST:PORT [--rooms R] [--per-room N] [--seed S]\n"
           "                  [--vexors 1|2] [--public] [--timeout SECONDS] [--threads T]\n"
           "                  [--patience SECONDS] [--join CODE] [--loss PERCENT]\n"
           "                  [--latency MS]\n"
           "                  [--data-dir DIR]\n"
           "--join puts the bots into an existing room, one a player made.\n"
           "Prints one line per finished room and a summary; exits 0 once every room\n"
           "has ended, 1 if any failed or stalled.\n";
}

}  // namespace vexor::server::bots
