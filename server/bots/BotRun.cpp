/*
 * Runs many bots at once and reports how their games went. RunBots spreads the rooms over threads,
 * one RoomGroup each; a group polls its own network loop, lets Coordinate bring its bots into
 * their rooms and steps them at a fixed rate. A room is reported once, when all its bots are done,
 * its time is up or a stop is asked for, and its bots are then destroyed. The reports meet under
 * one mutex in the RunReport. The rest turns reports into text and command line arguments into
 * options.
 */
#include "server/bots/BotRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/Log.h"
#include "common/Options.h"
#include "engine/websocket/WebSocket.h"
#include "server/bots/Bot.h"

namespace vexor::server::bots {

namespace {

constexpr double kTick = 1.0 / 60;

double UnixNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Depends only on the seed and the bot's place, not on the thread, so a run with other threads
// gives each bot the same seed. Room 2, index 3 counts as 2004; the 1 added keeps the very first
// bot from multiplying by zero.
uint64_t BotSeed(uint64_t seed, int room, int index) {
    // splitmix64 over the three numbers: neighbouring bots get unrelated streams.
    uint64_t z = seed + 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(room * 1000 + index + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// `bots` is empty once `reported` is set, so a reported plan must not be coordinated or stepped
// again.
struct RoomPlan {
    int index = 0;
    std::vector<std::unique_ptr<Bot>> bots;
    double startedAt = 0;
    bool reported = false;
};

// Sums up a room from its bots, so it has to run before they are destroyed. A text in `stalled`
// makes the room fail and takes precedence over the failures of single bots.
RoomReport Report(RoomPlan& plan, const std::string& stalled) {
    RoomReport r;
    r.bots = static_cast<int>(plan.bots.size());
    r.ok = stalled.empty();
    r.failure = stalled;
    for (auto& bot : plan.bots) {
        if (r.roomId.empty())
            r.roomId = bot->RoomId();
        r.stats.Merge(bot->Stats());
        // Testing r.ok keeps the first bot's failure; later ones are often only its consequence.
        if (bot->GetPhase() == Bot::Phase::Failed && r.ok) {
            r.ok = false;
            r.failure = bot->Name() + ": " + bot->Failure();
        }
        const auto& o = bot->Result();
        // The result comes from the first bot that saw the end; a winner of 0 means none was taken
        // yet.
        if (bot->GetPhase() == Bot::Phase::Ended && r.winner == 0) {
            r.winner = o.winner;
            r.reason = o.reason;
            r.seconds = o.endedAt - o.startedAt;
        }
    }
    // No bot was given a room: the plan at index 2 appears as #3.
    if (r.roomId.empty())
        r.roomId = "#" + std::to_string(plan.index + 1);
    return r;
}

// One thread's share of the rooms, stepped at the client's fixed rate.
class RoomGroup {
  public:
    // Keeps a reference to the options, which must outlive the group.
    RoomGroup(const BotKnowledge& k, const BotRunOptions& o, std::vector<int> rooms) : _options(o) {
        const auto url = "ws://" + o.routerHost + ":" + std::to_string(o.routerPort) + "/ws";
        for (int room : rooms) {
            // The list may move its plans as it grows. The bots stand behind pointers and keep
            // their addresses, which their callbacks need.
            auto& plan = _plans.emplace_back();
            plan.index = room;
            for (int i = 0; i < o.perRoom; ++i) {
                // Unique within a run: the second bot of the first room is Bot1x2.
                auto name = "Bot" + std::to_string(room + 1) + "x" + std::to_string(i + 1);
                plan.bots.push_back(
                    std::make_unique<Bot>(k, _loop, url, name, BotSeed(o.seed, room, i)));
                plan.bots.back()->SetPatience(o.patienceSeconds);
                plan.bots.back()->SetPace(o.pace);
                const auto& l = o.link;
                // The link is set only if it would do something. Since SetLink draws from the
                // bot's random stream, the same seed leads to other choices with a link than
                // without.
                if (l.dropRate > 0 || l.duplicateRate > 0 || l.reorderRate > 0 || l.latency > 0 ||
                    l.jitter > 0)
                    plan.bots.back()->SetLink(l);
            }
        }
    }

    void Run(const std::function<void(RoomReport)>& done, std::stop_token stop) {
        for (auto& plan : _plans) {
            // The timeout runs from here, so the time spent joining and waiting in the lobby
            // counts too.
            plan.startedAt = UnixNow();
            for (auto& bot : plan.bots)
                bot->Start();
        }
        // Pacing uses the steady clock, so a change of the system time cannot stretch or shorten a
        // tick. The bots themselves get unix time.
        auto next = std::chrono::steady_clock::now();
        std::size_t open = _plans.size();
        while (open > 0) {
            _loop.Poll();
            const double now = UnixNow();
            for (auto& plan : _plans) {
                if (plan.reported)
                    continue;
                // Before the bots step, so that a request made here is not held back by a tick.
                Coordinate(plan);
                for (auto& bot : plan.bots)
                    bot->Step(now);
                const bool finished = std::all_of(plan.bots.begin(), plan.bots.end(),
                                                  [](auto& b) { return b->Done(); });
                const bool stalled = now - plan.startedAt > _options.timeoutSeconds;
                if (finished || stalled || stop.stop_requested()) {
                    plan.reported = true;
                    --open;
                    // An empty text says the bots finished by themselves, whether their games
                    // ended or they failed; Report then looks at each of them.
                    done(Report(plan, finished  ? ""
                                      : stalled ? "stalled: no game end in time"
                                                : "stopped"));
                    // Only after Report, which still reads them.
                    plan.bots.clear();  // sockets closed, memory back
                }
            }
            // About 16.7 ms per tick. After a step of 50 ms the deadline has passed and moves up
            // to the present, instead of three ticks running back to back.
            next += std::chrono::microseconds(static_cast<int>(kTick * 1e6));
            const auto late = std::chrono::steady_clock::now();
            if (next < late)
                next = late;  // behind: no burst to catch up
            std::this_thread::sleep_until(next);
        }
    }

  private:
    // Runs on each tick and asks for a bot as soon as its router link is ready. ReadyToAsk turns
    // false after the first request, so calling this again does no harm.
    void Coordinate(RoomPlan& plan) {
        auto& host = *plan.bots.front();
        // A private room of bots below the server's minimum never starts: say
        // so at once. Public rooms and joined ones may have people in them.
        const bool botsOnly = !_options.publicRooms && _options.joinCode.empty();
        // MinPlayers is 0 until the host has joined, so this cannot trigger before the server's
        // settings are known.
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
        // The first bot makes the private room and starts the game once all bots of the plan are
        // in it.
        if (host.ReadyToAsk()) {
            host.AskNewGame(true, _options.vexors);
            host.StartWhenLobbyHas(_options.perRoom);
        }
        // The others can only ask once the host's room has an ID, which may take many ticks.
        if (host.RoomId().empty())
            return;
        for (auto& bot : plan.bots) {
            if (bot.get() != &host && bot->ReadyToAsk())
                bot->AskRoom(host.RoomId());
        }
    }

    const BotRunOptions& _options;
    // Declared before the plans and so destroyed after them: the bots' router links use this loop.
    engine::NetworkLoop _loop;
    std::vector<RoomPlan> _plans;
};

}  // namespace

bool RunReport::AllEnded() const {
    // all_of is true for an empty list, so a run without a single report must be ruled out
    // separately.
    return !rooms.empty() &&
           std::all_of(rooms.begin(), rooms.end(), [](const RoomReport& r) { return r.ok; });
}

RunReport RunBots(const BotKnowledge& knowledge, const BotRunOptions& options,
                  const std::function<void(const RoomReport&)>& onRoom, std::stop_token stop) {
    // A copy, since joining a code forces a single room. The groups refer to this copy, which
    // lives until they are gone.
    BotRunOptions o = options;
    if (!o.joinCode.empty())
        o.rooms = 1;
    int threads = o.threads;
    if (threads <= 0) {
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        // One thread per ten rooms, rounded up, but at most half the cores: 25 rooms give 3
        // threads on 8 cores and 2 on 4.
        threads = std::clamp((o.rooms + 9) / 10, 1, std::max(1, cores / 2));
    }
    // Public rooms are filled by the matchmaker, which knows nothing of our
    // groups: one group keeps every bot of a room on one thread.
    if (o.publicRooms)
        threads = 1;
    // Also limits a number given by the user, so no group is left without a room.
    threads = std::min(threads, o.rooms);

    RunReport run;
    std::mutex mutex;
    const double started = UnixNow();
    std::vector<std::unique_ptr<RoomGroup>> groups;
    for (int t = 0; t < threads; ++t) {
        std::vector<int> rooms;
        // Deals the rooms out in turn: with 5 rooms and 2 threads, one gets 0, 2 and 4, the other
        // 1 and 3.
        for (int r = t; r < o.rooms; r += threads)
            rooms.push_back(r);
        groups.push_back(std::make_unique<RoomGroup>(knowledge, o, std::move(rooms)));
    }
    auto done = [&](RoomReport report) {
        // Workers call this at the same time. The lock covers onRoom as well, so callbacks never
        // overlap, but a slow one holds up the other groups. Reports are stored in the order the
        // rooms finish.
        std::lock_guard lock(mutex);
        if (onRoom)
            onRoom(report);
        run.total.Merge(report.stats);
        run.rooms.push_back(std::move(report));
    };
    {
        // Leaving this block joins the workers, so the report is complete and no thread uses the
        // groups afterwards. The lambda takes the caller's stop token rather than the one a
        // jthread offers, so the join waits for the games instead of stopping them.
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
        // Also taken for 0 and for numbers not listed above.
        default:
            return "no end";
    }
}

namespace {

std::string Figures(const BotStats& s) {
    // From a fraction to percent: 0.025 is printed as 2.50%.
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
        // Any winner other than 2 is printed as the Agents.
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
    // Counts only rooms that ended properly, so 3/4 means that one failed, stalled or was stopped.
    const auto ok = std::count_if(run.rooms.begin(), run.rooms.end(), [](auto& r) { return r.ok; });
    std::ostringstream line;
    line << "total: " << ok << "/" << run.rooms.size() << " rooms ended, " << run.total.tasksDone
         << " task steps, " << run.total.kills << " kills, " << run.total.vents << " vents, "
         << run.total.sabotages << " sabotages, " << run.total.repairs << " repairs, "
         << run.total.watches << " watches, " << run.total.votes << " votes, "
         << Figures(run.total);
    return line.str();
}

namespace {

using O = BotRunOptions;

// A whole number of seconds from `min` into a field kept as a double.
OptionSetter<O> Seconds(double O::*member, int min) {
    // Captures by value, because the setter stays in the option table long after this call has
    // returned.
    return [=](O& o, std::string_view text) {
        auto seconds = ParseNumber(text, min);
        if (!seconds)
            return Status::Fail(seconds.error());
        o.*member = seconds.value();
        return Status::Ok();
    };
}

const OptionTable<BotRunOptions>& Table() {
    // Built on first use and kept, so parsing and the usage text work from the same list.
    static const OptionTable<BotRunOptions> table(
        "vexor-bots",
        {
            {"--router", "HOST:PORT", "the router (default 127.0.0.1:8080)",
             [](O& o, std::string_view value) {
                 // Splits at the last colon, so a host that contains colons itself stays whole.
                 const auto colon = value.rfind(':');
                 const auto port = ParseNumber<uint16_t>(
                     colon == std::string_view::npos ? "" : value.substr(colon + 1), 1);
                 // A colon in first place means the host is missing.
                 if (colon == 0 || !port)
                     return Status::Fail("HOST:PORT with a port from 1 to 65535");
                 o.routerHost = std::string(value.substr(0, colon));
                 o.routerPort = port.value();
                 return Status::Ok();
             }},
            {"--rooms", "R", "rooms to fill (default 1)", Number(&O::rooms, 1, 1000)},
            {"--per-room", "N", "bots in each room (default 5)", Number(&O::perRoom, 1, 10)},
            {"--seed", "S", "the seed of every bot's choices (default 1)",
             Number<O, uint64_t>(&O::seed, 0)},
            {"--vexors", "1|2", "Vexors in each room (default 1)", Number(&O::vexors, 1, 2)},
            {"--public", "",
             "join public rooms through the matchmaker, not private rooms a bot makes",
             SwitchOn(&O::publicRooms)},
            {"--timeout", "SECONDS", "a room not ended by then has stalled (default 600)",
             Seconds(&O::timeoutSeconds, 1)},
            {"--threads", "T", "threads (default: one per few rooms, up to the cores)",
             Number(&O::threads, 1, 64)},
            {"--patience", "SECONDS",
             "a Vexor hunting this long kills in front of witnesses (default 6)",
             Seconds(&O::patienceSeconds, 0)},
            {"--join", "CODE", "put the bots into an existing room, one a player made",
             Text(&O::joinCode)},
            {"--loss", "PERCENT", "game traffic lost on a simulated link (default 0)",
             [](O& o, std::string_view value) {
                 auto percent = ParseNumber(value, 0, 100);
                 if (!percent)
                     return Status::Fail(percent.error());
                 // From percent to a rate: 5 becomes 0.05.
                 o.link.dropRate = percent.value() / 100.0;
                 return Status::Ok();
             }},
            {"--latency", "MS", "one-way delay of that link, a fifth of it as jitter (default 0)",
             [](O& o, std::string_view value) {
                 auto ms = ParseNumber(value, 0, 2000);
                 if (!ms)
                     return Status::Fail(ms.error());
                 // The option is in milliseconds, the link in seconds: 50 gives a latency of 0.05
                 // and a jitter of 0.01.
                 o.link.latency = ms.value() / 1000.0;
                 o.link.jitter = ms.value() / 5000.0;
                 return Status::Ok();
             }},
            {"--data-dir", "DIR", "the station content (default: the shipped data folder)",
             Text(&O::dataDir)},
        });
    return table;
}

}  // namespace

Result<BotRunOptions> ParseBotArgs(std::span<const std::string_view> args) {
    using R = Result<BotRunOptions>;
    BotRunOptions options;
    auto parsed = Table().Parse(args, options);
    if (!parsed)
        return R::Fail(parsed.error());
    // A request for help is a success, not an error, so the caller has to look at `help` before
    // starting a run.
    options.help = parsed.value() == Parsed::Help;
    return R::Ok(std::move(options));
}

std::string BotUsage() {
    return Table().Usage() +
           "Prints one line per finished room and a summary; exits 0 once every room\n"
           "has ended, 1 if any failed or stalled.\n";
}

}  // namespace vexor::server::bots
