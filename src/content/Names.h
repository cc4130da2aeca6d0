#pragma once

#include <array>
#include <string_view>

// Names shared by the map, the catalogues and the code that builds scenes
// from them.
namespace vexor::content::names {

// Scene objects found by name prefix.
inline constexpr std::string_view kEmergencyButton = "EmergencyButton";
inline constexpr std::string_view kWardrobe = "Wardrobe";
inline constexpr std::string_view kHighTechRadar = "HighTechRadar";
inline constexpr std::string_view kCameraScreen = "CameraScreen";
inline constexpr std::string_view kDoorPrefix = "Door";
inline constexpr std::string_view kTaskPrefix = "Tasks_";
inline constexpr std::string_view kVentPrefix = "Vent";

// Rooms the game refers to by name.
inline constexpr std::string_view kLobby = "Lobby";
inline constexpr std::string_view kControlRoom = "ControlRoom";
inline constexpr std::string_view kSecurity = "Security";
inline constexpr std::array<std::string_view, 6> kRequiredRooms = {
    kLobby, kControlRoom, kSecurity, "Armory", "Coolant", "Electrical"};

// Sabotages with an effect, by catalogue name.
inline constexpr std::string_view kElectrical = "Electrical";
inline constexpr std::string_view kEnergy = "Energy";
inline constexpr std::string_view kControl = "Control";
inline constexpr std::array<std::string_view, 3> kCriticalSabotages = {kElectrical, kEnergy,
                                                                       kControl};
inline constexpr std::array<std::string_view, 5> kDoorSabotages = {
    "Door-Jack-Security", "Door-Jack-Armory", "Door-Jack-electrical", "Door-Jack-Lobby",
    "Door-Jack-Coolant"};

// Task types.
inline constexpr std::string_view kTaskTypeLong = "Long";
inline constexpr std::string_view kTaskTypeCommon = "Common";
inline constexpr std::string_view kTaskTypeSabotage = "Sabotage";

// Resource paths of the eight mini-game panels.
inline constexpr std::array<std::string_view, 8> kPanelFiles = {
    "Tasks/FixThePipesTask",   "Tasks/InputCodeTask",          "Tasks/RhythmTask",
    "Tasks/WireRemovalTask",   "Tasks/ElectricalSwitchTask",   "Tasks/DeStablizerTask",
    "Tasks/RegulatePowerTask", "Tasks/RegulateTemperatureTask"};

}  // namespace vexor::content::names
