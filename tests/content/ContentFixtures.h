#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vexor::content::testing {

std::filesystem::path SourceDir();
nlohmann::json ReadJson(const std::filesystem::path& file);
// The shipped map source, data/station.json.
nlohmann::json ShippedMapJson();
// A catalogue source of data/config ("TasksConfig", ...).
nlohmann::json ShippedCatalogueJson(std::string_view catalogue);
// Compiles catalogue JSON against schema/config.fbs, as the build does with flatc.
std::vector<std::uint8_t> CompileCatalogue(const nlohmann::json& source,
                                           std::string_view catalogue);

}  // namespace vexor::content::testing
