/*
 * Holds the installed looks in one unowned pointer, null until SetCurrent runs.
 */
#include "hud/AvatarLooks.h"

namespace vexor::hud {

namespace {
AvatarLooks* g_looks = nullptr;
}

AvatarLooks* AvatarLooks::Current() {
    return g_looks;
}

void AvatarLooks::SetCurrent(AvatarLooks* looks) {
    g_looks = looks;
}

}  // namespace vexor::hud
