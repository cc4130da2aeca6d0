/*
 * Turns input events into calls on the widgets of a layout. Handle picks the path by event type: a
 * press makes an entry in _pointers recording the widget, scroll view or joystick it took, moves
 * act on that entry, and the release removes it before clicking. _focused decides whether keys
 * edit a field or work as shortcuts. Update runs beside the events and shares this state with
 * them, so a joystick held by a pointer outranks the keys.
 */
#include "engine/ui/UiInput.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/PlatformServices.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/VirtualJoystick.h"

namespace vexor::engine {
namespace {

// Looks only for the component, not its interactable flag, so a press on a widget that is not
// interactable still stops there instead of passing to one further up.
bool Interactive(const Node& node) {
    return node.GetComponent<Button>() || node.GetComponent<Toggle>() ||
           node.GetComponent<Slider>() || node.GetComponent<InputField>() ||
           node.GetComponent<VirtualJoystick>();
}

// An image with raycastTarget set catches the pointer even when it is no widget, and so covers
// what lies beneath it.
bool RaycastTarget(const Node& node) {
    const auto* image = node.GetComponent<Image>();
    if (image && image->Enabled() && image->raycastTarget)
        return true;
    return Interactive(node);
}

// The nearest node at or above `node` that takes presses.
Node* PressTarget(Node* node) {
    for (; node; node = node->Parent()) {
        if (Interactive(*node))
            return node;
    }
    return nullptr;
}

// Searched apart from PressTarget, so a press on a button inside a scroll view can still turn into
// a drag.
ScrollRect* DragTarget(Node* node) {
    for (; node; node = node->Parent()) {
        if (auto* scroll = node->GetComponent<ScrollRect>(); scroll && scroll->Enabled())
            return scroll;
    }
    return nullptr;
}

// How far the content of a scroll view reaches beyond it, in pixels.
Vec2 Overflow(const UiLayout& layout, const ScrollRect& scroll) {
    const UiElement* view = layout.Find(scroll.GetNode());
    const Node* content = scroll.content.Get();
    const UiElement* contentElement = content ? layout.Find(*content) : nullptr;
    // Without both rectangles there is nothing to measure; zero overflow makes ScrollBy leave the
    // position alone.
    if (!view || !contentElement)
        return {};
    ScreenRect extent = contentElement->rect;
    for (const UiElement& element : layout.Elements()) {
        // Direct children count too, as they may stick out of the content's own rectangle. Content
        // spanning 0..100 with a child at 80..130 is 130 wide, which overflows a view of 100 by
        // 30.
        if (element.node->Parent() != content)
            continue;
        const float left = std::min(extent.x, element.rect.x);
        const float top = std::min(extent.y, element.rect.y);
        const float right = std::max(extent.x + extent.w, element.rect.x + element.rect.w);
        const float bottom = std::max(extent.y + extent.h, element.rect.y + element.rect.h);
        extent = {left, top, right - left, bottom - top};
    }
    return {std::max(0.0f, extent.w - view->rect.w), std::max(0.0f, extent.h - view->rect.h)};
}

void ScrollBy(ScrollRect& scroll, Vec2 pixels, const UiLayout& layout) {
    const Vec2 overflow = Overflow(layout, scroll);
    Vec2 position = scroll.NormalizedPosition();
    // The content follows the pointer. Moving right uncovers what lies to the left, so x falls;
    // screen y grows downwards while position 1 is the top, so y rises. With an overflow of 200, a
    // move of 50 down adds 0.25. An axis without overflow is skipped, which also avoids dividing
    // by zero.
    if (scroll.horizontal && overflow.x > 0)
        position.x -= pixels.x / overflow.x;
    if (scroll.vertical && overflow.y > 0)
        position.y += pixels.y / overflow.y;
    scroll.SetNormalizedPosition(position);
}

// Drops the last UTF-8 character.
std::string WithoutLast(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0) {
        --end;
        // Bytes of the form 10xxxxxx continue a character, so the loop backs up to its first byte.
        // For "é" (C3 A9) it passes A9 and cuts at C3. Empty text stays empty.
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80)
            break;
    }
    return text.substr(0, end);
}

VirtualJoystick* FirstJoystick(Engine& engine) {
    for (std::size_t i = 0; i < engine.RootCount(); ++i) {
        for (VirtualJoystick* stick : engine.Root(i)->GetComponentsInChildren<VirtualJoystick>()) {
            if (stick->Enabled())
                return stick;
        }
    }
    return nullptr;
}

}  // namespace

const UiElement* HitTest(const UiLayout& layout, Vec2 at) {
    const auto& elements = layout.Elements();
    // Walked from the back, since later elements lie on top. The clip test keeps parts scrolled
    // out of view from being hit.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (it->clip.Contains(at) && it->Contains(at) && RaycastTarget(*it->node))
            return &*it;
    }
    return nullptr;
}

void UiInput::Handle(const InputEvent& event, const UiLayout& layout) {
    if (const auto* pointer = std::get_if<PointerEvent>(&event)) {
        switch (pointer->phase) {
            case PointerEvent::Phase::Down:
                return PointerDown(pointer->id, pointer->at, layout);
            case PointerEvent::Phase::Move:
                return PointerMove(pointer->id, pointer->at, layout);
            case PointerEvent::Phase::Up:
                return PointerUp(pointer->id, pointer->at, layout);
        }
    } else if (const auto* wheel = std::get_if<WheelEvent>(&event)) {
        Wheel(*wheel, layout);
    } else if (const auto* text = std::get_if<TextEvent>(&event)) {
        // Typed text is dropped when no field has the focus.
        if (InputField* field = _focused.Get())
            field->Type(text->text);
    } else if (const auto* key = std::get_if<KeyEvent>(&event)) {
        Key(*key, layout);
    } else if (const auto* shortcut = std::get_if<ShortcutEvent>(&event)) {
        ClickNamed(shortcut->names, layout);
    } else if (const auto* release = std::get_if<ReleaseEvent>(&event)) {
        ReleaseNamed(release->names);
    }
}

InteractionState UiInput::Interaction() const {
    InteractionState state{{}, _focused.Get(), _caretOn, _touched};
    for (const auto& [id, pointer] : _pointers) {
        if (const Node* pressed = pointer.pressed.Get())
            state.pressed.push_back(pressed);
    }
    return state;
}

void UiInput::PointerDown(std::int64_t id, Vec2 at, const UiLayout& layout) {
    // The first pointer that is not the mouse sets this for good; it decides below whether
    // touch-only joysticks can be grabbed.
    _touched = _touched || id != PointerEvent::kMouse;
    const UiElement* hit = HitTest(layout, at);
    Node* target = hit ? PressTarget(hit->node) : nullptr;
    if (const auto* stick = target ? target->GetComponent<VirtualJoystick>() : nullptr;
        stick && stick->touchOnly && !_touched)
        target = nullptr;  // not shown, so the mouse cannot grab it
    // A press on the focused field itself keeps the edit going; one anywhere else ends it before
    // the new press is recorded.
    if (InputField* field = _focused.Get(); field && (!target || &field->GetNode() != target))
        Unfocus();
    // Starts from an empty entry, so nothing carries over from an earlier press with the same id.
    Pointer& pointer = _pointers[id] = Pointer{};
    pointer.pressed = target;
    // Starts from the hit element and not the target, so a drag can also begin on a plain image in
    // the view.
    pointer.scroll = hit ? DragTarget(hit->node) : nullptr;
    pointer.pressAt = at;
    pointer.lastAt = at;
    if (!target)
        return;
    if (auto* button = target->GetComponent<Button>())
        button->Press();
    // Joystick and slider react to the press itself, without waiting for a move.
    if (auto* stick = target->GetComponent<VirtualJoystick>()) {
        pointer.steering = stick;
        Steer(pointer, at, layout);
    } else if (target->GetComponent<Slider>()) {
        Slide(pointer, at, layout);
    }
}

void UiInput::PointerMove(std::int64_t id, Vec2 at, const UiLayout& layout) {
    auto it = _pointers.find(id);
    if (it == _pointers.end())
        return;  // the mouse moving with no button held
    Pointer& pointer = it->second;
    const Vec2 step = at - pointer.lastAt;
    pointer.lastAt = at;
    // A held joystick or slider keeps the pointer, so it never scrolls the view around it.
    if (pointer.steering) {
        Steer(pointer, at, layout);
        return;
    }
    Node* pressed = pointer.pressed.Get();
    if (pressed && pressed->GetComponent<Slider>()) {
        Slide(pointer, at, layout);
        return;
    }
    ScrollRect* scroll = pointer.scroll.Get();
    if (!scroll)
        return;
    // Measured from the press point, so slow movement adds up: 6 right and 8 down is a distance of
    // 10 and starts the drag.
    const Vec2 moved = at - pointer.pressAt;
    if (!pointer.dragged && std::hypot(moved.x, moved.y) < kDragThreshold)
        return;
    if (!pointer.dragged) {
        // The drag takes over from the press: no click at the release.
        pointer.dragged = true;
        ReleaseButton(pointer.pressed.Get());
        pointer.pressed.Reset();
        // The first scroll covers the whole way since the press, so the distance spent reaching
        // the threshold is not lost; later moves add only their own step.
        ScrollBy(*scroll, moved, layout);
        return;
    }
    ScrollBy(*scroll, step, layout);
}

void UiInput::PointerUp(std::int64_t id, Vec2 at, const UiLayout& layout) {
    auto it = _pointers.find(id);
    if (it == _pointers.end())
        return;
    // Copied and erased first, so code run by the release or click below finds this pointer
    // already gone.
    const Pointer pointer = it->second;
    _pointers.erase(it);
    if (VirtualJoystick* stick = pointer.steering.Get())
        stick->Release();
    Node* pressed = pointer.pressed.Get();
    if (!pressed)
        return;
    // The button is let go even when the pointer has left it; only the click depends on where the
    // release happens.
    ReleaseButton(pressed);
    const UiElement* hit = HitTest(layout, at);
    // Compared after PressTarget, so releasing over an image inside the button still counts as the
    // same widget.
    if (!hit || PressTarget(hit->node) != pressed)
        return;
    if (auto* button = pressed->GetComponent<Button>())
        button->Click();
    else if (auto* toggle = pressed->GetComponent<Toggle>())
        toggle->Click();
    else if (auto* field = pressed->GetComponent<InputField>())
        Focus(*field, layout.Find(field->GetNode()));
}

void UiInput::Wheel(const WheelEvent& wheel, const UiLayout& layout) {
    const UiElement* hit = HitTest(layout, wheel.at);
    ScrollRect* scroll = hit ? DragTarget(hit->node) : nullptr;
    if (!scroll)
        return;
    const UiElement* view = layout.Find(scroll->GetNode());
    // Turns UI units into pixels: at a unit of 2, one notch moves 48 * 2 = 96 pixels.
    const float unit = view ? view->unit : 1;
    // A notch up shows what lies above: the content moves down.
    const Vec2 notches = wheel.notches;
    ScrollBy(*scroll, {-notches.x * kWheelStep * unit, notches.y * kWheelStep * unit}, layout);
}

void UiInput::Steer(Pointer& pointer, Vec2 at, const UiLayout& layout) {
    VirtualJoystick* stick = pointer.steering.Get();
    const UiElement* element = stick ? layout.Find(stick->GetNode()) : nullptr;
    if (!element)
        return;
    const Vec2 center = element->rect.Center();
    // At least one pixel, so a zero radius cannot divide by zero.
    const float travel = std::max(1.0f, stick->radius * element->unit);
    // Screen y grows downwards and the stick's y upwards, hence the swapped operands. With a
    // travel of 100, a pointer 30 right of and 40 above the centre gives (0.3, 0.4).
    Vec2 axes{(at.x - center.x) / travel, (center.y - at.y) / travel};
    // Beyond the rim the direction is kept and the length cut to 1: (3, 4) has length 5 and
    // becomes (0.6, 0.8).
    const float length = std::hypot(axes.x, axes.y);
    if (length > 1)
        axes = axes * (1 / length);
    stick->SetAxes(axes);
}

void UiInput::Slide(Pointer& pointer, Vec2 at, const UiLayout& layout) {
    Node* node = pointer.pressed.Get();
    auto* slider = node ? node->GetComponent<Slider>() : nullptr;
    const UiElement* element = node ? layout.Find(*node) : nullptr;
    if (!slider || !element || !slider->interactable)
        return;
    // The knob is 0.8 of the slider's thickness; its centre travels between.
    const ScreenRect& r = element->rect;
    // A vertical slider is measured from its bottom edge, as its value grows upwards. A slider no
    // longer than its knob has no travel and is left alone.
    if (slider->direction == Slider::Direction::BottomToTop) {
        const float knob = r.w * 0.8f;
        const float span = r.h - knob;
        if (span > 0)
            slider->SetNormalizedValue((r.y + r.h - knob / 2 - at.y) / span);
        return;
    }
    const float knob = r.h * 0.8f;
    // For a slider 200 by 20 the knob is 16 and the span 184, so a pointer 100 from the left gives
    // (100 - 8) / 184 = 0.5. Positions past the ends are clamped by SetNormalizedValue.
    const float span = r.w - knob;
    if (span > 0)
        slider->SetNormalizedValue((at.x - r.x - knob / 2) / span);
}

bool UiInput::Steering() const {
    return std::any_of(_pointers.begin(), _pointers.end(),
                       [](const auto& entry) { return bool(entry.second.steering); });
}

void UiInput::Focus(InputField& field, const UiElement* element) {
    // Clicking the field being edited must not end and restart its edit.
    if (!field.interactable || _focused.Get() == &field)
        return;
    // The previous field's edit ends before the new one begins, so stop comes ahead of start.
    Unfocus();
    _focused = &field;
    if (_textEntry.start)
        _textEntry.start(element ? &element->rect : nullptr);
}

void UiInput::Unfocus() {
    InputField* field = _focused.Get();
    // Cleared before EndEdit, so a listener sees no focused field, and a nested Unfocus cannot end
    // the same edit twice.
    _focused.Reset();
    if (_textEntry.stop)
        _textEntry.stop();
    if (field)
        field->EndEdit();
}

void UiInput::Key(const KeyEvent& key, const UiLayout& layout) {
    // While a field is edited, keys go to it alone and trigger no shortcuts. Repeats pass too, so
    // holding erase keeps deleting.
    if (InputField* field = _focused.Get()) {
        Edit(*field, key.edit);
        return;
    }
    if (key.repeat || key.modified)
        return;
    ClickNamed(key.shortcut, layout);
}

void UiInput::Edit(InputField& field, EditKey key) {
    switch (key) {
        case EditKey::Erase:
            // Checked here because SetText itself does not look at interactable.
            if (field.interactable)
                field.SetText(WithoutLast(field.Text()));
            break;
        case EditKey::Submit:
            // Submitted while the field still has the focus, so onSubmit runs before onEndEdit.
            field.Submit();
            Unfocus();
            break;
        case EditKey::Leave:
            Unfocus();
            break;
        case EditKey::Paste:
            // Goes through Type, so pasted text meets the same limit as typed text.
            field.Type(PlatformServices::Current().ClipboardText());
            break;
        case EditKey::Copy:
            PlatformServices::Current().SetClipboardText(field.Text());
            break;
        case EditKey::None:
            break;
    }
}

void UiInput::ClickNamed(std::span<const std::string> names, const UiLayout& layout) {
    if (names.empty())
        return;
    // Only a button on screen answers: the topmost one of those names.
    const auto& elements = layout.Elements();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (std::find(names.begin(), names.end(), it->node->Name()) == names.end())
            continue;
        auto* button = it->node->GetComponent<Button>();
        if (!button)
            continue;
        // A key held on a button holds it until the key is let go.
        if (button->Press())
            _keyHeld.emplace_back(button);
        // A button that does not take the click lets the search go on to the next one below.
        if (button->Click())
            return;
    }
}

void UiInput::ReleaseNamed(std::span<const std::string> names) {
    // Lets go of the held buttons with these names, forgets those that no longer exist and keeps
    // the rest held.
    std::erase_if(_keyHeld, [names](const Ref<Button>& held) {
        Button* button = held.Get();
        if (!button)
            return true;
        if (std::find(names.begin(), names.end(), button->GetNode().Name()) == names.end())
            return false;
        button->Release();
        return true;
    });
}

void UiInput::ReleaseButton(Node* node) {
    if (auto* button = node ? node->GetComponent<Button>() : nullptr)
        button->Release();
}

void UiInput::Update(Engine& engine, Vec2 steer, double realTime) {
    // Shown for the first 0.6 of each second: on at 12.3, off at 12.7.
    _caretOn = std::fmod(realTime, 1.0) < 0.6;
    // TakeActivation hands out a request once, so one from an inactive field is dropped, not kept
    // for later. No rectangle is passed to the text entry here.
    if (InputField* asked = InputField::TakeActivation(); asked && asked->IsActiveAndEnabled())
        Focus(*asked, nullptr);
    if (Steering())
        return;
    // Editing a field counts as no steering, so a stick held by the keys is released below.
    const Vec2 axes = _focused ? Vec2{} : steer;
    if (axes != Vec2{}) {
        // Stays with the stick already being driven, so the search runs only when steering starts.
        VirtualJoystick* stick = _keyStick ? _keyStick.Get() : FirstJoystick(engine);
        if (stick) {
            stick->SetAxes(axes);
            _keyStick = stick;
        }
        return;
    }
    // Once the keys go quiet the stick is released a single time; the reset keeps later idle
    // frames from releasing it again.
    if (VirtualJoystick* stick = _keyStick.Get())
        stick->Release();
    _keyStick.Reset();
}

}  // namespace vexor::engine
