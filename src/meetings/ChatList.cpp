/*
 * Lays out a chat's elements as a vertical stack and draws those near the view with a small set of
 * reused nodes. Adding an element extends a running table of bottom edges, sizes the content node
 * from its last entry, scrolls to the bottom and calls the layout. The layout looks the scroll
 * offset up in that table, then fills one pooled node per element in the window. Update repeats
 * the layout when scrolling changes the first visible element. The element list and the edge table
 * must stay the same length, and so must the pool and its table of bound indices.
 */
#include "meetings/ChatList.h"

#include <algorithm>

#include "core/Constants.h"
#include "core/SystemFonts.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "hud/UiKit.h"
#include "meetings/ChatText.h"

namespace vexor::meetings {

namespace {

using Constants = core::Game::Constants;
namespace kit = hud::kit;

constexpr Color kOwnBubble{0.86f, 0.93f, 1, 1};
constexpr Color kOtherBubble{1, 1, 1, 1};
constexpr Color kGhostBubble{0.75f, 0.78f, 0.86f, 1};
constexpr Color kBanner{0.2f, 0.24f, 0.45f, 1};

// The modulo wraps an index past the palette to its start, and the cast makes a negative one a
// large unsigned number, so the lookup stays in range either way.
Color Character(int index) {
    const auto& palette = Constants::CharacterColors;
    return palette[static_cast<std::size_t>(index) % palette.size()];
}

// UTF-8 continuation bytes have the form 10xxxxxx, so leaving them out counts characters rather
// than bytes: the two bytes of "é" give 1.
std::size_t CodePoints(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

engine::Text& PlainText(engine::Node& item, std::string_view name) {
    auto* text = item.Find(name)->GetComponent<engine::Text>();
    text->richText = false;
    return *text;
}

}  // namespace

float ChatList::GetHeightForPlayerChat(std::string_view text) {
    // One line of the chat style: about half an em per character.
    const float width = static_cast<float>(CodePoints(text)) * kChatFontSize * 0.5f;
    const float height = kChatFontSize * 1.25f;
    // The line count stays a fraction instead of being rounded up. For 100 characters the width is
    // 800, so the lines come to 20 * 800 / 161 = 99.4 and the bubble to 99.4 + 38 - 9.9 = 127.4.
    // Up to 45 characters the result is the minimum of 79.
    const float linesHeight = height * (width / kBubbleTextWidth);
    return std::max(kItemHeight, linesHeight + 38 - 0.1f * linesHeight);
}

float ChatList::HeightOf(const ChatElement& element) {
    return element.IsBubble() ? GetHeightForPlayerChat(element.text2) : kOtherHeight;
}

void ChatList::Awake() {
    engine::Node& content = kit::Box(GetNode(), "Content", {}, {GetNode().Rect().sizeDelta.x, 0});
    // Hung from the top centre with its pivot there, the content grows downwards, so adding height
    // leaves the earlier elements where they are.
    content.Rect().anchorMin = content.Rect().anchorMax = {0.5f, 1};
    content.Rect().pivot = {0.5f, 1};
    _content = &content;
    if (auto* scroll = GetComponent<engine::ScrollRect>())
        scroll->content = &content;
}

void ChatList::AddChatSytem(ChatElement element) {
    const float top = _heightIndex.empty() ? 0 : _heightIndex.back();
    // Measured before the element is moved from below. Heights of 75 and 79 give the entries 75
    // and 154.
    _heightIndex.push_back(top + HeightOf(element));
    _elements.push_back(std::move(element));
    if (auto* content = _content.Get())
        content->Rect().sizeDelta.y = _heightIndex.back();
    if (auto* scroll = GetComponent<engine::ScrollRect>())
        scroll->SetVerticalNormalizedPosition(0);
    Layout();
}

void ChatList::NewChatSytem() {
    _elements.clear();
    _heightIndex.clear();
    for (auto& item : _pool)
        if (auto* node = item.Get())
            node->Destroy();
    _pool.clear();
    _bound.clear();
    _currentIndex = 0;
    if (auto* content = _content.Get())
        content->Rect().sizeDelta.y = 0;
    if (auto* scroll = GetComponent<engine::ScrollRect>())
        scroll->SetVerticalNormalizedPosition(0);
}

void ChatList::OnVisible() {
    if (auto* scroll = GetComponent<engine::ScrollRect>())
        scroll->SetVerticalNormalizedPosition(0);
    Layout();
}

// The first element whose bottom edge lies below the top of the view.
std::size_t ChatList::FirstVisibleNow() const {
    // Without this the size minus one below would wrap around to a huge index.
    if (_heightIndex.empty())
        return 0;
    const auto* scroll = GetComponent<engine::ScrollRect>();
    const float overflow = std::max(0.0f, _heightIndex.back() - _viewportHeight);
    // Normalised y is 1 at the top and 0 at the bottom. With edges 75, 154, 233 and a view 150
    // high the overflow is 83; at the bottom the offset is 83 and the search returns index 1.
    const float offset = scroll ? (1 - scroll->NormalizedPosition().y) * overflow : overflow;
    const auto it = std::upper_bound(_heightIndex.begin(), _heightIndex.end(), offset);
    return std::min(static_cast<std::size_t>(it - _heightIndex.begin()), _elements.size() - 1);
}

void ChatList::Update() {
    if (!_elements.empty() && FirstVisibleNow() != _currentIndex)
        Layout();
}

engine::Node& ChatList::PoolItem(std::size_t slot) {
    while (_pool.size() <= slot) {
        engine::Node& item = kit::Box(*_content.Get(), "Item" + std::to_string(_pool.size()), {},
                                      {GetNode().Rect().sizeDelta.x, kItemHeight});
        item.Rect().anchorMin = item.Rect().anchorMax = {0.5f, 1};
        item.Rect().pivot = {0.5f, 1};
        kit::Backdrop(item, kOtherBubble);
        const float width = item.Rect().sizeDelta.x;
        kit::Backdrop(kit::Box(item, "picture", {-width / 2 + 30, 0}, {40, 40}), {}).sprite =
            "avatar";
        kit::Backdrop(kit::Box(item, "picture2", {-width / 2 + 30, -18}, {30, 30}), {}).sprite =
            "avatar";
        // Names and lines in any script: the system's CJK and Arabic fonts
        // fill in for the game's.
        const auto fallbacks = core::SystemFonts::Current().Fallbacks();
        kit::Label(item, "name", "", {0, 0}, kit::kSmallSize, Constants::ChatDefaultColor)
            .fallbackFonts = fallbacks;
        kit::Label(item, "text", "", {0, 0}, kChatFontSize, Constants::ChatDefaultColor)
            .fallbackFonts = fallbacks;
        _pool.emplace_back(&item);
        // A placeholder: the layout that asked for this slot binds as many consecutive indices as
        // there are slots, which reach each slot once, so it is overwritten in the same pass.
        _bound.push_back(0);
    }
    return *_pool[slot].Get();
}

// The elements from the first visible one on, each in the pooled item of
// its index modulo the pool, its top at the top of its slot.
void ChatList::Layout() {
    if (!_content.Get() || _elements.empty())
        return;
    const std::size_t slots = static_cast<std::size_t>(_viewportHeight / kItemHeight) + 2;
    const std::size_t pool = std::min(slots, _elements.size());
    _currentIndex = FirstVisibleNow();
    // Near the end the window is pulled back so that it does not run past the last element: with
    // 10 elements, 7 slots and element 8 on top, it starts at 3.
    const std::size_t first = std::min(_currentIndex, _elements.size() - pool);
    for (std::size_t index = first; index < first + pool; ++index) {
        engine::Node& item = PoolItem(index % pool);
        const float top = index == 0 ? 0 : _heightIndex[index - 1];
        // The height is set first because InitializeChat places the parts from it; the 4 units
        // left off form the gap to the next element.
        item.Rect().sizeDelta.y = _heightIndex[index] - top - 4;
        InitializeChat(item, _elements[index]);
        item.SetAnchoredPosition({0, -top});
        _bound[index % pool] = index;
    }
}

// The pointer goes into the element list, so the next added element or a reset may invalidate it.
const ChatElement* ChatList::Shown(std::size_t element) const {
    for (std::size_t slot = 0; slot < _pool.size(); ++slot)
        if (_bound[slot] == element && element < _elements.size())
            return &_elements[element];
    return nullptr;
}

// A pooled item still carries the look of the element it showed before, so what differs between
// kinds is set again on each call.
void ChatList::InitializeChat(engine::Node& item, const ChatElement& chat) {
    using Kind = ChatElementKind;
    const float width = item.Rect().sizeDelta.x;
    const float height = item.Rect().sizeDelta.y;
    const bool own =
        chat.elementKind == Kind::playerChat || chat.elementKind == Kind::playerGhostChat;
    const bool ghost =
        chat.elementKind == Kind::playerGhostChat || chat.elementKind == Kind::otherGhostChat;
    auto* bg = item.GetComponent<engine::Image>();
    auto* picture = item.Find("picture");
    auto* picture2 = item.Find("picture2");
    auto& name = PlainText(item, "name");
    auto& text = PlainText(item, "text");
    auto& pictureImage = *picture->GetComponent<engine::Image>();
    pictureImage.color = Character(chat.color);
    pictureImage.SetAlpha(ghost ? 0.5f : 1);
    picture2->GetComponent<engine::Image>()->color = Character(chat.color2);
    // The picture and the name keep to the top of a tall bubble; the text
    // takes the rest.
    picture->SetAnchoredPosition({own ? width / 2 - 30 : -width / 2 + 30, height / 2 - 25});
    picture2->SetActive(chat.elementKind == Kind::notificationreport);
    picture->SetActive(chat.elementKind != Kind::letsDiscuss &&
                       chat.elementKind != Kind::endofSession);
    name.alignment = own ? engine::TextAlignment::Right : engine::TextAlignment::Left;
    text.alignment = name.alignment;
    item.Find("name")->Rect().sizeDelta = {width - 90, 22};
    item.Find("name")->SetAnchoredPosition({own ? -15.f : 15.f, height / 2 - 16});
    item.Find("text")->Rect().sizeDelta = {width - 90, height - 40};
    item.Find("text")->SetAnchoredPosition({own ? -15.f : 15.f, -14});
    name.text = chat.text1;
    text.text = chat.IsBubble() ? ChatText::Wrappable(chat.text2) : chat.text2;
    // Alpha 0 stands for no colour of its own. Bubbles return to the default colour in the switch
    // below, so a custom colour shows on notifications.
    name.color = chat.textColor.a != 0 ? chat.textColor : Constants::ChatDefaultColor;
    text.color = Constants::ChatDefaultColor;
    switch (chat.elementKind) {
        case Kind::letsDiscuss:
        case Kind::endofSession:
            bg->color = kBanner;
            name.alignment = engine::TextAlignment::Center;
            name.color = kit::kTextColour;
            name.text = chat.elementKind == Kind::letsDiscuss ? "Let's discuss!" : "Voting ended";
            item.Find("name")->SetAnchoredPosition({0, 0});
            text.text.clear();
            break;
        case Kind::notification:
        case Kind::notificationreport:
            bg->color = kOtherBubble;
            bg->SetAlpha(0.85f);
            if (chat.elementKind == Kind::notification)
                item.Find("name")->SetAnchoredPosition({15, 0});
            break;
        default:
            bg->color = ghost ? kGhostBubble : own ? kOwnBubble : kOtherBubble;
            name.color = Constants::ChatDefaultColor;
            break;
    }
}

}  // namespace vexor::meetings
