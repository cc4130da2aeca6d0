#pragma once

namespace vexor::engine {
class Node;
}

namespace vexor::meetings {

class ChatSystemUI;

// In front of the HUD, behind the popups.
inline constexpr int kMeetingCanvasSortingOrder = 500;

// The meeting's screens for the game scene: the meeting screen with its
// cards, chat, timer and skip button, the overlay line, the banner, the
// ejection screen and the emergency popup, drawn on a canvas root of their
// own ("MeetingCanvas"). Their components (ChatSystemUI, BannerUI,
// EjectionUI, EmergencyMeetingUI) go under `world`, where the world finds
// them. Everything starts hidden.
ChatSystemUI& BuildMeetingScreen(engine::Node& world);

}  // namespace vexor::meetings
