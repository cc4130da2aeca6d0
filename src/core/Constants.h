#pragma once

#include <array>
#include <cstdint>

#include "common/Math.h"

namespace vexor::core::Game {

// Shared colours and limits; immutable.
struct Constants {
    // A room's chat language; a flags type whose value 1 is unused.
    enum class ChatLanguage : std::int32_t {
        English = 2,
        Spanish = 4,
        Portuguese = 8,
        Russian = 16,
    };

    // The player palette, indexed by a player's colour index (0..11).
    static constexpr std::array<Color, 12> CharacterColors = {{
        {255 / 255.0f, 51 / 255.0f, 52 / 255.0f, 1},
        {252 / 255.0f, 106 / 255.0f, 3 / 255.0f, 1},
        {255 / 255.0f, 255 / 255.0f, 51 / 255.0f, 1},
        {0 / 255.0f, 67 / 255.0f, 252 / 255.0f, 1},
        {108 / 255.0f, 255 / 255.0f, 1 / 255.0f, 1},
        {254 / 255.0f, 51 / 255.0f, 255 / 255.0f, 1},
        {51 / 255.0f, 255 / 255.0f, 254 / 255.0f, 1},
        {130 / 255.0f, 31 / 255.0f, 255 / 255.0f, 1},
        {3 / 255.0f, 172 / 255.0f, 0 / 255.0f, 1},
        {87 / 255.0f, 110 / 255.0f, 255 / 255.0f, 1},
        {206 / 255.0f, 242 / 255.0f, 244 / 255.0f, 1},
        {39 / 255.0f, 44 / 255.0f, 94 / 255.0f, 1},
    }};

    static constexpr Color AgentNameChatColor{1, 1, 1, 1};
    static constexpr Color VexorNameChatColor{1, 0, 0, 1};
    static constexpr Color ChatDefaultColor{0.137f, 0.208f, 0.427f, 1};
    static constexpr Color ChatVoteColor{0.039f, 0.671f, 0.141f, 1};
    // Tint of a hidden action button and of unselected customization tabs.
    static constexpr Color InvisibilityColor{1, 1, 1, 0};
    static constexpr Color ChatTimerColor{251 / 255.0f, 175 / 255.0f, 0, 1};
    static constexpr Color CharacterCustomTabSelectedColor{253 / 255.0f, 185 / 255.0f, 0, 1};
    // The two colours of the red alarm blink during a sabotage.
    static constexpr Color SabotageRedBLinkColor1{1, 0, 0, 0.25f};
    static constexpr Color SabotageRedBLinkColor2{1, 0, 0, 0.1f};
    // The "Fix Lights(" line's colour during the lights-out sequence,
    // indexed by step / 33.
    static constexpr std::array<Color, 4> SabotageFixColorColors = {{
        {1, 0.9f, 0, 1},
        {1, 0.6f, 0.2f, 1},
        {1, 0.3f, 0.4f, 1},
        {1, 0, 0.6f, 1},
    }};

    // The longest chat message, in characters.
    static constexpr std::int32_t CharacterLimitForMessage = 100;
};

}  // namespace vexor::core::Game
