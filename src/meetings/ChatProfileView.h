#pragma once

#include <string>

#include "common/Math.h"
#include "engine/scene/Ref.h"
#include "meetings/ChatSystemProfile.h"

namespace vexor::engine {
class Button;
class Node;
class Text;
}  // namespace vexor::engine

namespace vexor::meetings {

// One card of the meeting screen, bound to a card node (BuildCard). Cards
// of players alive when bound are the voting buttons: the card's own button
// opens its yes/no "selected" confirmation. The card does not decide
// anything: its buttons ask the meeting screen (ChatSystemUI), which calls
// back Open/CloseSelection and the marks.
class ChatProfileView {
  public:
    // The background states of a card (ChatSystemUI::GetSprite).
    enum Background { Active = 1, Clicked = 2, Selected = 3 };

    ChatProfileView(engine::Node& card, ChatSystemProfile profile, bool reportBody);

    // A card node with every part the view binds, under `parent`.
    static engine::Node& BuildCard(engine::Node& parent, std::string name);

    const ChatSystemProfile& ChatProfile() const { return _profile; }
    ChatSystemProfile& ChatProfile() { return _profile; }
    int PlayerNumber() const { return _profile.PlayerNumber; }
    engine::Node* Card() const { return _card.Get(); }
    // The card's press button, present only for players bound alive.
    engine::Button* ClickButton() const;
    engine::Node* VotingResult() const { return Part("vote_result"); }
    engine::Node* Part(std::string_view path) const;

    // Name, colour, reporter marks, status marks, hat; dimmed.
    void Fill();
    void SetBgSprite(Color background);
    void SetImagesInactive();
    void SetImagesActive();

    void ShowVoted();
    void ShowLeft();
    // The report and call marks: as at building, or hidden for the tally.
    void ShowReporterMarks(bool shown);

    bool SelectionOpen() const;
    void OpenSelection(Color clicked);
    void CloseSelection(Color background);

    static constexpr float kWidth = 300;
    static constexpr float kHeight = 72;

  private:
    void SetMark(std::string_view path, bool shown) const;
    void SetStatusMarks();
    void SetHat();

    engine::Ref<engine::Node> _card;
    ChatSystemProfile _profile;
    bool _reportBody = false;
};

}  // namespace vexor::meetings
