/*
 * Turns the player's requests into analytics events, one at most for each request. Vent moves,
 * kills and sabotages get an event name that ends in the request's subject, while meeting calls,
 * chat messages and votes use a fixed name and ignore it.
 */
#include "app/RequestAnalytics.h"

#include <string>

#include "core/AnalyticsKeys.h"
#include "core/GameEvents.h"

namespace vexor::app {

namespace Keys = core::AnalyticsKeys;

void RequestAnalytics::Requested(protocol::GameUDPEndpoints kind, int subject) {
    // Joins prefix and number without a separator, so subject 3 gives the prefix followed directly
    // by "3". A separator would have to be part of the prefix itself.
    const auto numbered = [subject](std::string_view prefix) {
        core::GameEvents::LogAnalyticsEvent(std::string(prefix) + std::to_string(subject));
    };
    using enum protocol::GameUDPEndpoints;
    switch (kind) {
        case EnterVent:
            return numbered(Keys::EnterVentPrefix);
        case NavigateToVent:
            return numbered(Keys::NavigateToVentPrefix);
        case ExitVent:
            return numbered(Keys::ExitVentPrefix);
        case KillPlayer:
            return numbered(Keys::KillPlayerPrefix);
        case Sabotage:
            return numbered(Keys::SabotageStartPrefix);
        case EmergencyMeeting:
            return core::GameEvents::LogAnalyticsEvent(Keys::MeetingCallEmergency);
        case ReportBody:
            return core::GameEvents::LogAnalyticsEvent(Keys::MeetingCallReport);
        case ChatMessage:
            return core::GameEvents::LogAnalyticsEvent(Keys::MeetingMessages);
        case RegisterVote:
            return core::GameEvents::LogAnalyticsEvent(Keys::MeetingVotes);
        default:
            return;
    }
}

}  // namespace vexor::app
