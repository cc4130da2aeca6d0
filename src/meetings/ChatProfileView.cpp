/*
 * Builds a player's card as a tree of named nodes and drives it afterwards by looking parts up by
 * path. BuildCard makes the tree; the constructor binds a view to it and clears handlers and marks
 * a previous meeting left on the node; Fill then writes the profile into the parts and dims the
 * pictures. Voting lights the card again, and opening or closing the selection swaps the name and
 * marks for the yes/no buttons. The paths used in lookups must match the names given in BuildCard,
 * and the profile's status decides whether the card can be pressed.
 */
#include "meetings/ChatProfileView.h"

#include <tuple>

#include "core/Constants.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/UiKit.h"
#include "match/GameplayManager.h"
#include "meetings/MeetingLooks.h"

namespace vexor::meetings {

namespace {

using Constants = core::Game::Constants;
namespace kit = hud::kit;

// Also the mark by which SetImagesActive recognises what was dimmed, by exact comparison; a
// picture given this alpha of its own would be lit along with the rest.
constexpr float kDimmedAlpha = 0.4f;

engine::Image& Picture(engine::Node& parent, std::string name, Vec2 position, Vec2 size,
                       std::string sprite, Color colour) {
    engine::Image& image = kit::Backdrop(kit::Box(parent, std::move(name), position, size), colour);
    image.sprite = std::move(sprite);
    return image;
}

engine::Text& CardText(engine::Node& parent, std::string name, Vec2 position, Vec2 size,
                       float fontSize) {
    engine::Node& node = kit::Box(parent, std::move(name), position, size);
    auto* text = node.AddComponent<engine::Text>();
    text->fontSize = fontSize;
    // Player names pass through here, so any tags in them appear as characters.
    text->richText = false;
    text->color = kit::kTextColour;
    return *text;
}

void MarkText(engine::Node& mark, std::string_view text, Color colour) {
    // The label copies the mark's size now, so the mark must be sized before this call.
    engine::Text& label = CardText(mark, "Text", {0, 0}, mark.Rect().sizeDelta, kit::kSmallSize);
    label.text = std::string(text);
    label.color = colour;
    label.alignment = engine::TextAlignment::Center;
}

}  // namespace

engine::Node& ChatProfileView::BuildCard(engine::Node& parent, std::string name) {
    engine::Node& card = kit::Box(parent, std::move(name), {}, {kWidth, kHeight});
    Picture(card, "background", {0, 0}, {kWidth, kHeight}, "rounded", {1, 1, 1, 1});
    card.AddComponent<engine::Button>();
    engine::Node& number =
        kit::Box(card, "playerNum", {-kWidth / 2 + 20, kHeight / 2 - 14}, {30, 22});
    kit::Backdrop(number, kit::kPanelColour);
    CardText(number, "number", {0, 0}, {30, 22}, 16).alignment = engine::TextAlignment::Center;
    CardText(card, "name", {48, 0}, {180, 30}, kit::kSmallSize);
    engine::Node& white = kit::Box(card, "white_bg", {-kWidth / 2 + 44, -4}, {52, 52});
    Picture(white, "white", {0, 0}, {52, 52}, "circle", {1, 1, 1, 1});
    engine::Node& dp =
        Picture(white, "profile_dp", {0, 0}, {40, 44}, "avatar", {1, 1, 1, 1}).GetNode();
    // Hat and marks are children of the picture, hence the long paths such as
    // "white_bg/profile_dp/voted" elsewhere.
    Picture(dp, "hat", {0, 22}, {34, 22}, "hat", {1, 1, 1, 1});
    engine::Node& dead = kit::Box(dp, "dead", {0, 0}, {44, 44});
    MarkText(dead, "X", {0.85f, 0.05f, 0.05f, 1});
    engine::Node& left = kit::Box(dp, "left_profile", {0, 0}, {52, 24});
    kit::Backdrop(left, {0, 0, 0, 0.75f});
    MarkText(left, "Left", kit::kTextColour);
    engine::Node& voted = kit::Box(dp, "voted", {0, -22}, {60, 20});
    kit::Backdrop(voted, Constants::ChatVoteColor);
    MarkText(voted, "Voted", kit::kTextColour);
    Picture(card, "report", {kWidth / 2 - 22, 0}, {28, 28}, "body", {0.9f, 0.2f, 0.2f, 1});
    // Same spot as the report mark; ShowReporterMarks shows at most one of the two.
    Picture(card, "push_btn", {kWidth / 2 - 22, 0}, {28, 28}, "button", {0.9f, 0.2f, 0.2f, 1});
    // Left empty for the tally, which places voter markers from this width.
    kit::Box(card, "vote_result", {36, -24}, {200, 20});
    engine::Node& selected = kit::Box(card, "selected", {40, 0}, {200, kHeight - 10});
    for (auto [button, label, x, colour] :
         {std::tuple{"yes_btn", "YES", -50.f, Constants::ChatVoteColor},
          std::tuple{"no_btn", "NO", 50.f, Color{0.8f, 0.15f, 0.15f, 1}}}) {
        engine::Node& node = kit::Box(selected, button, {x, 0}, {84, 44});
        kit::Backdrop(node, colour);
        MarkText(node, label, kit::kTextColour);
        node.AddComponent<engine::Button>();
    }
    selected.SetActive(false);
    return card;
}

ChatProfileView::ChatProfileView(engine::Node& card, ChatSystemProfile profile, bool reportBody)
    : _card(&card), _profile(std::move(profile)), _reportBody(reportBody) {
    auto* gm = match::GameplayManager::i();
    const match::GamePlayer* player = gm ? gm->GetPlayer(_profile.PlayerNumber) : nullptr;
    if (auto* name = Part("name"))
        name->GetComponent<engine::Text>()->color =
            player && player->Vexor ? Constants::VexorNameChatColor : Constants::AgentNameChatColor;
    if (auto* number = Part("playerNum/number"))
        number->GetComponent<engine::Text>()->text = std::to_string(_profile.PlayerNumber);
    // Earlier meetings wired this node too: its actions are the screen's to
    // attach again.
    auto* button = card.GetComponent<engine::Button>();
    button->onClick.Clear();
    button->interactable = _profile.Status == ProfileStatus::Alive;
    for (auto path : {"selected/yes_btn", "selected/no_btn"})
        Part(path)->GetComponent<engine::Button>()->onClick.Clear();
    // The dead and reporter marks are not reset here; Fill sets them from the profile.
    SetMark("white_bg/profile_dp/voted", false);
    SetMark("white_bg/profile_dp/left_profile", false);
    SetMark("selected", false);
    if (auto* results = VotingResult())
        for (std::size_t i = 0; i < results->ChildCount(); ++i)
            results->Child(i)->Destroy();
}

engine::Node* ChatProfileView::Part(std::string_view path) const {
    engine::Node* card = _card.Get();
    return card ? card->Find(path) : nullptr;
}

// Goes by the present status, so it also returns null once ShowLeft has run.
engine::Button* ChatProfileView::ClickButton() const {
    engine::Node* card = _card.Get();
    if (!card || _profile.Status != ProfileStatus::Alive)
        return nullptr;
    return card->GetComponent<engine::Button>();
}

// A destroyed card or an unknown path is passed over in silence.
void ChatProfileView::SetMark(std::string_view path, bool shown) const {
    if (auto* part = Part(path))
        part->SetActive(shown);
}

void ChatProfileView::Fill() {
    if (auto* name = Part("name"))
        name->GetComponent<engine::Text>()->text = _profile.PlayerName;
    if (auto* dp = Part("white_bg/profile_dp"))
        dp->GetComponent<engine::Image>()->color =
            Constants::CharacterColors[static_cast<std::size_t>(_profile.Color) %
                                       Constants::CharacterColors.size()];
    ShowReporterMarks(true);
    SetStatusMarks();
    SetHat();
    // Last, so that it dims the finished card; voting later lights the living players' cards.
    SetImagesInactive();
}

void ChatProfileView::ShowReporterMarks(bool shown) {
    // Both need the Reporter flag, and _reportBody picks which one; false hides both, whoever
    // reported.
    SetMark("report", shown && _profile.Reporter && _reportBody);
    SetMark("push_btn", shown && _profile.Reporter && !_reportBody);
}

void ChatProfileView::SetStatusMarks() {
    const ProfileStatus status = _profile.Status;
    // A RecentDeath gets no mark yet: ChatSystemUI::StartVoting reveals it with an animation.
    SetMark("white_bg/profile_dp/dead",
            status == ProfileStatus::Dead || status == ProfileStatus::Ejected);
    SetMark("white_bg/profile_dp/left_profile", status == ProfileStatus::Left);
}

void ChatProfileView::SetHat() {
    engine::Node* hat = Part("white_bg/profile_dp/hat");
    const MeetingLooks* looks = MeetingLooks::Current();
    if (!hat)
        return;
    // Hat numbers start at 1: number 3 gives index 2, and 0 gives -1, which hides the hat.
    const int index = _profile.HatNumber - 1;
    const std::string sprite = looks && index >= 0 ? looks->HatSprite(index) : "";
    hat->SetActive(!sprite.empty());
    if (sprite.empty())
        return;
    // A non-empty sprite implies that looks is not null, so it can be used from here on.
    hat->GetComponent<engine::Image>()->sprite = sprite;
    const auto place = looks->ChatPlace(index);
    hat->SetAnchoredPosition({place.X, place.Y});
    // The negative x scale mirrors the hat.
    hat->SetLocalScale({-place.Scale, place.Scale, 1});
}

void ChatProfileView::SetBgSprite(Color background) {
    if (auto* part = Part("background")) {
        auto* image = part->GetComponent<engine::Image>();
        // The card's own alpha is kept, so a dimmed card takes the new colour without lighting up.
        background.a = image->color.a;
        image->color = background;
    }
}

// Only pictures at full (or exactly dimmed) alpha change, so a picture that
// is meant to be translucent stays as it is.
void ChatProfileView::SetImagesInactive() {
    if (auto* card = _card.Get())
        for (auto* image : card->GetComponentsInChildren<engine::Image>(true))
            if (image->Alpha() == 1.0f)
                image->SetAlpha(kDimmedAlpha);
}

void ChatProfileView::SetImagesActive() {
    if (auto* card = _card.Get())
        for (auto* image : card->GetComponentsInChildren<engine::Image>(true))
            if (image->Alpha() == kDimmedAlpha)
                image->SetAlpha(1.0f);
}

void ChatProfileView::ShowVoted() {
    SetMark("white_bg/profile_dp/voted", true);
}

void ChatProfileView::ShowLeft() {
    SetMark("white_bg/profile_dp/left_profile", true);
    if (auto* card = _card.Get())
        card->GetComponent<engine::Button>()->interactable = false;
    // With this status PressCard refuses the card and StartVotingSession leaves it dimmed.
    _profile.Status = ProfileStatus::Left;
}

bool ChatProfileView::SelectionOpen() const {
    const engine::Node* selected = Part("selected");
    return selected && selected->ActiveSelf();
}

void ChatProfileView::OpenSelection(Color clicked) {
    SetMark("selected", true);
    // The yes/no buttons take the middle of the card, so the parts around it step aside;
    // CloseSelection brings them back.
    SetMark("name", false);
    SetMark("playerNum", false);
    ShowReporterMarks(false);
    SetBgSprite(clicked);
}

void ChatProfileView::CloseSelection(Color background) {
    SetMark("selected", false);
    SetMark("name", true);
    SetMark("playerNum", true);
    // Restores a mark only on the reporter's card, as the profile is consulted again.
    ShowReporterMarks(true);
    SetBgSprite(background);
}

}  // namespace vexor::meetings
