/*
 * Requests a short link for the current match's room and shares the result from the frame loop.
 * OnEnable starts the request, Answer stores the outcome and raises an atomic flag, and Update
 * consumes that flag. Popups, clipboard, events and HUD are therefore touched only from OnEnable
 * and Update, whichever thread the answer comes on.
 */
#include "frontend/ShareRoomCode.h"

#include <utility>

#include "common/Log.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/Ref.h"
#include "hud/PopupManager.h"
#include "match/GameplayManager.h"
#include "match/MatchHooks.h"
#include "match/World.h"

namespace vexor::frontend {

using hud::PopupManager;

namespace {
constexpr std::string_view kTag = "client";
}  // namespace

std::string ShareRoomCode::RoomLink(std::string_view roomID) {
    return "https://" + std::string(kLinkHost) + "/vexor/" + std::string(roomID);
}

void ShareRoomCode::OnEnable() {
    auto* match = match::GameplayManager::i();
    const std::string room = match ? match->GetGameDetails().RoomID : std::string();
    // Without a room or a shortener the wait popup never opens, as no answer would follow.
    if (room.empty() || !shorten)
        return;
    if (auto* popups = PopupManager::i())
        popups->Open(PopupManager::Popup::Wait);
    // The shortener may answer after this component is gone.
    shorten(RoomLink(room),
            [live = engine::Ref<ShareRoomCode>(this)](std::optional<std::string> link) {
                if (ShareRoomCode* self = live.Get())
                    self->Answer(std::move(link));
            });
}

void ShareRoomCode::Answer(std::optional<std::string> link) {
    // A missing link and an empty one both count as failure.
    if (!link || link->empty()) {
        _failed = true;
        return;
    }
    {
        std::lock_guard lock(_lock);
        _shareableLink = std::move(*link);
    }
    // Raised only after the link is stored, so a frame that sees the flag finds the finished text.
    _shareReady = true;
}

void ShareRoomCode::Update() {
    // The exchange reads and clears the flag in one step, so one failure is reported once rather
    // than every frame.
    if (_failed.exchange(false)) {
        Log::Warning(kTag, "no invite link could be made for the room");
        if (auto* popups = PopupManager::i())
            popups->Close(PopupManager::Popup::Wait);
    }
    if (!_shareReady.exchange(false))
        return;
    std::string link;
    {
        // Copies the link under the lock and releases it before the clipboard and event calls, so
        // the shortener's thread is not held up by them.
        std::lock_guard lock(_lock);
        link = _shareableLink;
    }
    // The event goes out even if the clipboard refuses the link; only the notice depends on the
    // copy having worked.
    const bool copied = engine::PlatformServices::Current().SetClipboardText(link);
    if (auto* bus = core::EventManager::i())
        bus->Dispatch(core::EventNames::ShareLinkReady, link);
    auto* world = match::World::i();
    if (match::MatchHud* hud = world ? world->GetGameUI() : nullptr; hud && copied)
        hud->ShowNotice(kCopiedNotice, kNoticeSeconds);
}

}  // namespace vexor::frontend
