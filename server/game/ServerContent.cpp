/*
 * Loads the shipped station once and turns it into the catalogue, the layout and a factory that
 * builds a new movement model per call. The walls are built once on trial and discarded, so
 * geometry that is refused fails the load instead of surfacing when a room is created.
 */
#include "server/game/ServerContent.h"

#include <memory>

#include "content/StationContent.h"
#include "server/game/StationMovement.h"

namespace vexor::server::game {

namespace {

// No file lists the pets; their numbers are not limited beyond a byte.
constexpr uint8_t kPetNumbers = 255;

}  // namespace

std::optional<ServerContent> ServerContent::Load(const std::filesystem::path& dataRoot,
                                                 std::string& error) {
    auto loaded = content::StationContent::Load(dataRoot);
    if (!loaded) {
        error = loaded.error().ToString();
        return std::nullopt;
    }
    auto station = std::make_shared<const content::StationContent>(std::move(loaded.value()));
    if (!StationMovement::Create(station->map, error))
        return std::nullopt;
    ServerContent result;
    result.catalogue =
        Catalogue::FromContent(station->tasks, station->sabotages, station->hats, kPetNumbers);
    result.layout = StationLayout::FromMap(station->map);
    // The lambda shares ownership of the station, which keeps the map alive after Load returns for
    // as long as the factory exists.
    result.movement = [station]() -> std::unique_ptr<Movement> {
        std::string unused;
        return StationMovement::Create(station->map, unused);  // built once above already
    };
    return result;
}

}  // namespace vexor::server::game
