#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Math.h"
#include "content/TasksCatalog.h"
#include "core/EntityType.h"
#include "core/EventData.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "match/MatchHooks.h"
#include "match/SensorTaskQuery.h"
#include "tasks/AssignedTask.h"

namespace vexor::engine {
class Node;
class SpriteRenderer;
}  // namespace vexor::engine

namespace vexor::hud {
class UI;
}

namespace vexor::tasks {

class GameTask;
class TasksUI;

// The local player's tasks in a match. It indexes the catalogue and makes
// the mini-game panels at its start, learns the assigned tasks from the game
// start, asks the server to start and end them and applies only what the
// server answers: step advance, ticks and the Agents' progress bar. It keeps
// the repair points of the running sabotage and outlines the task objects
// the local sensor meets. Its node's children are the rooms; a room's first
// child holds the task objects "Tasks_<n>".
//
// Server numbers that do not fit what was assigned (an unknown task, a
// stale, repeated or out-of-range step, a status for a Vexor) change
// nothing but the progress bar, with a log line.
class TaskManager final : public engine::Behaviour,
                          public match::MatchTasks,
                          public match::SensorTaskQuery {
  public:
    // What the sabotage manager answers; until it exists no sabotage runs
    // and a solved repair is dropped.
    struct SabotageLink {
        std::function<bool()> isCritical;
        std::function<void(int taskId)> repairSolved;
    };
    struct Parts {
        engine::Ref<TasksUI> ui;
        engine::Ref<engine::Node> overlay;  // holds the mini-game panels
    };

    TaskManager(content::TasksCatalog catalog, Parts parts);

    static TaskManager* Instance() { return s_Instance; }
    // The HUD of the game scene, null when there is none.
    static hud::UI* Hud();

    SabotageLink sabotage;

    // --- MatchTasks ---------------------------------------------------------
    void AssignTasks(const UDPPackets::GameStart& message, bool currentPlayerVexor) override;
    void SetCurrentTaskActive(bool value) override;
    void UpdateTaskCompleteStatus(const UDPPackets::TaskCompleteStatus& message) override;
    void UpdateTaskCompleteStatus(int completedTasks) override;
    void UpdateSabotageTaskCompleteStatus(const UDPPackets::SabotageTaskEndAck& ack) override;

    // --- SensorTaskQuery ----------------------------------------------------
    bool IsOpenTaskObject(std::int32_t number) const override;
    bool IsOpenSabotageFix(std::int32_t number) const override;

    // --- The use button and the panels --------------------------------------
    // What the HUD's use button asks (HudLinks::startTask): the start
    // request of a task object or a repair point, which becomes current.
    void StartTask(int objectId, core::EntityType kind);
    void SendStartTask(int objectId);
    void SendSabotageStartTask(int objectId);
    void SetCurrentTask(int id);
    void TaskCompleted(int taskObjectId);
    // The open panel's close control: hides it and forgets the current task.
    void CloseCurrentTask(int objectId);

    const std::vector<int>& GetTasksList(bool onWorld) const;
    bool NoTasksRemaining() const { return _playerTasks.empty(); }
    bool NoSabTasksRemaining() const { return _playerSabotageTasks.empty(); }
    const std::vector<int>& GetSabTasksList() const { return _playerSabotageTasks; }

    // --- For the sabotage manager -------------------------------------------
    void AssignSabotageTasks(std::span<const std::int8_t> taskIds);
    std::vector<engine::Node*> GetSabotageObjects();
    void ClearSaboatgeTasks();
    void SabotageTaskCompleted(int objectId);
    // 0 when unknown.
    int GetTaskId(int objectID) const;
    int getObjectId(int taskId) const;
    void SetSabotageText(std::string_view text, Color colour);
    void SetTaskUIHighlighting(bool on);
    // Greys every outline, also those made later: 0 in colour, 1 fully grey.
    void SetGreyScale(float effect);

    GameTask* GetGameTask(int id) const;
    GameTask* getCurrentTaskObject() const { return GetGameTask(_currentTaskID); }
    engine::Node* GetTaskObject(int objectId) const;
    int CurrentTaskID() const { return _currentTaskID; }
    int TotalTasks() const { return _totalTasks; }
    const std::string& RoomName() const { return _roomName; }
    const std::vector<AssignedTask>& AssignedTasks() const { return _assignedTasks; }
    const content::TasksCatalog& Catalog() const { return _catalog; }

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    // Per assigned row: how far the server has taken the task.
    struct RowProgress {
        int doneStep = -2;  // -2 nothing, -1 the main step, k step k
        bool finished = false;
    };

    void Subscribe(bool listen);
    void BuildIndexes();
    // One entry of the game start: task value `v`, step set `setIndex`.
    void AssignRow(int v, int setIndex);
    void IndexPanel(const Vexor::Config::Task& task);
    void CollectTaskObjects();
    void OnSensorEnter(const core::EventDataPtr& data);
    void OnSensorExit(const core::EventDataPtr& data);
    void OnMeetingClosed(const core::EventDataPtr& data);
    void OnRoomEnter(engine::Node& trigger);
    void OnRoomExit(engine::Node& trigger);
    void SetRoom(std::string_view name);
    bool SabotageRunning() const;
    // Row number (1-based) of a task value, 0 when not assigned.
    int RowOf(int taskValue) const;
    void Outline(engine::Node* object, Color colour, float thickness, float tilt);
    void ClearOutline(int objectId);
    // The admin radar's or the security screen's outline.
    void OutlineScreen(engine::Node* screen, Color colour, float thickness, float tilt);

    static inline TaskManager* s_Instance = nullptr;

    content::TasksCatalog _catalog;
    Parts _parts;
    std::vector<int> _vexorTasks;
    std::vector<int> _playerTasks;
    std::vector<int> _playerSabotageTasks;
    bool _roomEnter = true;
    std::string _roomName = "Lobby";
    int _totalTasks = 0;
    bool _isVexor = false;
    std::map<int, int> _taskIDToNumberMapping;
    engine::Ref<engine::Node> _currentTaskObject;
    std::map<int, engine::Ref<GameTask>> _gameTasks;
    std::map<std::string, engine::Ref<GameTask>, std::less<>> _panelsByFile;
    int _currentTaskID = 0;
    std::vector<AssignedTask> _assignedTasks;
    std::vector<RowProgress> _progress;
    std::map<int, int> _objectIdToTaskIdMap;
    std::map<int, int> _taskIdToObjectIdMap;
    std::map<int, engine::Ref<engine::Node>> _taskObjects;
    std::map<int, engine::Ref<engine::SpriteRenderer>> _materialDictionary;
    // The admin radar's and the security screen's, once outlined.
    std::vector<engine::Ref<engine::SpriteRenderer>> _screenMaterials;
    float _greyScale = 0;
};

}  // namespace vexor::tasks
