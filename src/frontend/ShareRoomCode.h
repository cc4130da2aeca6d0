#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/Behaviour.h"

namespace vexor::frontend {

// The room's invite link, asked of the link shortener when the component is
// shown; once it comes back the link goes to the clipboard, the HUD is told
// ("ui-slr": it opens the share sheet) and its notice line says the link was
// copied. The shortener may answer on any thread; the hand-over happens in
// the next frame. Without an answer (failed or cancelled) the wait ends and
// nothing is shared.
class ShareRoomCode final : public engine::Behaviour {
  public:
    using LinkDone = std::function<void(std::optional<std::string> link)>;
    using Shortener = std::function<void(std::string_view longLink, const LinkDone& done)>;

    static constexpr std::string_view kLinkHost = "vexor.game";
    static constexpr std::string_view kCopiedNotice = "Room link copied to the clipboard";
    static constexpr float kNoticeSeconds = 3;

    // The unshortened link of a room: its id as the last path piece, as
    // received links carry it.
    static std::string RoomLink(std::string_view roomID);

    // Installed by whoever adds the component (the platform's link service).
    Shortener shorten;

  protected:
    void OnEnable() override;
    void Update() override;

  private:
    void Answer(std::optional<std::string> link);

    std::mutex _lock;  // guards _shareableLink across the shortener's thread
    std::string _shareableLink;
    std::atomic<bool> _shareReady{false};
    std::atomic<bool> _failed{false};
};

}  // namespace vexor::frontend
