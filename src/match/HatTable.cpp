#include "match/HatTable.h"

#include <array>

#include "common/Log.h"
#include "content/HatCatalog.h"
#include "content/StationContent.h"

namespace vexor::match {
namespace {

// The art is procedural: one hat shape, told apart by colour.
constexpr std::array<Color, 10> kHatTints = {{
    {0.86f, 0.2f, 0.24f, 1},
    {0.2f, 0.45f, 0.86f, 1},
    {0.95f, 0.78f, 0.2f, 1},
    {0.3f, 0.75f, 0.4f, 1},
    {0.55f, 0.35f, 0.8f, 1},
    {0.95f, 0.55f, 0.2f, 1},
    {0.2f, 0.2f, 0.25f, 1},
    {0.95f, 0.95f, 0.95f, 1},
    {0.55f, 0.35f, 0.2f, 1},
    {0.95f, 0.45f, 0.7f, 1},
}};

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
    State() = {std::move(catalog), false};
}

HatTable::Look HatTable::Of(int number) {
    Look look{"hat", kHatTints[0], {}, 0};
    if (number < 1)
        return look;
    const std::size_t index = static_cast<std::size_t>(number - 1);
    look.tint = kHatTints[index % kHatTints.size()];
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
