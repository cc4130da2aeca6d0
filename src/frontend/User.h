#pragma once

#include <string>

#include "frontend/UserClientSettings.h"

namespace vexor::frontend {

// The player's profile as the account service last sent it.
struct User {
    std::string ID;
    std::string Name;
    std::string GameCode;  // kept, not otherwise used
    UserClientSettings ClientSettings;
};

}  // namespace vexor::frontend
