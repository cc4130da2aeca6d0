/*
 * Looks up a hat's sprite name, position and scale by its number, counted from 1. The lookup reads
 * one catalogue held for the whole process, which an install fills directly and which the first
 * lookup otherwise loads from the data folder. A failed load is remembered, so later lookups
 * return the invisible look until the next install.
 */
#include "match/HatTable.h"

#include "common/Log.h"
#include "content/HatCatalog.h"
#include "content/StationContent.h"

namespace vexor::match {
namespace {

struct Catalog {
    std::shared_ptr<const content::HatCatalog> installed;
    bool looked = false;  // the data folder was tried, found or not
};

Catalog& State() {
    static Catalog catalog;
    return catalog;
}

const content::HatCatalog* Current() {
    Catalog& state = State();
    if (!state.installed && !state.looked) {
        // Set before the attempt, so a missing folder or unreadable file costs one load and one
        // warning, not one per lookup.
        state.looked = true;
        const auto root = content::FindDataRoot();
        if (!root) {
            Log::Warning("avatar", "no data folder: avatars wear no hats");
            return nullptr;
        }
        auto loaded =
            content::HatCatalog::Load(*root / content::kConfigsFolder / content::kHatConfigFile);
        if (!loaded) {
            Log::Warning("avatar", "avatars wear no hats: ", loaded.error().ToString());
            return nullptr;
        }
        state.installed = std::make_shared<const content::HatCatalog>(std::move(loaded.value()));
    }
    return state.installed.get();
}

}  // namespace

void HatTable::Install(std::shared_ptr<const content::HatCatalog> catalog) {
    // Clearing `looked` lets a null install load the folder again, even after a failed try.
    State() = {std::move(catalog), false};
}

HatTable::Look HatTable::Of(int number) {
    Look look{"hat" + std::to_string(number), {}, 0};
    if (number < 1)
        return look;
    // Hat 1 is entry 0; with three entries, hat 4 gives index 3 and keeps the default look.
    const std::size_t index = static_cast<std::size_t>(number - 1);
    const content::HatCatalog* catalog = Current();
    const auto* list = catalog ? catalog->Root()->Hats() : nullptr;
    if (!list || index >= list->size())
        return look;
    const auto* hat = list->Get(static_cast<flatbuffers::uoffset_t>(index));
    if (!hat)
        return look;
    look.position = {hat->X(), hat->Y()};
    look.scale = hat->Scale();
    return look;
}

}  // namespace vexor::match
