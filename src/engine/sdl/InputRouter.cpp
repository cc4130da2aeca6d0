#include "engine/sdl/InputRouter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "common/Log.h"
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

namespace vexor::engine::sdl {
namespace {

bool Interactive(const Node& node) {
    return node.GetComponent<Button>() || node.GetComponent<Toggle>() ||
           node.GetComponent<Slider>() || node.GetComponent<InputField>() ||
           node.GetComponent<VirtualJoystick>();
}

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
    if (!view || !contentElement)
        return {};
    ScreenRect extent = contentElement->rect;
    for (const UiElement& element : layout.Elements()) {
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
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80)
            break;
    }
    return text.substr(0, end);
}

float StickAxis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    const float value = static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f;
    return std::fabs(value) < InputRouter::kStickDeadZone ? 0 : std::clamp(value, -1.0f, 1.0f);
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
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (it->clip.Contains(at) && it->rect.Contains(at) && RaycastTarget(*it->node))
            return &*it;
    }
    return nullptr;
}

InputRouter::Shortcuts InputRouter::DefaultShortcuts() {
    const Shortcuts::Names back{"Back", "Close", "Later", "No"};
    return {{{SDLK_q, {"KillButton"}},
             {SDLK_e, {"UseButton"}},
             {SDLK_SPACE, {"UseButton"}},
             {SDLK_r, {"ReportButton"}},
             {SDLK_v, {"VentButton"}},
             {SDLK_f, {"SabotageButton"}},
             {SDLK_m, {"MapButton"}},
             {SDLK_c, {"ChatButton"}},
             {SDLK_ESCAPE, back}},
            {{SDL_CONTROLLER_BUTTON_A, {"UseButton"}},
             {SDL_CONTROLLER_BUTTON_X, {"KillButton"}},
             {SDL_CONTROLLER_BUTTON_Y, {"ReportButton"}},
             {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {"VentButton"}},
             {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {"SabotageButton"}},
             {SDL_CONTROLLER_BUTTON_BACK, {"MapButton"}},
             {SDL_CONTROLLER_BUTTON_B, back}}};
}

InputRouter::InputRouter(Shortcuts shortcuts) : _shortcuts(std::move(shortcuts)) {}

InputRouter::~InputRouter() {
    if (_pad)
        SDL_GameControllerClose(_pad);
}

InteractionState InputRouter::Interaction() const {
    InteractionState state{{}, _focused.Get(), _caretOn};
    for (const auto& [id, pointer] : _pointers) {
        if (const Node* pressed = pointer.pressed.Get())
            state.pressed.push_back(pressed);
    }
    return state;
}

void InputRouter::Handle(const SDL_Event& event, Engine& engine, const UiLayout& layout,
                         const Surface& surface) {
    const auto point = [&surface](Sint32 x, Sint32 y) {
        return Vec2{static_cast<float>(x) * surface.pointScale.x,
                    static_cast<float>(y) * surface.pointScale.y};
    };
    const auto finger = [&surface](float x, float y) {
        return Vec2{x * surface.pixels.x, y * surface.pixels.y};
    };
    // Fingers come as finger events; SDL's mouse copies of them are skipped.
    const bool touchCopy = (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
                               ? event.button.which == SDL_TOUCH_MOUSEID
                           : event.type == SDL_MOUSEMOTION ? event.motion.which == SDL_TOUCH_MOUSEID
                                                           : false;
    if (touchCopy)
        return;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT)
                PointerDown(kMouse, point(event.button.x, event.button.y), layout);
            break;
        case SDL_MOUSEMOTION:
            PointerMove(kMouse, point(event.motion.x, event.motion.y), layout);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT)
                PointerUp(kMouse, point(event.button.x, event.button.y), layout);
            break;
        case SDL_FINGERDOWN:
            PointerDown(event.tfinger.fingerId, finger(event.tfinger.x, event.tfinger.y), layout);
            break;
        case SDL_FINGERMOTION:
            PointerMove(event.tfinger.fingerId, finger(event.tfinger.x, event.tfinger.y), layout);
            break;
        case SDL_FINGERUP:
            PointerUp(event.tfinger.fingerId, finger(event.tfinger.x, event.tfinger.y), layout);
            break;
        case SDL_MOUSEWHEEL: {
            const int x = event.wheel.mouseX;
            const int y = event.wheel.mouseY;
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            Wheel(point(x, y),
                  {static_cast<float>(event.wheel.x) * flip,
                   static_cast<float>(event.wheel.y) * flip},
                  layout);
            break;
        }
        case SDL_TEXTINPUT:
            if (InputField* field = _focused.Get())
                field->Type(event.text.text);
            break;
        case SDL_KEYDOWN:
            if (std::find(_held.begin(), _held.end(), event.key.keysym.scancode) == _held.end())
                _held.push_back(event.key.keysym.scancode);
            Key(event, engine, layout);
            break;
        case SDL_KEYUP:
            std::erase(_held, static_cast<int>(event.key.keysym.scancode));
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                _held.clear();
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (!_pad) {
                _pad = SDL_GameControllerOpen(event.cdevice.which);
                if (_pad)
                    Log::Info("input", "gamepad ", SDL_GameControllerName(_pad));
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            ClickShortcut(_shortcuts.buttons, event.cbutton.button, layout);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (_pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(_pad)) ==
                            event.cdevice.which) {
                SDL_GameControllerClose(_pad);
                _pad = nullptr;
            }
            break;
        default:
            break;
    }
}

void InputRouter::PointerDown(std::int64_t id, Vec2 at, const UiLayout& layout) {
    const UiElement* hit = HitTest(layout, at);
    Node* target = hit ? PressTarget(hit->node) : nullptr;
    if (InputField* field = _focused.Get(); field && (!target || &field->GetNode() != target))
        Unfocus();
    Pointer& pointer = _pointers[id] = Pointer{};
    pointer.pressed = target;
    pointer.scroll = hit ? DragTarget(hit->node) : nullptr;
    pointer.pressAt = at;
    pointer.lastAt = at;
    if (!target)
        return;
    if (auto* stick = target->GetComponent<VirtualJoystick>()) {
        pointer.steering = stick;
        Steer(pointer, at, layout);
    } else if (target->GetComponent<Slider>()) {
        Slide(pointer, at, layout);
    }
}

void InputRouter::PointerMove(std::int64_t id, Vec2 at, const UiLayout& layout) {
    auto it = _pointers.find(id);
    if (it == _pointers.end())
        return;  // the mouse moving with no button held
    Pointer& pointer = it->second;
    const Vec2 step = at - pointer.lastAt;
    pointer.lastAt = at;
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
    const Vec2 moved = at - pointer.pressAt;
    if (!pointer.dragged && std::hypot(moved.x, moved.y) < kDragThreshold)
        return;
    if (!pointer.dragged) {
        // The drag takes over from the press: no click at the release.
        pointer.dragged = true;
        pointer.pressed.Reset();
        ScrollBy(*scroll, moved, layout);
        return;
    }
    ScrollBy(*scroll, step, layout);
}

void InputRouter::PointerUp(std::int64_t id, Vec2 at, const UiLayout& layout) {
    auto it = _pointers.find(id);
    if (it == _pointers.end())
        return;
    const Pointer pointer = it->second;
    _pointers.erase(it);
    if (VirtualJoystick* stick = pointer.steering.Get())
        stick->Release();
    Node* pressed = pointer.pressed.Get();
    if (!pressed)
        return;
    const UiElement* hit = HitTest(layout, at);
    if (!hit || PressTarget(hit->node) != pressed)
        return;
    if (auto* button = pressed->GetComponent<Button>())
        button->Click();
    else if (auto* toggle = pressed->GetComponent<Toggle>())
        toggle->Click();
    else if (auto* field = pressed->GetComponent<InputField>())
        Focus(*field, layout);
}

void InputRouter::Wheel(Vec2 at, Vec2 notches, const UiLayout& layout) {
    const UiElement* hit = HitTest(layout, at);
    ScrollRect* scroll = hit ? DragTarget(hit->node) : nullptr;
    if (!scroll)
        return;
    const UiElement* view = layout.Find(scroll->GetNode());
    const float unit = view ? view->unit : 1;
    // A notch up shows what lies above: the content moves down.
    ScrollBy(*scroll, {-notches.x * kWheelStep * unit, notches.y * kWheelStep * unit}, layout);
}

void InputRouter::Steer(Pointer& pointer, Vec2 at, const UiLayout& layout) {
    VirtualJoystick* stick = pointer.steering.Get();
    const UiElement* element = stick ? layout.Find(stick->GetNode()) : nullptr;
    if (!element)
        return;
    const Vec2 center = element->rect.Center();
    const float travel = std::max(1.0f, stick->radius * element->unit);
    Vec2 axes{(at.x - center.x) / travel, (center.y - at.y) / travel};
    const float length = std::hypot(axes.x, axes.y);
    if (length > 1)
        axes = axes * (1 / length);
    stick->SetAxes(axes);
}

void InputRouter::Slide(Pointer& pointer, Vec2 at, const UiLayout& layout) {
    Node* node = pointer.pressed.Get();
    auto* slider = node ? node->GetComponent<Slider>() : nullptr;
    const UiElement* element = node ? layout.Find(*node) : nullptr;
    if (!slider || !element || !slider->interactable)
        return;
    // The knob is as wide as 0.8 of the height; its centre travels between.
    const float knob = element->rect.h * 0.8f;
    const float span = element->rect.w - knob;
    if (span <= 0)
        return;
    slider->SetNormalizedValue((at.x - element->rect.x - knob / 2) / span);
}

bool InputRouter::Steering() const {
    return std::any_of(_pointers.begin(), _pointers.end(),
                       [](const auto& entry) { return bool(entry.second.steering); });
}

void InputRouter::Focus(InputField& field, const UiLayout& layout) {
    if (!field.interactable || _focused.Get() == &field)
        return;
    Unfocus();
    _focused = &field;
    // An input method shows its candidates by the field.
    if (const UiElement* element = layout.Find(field.GetNode())) {
        SDL_Rect area{static_cast<int>(element->rect.x), static_cast<int>(element->rect.y),
                      static_cast<int>(element->rect.w), static_cast<int>(element->rect.h)};
        SDL_SetTextInputRect(&area);
    }
    SDL_StartTextInput();
}

void InputRouter::Unfocus() {
    InputField* field = _focused.Get();
    _focused.Reset();
    SDL_StopTextInput();
    if (field)
        field->EndEdit();
}

void InputRouter::Key(const SDL_Event& event, Engine&, const UiLayout& layout) {
    const SDL_Keycode key = event.key.keysym.sym;
    const bool control = (event.key.keysym.mod & KMOD_CTRL) != 0;
    if (InputField* field = _focused.Get()) {
        if (key == SDLK_BACKSPACE) {
            if (field->interactable)
                field->SetText(WithoutLast(field->Text()));
        } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE) {
            Unfocus();
        } else if (control && key == SDLK_v) {
            field->Type(PlatformServices::Current().ClipboardText());
        } else if (control && key == SDLK_c) {
            PlatformServices::Current().SetClipboardText(field->Text());
        }
        return;
    }
    if (event.key.repeat || control)
        return;
    ClickShortcut(_shortcuts.keys, key, layout);
}

void InputRouter::ClickShortcut(const std::map<int, Shortcuts::Names>& map, int input,
                                const UiLayout& layout) {
    auto shortcut = map.find(input);
    if (shortcut == map.end())
        return;
    // Only a button on screen answers: the topmost one of those names.
    const Shortcuts::Names& names = shortcut->second;
    const auto& elements = layout.Elements();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (std::find(names.begin(), names.end(), it->node->Name()) == names.end())
            continue;
        if (auto* button = it->node->GetComponent<Button>(); button && button->Click())
            return;
    }
}

Vec2 InputRouter::ReadKeysAndPad() const {
    const auto down = [this](SDL_Scancode a, SDL_Scancode b) {
        return KeyDown(a) || KeyDown(b) ? 1.0f : 0.0f;
    };
    Vec2 axes{down(SDL_SCANCODE_D, SDL_SCANCODE_RIGHT) - down(SDL_SCANCODE_A, SDL_SCANCODE_LEFT),
              down(SDL_SCANCODE_W, SDL_SCANCODE_UP) - down(SDL_SCANCODE_S, SDL_SCANCODE_DOWN)};
    if (_pad && axes == Vec2{}) {
        axes = {StickAxis(_pad, SDL_CONTROLLER_AXIS_LEFTX),
                -StickAxis(_pad, SDL_CONTROLLER_AXIS_LEFTY)};
        const auto button = [this](SDL_GameControllerButton b) {
            return SDL_GameControllerGetButton(_pad, b) ? 1.0f : 0.0f;
        };
        if (axes == Vec2{})
            axes = {
                button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) - button(SDL_CONTROLLER_BUTTON_DPAD_LEFT),
                button(SDL_CONTROLLER_BUTTON_DPAD_UP) - button(SDL_CONTROLLER_BUTTON_DPAD_DOWN)};
    }
    return axes;
}

bool InputRouter::KeyDown(int scancode) const {
    return std::find(_held.begin(), _held.end(), scancode) != _held.end();
}

void InputRouter::Update(Engine& engine, double realTime) {
    _caretOn = std::fmod(realTime, 1.0) < 0.6;
    if (Steering())
        return;
    const Vec2 axes = _focused ? Vec2{} : ReadKeysAndPad();
    if (axes != Vec2{}) {
        VirtualJoystick* stick = _keyStick ? _keyStick.Get() : FirstJoystick(engine);
        if (stick) {
            stick->SetAxes(axes);
            _keyStick = stick;
        }
        return;
    }
    if (VirtualJoystick* stick = _keyStick.Get())
        stick->Release();
    _keyStick.Reset();
}

}  // namespace vexor::engine::sdl
