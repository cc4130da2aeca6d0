#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/ContentError.h"
#include "schema/config_generated.h"

namespace vexor::content {

// "TasksConfig.bin", verified and checked: task IDs equal their 1-based
// positions, names and known panel files everywhere, unique task object ids,
// a step set on every task the server may assign. Readers walk the tables in
// place through Root(); Find and TaskObjectIds skip dropped tasks.
class TasksCatalog {
  public:
    static constexpr int kMaxTaskId = 127;  // travels as a signed byte
    static constexpr int kMaxTaskObjectId = 255;

    static ContentResult<TasksCatalog> Load(const std::filesystem::path& file);
    // Refuses the file at its first bad task.
    static ContentResult<TasksCatalog> FromBytes(std::vector<std::uint8_t> bytes,
                                                 std::string fileName);
    // Drops each bad task (with its steps) and keeps the rest where they
    // stand, since the server names tasks by position; a buffer that fails
    // verification, or has no tasks, is still refused.
    static ContentResult<TasksCatalog> FromBytesDroppingBad(std::vector<std::uint8_t> bytes,
                                                            std::string fileName);
    // Why each dropped task was dropped, in file order.
    const std::vector<ContentError>& Dropped() const { return _problems; }

    std::span<const std::uint8_t> Bytes() const { return _bytes; }
    const Vexor::Config::TasksConfig* Root() const;
    int Count() const;
    // The task with this ID (its position + 1), or null (also when dropped).
    const Vexor::Config::Task* Find(int id) const;
    // Every task object id the catalogue uses, main steps and steps alike.
    std::vector<int> TaskObjectIds() const;

    static bool IsMultiStep(const Vexor::Config::Task& task);
    static bool IsRepair(const Vexor::Config::Task& task);

  private:
    explicit TasksCatalog(std::vector<std::uint8_t> bytes) : _bytes(std::move(bytes)) {}
    std::vector<std::uint8_t> _bytes;
    std::vector<bool> _usable;  // by position
    std::vector<ContentError> _problems;
};

// The text of a FlatBuffers string, empty when absent.
inline std::string_view Text(const flatbuffers::String* text) {
    return text == nullptr ? std::string_view() : text->string_view();
}

}  // namespace vexor::content
