#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
class Engine;
class Node;
class ScrollRect;
class Text;
}  // namespace vexor::engine

namespace vexor::app {

struct StatusButton {
    std::string label;
    std::function<void()> onClick;
};

// What the status screen shows, read every frame.
struct StatusSources {
    std::function<std::string()> routerState;
    std::function<std::string()> profileName;
    std::vector<StatusButton> buttons;
};

// Log lines of chosen tags, collected from any thread while the feed
// lives, and still written to stderr as the default log sink does. One feed
// at a time replaces the log sink; the default one comes back when it goes.
class LogFeed {
  public:
    explicit LogFeed(std::vector<std::string> tags);
    ~LogFeed();
    LogFeed(const LogFeed&) = delete;
    LogFeed& operator=(const LogFeed&) = delete;

    // The lines collected since the last call, oldest first.
    std::vector<std::string> Take();

    struct Shared;

  private:
    std::shared_ptr<Shared> _shared;
};

// The window's overlay until the menus exist: the router's state, the
// profile name, a scrolling log of the match and a row of buttons (the
// popups are opened from them). A hint at the top ("StatusToggle", F1 or the
// gamepad's start button) shows and hides it over the game.
class StatusScreen : public engine::Behaviour {
  public:
    static constexpr std::size_t kMaxLines = 200;
    static constexpr std::string_view kToggleName = "StatusToggle";

    // Shows or hides the overlay; its log keeps collecting meanwhile.
    void SetShown(bool shown);
    bool Shown() const;
    void Toggle() { SetShown(!Shown()); }

    StatusSources sources;

    // Appends a line to the log view; the oldest go past kMaxLines.
    void AddLine(std::string line);
    const std::deque<std::string>& Lines() const { return _lines; }
    // Lines of this feed reach the log view every frame.
    void Follow(std::unique_ptr<LogFeed> feed) { _feed = std::move(feed); }

  protected:
    void Update() override;

  private:
    friend StatusScreen& BuildStatusScreen(engine::Engine& engine, StatusSources sources);
    void Refresh();

    std::deque<std::string> _lines;
    std::unique_ptr<LogFeed> _feed;
    engine::Ref<engine::Text> _router;
    engine::Ref<engine::Text> _profile;
    engine::Ref<engine::Text> _log;
    engine::Ref<engine::Node> _content;
    engine::Ref<engine::ScrollRect> _scroll;
    bool _dirty = true;
};

// A root "StatusScreen": a screen canvas over the game's HUD and beneath
// the popups, kept across scene changes, with its panel ("Panel": a
// backdrop over the world and everything below) and the hint that
// toggles it. It goes when the menus and the match screens exist.
StatusScreen& BuildStatusScreen(engine::Engine& engine, StatusSources sources);

}  // namespace vexor::app
