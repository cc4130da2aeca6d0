/*
 * Turns the bytes of a task configuration into a checked TasksCatalog. Load and FromBytes both end
 * in FromBytesDroppingBad, which verifies the buffer before any table in it is read, then passes
 * the tasks in order through a single TaskChecker. The outcome is kept by position: a flag saying
 * whether the task is usable, plus a list of problems. FromBytes turns the first such problem into
 * a refusal, while Find and TaskObjectIds use the flags to hide dropped tasks. Tables are read in
 * place, so task pointers are good only while the catalogue's bytes live.
 */
#include "content/TasksCatalog.h"

#include <algorithm>
#include <optional>
#include <set>

#include "content/ContentFile.h"
#include "content/Names.h"
#include "protocol/ReadVerified.h"

namespace vexor::content {

namespace {

using Vexor::Config::Task;

// Builds one piece of an error path with a 0-based index; joined pieces read like
// "Tasks[2].SubTaskSets[0].SubTasks[1].Name".
std::string At(std::string_view list, size_t index) {
    return std::string(list) + "[" + std::to_string(index) + "]";
}

bool KnownPanel(std::string_view panel) {
    return std::find(names::kPanelFiles.begin(), names::kPanelFiles.end(), panel) !=
           names::kPanelFiles.end();
}

// Walks the tasks and their steps, keeping the first problem of the task
// being checked. Task object ids count as used only once their task passes.
class TaskChecker {
  public:
    explicit TaskChecker(std::string file) : _file(std::move(file)) {}

    // The problem of the top-level task at `position`, none when it is sound.
    std::optional<ContentError> Check(const Task& task, size_t position) {
        // Resets only the state of a single task; _objects stays, so ids are compared across the
        // whole catalogue.
        _failed = false;
        _pending.clear();
        Top(task, position);
        if (_failed)
            return _error;
        // Reached only by a sound task. The ids of a failed one are cleared by the next Check, so
        // a later task may use them without being called a duplicate.
        _objects.insert(_pending.begin(), _pending.end());
        return std::nullopt;
    }

    // Only the first call per task counts. Checks may therefore carry on after a failure without
    // replacing the message that is reported.
    void Fail(std::string path, std::string message) {
        if (_failed)
            return;
        _failed = true;
        _error = CatalogError(_file, std::move(path), std::move(message));
    }

    void Common(const Task& task, const std::string& path) {
        // Text turns an absent string into an empty one, so a missing name and an empty name fail
        // alike.
        if (Text(task.Name()).empty())
            return Fail(path + ".Name", "a task needs a name");
        if (!KnownPanel(Text(task.PanelFile()))) {
            return Fail(path + ".PanelFile",
                        "\"" + std::string(Text(task.PanelFile())) + "\" is not a mini-game panel");
        }
        int object = task.TaskObjectID();
        if (object < 1 || object > TasksCatalog::kMaxTaskObjectId) {
            return Fail(path + ".TaskObjectID",
                        "must be from 1 to 255, got " + std::to_string(object));
        }
        // The first test finds ids of earlier accepted tasks, the second finds repeats inside this
        // task. With main id 7 and steps 8 and 8, the second 8 fails to insert and is reported.
        if (_objects.contains(object) || !_pending.insert(object).second) {
            return Fail(path + ".TaskObjectID",
                        "task object " + std::to_string(object) + " is used twice");
        }
    }

    void Top(const Task& task, size_t position) {
        std::string path = At("Tasks", position);
        // Find indexes by id - 1 and never compares the stored ID, so it depends on this rule:
        // position 0 must hold ID 1.
        if (task.ID() != static_cast<int>(position) + 1) {
            return Fail(path + ".ID", "the task at position " + std::to_string(position + 1) +
                                          " must have ID " + std::to_string(position + 1) +
                                          ", got " + std::to_string(task.ID()));
        }
        Common(task, path);
        // A repair task needs no step set, so its check ends with the common fields.
        if (TasksCatalog::IsRepair(task))
            return;
        const auto* sets = task.SubTaskSets();
        if (sets == nullptr || sets->size() == 0) {
            return Fail(path + ".SubTaskSets", "a task the server can assign needs a step set");
        }
        // Stops at the first failure, which may already have come from Common above.
        for (flatbuffers::uoffset_t s = 0; s < sets->size() && !_failed; ++s) {
            Set(task, *sets->Get(s), path + "." + At("SubTaskSets", s));
        }
    }

    void Set(const Task& task, const Vexor::Config::SubTaskSet& set, const std::string& path) {
        const auto* steps = set.SubTasks();
        // An absent vector counts as zero steps, which also keeps the loop below from touching a
        // null pointer.
        size_t count = steps == nullptr ? 0 : steps->size();
        if (TasksCatalog::IsMultiStep(task) && count == 0) {
            return Fail(path + ".SubTasks", "a multi-step task needs steps in every set");
        }
        // A single-step task must still have a set, but the set has to be empty.
        if (!TasksCatalog::IsMultiStep(task) && count > 0) {
            return Fail(path + ".SubTasks", "a single-step task has no steps");
        }
        for (flatbuffers::uoffset_t k = 0; k < count && !_failed; ++k) {
            Common(*steps->Get(k), path + "." + At("SubTasks", k));
        }
    }

  private:
    std::string _file;
    bool _failed = false;
    ContentError _error;
    // Ids of the main tasks and steps accepted so far.
    std::set<int> _objects;
    std::set<int> _pending;  // of the task being checked
};

}  // namespace

ContentResult<TasksCatalog> TasksCatalog::Load(const std::filesystem::path& file) {
    auto bytes = ReadContentFile(file);
    if (!bytes)
        return bytes.error();
    return FromBytes(std::move(bytes.value()), file.string());
}

ContentResult<TasksCatalog> TasksCatalog::FromBytes(std::vector<std::uint8_t> bytes,
                                                    std::string fileName) {
    auto catalog = FromBytesDroppingBad(std::move(bytes), std::move(fileName));
    // A refusal of the whole buffer skips this test and is returned unchanged below.
    if (catalog && !catalog->_problems.empty())
        return catalog->_problems.front();
    return catalog;
}

ContentResult<TasksCatalog> TasksCatalog::FromBytesDroppingBad(std::vector<std::uint8_t> bytes,
                                                               std::string fileName) {
    // Must come before Root, because GetRoot and the table accessors trust the offsets they find
    // in the bytes.
    if (!protocol::ReadVerifiedSilent<Vexor::Config::TasksConfig>(bytes)) {
        return CatalogError(fileName, "", "not a valid TasksConfig buffer");
    }
    TasksCatalog catalog(std::move(bytes));
    const auto* tasks = catalog.Root()->Tasks();
    if (tasks == nullptr || tasks->size() == 0)
        return CatalogError(fileName, "Tasks", "the catalogue has no tasks");
    // IDs equal position + 1, so limiting the count limits the IDs too: 127 tasks pass, 128 are
    // refused.
    if (tasks->size() > kMaxTaskId) {
        return CatalogError(fileName, "Tasks",
                            "at most " + std::to_string(kMaxTaskId) + " tasks fit in a message");
    }
    TaskChecker checker(fileName);
    catalog._usable.assign(tasks->size(), true);
    for (flatbuffers::uoffset_t i = 0; i < tasks->size(); ++i) {
        if (auto problem = checker.Check(*tasks->Get(i), i)) {
            // The slot stays in place, so later IDs do not shift: if task 3 is bad, Find(3) gives
            // null and Find(4) still gives the fourth task.
            catalog._usable[i] = false;
            catalog._problems.push_back(std::move(*problem));
        }
    }
    return catalog;
}

const Vexor::Config::TasksConfig* TasksCatalog::Root() const {
    return flatbuffers::GetRoot<Vexor::Config::TasksConfig>(_bytes.data());
}

int TasksCatalog::Count() const {
    // Includes dropped tasks, so it is the highest ID rather than the number of usable tasks.
    // Loading has already refused a null task list.
    return static_cast<int>(Root()->Tasks()->size());
}

const Task* TasksCatalog::Find(int id) const {
    // The range tests must come first, as they keep the _usable index within bounds.
    if (id < 1 || id > Count() || !_usable[static_cast<size_t>(id - 1)])
        return nullptr;
    return Root()->Tasks()->Get(static_cast<flatbuffers::uoffset_t>(id - 1));
}

std::vector<int> TasksCatalog::TaskObjectIds() const {
    std::vector<int> ids;
    // Going through Find leaves out a dropped task together with its steps.
    for (int id = 1; id <= Count(); ++id) {
        const Task* task = Find(id);
        if (task == nullptr)
            continue;
        ids.push_back(task->TaskObjectID());
        if (task->SubTaskSets() == nullptr)
            continue;
        for (const auto* set : *task->SubTaskSets()) {
            if (set->SubTasks() == nullptr)
                continue;
            for (const Task* step : *set->SubTasks())
                ids.push_back(step->TaskObjectID());
        }
    }
    return ids;
}

bool TasksCatalog::IsMultiStep(const Task& task) {
    auto type = Text(task.Type());
    return type == names::kTaskTypeLong || type == names::kTaskTypeCommon;
}

bool TasksCatalog::IsRepair(const Task& task) {
    return Text(task.Type()) == names::kTaskTypeSabotage;
}

}  // namespace vexor::content
