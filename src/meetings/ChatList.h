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

// A scrolling chat list that keeps every element and shows the newest at
// the bottom with a pool of at most (viewport / kItemHeight + 2) item nodes,
// rebound as elements arrive: a long chat costs no more nodes than a short
// one. Texts are shown as plain text, never as markup.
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

    const std::vector<ChatElement>& Elements() const { return _elements; }
    // Entry k: the bottom edge of element k, measured down from the top.
    const std::vector<float>& HeightIndex() const { return _heightIndex; }
    std::size_t PooledItems() const { return _pool.size(); }

    // A bubble's height: its text measured on one line, folded into lines
    // of the bubble's width.
    static float GetHeightForPlayerChat(std::string_view text);
    static float HeightOf(const ChatElement& element);

  private:
    void Layout();
    engine::Node& PoolItem(std::size_t slot);
    static void InitializeChat(engine::Node& item, const ChatElement& chat);

    float _viewportHeight;
    std::vector<ChatElement> _elements;
    std::vector<float> _heightIndex;
    std::vector<engine::Ref<engine::Node>> _pool;
};

}  // namespace vexor::meetings
