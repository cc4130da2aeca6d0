#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "meetings/ChatElement.h"

namespace vexor::engine {
class Node;
}

namespace vexor::meetings {

// A scrolling chat list on a node with a ScrollRect: every element is kept,
// stacked from the top of a content node as tall as all of them, and only
// those in view are bound to a pool of at most (viewport / kItemHeight + 2)
// item nodes, rebound as the player scrolls: a long chat costs no more nodes
// than a short one. A new element scrolls the list to the bottom. Texts are
// shown as plain text, never as markup.
class ChatList final : public engine::Behaviour {
  public:
    static constexpr float kItemHeight = 79;
    static constexpr float kOtherHeight = 75;
    static constexpr float kBubbleTextWidth = 161;
    static constexpr float kChatFontSize = 16;

    // `viewportHeight` in UI units; the node's width is the item width.
    explicit ChatList(float viewportHeight) : _viewportHeight(viewportHeight) {}

    void AddChatSytem(ChatElement element);
    // Drops every element and item.
    void NewChatSytem();
    // The list was shown again: to the bottom, laid out anew.
    void OnVisible();

    const std::vector<ChatElement>& Elements() const { return _elements; }
    // Entry k: the bottom edge of element k, measured down from the top.
    const std::vector<float>& HeightIndex() const { return _heightIndex; }
    std::size_t PooledItems() const { return _pool.size(); }
    // The element shown by the first pooled item.
    std::size_t FirstVisible() const { return _currentIndex; }
    // The element a pooled item shows now; null when none does.
    const ChatElement* Shown(std::size_t element) const;

    // A bubble's height: its text measured on one line, folded into lines
    // of the bubble's width.
    static float GetHeightForPlayerChat(std::string_view text);
    static float HeightOf(const ChatElement& element);

  protected:
    void Awake() override;
    void Update() override;

  private:
    std::size_t FirstVisibleNow() const;
    void Layout();
    engine::Node& PoolItem(std::size_t slot);
    static void InitializeChat(engine::Node& item, const ChatElement& chat);

    float _viewportHeight;
    std::vector<ChatElement> _elements;
    std::vector<float> _heightIndex;
    std::vector<engine::Ref<engine::Node>> _pool;
    // Which element each pooled item shows.
    std::vector<std::size_t> _bound;
    engine::Ref<engine::Node> _content;
    std::size_t _currentIndex = 0;
};

}  // namespace vexor::meetings
