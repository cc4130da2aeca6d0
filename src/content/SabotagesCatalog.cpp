/*
 * Loads the sabotage list from a FlatBuffers buffer and decides entry by entry which sabotages may
 * be used. Load reads the file and hands its bytes to FromBytes, which refuses the whole list on
 * the first problem; FromBytesDroppingBad does the checking and keeps the good entries. The buffer
 * itself is not changed: _usable holds one flag per entry, and Usable, Find and FindByName go
 * through these flags, while Root still shows dropped entries.
 */
#include "content/SabotagesCatalog.h"

#include <algorithm>
#include <set>

#include "content/ContentFile.h"
#include "content/Names.h"
#include "content/TasksCatalog.h"
#include "protocol/ReadVerified.h"

namespace vexor::content {

namespace {

using Vexor::Config::Sabotage;

template <typename List>
bool Contains(const List& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The first problem of one entry, or an empty message.
std::string CheckEntry(const Sabotage& sabotage, std::string& field) {
    auto name = Text(sabotage.Name());
    bool door = Contains(names::kDoorSabotages, name);
    // Set ahead of each check, so that on an early return it names the field at fault.
    field = "Name";
    if (!door && !Contains(names::kCriticalSabotages, name)) {
        return "\"" + std::string(name) + "\" is not a sabotage the game knows";
    }
    field = "Type";
    // The name and the Type must agree on whether this is a door; either one alone is not enough.
    if (door != SabotagesCatalog::IsDoor(sabotage)) {
        return door ? "a door sabotage must have Type 1"
                    : "a critical sabotage must not have Type 1";
    }
    // Of the known names only Electrical may have a TimeToComplete of 0.
    bool countdown = door || name != names::kElectrical;
    field = "TimeToComplete";
    if (sabotage.TimeToComplete() < 0 || (countdown && sabotage.TimeToComplete() == 0)) {
        return "must be positive for a door or a countdown";
    }
    field = "TimeToDisable";
    if (sabotage.TimeToDisable() < 0)
        return "must not be negative";
    // Doors and Control may come without repair tasks, but a list they do carry is still checked
    // below.
    bool repairable = name == names::kElectrical || name == names::kEnergy;
    const auto* tasks = sabotage.Tasks();
    field = "Tasks";
    if (repairable && (sabotage.NumberOfTasks() <= 0 || tasks == nullptr || tasks->size() == 0)) {
        return "\"" + std::string(name) + "\" ends only when repaired and needs repair tasks";
    }
    if (tasks != nullptr) {
        std::set<int> seen;
        for (int id : *tasks) {
            // Tasks 3, 5, 3 fail at the second 3, where insert finds the ID already present.
            if (id < 1 || id > TasksCatalog::kMaxTaskId || !seen.insert(id).second) {
                return "repair task " + std::to_string(id) + " is out of range or listed twice";
            }
        }
    }
    return {};
}

}  // namespace

ContentResult<SabotagesCatalog> SabotagesCatalog::Load(const std::filesystem::path& file) {
    auto bytes = ReadContentFile(file);
    if (!bytes)
        return bytes.error();
    return FromBytes(std::move(bytes.value()), file.string());
}

ContentResult<SabotagesCatalog> SabotagesCatalog::FromBytes(std::vector<std::uint8_t> bytes,
                                                            std::string fileName) {
    auto catalog = FromBytesDroppingBad(std::move(bytes), std::move(fileName));
    // Problems are gathered in list order, so the front one belongs to the earliest bad entry.
    if (catalog && !catalog->_problems.empty())
        return catalog->_problems.front();
    return catalog;
}

ContentResult<SabotagesCatalog> SabotagesCatalog::FromBytesDroppingBad(
    std::vector<std::uint8_t> bytes, std::string fileName) {
    // Has to come before Root is used, because GetRoot does no checking of its own.
    if (!protocol::ReadVerifiedSilent<Vexor::Config::SabotagesConfig>(bytes)) {
        return CatalogError(fileName, "", "not a valid SabotagesConfig buffer");
    }
    SabotagesCatalog catalog(std::move(bytes));
    const auto* sabotages = catalog.Root()->Sabotages();
    if (sabotages == nullptr || sabotages->size() == 0) {
        return CatalogError(fileName, "Sabotages", "the catalogue has no sabotages");
    }
    // A later entry repeating a kept ID or name is the one dropped.
    std::set<int> ids;
    // These views point into the catalogue's own bytes, which stay in place while the loop runs.
    std::set<std::string_view> seenNames;
    catalog._usable.assign(sabotages->size(), false);
    for (flatbuffers::uoffset_t i = 0; i < sabotages->size(); ++i) {
        const Sabotage& sabotage = *sabotages->Get(i);
        std::string path = "Sabotages[" + std::to_string(i) + "].";
        std::string field = "ID";
        std::string problem;
        if (sabotage.ID() < 1 || sabotage.ID() > kMaxSabotageId || ids.count(sabotage.ID())) {
            problem = "IDs are unique, from 1 to 127";
        } else if (seenNames.count(Text(sabotage.Name()))) {
            field = "Name";
            problem = "duplicate name \"" + std::string(Text(sabotage.Name())) + "\"";
        } else {
            problem = CheckEntry(sabotage, field);
        }
        if (!problem.empty()) {
            catalog._problems.push_back(CatalogError(fileName, path + field, problem));
            continue;
        }
        // Only kept entries claim their ID and name. If entry 0 with ID 4 is dropped for a bad
        // Type, a good entry 1 with ID 4 is still kept.
        ids.insert(sabotage.ID());
        seenNames.insert(Text(sabotage.Name()));
        catalog._usable[i] = true;
    }
    return catalog;
}

const Vexor::Config::SabotagesConfig* SabotagesCatalog::Root() const {
    return flatbuffers::GetRoot<Vexor::Config::SabotagesConfig>(_bytes.data());
}

// The pointers lead into _bytes and are valid only while the catalogue keeps that buffer. The list
// is not null, since loading refuses a buffer without one.
std::vector<const Sabotage*> SabotagesCatalog::Usable() const {
    std::vector<const Sabotage*> kept;
    const auto& list = *Root()->Sabotages();
    for (flatbuffers::uoffset_t i = 0; i < list.size(); ++i)
        if (_usable[i])
            kept.push_back(list.Get(i));
    return kept;
}

// Gives null for an unknown ID and also for an entry that was dropped.
const Sabotage* SabotagesCatalog::Find(int id) const {
    for (const Sabotage* sabotage : Usable()) {
        if (sabotage->ID() == id)
            return sabotage;
    }
    return nullptr;
}

const Sabotage* SabotagesCatalog::FindByName(std::string_view name) const {
    for (const Sabotage* sabotage : Usable()) {
        if (Text(sabotage->Name()) == name)
            return sabotage;
    }
    return nullptr;
}

}  // namespace vexor::content
