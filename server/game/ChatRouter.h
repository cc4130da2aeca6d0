#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/game/Roster.h"

namespace vexor::server::game {

enum class ChatPhase {
    Lobby,    // waiting room: everyone talks to everyone
    Meeting,  // discussion and voting: the living to all, the dead among themselves
    Playing,  // also the meeting's result screens: only the dead, among themselves
    Finished  // nobody
};

constexpr std::size_t kChatCharacterLimit = 100;

// Who receives a line; the sender never gets its own line back (the client
// shows it when sending and drops echoes anyway).
PlayerMask ChatRecipients(ChatPhase phase, const Player& sender, const Roster& roster);

// The text as others see it: markup ("<...>") removed the way the client
// removes it, invalid UTF-8 dropped, cut to 100 characters.
std::string CleanChatText(std::string_view raw);

}  // namespace vexor::server::game
