/*
 * Owns the one installed session; replacing it destroys the previous one, so pointers from Current
 * must not be kept.
 */
#include "match/MatchSession.h"

namespace vexor::match {

namespace {
std::unique_ptr<MatchSession> g_session;
}

MatchSession* MatchSession::Current() {
    return g_session.get();
}

void MatchSession::SetCurrent(std::unique_ptr<MatchSession> session) {
    g_session = std::move(session);
}

}  // namespace vexor::match
