#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "match/MatchHooks.h"

namespace vexor::engine {
class Animator;
class Image;
class Node;
}  // namespace vexor::engine

namespace vexor::hud {

// The full-screen role reveal at the start of a match and the result at its
// end. The world sets UIMainView and UISubView and calls Show(); the start
// screen closes itself after kStartSeconds and announces "ui-gseuc", the end
// screen stays until a tap after its entry animation loads "MainMenu". The
// players come from the match, hats and pets from the installed AvatarLooks.
class GameStartEndUI final : public engine::Behaviour, public match::MatchStartEndScreen {
  public:
    static inline MainView UIMainView = MainView::GameStart;
    static inline SubView UISubView = SubView::Crew;

    static constexpr std::string_view kResourcePath = "Screens/GameStartEndUI";
    static constexpr double kStartSeconds = 5;
    static constexpr std::size_t kSlotCount = 10;  // a room's most players

    // The screen's tree on `root`, inactive: the backdrop, the four views and
    // their avatar slots, the animator with its clips.
    static void BuildPrefab(engine::Node& root);

    // The caption of an end screen for `reason`; none for an unknown reason
    // (the caption stays as it was).
    static std::optional<std::string_view> EndCaption(SubView view, int reason);

    // MatchStartEndScreen
    void SetView(MainView main, SubView sub) override;
    void Show() override;

    void onExitAnimationEnd();
    void OnGameEndAnimationComplete();
    void OnClickGameEndScreen();

    bool GameEndAnimationEnded() const { return m_GameEndAnimationEnded; }
    engine::Node* CrewView() const { return m_CrewView.Get(); }
    engine::Node* VexorView() const { return m_VexorView.Get(); }

  protected:
    void Awake() override;

  private:
    engine::Routine LoadGame();
    void OnAnimationEvent(std::string_view name);
    void PlayEntry();
    void PlayExit();
    void SetStartCaptions(engine::Node& view) const;
    void setAvatars(engine::Node& avatars) const;
    void setAvatarsGameEnd(engine::Node& avatars) const;

    engine::Ref<engine::Node> m_GameStart;
    engine::Ref<engine::Node> m_GameEnd;
    engine::Ref<engine::Node> m_CrewView;
    engine::Ref<engine::Node> m_VexorView;
    engine::Ref<engine::Animator> m_Animator;
    engine::Ref<engine::Image> _backdrop;
    bool m_GameEndAnimationEnded = false;
    engine::RoutineHandle _loadGame;
};

// The hat and pet rules of the screens, shared by every screen avatar.
// Hat number and pet number count from 1; the hat is a copy of the avatar's
// layer "Body" named "Hat", mirrored at its screen placement; with
// `changeChildIndex` the hat becomes the first child, then the child then at
// index 2 does.
void SetHatOnAvatar(engine::Node& avatar, int hatNumber, bool changeChildIndex);
void SetPetOnAvatar(engine::Node& avatar, int petNumber);

}  // namespace vexor::hud
