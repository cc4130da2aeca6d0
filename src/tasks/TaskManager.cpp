/*
 * Keeps the local player's task list in step with the server and joins it to the map objects, the
 * mini-game panels and the task list on screen. Start indexes the catalogue, panels and objects;
 * AssignTasks then fills the rows. A task is started by sending a request and noting the current
 * object, and its panel opens through SetCurrentTaskActive. A solved puzzle goes out through
 * TaskCompleted, while rows advance in UpdateTaskCompleteStatus. Sensor events drive the outlines
 * and the room name. Task ids, object ids and row numbers are separate number spaces, joined by
 * the maps here.
 */
#include "tasks/TaskManager.h"

#include <algorithm>
#include <charconv>

#include "common/Log.h"
#include "content/Names.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/platform/Analytics.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SpriteRenderer.h"
#include "hud/UI.h"
#include "match/PlayerController.h"
#include "match/World.h"
#include "protocol/PacketHelper.h"
#include "schema/game_generated.h"
#include "tasks/GameTask.h"
#include "tasks/Pointer.h"
#include "tasks/TasksUI.h"

namespace vexor::tasks {
namespace {

constexpr std::string_view kTag = "tasks";
constexpr Color kYellow{1, 0.92f, 0.016f, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kGreen{0, 1, 0, 1};

bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void LogAnalytics(const std::string& key) {
    if (engine::AnalyticsSink* sink = engine::Analytics::Sink())
        sink->LogEvent(key);
}

// The number of "Tasks_<n>", or 0.
int TaskObjectNumber(std::string_view name) {
    if (!name.starts_with(content::names::kTaskPrefix))
        return 0;
    name.remove_prefix(content::names::kTaskPrefix.size());
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // The whole rest of the name must be a number: "Tasks_12" gives 12, while "Tasks_12b",
    // "Tasks_" and a number too large for an int give 0.
    return error == std::errc() && end == name.data() + name.size() ? number : 0;
}

bool IsScreen(core::EntityType type) {
    return type == core::EntityType::Admin || type == core::EntityType::Camera;
}

// The admin radar's or the security screen's sprite: the sensed object's
// own, else its first child's.
engine::SpriteRenderer* ScreenSprite(engine::Node* object) {
    if (!object)
        return nullptr;
    if (auto* own = object->GetComponent<engine::SpriteRenderer>())
        return own;
    engine::Node* art = object->Child(0);
    return art ? art->GetComponent<engine::SpriteRenderer>() : nullptr;
}

void OutlineSprite(engine::SpriteRenderer* sprite, Color colour, float thickness, float tilt) {
    if (!sprite)
        return;
    sprite->outlineColor = colour;
    sprite->outlineThickness = thickness;
    sprite->outlineTilt = tilt;
}

// Lets a list in a message be absent or shorter than its partner: with three tasks and one set
// index, tasks two and three take the fallback.
template <typename Vector>
int At(const Vector* values, flatbuffers::uoffset_t i, int fallback) {
    return values != nullptr && i < values->size() ? values->Get(i) : fallback;
}

}  // namespace

// Null when there is no world yet or its game UI is of another type, so callers test the result.
hud::UI* TaskManager::Hud() {
    match::World* world = match::World::i();
    return world ? dynamic_cast<hud::UI*>(world->GetGameUI()) : nullptr;
}

TaskManager::TaskManager(content::TasksCatalog catalog, Parts parts)
    : _catalog(std::move(catalog)), _parts(std::move(parts)) {}

// Listening starts here, before the indexes exist; until AssignTasks fills the lists, task and
// sabotage events match nothing. The task list stays hidden until then as well.
void TaskManager::Awake() {
    s_Instance = this;
    Subscribe(true);
    for (const content::ContentError& dropped : _catalog.Dropped())
        Log::Warning(kTag, "task dropped from the catalogue: ", dropped.ToString());
    if (TasksUI* ui = _parts.ui.Get())
        ui->GetNode().SetActive(false);
}

void TaskManager::Start() {
    BuildIndexes();
    CollectTaskObjects();
    const match::World* world = match::World::i();
    TasksUI* ui = _parts.ui.Get();
    if (Pointer* pointer = ui ? ui->GetParts().pointer.Get() : nullptr; pointer && world)
        pointer->SetCamera(world->References().mainCamera.Get());
}

void TaskManager::OnDestroy() {
    Subscribe(false);
    // Another manager may have taken the place meanwhile; its pointer must survive.
    if (s_Instance == this)
        s_Instance = nullptr;
}

// The bus is given this object's address, so OnDestroy has to undo each Listen with the same event
// and method.
void TaskManager::Subscribe(bool listen) {
    auto* bus = core::EventManager::i();
    if (!bus)
        return;
    using core::EventNames::ChatUIHidden;
    using core::EventNames::SensorTriggerOff;
    using core::EventNames::SensorTriggerOn;
    if (listen) {
        bus->Listen<&TaskManager::OnSensorEnter>(SensorTriggerOn, this);
        bus->Listen<&TaskManager::OnMeetingClosed>(ChatUIHidden, this);
        bus->Listen<&TaskManager::OnSensorExit>(SensorTriggerOff, this);
    } else {
        bus->RemoveListener<&TaskManager::OnSensorEnter>(SensorTriggerOn, this);
        bus->RemoveListener<&TaskManager::OnMeetingClosed>(ChatUIHidden, this);
        bus->RemoveListener<&TaskManager::OnSensorExit>(SensorTriggerOff, this);
    }
}

// Ids count from 1, and an id with no entry is skipped. Repairs get their object-to-task link here
// because they have no row; an ordinary task gets its link when AssignRow lists it. Steps of every
// set are given panels now, since the set in use is not known until the game starts.
void TaskManager::BuildIndexes() {
    for (int id = 1; id <= _catalog.Count(); ++id) {
        const Vexor::Config::Task* task = _catalog.Find(id);
        if (!task)
            continue;
        IndexPanel(*task);
        _taskIdToObjectIdMap[task->ID()] = task->TaskObjectID();
        if (content::TasksCatalog::IsRepair(*task))
            _objectIdToTaskIdMap[task->TaskObjectID()] = task->ID();
        if (const auto* sets = task->SubTaskSets()) {
            for (const auto* set : *sets) {
                if (set->SubTasks() == nullptr)
                    continue;
                for (const auto* step : *set->SubTasks())
                    IndexPanel(*step);
            }
        }
    }
}

// Makes one panel for each file and shares it among the objects that name that file. A failure is
// stored as an empty Ref, so it is warned about once and not tried again; GetGameTask then returns
// null for those objects.
void TaskManager::IndexPanel(const Vexor::Config::Task& task) {
    const std::string_view file = content::Text(task.PanelFile());
    auto found = _panelsByFile.find(file);
    if (found == _panelsByFile.end()) {
        engine::Ref<GameTask> made;
        engine::Application* app = engine::Application::Current();
        engine::Node* overlay = _parts.overlay.Get();
        if (app && overlay && app->GetResources().Has(file)) {
            if (auto panel = app->GetResources().Instantiate(file, overlay)) {
                engine::Node& node = *panel.value();
                node.SetActive(false);
                node.SetLocalScale({1, 1, 1});
                node.Rect().anchorMin = {0, 0};
                node.Rect().anchorMax = {1, 1};
                node.Rect().sizeDelta = {0, 0};
                node.SetLocalPosition({});
                made = engine::Ref<GameTask>(node.GetComponent<GameTask>());
            }
        }
        if (!made.Get())
            Log::Warning(kTag, "no mini-game panel \"", file, "\": its tasks cannot be played");
        found = _panelsByFile.emplace(std::string(file), made).first;
    }
    // Keyed by object, not by task, because the steps of one task can lie at different objects.
    _gameTasks[task.TaskObjectID()] = found->second;
}

// Relies on the tree below this node: rooms, then each room's first child as container, then the
// objects in it. Nodes whose name gives no number are passed over.
void TaskManager::CollectTaskObjects() {
    engine::Node& node = GetNode();
    for (std::size_t r = 0; r < node.ChildCount(); ++r) {
        engine::Node* container = node.Child(r)->Child(0);
        if (!container)
            continue;
        for (std::size_t i = 0; i < container->ChildCount(); ++i) {
            engine::Node* object = container->Child(i);
            if (const int number = TaskObjectNumber(object->Name()))
                _taskObjects[number] = engine::Ref<engine::Node>(object);
        }
    }
}

void TaskManager::AssignTasks(const UDPPackets::GameStart& message, bool currentPlayerVexor) {
    TasksUI* ui = _parts.ui.Get();
    _isVexor = currentPlayerVexor;
    // The game opens in the lobby with the player counted as inside it; OnRoomEnter and OnRoomExit
    // carry on from this state.
    _roomEnter = true;
    SetRoom(content::names::kLobby);
    if (ui) {
        ui->isVexor = currentPlayerVexor;
        ui->GetNode().SetActive(true);
    }
    const auto* values = message.Tasks();
    const flatbuffers::uoffset_t count = values ? values->size() : 0;
    for (flatbuffers::uoffset_t i = 0; i < count; ++i)
        AssignRow(values->Get(i), At(message.SubTasksSet(), i, 0));
    if (ui) {
        ui->SetRowsInteractable(!currentPlayerVexor);
        ui->SetTaskText(currentPlayerVexor ? "FAKE TASKS" : "YOUR TASKS");
        ui->SetSabotageText("", kWhite);
        ui->SetPercentage(0);
    }
    // The divisor for the progress percentage. It comes from the message and is not the number of
    // local rows.
    _totalTasks = message.TotalTasks();
}

// Rows are handed out in order of arrival, and a task that is unknown, repeated or beyond kRows
// takes none, so the rows have no gaps.
void TaskManager::AssignRow(int v, int setIndex) {
    const Vexor::Config::Task* task = _catalog.Find(v);
    if (!task || _taskIDToNumberMapping.size() >= TasksUI::kRows ||
        _taskIDToNumberMapping.contains(v)) {
        Log::Warning(kTag, "game start names task ", v, ", which cannot be listed; skipped");
        return;
    }
    const auto* sets = task->SubTaskSets();
    const int setCount = sets ? static_cast<int>(sets->size()) : 0;
    // An index outside the list falls back to the nearest set: with two sets, 5 becomes 1 and -3
    // becomes 0. With no sets it is 0 and goes unused.
    const int s = std::clamp(setIndex, 0, std::max(setCount - 1, 0));
    const auto* set = setCount > 0 ? sets->Get(static_cast<flatbuffers::uoffset_t>(s)) : nullptr;
    const auto* steps = set ? set->SubTasks() : nullptr;
    const bool multiStep = content::TasksCatalog::IsMultiStep(*task) && steps;
    const int object = task->TaskObjectID();
    _objectIdToTaskIdMap[object] = task->ID();
    const std::size_t row = _taskIDToNumberMapping.size();
    // Stored from 1 so that RowOf can return 0 for "no row"; vectors and packets use this number
    // less one.
    _taskIDToNumberMapping[v] = static_cast<int>(row) + 1;
    if (TasksUI* ui = _parts.ui.Get()) {
        // The task's own object counts as a step, so two subtasks make three steps and the row
        // starts at 0 of 3.
        ui->SetTaskText(row, content::Text(task->Name()), multiStep, 0,
                        multiStep ? static_cast<int>(steps->size()) + 1 : 0);
        ui->SetTaskObject(row, GetTaskObject(object));
    }
    // A Vexor's rows are only for show: no entries, no open steps.
    if (_isVexor) {
        _vexorTasks.push_back(object);
        return;
    }
    _playerTasks.push_back(object);
    // _assignedTasks and _progress grow together, and both are indexed by row number less one. Ids
    // are narrowed to a byte here and must fit in one.
    AssignedTask& entry = _assignedTasks.emplace_back(static_cast<std::uint8_t>(object),
                                                      static_cast<std::uint8_t>(task->ID()),
                                                      std::string(content::Text(task->Name())));
    _progress.push_back({});
    if (!multiStep)
        return;
    for (const auto* step : *steps) {
        entry.subtasks.emplace_back(static_cast<std::uint8_t>(step->TaskObjectID()),
                                    static_cast<std::uint8_t>(step->ID()),
                                    std::string(content::Text(step->Name())));
    }
}

// The packet carries the row, counted from 0, not the object or task id. For a later step the
// object leads to the same row, because UpdateTaskCompleteStatus links each new object to the
// task.
void TaskManager::SendStartTask(int objectId) {
    const auto task = _objectIdToTaskIdMap.find(objectId);
    const int row = task == _objectIdToTaskIdMap.end() ? 0 : RowOf(task->second);
    if (row == 0 || _isVexor) {
        Log::Warning(kTag, "task object ", objectId, " is not one of the local tasks");
        return;
    }
    protocol::PacketHelper::SendStartTask(static_cast<std::uint8_t>(row - 1));
}

// Sends the request and notes the object as current without opening a panel. SetCurrentTaskActive
// does that, and needs the current id set here.
void TaskManager::StartTask(int objectId, core::EntityType kind) {
    if (kind == core::EntityType::Sabotage)
        SendSabotageStartTask(objectId);
    else
        SendStartTask(objectId);
    SetCurrentTask(objectId);
}

// Repairs have no row, so the task id itself is sent, and only for a repair that is open now.
void TaskManager::SendSabotageStartTask(int objectId) {
    if (Contains(_playerSabotageTasks, objectId))
        protocol::PacketHelper::SendSabotageStartTask(
            static_cast<std::uint8_t>(GetTaskId(objectId)));
}

void TaskManager::SetCurrentTask(int id) {
    _currentTaskID = id;
    // Several objects can share one panel, so it has to be told which one it is being played for.
    if (GameTask* panel = GetGameTask(id))
        panel->SetID(id);
    const std::string name = std::string(content::names::kTaskPrefix) + std::to_string(id);
    if (engine::Node* room = GetNode().FindChild(_roomName)) {
        engine::Node* container = room->Child(0);
        if (engine::Node* object = container ? container->FindChild(name) : nullptr)
            _currentTaskObject = engine::Ref<engine::Node>(object);
    }
}

// A repeated start answer leaves the puzzle being played alone; one that
// comes after the panel was closed (a meeting began) finds no current task.
// Closing ends the current task, so a late answer opens nothing.
void TaskManager::SetCurrentTaskActive(bool value) {
    if (_currentTaskID == 0)
        return;
    LogAnalytics("task_start_" + std::to_string(_currentTaskID));
    GameTask* panel = GetGameTask(_currentTaskID);
    if (!panel && value) {
        // Nothing to play here: the object stays usable.
        Log::Warning(kTag, "task object ", _currentTaskID, " has no mini-game panel");
        if (hud::UI* hud = Hud())
            hud->EnableUseButton();
    }
    // Cleared before Hide, so a call that comes back here while the panel closes finds no current
    // task. A missing panel clears it too, since nothing was opened.
    if (!value || !panel)
        _currentTaskID = 0;
    if (!panel || panel->IsShown() == value)
        return;
    if (value)
        panel->Show();
    else
        panel->Hide();
}

// The check keeps a late close for one object from shutting the panel of another.
void TaskManager::CloseCurrentTask(int objectId) {
    if (objectId == _currentTaskID)
        SetCurrentTaskActive(false);
}

// Repairs are looked up first and handed to the sabotage callback. For an ordinary task the object
// leaves _playerTasks before the packet goes out, so solving it twice sends one end. The row
// itself stays as it is until UpdateTaskCompleteStatus.
void TaskManager::TaskCompleted(int taskObjectId) {
    if (Contains(_playerSabotageTasks, taskObjectId)) {
        if (sabotage.repairSolved)
            sabotage.repairSolved(GetTaskId(taskObjectId));
        else
            Log::Warning(kTag, "repair ", taskObjectId, " solved with no sabotage manager");
        return;
    }
    if (!Contains(_playerTasks, taskObjectId))
        return;
    std::erase(_playerTasks, taskObjectId);
    ClearOutline(taskObjectId);
    const int row = RowOf(GetTaskId(taskObjectId));
    if (row > 0)
        protocol::PacketHelper::SendEndTask(static_cast<std::uint8_t>(row - 1));
}

// Advances one row by one server status. Step k is -1 for the task's own object and 0 and up for
// its subtasks. With two subtasks, -1 shows "1 of 3" and opens subtask 0, 0 shows "2 of 3" and
// opens subtask 1, and 1 finishes the row. A task without subtasks finishes at -1 or 0. Task id 0
// brings just the overall progress.
void TaskManager::UpdateTaskCompleteStatus(const UDPPackets::TaskCompleteStatus& message) {
    const int completed = message.CompletedTaskID();
    if (completed != 0) {
        const int row = RowOf(completed);
        const bool known =
            row > 0 && static_cast<std::size_t>(row) <= _assignedTasks.size() && !_isVexor;
        const int k = message.SubTaskID();
        RowProgress* progress = known ? &_progress[static_cast<std::size_t>(row - 1)] : nullptr;
        const int n = known ? static_cast<int>(
                                  _assignedTasks[static_cast<std::size_t>(row - 1)].subtasks.size())
                            : 0;
        // Steps may skip forward but not repeat or go back, and nothing follows a finished row.
        // The upper bound is at least 1, so a task without subtasks may report step 0. These
        // checks also keep the subtask index below in range.
        if (!known || progress->finished || k <= progress->doneStep || k < -1 ||
            k >= std::max(n, 1)) {
            Log::Warning(kTag, "status for task ", completed, " step ", k,
                         " does not follow what was assigned; only the progress is taken");
        } else {
            const AssignedTask& entry = _assignedTasks[static_cast<std::size_t>(row - 1)];
            TasksUI* ui = _parts.ui.Get();
            const auto r = static_cast<std::size_t>(row - 1);
            // The object of the step just done; a step done ahead of the one
            // shown retires the one shown.
            const int doneObject = getObjectId(completed);
            std::erase(_playerTasks, doneObject);
            progress->doneStep = k;
            if (k + 1 < n) {
                const AssignedTask& next = entry.subtasks[static_cast<std::size_t>(k + 1)];
                if (ui) {
                    ui->SetTaskText(r, next.name, true, k + 2, n + 1);
                    ui->SetTaskObject(r, GetTaskObject(next.objectId));
                    if (!SabotageRunning())
                        ui->HighlightTask(r);
                }
                // From here the task id leads to the next step's object. The finished object was
                // read above and must not be looked up again after this.
                _taskIdToObjectIdMap[completed] = next.objectId;
                _objectIdToTaskIdMap[next.objectId] = completed;
                _playerTasks.push_back(next.objectId);
            } else {
                progress->finished = true;
                if (ui) {
                    if (n > 0)
                        ui->SetTaskText(r, entry.name, true, n + 1, n + 1);
                    // SetTaskDone takes the row counted from 1, while the other calls here take r,
                    // counted from 0.
                    ui->SetTaskDone(row);
                    ui->CurrectHighlightedTask = -1;
                }
            }
            // Acts as if the player had stepped away from the finished object. It has already left
            // _playerTasks, so OnSensorExit does not outline it afresh for the old step.
            if (auto* bus = core::EventManager::i()) {
                bus->Dispatch(core::EventNames::SensorTriggerOff,
                              std::make_shared<core::EventSensorTriggeredData>(
                                  static_cast<std::uint8_t>(doneObject),
                                  core::EntityType::TaskObject, _currentTaskObject.Get()));
                bus->Dispatch(core::EventNames::TaskUpdated, completed);
            }
            // Another task's panel opened meanwhile stays open.
            if (_currentTaskID == doneObject)
                SetCurrentTaskActive(false);
            LogAnalytics("task_complete_" + std::to_string(completed) + "_subtask_" +
                         std::to_string(k));
        }
    }
    // Runs for a rejected status as well, since the overall count does not depend on the local
    // rows.
    UpdateTaskCompleteStatus(message.TasksDone());
}

void TaskManager::UpdateTaskCompleteStatus(int completedTasks) {
    TasksUI* ui = _parts.ui.Get();
    if (_totalTasks <= 0 || !ui)
        return;
    // Whole-number division rounds down: 7 of 24 gives 700 / 24 = 29. The test above keeps a zero
    // total from being divided by.
    const int percent = std::clamp(completedTasks * 100 / _totalTasks, 0, 100);
    ui->SetPercentage(percent);
}

// Ends a repair on screen. If its panel is current, a sensor exit is sent and the panel closed;
// otherwise the object is taken off the use button. The repair stays in _playerSabotageTasks,
// which SabotageTaskCompleted or ClearSaboatgeTasks empties.
void TaskManager::UpdateSabotageTaskCompleteStatus(const UDPPackets::SabotageTaskEndAck& ack) {
    if (ack.TaskId() == 0)
        return;
    const int objectId = getObjectId(ack.TaskId());
    if (objectId == 0)
        return;
    if (objectId == _currentTaskID) {
        if (auto* bus = core::EventManager::i()) {
            bus->Dispatch(core::EventNames::SensorTriggerOff,
                          std::make_shared<core::EventSensorTriggeredData>(
                              static_cast<std::uint8_t>(objectId), core::EntityType::Sabotage,
                              _currentTaskObject.Get()));
        }
        SetCurrentTaskActive(false);
    } else if (hud::UI* hud = Hud()) {
        if (engine::Node* object = GetTaskObject(objectId))
            hud->RemoveDataFromUseButton(object, objectId, core::EntityType::Sabotage);
    }
    // Comes last because OnSensorExit can answer the event above with a red outline while the
    // object is still listed as a repair.
    ClearOutline(objectId);
}

bool TaskManager::IsOpenTaskObject(std::int32_t number) const {
    return Contains(_playerTasks, number);
}

bool TaskManager::IsOpenSabotageFix(std::int32_t number) const {
    return Contains(_playerSabotageTasks, number);
}

// A Vexor's tasks appear in the list on screen but not in the world, where the result is empty for
// them. The reference is to the live list, which changes as tasks are solved, so it must not be
// walked across such a change.
const std::vector<int>& TaskManager::GetTasksList(bool onWorld) const {
    return onWorld || !_isVexor ? _playerTasks : _vexorTasks;
}

// Turns task ids into object ids, since the sensors and outlines work with objects. Unknown ids
// and repeats are dropped.
void TaskManager::AssignSabotageTasks(std::span<const std::int8_t> taskIds) {
    for (const std::int8_t id : taskIds) {
        const int object = getObjectId(id);
        if (object != 0 && !Contains(_playerSabotageTasks, object))
            _playerSabotageTasks.push_back(object);
    }
}

// Besides collecting the repair objects found on the map, this gives them the red outline as a
// side effect.
std::vector<engine::Node*> TaskManager::GetSabotageObjects() {
    std::vector<engine::Node*> objects;
    for (const int id : _playerSabotageTasks) {
        engine::Node* object = GetTaskObject(id);
        if (!object)
            continue;
        Outline(object, kRed, 5, 1);
        objects.push_back(object);
    }
    return objects;
}

void TaskManager::ClearSaboatgeTasks() {
    // Outlines go first, while the list still tells which objects have one.
    for (const int id : _playerSabotageTasks)
        ClearOutline(id);
    _playerSabotageTasks.clear();
}

void TaskManager::SabotageTaskCompleted(int objectId) {
    std::erase(_playerSabotageTasks, objectId);
}

int TaskManager::GetTaskId(int objectID) const {
    const auto found = _objectIdToTaskIdMap.find(objectID);
    return found == _objectIdToTaskIdMap.end() ? 0 : found->second;
}

// For a task of several steps this is the object of the step open now, not the first one, because
// UpdateTaskCompleteStatus moves the link along.
int TaskManager::getObjectId(int taskId) const {
    const auto found = _taskIdToObjectIdMap.find(taskId);
    return found == _taskIdToObjectIdMap.end() ? 0 : found->second;
}

void TaskManager::SetSabotageText(std::string_view text, Color colour) {
    if (TasksUI* ui = _parts.ui.Get())
        ui->SetSabotageText(text, colour);
}

void TaskManager::SetTaskUIHighlighting(bool on) {
    if (TasksUI* ui = _parts.ui.Get()) {
        ui->SetTaskHighlighting(on);
        ui->SetTaskButtonsEnabled(on);
    }
}

GameTask* TaskManager::GetGameTask(int id) const {
    const auto found = _gameTasks.find(id);
    return found == _gameTasks.end() ? nullptr : found->second.Get();
}

engine::Node* TaskManager::GetTaskObject(int objectId) const {
    const auto found = _taskObjects.find(objectId);
    return found == _taskObjects.end() ? nullptr : found->second.Get();
}

int TaskManager::RowOf(int taskValue) const {
    const auto found = _taskIDToNumberMapping.find(taskValue);
    return found == _taskIDToNumberMapping.end() ? 0 : found->second;
}

// With no callback set, no sabotage counts as running.
bool TaskManager::SabotageRunning() const {
    return sabotage.isCritical && sabotage.isCritical();
}

void TaskManager::SetRoom(std::string_view name) {
    // More than a label: SetCurrentTask looks for the task's object in the room of this name, and
    // the door handlers compare against it.
    _roomName = std::string(name);
    if (TasksUI* ui = _parts.ui.Get())
        ui->SetRoomName(name);
}

// The sprite sits on the object's first child. Remembering it by number is what lets ClearOutline
// and SetGreyScale reach it later; an object that was never outlined is unknown to both.
void TaskManager::Outline(engine::Node* object, Color colour, float thickness, float tilt) {
    engine::Node* art = object ? object->Child(0) : nullptr;
    auto* sprite = art ? art->GetComponent<engine::SpriteRenderer>() : nullptr;
    if (!sprite)
        return;
    OutlineSprite(sprite, colour, thickness, tilt);
    sprite->outlineEffectAmount = _greyScale;
    if (const int id = TaskObjectNumber(object->Name()))
        _materialDictionary[id] = engine::Ref<engine::SpriteRenderer>(sprite);
}

void TaskManager::OutlineScreen(engine::Node* screen, Color colour, float thickness, float tilt) {
    engine::SpriteRenderer* sprite = ScreenSprite(screen);
    if (!sprite)
        return;
    OutlineSprite(sprite, colour, thickness, tilt);
    sprite->outlineEffectAmount = _greyScale;
    // Screens have no task number to be keyed by, so repeats are found by comparing sprites;
    // otherwise each approach would add another entry.
    const bool known = std::any_of(_screenMaterials.begin(), _screenMaterials.end(),
                                   [sprite](const auto& kept) { return kept.Get() == sprite; });
    if (!known)
        _screenMaterials.emplace_back(sprite);
}

// The value is kept as well as applied, so sprites outlined later start with the present effect.
void TaskManager::SetGreyScale(float effect) {
    _greyScale = effect;
    for (const auto& [id, material] : _materialDictionary)
        if (engine::SpriteRenderer* sprite = material.Get())
            sprite->outlineEffectAmount = effect;
    for (const auto& material : _screenMaterials)
        if (engine::SpriteRenderer* sprite = material.Get())
            sprite->outlineEffectAmount = effect;
}

void TaskManager::ClearOutline(int objectId) {
    const auto found = _materialDictionary.find(objectId);
    if (found == _materialDictionary.end())
        return;
    // The entry stays in the map, so the grey effect still reaches the sprite while its outline is
    // off.
    if (engine::SpriteRenderer* sprite = found->second.Get()) {
        sprite->outlineColor = kWhite;
        sprite->outlineThickness = 0;
        sprite->outlineTilt = 1;
    }
}

// Draws the near outline, thickness 1 and tilt 0.6; OnSensorExit goes back to 5 and 1. Objects no
// longer open are ignored, so solved tasks do not light up again. Reaching a task also corrects
// the room name, read two levels up from the object.
void TaskManager::OnSensorEnter(const core::EventDataPtr& data) {
    const auto* sensed = dynamic_cast<const core::EventSensorTriggeredData*>(data.get());
    if (!sensed)
        return;
    if (sensed->type == core::EntityType::TaskObject && Contains(_playerTasks, sensed->id)) {
        engine::Node* object = GetTaskObject(sensed->id);
        Outline(object, kYellow, 1, 0.6f);
        engine::Node* container = object ? object->Parent() : nullptr;
        if (engine::Node* room = container ? container->Parent() : nullptr)
            SetRoom(room->Name());
    } else if (sensed->type == core::EntityType::Sabotage &&
               Contains(_playerSabotageTasks, sensed->id)) {
        Outline(GetTaskObject(sensed->id), kRed, 1, 0.6f);
    } else if (IsScreen(sensed->type)) {
        OutlineScreen(sensed->gameObject(), kGreen, 1, 0.6f);
    } else if (sensed->type == core::EntityType::RoomEnter && sensed->gameObject()) {
        OnRoomEnter(*sensed->gameObject());
    }
}

void TaskManager::OnSensorExit(const core::EventDataPtr& data) {
    const auto* sensed = dynamic_cast<const core::EventSensorTriggeredData*>(data.get());
    if (!sensed)
        return;
    if (sensed->type == core::EntityType::TaskObject && Contains(_playerTasks, sensed->id))
        Outline(GetTaskObject(sensed->id), kYellow, 5, 1);
    else if (sensed->type == core::EntityType::Sabotage &&
             Contains(_playerSabotageTasks, sensed->id))
        Outline(GetTaskObject(sensed->id), kRed, 5, 1);
    else if (IsScreen(sensed->type))
        OutlineScreen(sensed->gameObject(), kGreen, 5, 1);
    else if (sensed->type == core::EntityType::RoomEnter && sensed->gameObject())
        OnRoomExit(*sensed->gameObject());
}

// Handles contact with a door trigger, whose parent is the room. _roomEnter tells whether the
// player counts as inside the named room. A door of another room sets the name and counts as going
// in. A door of the same room flips the flag: if it was set, the player is taken to be leaving and
// nothing is outlined; if not, the player is coming back.
void TaskManager::OnRoomEnter(engine::Node& trigger) {
    engine::Node* room = trigger.Parent();
    if (!room)
        return;
    if (room->Name() != _roomName) {
        SetRoom(room->Name());
        // Makes the test below take this as an arrival, whatever the flag said about the former
        // room.
        _roomEnter = false;
    }
    if (_roomEnter) {
        _roomEnter = false;
        return;
    }
    _roomEnter = true;
    engine::Node* container = room->Child(0);
    for (std::size_t i = 0; container && i < container->ChildCount(); ++i) {
        engine::Node* object = container->Child(i);
        if (Contains(_playerTasks, TaskObjectNumber(object->Name())))
            Outline(object, kYellow, 5, 1);
    }
    // The rooms with a screen show it too.
    const std::string_view screen =
        room->Name() == content::names::kControlRoom ? content::names::kHighTechRadar
        : room->Name() == content::names::kSecurity  ? content::names::kCameraScreen
                                                     : std::string_view();
    // The screens are not among the task objects; they are searched for under the first child of
    // this node's parent.
    engine::Node* parent = GetNode().Parent();
    engine::Node* map = parent ? parent->Child(0) : nullptr;
    if (!screen.empty() && map)
        OutlineScreen(map->FindChild(screen), kGreen, 5, 1);
}

// Decides on which side of the door the player stepped off. If an open task lies nearer the door
// than the player, or equally near, the player is outside and its outline goes. With a task at (0,
// 0) and the door at (3, 0), a player at (5, 0) gives 9 <= 25, outside; one at (1, 0) gives 9 > 1,
// inside. A room without open tasks leaves the flag alone.
void TaskManager::OnRoomExit(engine::Node& trigger) {
    engine::Node* room = trigger.Parent();
    if (!room)
        return;
    if (room->Name() != _roomName && _roomEnter)
        SetRoom(room->Name());
    engine::Node* container = room->Child(0);
    const Vec3 door = trigger.WorldPosition();
    const match::World* world = match::World::i();
    const match::PlayerController* avatar = world ? world->CurrentPlayer() : nullptr;
    // With no avatar the door stands in for the player; the distances are then equal and the
    // player counts as outside.
    const Vec3 player = avatar ? avatar->GetNode().WorldPosition() : door;
    // Taken before the loop, which changes _roomEnter, so that each object is judged by the state
    // at the time of the exit.
    const bool wasInside = _roomEnter;
    for (std::size_t i = 0; container && i < container->ChildCount(); ++i) {
        engine::Node* object = container->Child(i);
        const int id = TaskObjectNumber(object->Name());
        if (!Contains(_playerTasks, id))
            continue;
        const Vec3 at = object->WorldPosition();
        const auto squared = [at](Vec3 p) {
            return (at.x - p.x) * (at.x - p.x) + (at.y - p.y) * (at.y - p.y);
        };
        const bool doorNearer = squared(door) <= squared(player);
        if (doorNearer) {
            ClearOutline(id);
            if (wasInside)
                _roomEnter = false;
        } else if (!wasInside) {
            _roomEnter = true;
        }
    }
}

// Sets the same room state as the start of a game. Highlighting stays as it is while a critical
// sabotage runs.
void TaskManager::OnMeetingClosed(const core::EventDataPtr&) {
    _roomEnter = true;
    SetRoom(content::names::kLobby);
    if (!SabotageRunning())
        SetTaskUIHighlighting(true);
}

}  // namespace vexor::tasks
