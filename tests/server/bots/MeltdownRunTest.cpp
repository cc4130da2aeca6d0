// A seeded bot run against the embedded server reaches the energy
// meltdown's end: a saboteur sets it off at once and lies low, and the
// Agents do not fix both repair points in time.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/SabotagesCatalog.h"
#include "content/StationContent.h"
#include "schema/config_generated.h"
#include "server/app/EmbeddedServer.h"
#include "server/bots/BotRun.h"

namespace vexor::server::bots {
namespace {

namespace fs = std::filesystem;

constexpr int kMeltdown = 6;          // the end reason of an unrepaired "Energy"
constexpr int kCountdownSeconds = 8;  // instead of the shipped 45

// A file that can't be opened gives an empty vector, which the verifier in WriteShortMeltdown
// refuses.
std::vector<uint8_t> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The shipped catalogue again with the energy countdown cut short.
void WriteShortMeltdown(const fs::path& from, const fs::path& to) {
    const std::vector<uint8_t> bytes = ReadFile(from);
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    ASSERT_TRUE(verifier.VerifyBuffer<Vexor::Config::SabotagesConfig>(nullptr));
    const auto* shipped = flatbuffers::GetRoot<Vexor::Config::SabotagesConfig>(bytes.data());
    ASSERT_NE(shipped->Sabotages(), nullptr);
    flatbuffers::FlatBufferBuilder fbb;
    std::vector<flatbuffers::Offset<Vexor::Config::Sabotage>> list;
    // Records that an "Energy" entry was met; without one the new file would keep every countdown
    // as shipped.
    bool cut = false;
    for (const auto* s : *shipped->Sabotages()) {
        const std::string name = s->Name() ? s->Name()->str() : "";
        const bool energy = name == "Energy";
        cut |= energy;
        std::vector<int> tasks;
        if (s->Tasks())
            tasks.assign(s->Tasks()->begin(), s->Tasks()->end());
        // The Direct call copies the name and the task list into the builder, so both may be
        // locals of this loop. An entry without tasks passes null, which leaves the field out
        // instead of writing an empty list.
        list.push_back(Vexor::Config::CreateSabotageDirect(
            fbb, s->ID(), name.c_str(), s->Type(), energy ? kCountdownSeconds : s->TimeToComplete(),
            s->TimeToDisable(), s->NumberOfTasks(), s->LimitedTask(),
            tasks.empty() ? nullptr : &tasks));
    }
    ASSERT_TRUE(cut) << "no energy sabotage shipped";
    fbb.Finish(Vexor::Config::CreateSabotagesConfigDirect(fbb, nullptr, &list));
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the caller loads it.
    std::ofstream(to, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(fbb.GetBufferPointer()),
               static_cast<std::streamsize>(fbb.GetSize()));
}

// Seed 74 makes every bot of both rooms a saboteur, whoever the server makes
// the Vexor.
TEST(BotRun, ASaboteursUnrepairedMeltdownEndsRoomsForReal) {
    // The process id keeps test processes running at the same time out of each other's directory;
    // a leftover under the same id is cleared first.
    const fs::path dir =
        fs::temp_directory_path() / ("vexor-meltdown-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const auto shipped = content::FindDataRoot();
    ASSERT_TRUE(shipped);
    fs::create_directories(dir / "content");
    fs::copy(*shipped, dir / "content", fs::copy_options::recursive);
    const fs::path catalogue = dir / "content" / content::kConfigsFolder / "SabotagesConfig.bin";
    // Reads the shipped file and overwrites only its copy, so the installed content stays as it
    // is.
    WriteShortMeltdown(*shipped / content::kConfigsFolder / "SabotagesConfig.bin", catalogue);
    // Loads the rewritten catalogue once before the server starts, so a malformed file fails here
    // with its own error.
    auto check = content::SabotagesCatalog::Load(catalogue);
    ASSERT_TRUE(check.ok()) << check.error().ToString();

    auto config = app::ServerConfig::Embedded(dir / "state", "fast");
    config.dataDir = dir / "content";
    auto server = app::EmbeddedServer::Start(config);
    ASSERT_TRUE(server) << server.error();
    std::string error;
    // Server and bots read the same directory, so both work from the shortened catalogue.
    const auto knowledge = BotKnowledge::Load(dir / "content", error);
    ASSERT_TRUE(knowledge) << error;

    BotRunOptions options;
    options.routerPort = server.value()->RouterPort();
    options.rooms = 2;
    options.perRoom = 4;
    options.seed = 74;
    options.patienceSeconds = 1;
    options.timeoutSeconds = 60;
    const auto run = RunBots(*knowledge, options);
    // The state directory lies inside `dir`, so the server stops before it is removed. The checks
    // below need only `run`.
    server.value()->Stop();
    fs::remove_all(dir);

    ASSERT_EQ(run.rooms.size(), 2u);
    EXPECT_TRUE(run.AllEnded());
    const auto meltdowns = std::count_if(run.rooms.begin(), run.rooms.end(),
                                         [](const RoomReport& r) { return r.reason == kMeltdown; });
    // A room may end for another reason and still pass; the winner and the duration are checked
    // only for a meltdown, which can't come before its 8 s countdown has run out.
    for (const auto& room : run.rooms) {
        SCOPED_TRACE(RoomLine(room));
        EXPECT_TRUE(room.ok);
        if (room.reason == kMeltdown) {
            EXPECT_EQ(room.winner, 2) << "the Vexors win it";
            EXPECT_GE(room.seconds, kCountdownSeconds);
        }
    }
    // One meltdown in the two rooms is enough.
    EXPECT_GE(meltdowns, 1) << SummaryLine(run);
    EXPECT_GT(run.total.sabotages, 0);
}

}  // namespace
}  // namespace vexor::server::bots
