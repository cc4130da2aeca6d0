/*
 * Loads hat placements from a FlatBuffers file and accepts them only if all five lists are
 * present, equally long and hold usable numbers. Load reads the file and passes the bytes to
 * FromBytes, which checks the buffer before reading any field. The catalogue keeps the raw bytes,
 * and later calls read the tables in place from them.
 */
#include "content/HatCatalog.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "content/ContentFile.h"
#include "protocol/ReadVerified.h"

namespace vexor::content {

namespace {

using HatList = flatbuffers::Vector<flatbuffers::Offset<Vexor::Config::Hat>>;

// Pairs each list with its name for error messages. The pointer is null when the buffer leaves the
// list out.
std::pair<std::string_view, const HatList*> List(const Vexor::Config::HatConfig& root, int which) {
    switch (which) {
        case 0:
            return {"HatsUI", root.HatsUI()};
        case 1:
            return {"Hats", root.Hats()};
        case 2:
            return {"HatsChat", root.HatsChat()};
        case 3:
            return {"HatsEjection", root.HatsEjection()};
        default:
            return {"HatsScreen", root.HatsScreen()};
    }
}

// Must match the cases in List: its default returns HatsScreen for any number from 4 up, so a
// larger count would check that list again.
constexpr int kListCount = 5;
constexpr size_t kMaxHats = 255;

}  // namespace

ContentResult<HatCatalog> HatCatalog::Load(const std::filesystem::path& file) {
    auto bytes = ReadContentFile(file);
    if (!bytes)
        return bytes.error();
    return FromBytes(std::move(bytes.value()), file.string());
}

ContentResult<HatCatalog> HatCatalog::FromBytes(std::vector<std::uint8_t> bytes,
                                                std::string fileName) {
    if (!protocol::ReadVerifiedSilent<Vexor::Config::HatConfig>(bytes)) {
        return CatalogError(fileName, "", "not a valid HatConfig buffer");
    }
    // The bytes move in before Root is called, because the tables are read from the catalogue's
    // own copy.
    HatCatalog catalog(std::move(bytes));
    const auto& root = *catalog.Root();
    size_t count = 0;
    for (int which = 0; which < kListCount; ++which) {
        auto [name, list] = List(root, which);
        std::string path(name);
        if (list == nullptr || list->size() == 0)
            return CatalogError(fileName, path, "the list of hat placements is empty");
        // HatsUI sets the count that the other lists are measured against, so it has to come
        // first. If it holds 3 and HatsChat holds 2, the error names HatsChat.
        if (which == 0)
            count = list->size();
        if (count > kMaxHats) {
            return CatalogError(fileName, path, "hat numbers travel as bytes: at most 255 hats");
        }
        if (list->size() != count) {
            return CatalogError(fileName, path,
                                "holds " + std::to_string(list->size()) +
                                    " placements, HatsUI holds " + std::to_string(count) +
                                    "; every list has one per hat");
        }
        // The same index means the same hat in each list. The finite checks are needed beside the
        // sign check, since a NaN scale is not <= 0 and would pass it.
        for (flatbuffers::uoffset_t i = 0; i < list->size(); ++i) {
            const auto& hat = *list->Get(i);
            if (!std::isfinite(hat.X()) || !std::isfinite(hat.Y()) || !std::isfinite(hat.Scale()) ||
                hat.Scale() <= 0) {
                return CatalogError(fileName, path + "[" + std::to_string(i) + "]",
                                    "a placement needs finite X and Y and a positive Scale");
            }
        }
    }
    return catalog;
}

// Points into _bytes, so the result is valid only while this catalogue keeps them unchanged.
const Vexor::Config::HatConfig* HatCatalog::Root() const {
    return flatbuffers::GetRoot<Vexor::Config::HatConfig>(_bytes.data());
}

// FromBytes has refused a missing HatsUI and more than 255 hats, so for a catalogue it returned
// the pointer is not null and the cast loses nothing.
int HatCatalog::Count() const {
    return static_cast<int>(Root()->HatsUI()->size());
}

}  // namespace vexor::content
