/*
 * Keeps the one installed set of hat looks, owned by a function-local static that is created on
 * first use.
 */
#include "meetings/MeetingLooks.h"

namespace vexor::meetings {

namespace {
std::unique_ptr<MeetingLooks>& Installed() {
    static std::unique_ptr<MeetingLooks> looks;
    return looks;
}
}  // namespace

MeetingLooks* MeetingLooks::Current() {
    return Installed().get();
}

// Destroys the looks installed before, so pointers taken from Current() must not be kept across
// this call. Null uninstalls them.
void MeetingLooks::SetCurrent(std::unique_ptr<MeetingLooks> looks) {
    Installed() = std::move(looks);
}

}  // namespace vexor::meetings
