#pragma once

#include <string>

#include "common/Math.h"

namespace vexor::meetings {

enum class ChatElementKind : int {
    letsDiscuss = 0,
    notification = 1,
    notificationreport = 2,
    endofSession = 3,
    playerChat = 100,
    otherChat = 101,
    playerGhostChat = 102,
    otherGhostChat = 103,
};

// One entry of a chat list: a bubble, a notification or a separator.
struct ChatElement {
    ChatElementKind elementKind = ChatElementKind::notification;
    int color = 0;                // colour index of the first picture
    int color2 = 0;               // of the second (a report's reporter)
    Color textColor{0, 0, 0, 0};  // alpha 0: the default chat colour
    std::string text1;            // a bubble's "number.name", or the notification
    std::string text2;            // a bubble's message, or a report's second line

    bool IsBubble() const { return static_cast<int>(elementKind) >= 100; }

    static ChatElement Of(ChatElementKind kind) {
        ChatElement element;
        element.elementKind = kind;
        return element;
    }
    static ChatElement Notification(std::string text, int color, Color textColor) {
        ChatElement element = Of(ChatElementKind::notification);
        element.color = color;
        element.textColor = textColor;
        element.text1 = std::move(text);
        return element;
    }
    static ChatElement Report(int color, std::string first, int color2, std::string second) {
        ChatElement element = Of(ChatElementKind::notificationreport);
        element.color = color;
        element.color2 = color2;
        element.text1 = std::move(first);
        element.text2 = std::move(second);
        return element;
    }
    static ChatElement Bubble(ChatElementKind kind, int color, std::string name, std::string text) {
        ChatElement element = Of(kind);
        element.color = color;
        element.text1 = std::move(name);
        element.text2 = std::move(text);
        return element;
    }
};

}  // namespace vexor::meetings
