/*
 * Turns a bot's decisions into game messages and counts them. Each request first builds a
 * ThreadSink on this outbox, then calls a PacketHelper sender, whose message comes back through
 * Send and goes on to the connection. The counters raised here record what was asked for, not what
 * the server granted.
 */
#include "server/bots/Outbox.h"

#include "protocol/PacketHelper.h"

namespace vexor::server::bots {

namespace {

using protocol::PacketHelper;

constexpr uint8_t kSkip = 255;  // goes out as -1

}  // namespace

Outbox::Outbox(protocol::GameMessageSink& connection, BotStats& stats)
    : _connection(connection), _stats(stats) {}

void Outbox::Send(protocol::GameUDPEndpoints endpoint, std::span<const uint8_t> payload,
                  bool reliable) {
    _connection.Send(endpoint, payload, reliable);
    // Counts one per call, whether reliable or not, and is the only place in this class that
    // raises messagesOut.
    ++_stats.messagesOut;
}

void Outbox::JoinMatch(std::string_view roomId) {
    // Has to be a named local: it lives until the function returns and so covers the send below,
    // while an unnamed temporary would be gone before it.
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendJoinMatch(roomId);
}

void Outbox::StartGame() {
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendGameStart();
}

void Outbox::Customize(uint8_t colorIndex) {
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendPlayerCustomize(colorIndex);
}

// No pet: bots keep their hands free.
void Outbox::CustomizeHat(uint8_t hat) {
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendPlayerHatPetCustomize(hat, 0);
}

void Outbox::Vote(uint8_t voter, std::optional<uint8_t> suspect) {
    PacketHelper::ThreadSink to(*this);
    // Without a suspect the vote still goes out, as a skip, and counts in votes like any other.
    PacketHelper::SendVote(voter, suspect.value_or(kSkip));
    ++_stats.votes;
}

void Outbox::ReportBody(uint8_t dead) {
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendReportDeadbody(dead);
    ++_stats.reports;
}

void Outbox::StartTask(int row) {
    PacketHelper::ThreadSink to(*this);
    // The row travels as one byte, so it has to lie in 0 to 255; 256 would arrive as row 0. The
    // same holds for the vent, sabotage and task numbers below.
    PacketHelper::SendStartTask(static_cast<uint8_t>(row));
}

void Outbox::EndTask(int row) {
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendEndTask(static_cast<uint8_t>(row));
}

void Outbox::Kill(uint8_t victim) {
    PacketHelper::ThreadSink to(*this);
    // Raises no kill counter, unlike votes and reports, which count on sending; a request alone
    // does not show that the kill happened.
    PacketHelper::SendKillPlayer(victim);
}

void Outbox::EnterVent(int vent) {
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendEnterVent(static_cast<uint8_t>(vent));
}

void Outbox::NavigateToVent(int vent) {
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendNavigateToVent(static_cast<uint8_t>(vent));
}

void Outbox::ExitVent(int vent) {
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendExitVent(static_cast<uint8_t>(vent));
}

void Outbox::CallMeeting(uint8_t caller) {
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendEmergencyMeeting(caller);
}

void Outbox::Say(uint8_t sender, std::string_view line) {
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendChatMessage(sender, line);
}

void Outbox::Sabotage(int sabotage) {
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendSabotage(static_cast<uint8_t>(sabotage));
    ++_stats.sabotages;
}

void Outbox::StartRepair(int task) {
    PacketHelper::ThreadSink to(*this);
    // Not counted: a repair enters the statistics at its end, so a start and end pair adds one.
    PacketHelper::SendSabotageStartTask(static_cast<uint8_t>(task));
}

void Outbox::EndRepair(int sabotage, int task) {
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendSabotageEndTask(static_cast<uint8_t>(sabotage), static_cast<uint8_t>(task));
    ++_stats.repairs;
}

void Outbox::AccessCamera() {
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendCameraAccess();
    // Counted on access only, so opening and releasing the camera is one watch.
    ++_stats.watches;
}

void Outbox::ReleaseCamera() {
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendCameraRelease();
}

void Outbox::AccessSensors() {
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendSensorsAccess();
    // Shares its counter with the cameras: two camera accesses and one here make three watches.
    ++_stats.watches;
}

void Outbox::ReleaseSensors() {
    PacketHelper::ThreadSink to(*this);
    PacketHelper::SendSensorsRelease();
}

}  // namespace vexor::server::bots
