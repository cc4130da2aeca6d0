// A game scene for the task manager: a world with its HUD, the task
// manager built as the scene builder does (task list, panel overlay, the
// pipes panel registered), rooms with task objects, a catalogue made in
// code and the requests caught by a sink.

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/TasksCatalog.h"
#include "core/EventManager.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "hud/GameUIPrefab.h"
#include "match/World.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"
#include "schema/config_generated.h"
#include "schema/game_generated.h"
#include "tasks/TaskManager.h"
#include "tasks/TasksPrefab.h"

namespace vexor::tasks::testing {

using protocol::GameUDPEndpoints;

// One message as the sink caught it. The payload is an owned copy, so a test can decode it long
// after the send.
struct Sent {
    GameUDPEndpoints kind;
    std::vector<std::uint8_t> payload;
};

// Stands in for the network: PacketHelper is pointed at it, and what is sent piles up in `sent` in
// sending order until the scene ends.
struct Sink : protocol::GameMessageSink {
    std::vector<Sent> sent;
    void Send(GameUDPEndpoints kind, std::span<const std::uint8_t> payload, bool) override {
        // The span only views the sender's bytes, so they are copied here. The last argument is
        // dropped, and tests cannot ask for it.
        sent.push_back({kind, {payload.begin(), payload.end()}});
    }
    // The TaskID of each TaskStart or TaskEnd sent, in order.
    std::vector<int> TaskIds(GameUDPEndpoints kind) const {
        std::vector<int> ids;
        for (const Sent& s : sent) {
            if (s.kind != kind)
                continue;
            // GetRoot does no checking of its own, so the payload is verified first. A payload
            // that fails, or a kind other than TaskStart and TaskEnd, adds no ID, and a malformed
            // message therefore shows up as a missing entry, not as a bad read.
            flatbuffers::Verifier verifier(s.payload.data(), s.payload.size());
            if (kind == GameUDPEndpoints::TaskStart &&
                verifier.VerifyBuffer<UDPPackets::TaskStart>(nullptr))
                ids.push_back(
                    flatbuffers::GetRoot<UDPPackets::TaskStart>(s.payload.data())->TaskID());
            if (kind == GameUDPEndpoints::TaskEnd &&
                verifier.VerifyBuffer<UDPPackets::TaskEnd>(nullptr))
                ids.push_back(
                    flatbuffers::GetRoot<UDPPackets::TaskEnd>(s.payload.data())->TaskID());
        }
        return ids;
    }
};

// One catalogue entry; steps make it multi-step when type says so.
struct TaskEntry {
    std::string name;
    std::string type;
    int object = 0;
    // The default is one set with no steps, which is not the same as `{}`: an empty outer vector
    // leaves the sets field out of the entry altogether.
    std::vector<std::vector<std::pair<std::string, int>>> sets = {{}};
    std::string panel = "Tasks/FixThePipesTask";
    std::optional<int> id = std::nullopt;  // the position's ID when unset
};

// Serialises the entries into a TasksConfig buffer. FlatBuffers cannot start a table inside an
// unfinished one, so the work runs from the inside out: steps, then their set, then the task, then
// the root.
inline std::vector<std::uint8_t> CatalogueBytes(const std::vector<TaskEntry>& entries) {
    flatbuffers::FlatBufferBuilder fbb;
    std::vector<flatbuffers::Offset<Vexor::Config::Task>> tasks;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TaskEntry& entry = entries[i];
        std::vector<flatbuffers::Offset<Vexor::Config::SubTaskSet>> sets;
        for (const auto& set : entry.sets) {
            std::vector<flatbuffers::Offset<Vexor::Config::Task>> steps;
            for (const auto& [name, object] : set) {
                // A step's ID is 100 plus its object number, so object 21 gives step 121, clear of
                // the small IDs that the entries take from their position. The steps share their
                // entry's panel.
                steps.push_back(Vexor::Config::CreateTaskDirect(
                    fbb, 100 + object, name.c_str(), nullptr, nullptr, nullptr, entry.panel.c_str(),
                    nullptr, object));
            }
            sets.push_back(Vexor::Config::CreateSubTaskSetDirect(fbb, &steps));
        }
        // Without an explicit ID the entry at index 0 becomes task 1, index 1 task 2, and so on.
        // Explicit IDs are not compared with these, so an entry list can hold duplicates or gaps.
        const int id = entry.id.value_or(static_cast<int>(i) + 1);
        tasks.push_back(Vexor::Config::CreateTaskDirect(
            fbb, id, entry.name.empty() ? nullptr : entry.name.c_str(), nullptr,
            entry.type.empty() ? nullptr : entry.type.c_str(), nullptr, entry.panel.c_str(),
            entry.sets.empty() ? nullptr : &sets, entry.object));
    }
    // The bytes are copied out because the builder owns its buffer and frees it on return.
    fbb.Finish(Vexor::Config::CreateTasksConfigDirect(fbb, nullptr, &tasks));
    return {fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()};
}

// Pipes (single step, object 11), a three-step "Long" task (objects 12, 21,
// 22), a second single-step task (13) and a repair point (14).
inline std::vector<TaskEntry> StandardTasks() {
    // By position these are tasks 1 to 4, and the two steps of task 2 get the IDs 121 and 122. The
    // last entry passes `{}` and so carries no sets field.
    return {{"Fix the pipes", "", 11},
            {"Reroute power", "Long", 12, {{{"Power: Armory", 21}, {"Power: Coolant", 22}}}},
            {"Fix the leak", "", 13},
            {"Reset the reactor", "Sabotage", 14, {}}};
}

// The fields of a GameStart message. The element types are those the generated Direct call takes,
// so task and set numbers must fit a signed byte.
struct Assigned {
    std::vector<std::int8_t> tasks;
    std::vector<std::int8_t> sets;
    int total = 0;
    std::vector<std::uint8_t> vexors;
};

// Owns the application and the sink, and installs process-wide services for as long as it lives.
// Keep to one scene at a time: a second would replace the first one's sink, settings and platform,
// and its destructor would clear them.
class TaskScene {
  public:
    explicit TaskScene(std::vector<TaskEntry> entries = StandardTasks()) {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        engine::PlatformServices::SetCurrent(std::make_unique<engine::PlatformHeadless>());
        core::EventManager::Make();
        // PacketHelper gets the address of a member, so a scene must stay where it was built and
        // not be copied or moved.
        protocol::PacketHelper::SetSink(&sink);
        RegisterTaskPanels(app.GetResources());
        engine::Engine& engine = app.GetEngine();
        world = engine.CreateNode("World");
        world->AddComponent<match::World>();
        hud::BuildGameUI(*world);
        engine::Node* canvas = engine.CreateNode("TasksCanvas");
        canvas->AddComponent<engine::Canvas>();
        overlay = engine.CreateNode("TaskOverlay");
        overlay->AddComponent<engine::Canvas>()->sortingOrder = 10;
        auto catalog =
            content::TasksCatalog::FromBytesDroppingBad(CatalogueBytes(entries), "TasksConfig.bin");
        EXPECT_TRUE(catalog.ok()) << catalog.error().ToString();
        manager = &BuildTaskManager(*world, *canvas, *overlay, std::move(catalog.value()));
        // Rooms: Lobby holds 11 and 14, Armory 12, 13 and 21, Coolant 22.
        AddRoom("Lobby", {11, 14});
        AddRoom("Armory", {12, 13, 21});
        AddRoom("Coolant", {22});
        // The rooms have to exist before this step, because the manager's start looks through
        // them.
        app.Step();  // the manager's start: indexes and panels
    }

    // The body runs before the members are destroyed, so the sink is detached while it is still
    // alive.
    ~TaskScene() {
        protocol::PacketHelper::SetSink(nullptr);
        engine::PlatformServices::SetCurrent(nullptr);
        engine::Settings::SetCurrent(nullptr);
    }

    // Builds the path name/Tasks/Tasks_11/Art under the manager's node. The object number lives
    // only in the node's name, so the "Tasks_" prefix must be kept.
    void AddRoom(const std::string& name, const std::vector<int>& objects) {
        engine::Node* room = manager->GetNode().CreateChild(name);
        engine::Node* container = room->CreateChild("Tasks");
        for (int n : objects) {
            engine::Node* object = container->CreateChild("Tasks_" + std::to_string(n));
            object->CreateChild("Art")->AddComponent<engine::SpriteRenderer>()->sprite = "task";
        }
    }

    // Sends the assignment through a real GameStart buffer. The message points into the local
    // builder and is valid only during the call. The manager's flag is true when `vexors` holds at
    // least one entry.
    void Assign(const Assigned& a) {
        flatbuffers::FlatBufferBuilder fbb;
        fbb.Finish(UDPPackets::CreateGameStartDirect(fbb, &a.vexors, &a.tasks, a.total, &a.sets));
        manager->AssignTasks(*flatbuffers::GetRoot<UDPPackets::GameStart>(fbb.GetBufferPointer()),
                             !a.vexors.empty());
    }

    // `completed` and `step` are narrowed to signed bytes, so keep them within -128 to 127; `done`
    // keeps its full width.
    void Status(int done, int completed, int step) {
        flatbuffers::FlatBufferBuilder fbb;
        fbb.Finish(UDPPackets::CreateTaskCompleteStatus(
            fbb, done, static_cast<std::int8_t>(completed), static_cast<std::int8_t>(step)));
        manager->UpdateTaskCompleteStatus(
            *flatbuffers::GetRoot<UDPPackets::TaskCompleteStatus>(fbb.GetBufferPointer()));
    }

    // The use button on `object`, then the server's start answer.
    void Use(int object, bool success = true) {
        manager->StartTask(object, core::EntityType::TaskObject);
        // With `success` false no answer is given at all, which leaves the task requested but not
        // made active.
        if (success)
            manager->SetCurrentTaskActive(true);
    }

    // Declared before `app` so that it is destroyed after it.
    Sink sink;
    engine::TestApplication app;
    // These three are borrowed pointers into the application's scene; the destructor does not
    // delete them.
    engine::Node* world = nullptr;
    engine::Node* overlay = nullptr;
    TaskManager* manager = nullptr;
};

}  // namespace vexor::tasks::testing
