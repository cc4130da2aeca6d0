#pragma once

#include <algorithm>
#include <vector>

namespace vexor::engine {

class InputField;
class Node;

// What the input side tells the drawing about the pointers and the keyboard.
struct InteractionState {
    std::vector<const Node*> pressed;     // held down under a pointer
    const InputField* focused = nullptr;  // receives typed text
    bool caretVisible = false;
    bool touched = false;  // a finger has touched the screen in this run

    bool Pressed(const Node* node) const {
        return std::find(pressed.begin(), pressed.end(), node) != pressed.end();
    }
};

}  // namespace vexor::engine
