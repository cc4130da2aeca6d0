#pragma once

#include <span>
#include <vector>

#include "common/Math.h"

namespace vexor::engine {

class Canvas;
class Engine;
class Node;
struct RectTransform;

// A rectangle in window pixels: origin top-left, y down.
struct ScreenRect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;

    bool Contains(Vec2 point) const {
        return point.x >= x && point.x < x + w && point.y >= y && point.y < y + h;
    }
    Vec2 Center() const { return {x + w / 2, y + h / 2}; }
    // Empty (zero size) when they do not overlap.
    ScreenRect Intersect(const ScreenRect& other) const;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// How UI units become pixels: the UI is designed for `reference` and grows
// with the window as a phone UI does, matching width (0) or height (1) or,
// by default, the geometric mean of both.
struct UiScale {
    Vec2 reference{1280, 720};
    float match = 0.5f;

    float PixelsPerUnit(Vec2 window) const;
};

// A node of a UI subtree placed on screen.
struct UiElement {
    Node* node = nullptr;
    ScreenRect rect;
    // Where it may draw: the window, narrowed by every scroll view above it.
    ScreenRect clip;
    // Pixels per UI unit, own and inherited scales included (font sizes).
    float unit = 1;
    // The canvas order it draws in.
    int order = 0;
    // Its turn on screen in degrees, clockwise about the rect's centre: the
    // z rotations of the node and its ancestors below the canvas.
    float angle = 0;

    // Whether `point` lies on the rect as turned.
    bool Contains(Vec2 point) const;
};

// The placement of `rect` inside a parent rectangle: anchors as fractions of
// the parent, the anchored position from the anchors' reference point to
// the pivot and the size added to the anchor rectangle, both in UI units
// (`parentUnit` and `unit` pixels each; y grows upwards, as UI data says).
ScreenRect PlaceRect(const RectTransform& rect, const ScreenRect& parent, Vec2 parentUnit,
                     Vec2 unit);

// The nodes of the screen canvases in draw order: canvases by sorting order
// (ties in tree order; a nested canvas with overrideSorting draws at its own
// order), each canvas depth first, parents before children. A canvas is a
// screen canvas when it is a root node or nested in one; a canvas under a
// plain scene node belongs to the world (see WorldCanvases).
//
// A UI node is placed by its rect transform and its local scale; its local
// position is not used. Its local z rotation turns it and its subtree about
// its pivot (an element's rect is then its unturned size, centred where the
// turned rect's centre lands). A ScrollRect clips its subtree to its own rectangle
// and shifts its content by its normalized position.
class UiLayout {
  public:
    void Build(Engine& engine, Vec2 window, const UiScale& scale);
    const std::vector<UiElement>& Elements() const { return _elements; }
    // The element of `node` from the last Build, null when it was not laid out.
    const UiElement* Find(const Node& node) const;
    float PixelsPerUnit() const { return _unit; }

    // One canvas subtree whose own rectangle on screen is `rect`, turned by
    // `angle` degrees clockwise about its centre, in draw order, nested
    // canvases included where they stand (world canvases).
    static std::vector<UiElement> Subtree(Node& canvas, const ScreenRect& rect, Vec2 unit,
                                          const ScreenRect& clip, float angle = 0);
    // The same into this layout's elements, replacing them: a layout kept
    // for it lays out every frame in the storage of the last.
    void BuildSubtree(Node& canvas, const ScreenRect& rect, Vec2 unit, const ScreenRect& clip,
                      float angle = 0);
    // Puts `below` beneath every element built (world canvases under the
    // screen's UI), so hit tests reach them where nothing covers them.
    void Underlay(std::span<const UiElement> below);

  private:
    struct Group {
        int order = 0;
        std::vector<UiElement> elements;
    };
    class Placer;

    // Draw groups in the order they were met; only the first `_groupCount`
    // are in use, the rest keep their storage for the next build.
    std::vector<Group> _groups;
    std::size_t _groupCount = 0;
    std::vector<std::size_t> _groupOrder;
    std::vector<UiElement> _elements;
    float _unit = 1;
};

// Canvases that live in the world (labels over avatars): a canvas under a
// scene node with no canvas above it.
std::vector<Canvas*> WorldCanvases(Engine& engine);
// The same into `found`, replacing what it held.
void WorldCanvases(Engine& engine, std::vector<Canvas*>& found);

}  // namespace vexor::engine
