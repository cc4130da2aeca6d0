/*
 * Places UI nodes as pixel rectangles and lists them in draw order. Build works out the pixels per
 * UI unit, then a Placer walks each enabled root canvas depth first, passing down the parent
 * rectangle, the unit, the clip and a Frame that holds the turns so far. Elements gather in
 * groups, one for each canvas that sorts on its own, and Flatten joins the groups by order into
 * _elements. BuildSubtree sends a single canvas through the same walk with nested sorting off, and
 * WorldCanvases finds the canvases that suit it.
 */
#include "engine/ui/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"

namespace vexor::engine {
namespace {

bool Draws(const Canvas* canvas) {
    return canvas && canvas->Enabled();
}

// The scale's sign is dropped, so a mirrored node keeps a positive size: a unit of 2 under a scale
// of -1.5 gives 3.
Vec2 Scaled(Vec2 unit, const Node& node) {
    const Vec3 scale = node.LocalScale();
    return {unit.x * std::fabs(scale.x), unit.y * std::fabs(scale.y)};
}

ScreenRect Union(const ScreenRect& a, const ScreenRect& b) {
    const float left = std::min(a.x, b.x);
    const float top = std::min(a.y, b.y);
    return {left, top, std::max(a.x + a.w, b.x + b.w) - left, std::max(a.y + a.h, b.y + b.h) - top};
}

// Where a scroll view's content stands for its normalized position: the
// content's extent (its rect and its children's) slides within the view.
ScreenRect Scrolled(const ScrollRect& scroll, const ScreenRect& view, ScreenRect content,
                    Node& node, Vec2 unit) {
    ScreenRect extent = content;
    for (std::size_t i = 0; i < node.ChildCount(); ++i) {
        Node& child = *node.Child(i);
        if (child.ActiveSelf())
            extent = Union(extent, PlaceRect(child.Rect(), content, unit, Scaled(unit, child)));
    }
    const Vec2 position = scroll.NormalizedPosition();
    if (scroll.vertical) {
        const float overflow = std::max(0.0f, extent.h - view.h);
        // Position 1 shows the top and 0 the bottom: with a view at y 100, 200 high, and an extent
        // of 500, the overflow is 300 and the extent's top goes to 100 or to -200. Without
        // overflow it sits at the view's top for any position.
        const float top = view.y - (1 - position.y) * overflow;
        // Children may stick out above the content, so the content moves by the distance its
        // extent has to travel rather than to `top` itself.
        content.y += top - extent.y;
    }
    if (scroll.horizontal) {
        const float overflow = std::max(0.0f, extent.w - view.w);
        const float left = view.x - position.x * overflow;
        content.x += left - extent.x;
    }
    return content;
}

constexpr float kRadians = 3.14159265358979f / 180;

// Where a subtree's layout lands on screen: a turn by `angle` degrees
// (clockwise, the screen's y running down) followed by a shift.
struct Frame {
    float angle = 0;
    float cos = 1;
    float sin = 0;
    Vec2 shift;

    bool Identity() const { return angle == 0 && shift.x == 0 && shift.y == 0; }
    Vec2 Turn(Vec2 p) const { return {cos * p.x - sin * p.y, sin * p.x + cos * p.y}; }
    Vec2 Apply(Vec2 p) const { return Turn(p) + shift; }

    // This frame after a turn by `degrees` (clockwise) about `at`.
    Frame Turned(float degrees, Vec2 at) const {
        if (degrees == 0 || !std::isfinite(degrees))
            return *this;
        Frame next;
        next.angle = std::fmod(angle + degrees, 360.0f);
        next.cos = std::cos(next.angle * kRadians);
        next.sin = std::sin(next.angle * kRadians);
        // Chosen so that `at` lands where this frame already put it: a 90 degree turn of the
        // identity about (10, 10) gives the shift (20, 0), and (20, 10) lands at (10, 20).
        next.shift = Apply(at) - next.Turn(at);
        return next;
    }

    // This frame after `node`, laid out at `rect`, turns by its own z
    // rotation (counter-clockwise, y up) about its pivot.
    Frame Then(const Node& node, const ScreenRect& rect) const {
        const Vec2 pivot = node.Rect().pivot;
        return Turned(-node.LocalRotation().z,
                      {rect.x + pivot.x * rect.w, rect.y + (1 - pivot.y) * rect.h});
    }

    // Only the centre moves; the size stays unturned and the angle travels beside the rectangle in
    // UiElement, where Contains undoes it.
    ScreenRect Place(const ScreenRect& rect) const {
        if (Identity())
            return rect;
        const Vec2 center = Apply(rect.Center());
        return {center.x - rect.w / 2, center.y - rect.h / 2, rect.w, rect.h};
    }
};

}  // namespace

bool UiElement::Contains(Vec2 point) const {
    if (angle == 0)
        return rect.Contains(point);
    // The point turned back about the centre lands on the unturned rect.
    const float c = std::cos(angle * kRadians);
    const float s = std::sin(angle * kRadians);
    // For a 100 by 20 rect centred at (50, 10) and turned 90 degrees, the point (50, 50) turns
    // back to (90, 10) and hits.
    const Vec2 d = point - rect.Center();
    return rect.Contains(rect.Center() + Vec2{c * d.x + s * d.y, -s * d.x + c * d.y});
}

ScreenRect ScreenRect::Intersect(const ScreenRect& other) const {
    const float left = std::max(x, other.x);
    const float top = std::max(y, other.y);
    const float right = std::min(x + w, other.x + other.w);
    const float bottom = std::min(y + h, other.y + other.h);
    // Touching edges count as no overlap. The zero size contains no point, and intersecting it
    // again stays empty, so nested clips cannot reopen.
    if (right <= left || bottom <= top)
        return {left, top, 0, 0};
    return {left, top, right - left, bottom - top};
}

float UiScale::PixelsPerUnit(Vec2 window) const {
    if (reference.x <= 0 || reference.y <= 0 || window.x <= 0 || window.y <= 0)
        return 1;
    const float k = std::clamp(match, 0.0f, 1.0f);
    const float logWidth = std::log2(window.x / reference.x);
    const float logHeight = std::log2(window.y / reference.y);
    // Mixing the logarithms gives a geometric mean: a 2560x720 window on a 1280x720 reference has
    // logs 1 and 0, so a match of 0.5 yields about 1.41.
    return std::exp2(Lerp(logWidth, logHeight, k));
}

ScreenRect PlaceRect(const RectTransform& rect, const ScreenRect& parent, Vec2 parentUnit,
                     Vec2 unit) {
    // Anchors are fractions from the parent's bottom-left; the screen's y
    // runs down, so heights are measured from the parent's bottom edge.
    const float parentBottom = parent.y + parent.h;
    const float left = parent.x + rect.anchorMin.x * parent.w;
    const float right = parent.x + rect.anchorMax.x * parent.w;
    const float bottom = parentBottom - rect.anchorMin.y * parent.h;
    const float top = parentBottom - rect.anchorMax.y * parent.h;
    // With both anchors at one point sizeDelta is the whole size; with spread anchors it is added
    // to the span, so a negative value leaves margins.
    const float w = (right - left) + rect.sizeDelta.x * unit.x;
    const float h = (bottom - top) + rect.sizeDelta.y * unit.y;
    // The offset is in the parent's units, so a node's own scale grows it about its pivot without
    // moving the pivot. With a parent of 1280x720 at the origin, anchors and pivot at 0.5, units
    // of 1, size (100, 50) and position (0, 10), the pivot is (640, 350) and the result {590, 325,
    // 100, 50}.
    const float pivotX = Lerp(left, right, rect.pivot.x) + rect.anchoredPosition.x * parentUnit.x;
    const float pivotY = Lerp(bottom, top, rect.pivot.y) - rect.anchoredPosition.y * parentUnit.y;
    return {pivotX - rect.pivot.x * w, pivotY - (1 - rect.pivot.y) * h, w, h};
}

// Walks canvas subtrees into the layout's draw groups.
class UiLayout::Placer {
  public:
    // Starting a Placer retires the groups of the last build; call Canvas for each tree, then
    // Flatten once.
    Placer(UiLayout& layout, bool sortNested) : _layout(layout), _sortNested(sortNested) {
        _layout._groupCount = 0;
    }

    void Canvas(Node& node, const ScreenRect& rect, Vec2 unit, const ScreenRect& clip, int order,
                float angle = 0) {
        const std::size_t group = Open(order);
        // The canvas node's own z rotation is not read here; only `angle` turns it.
        Emit(node, rect, clip, unit, group, Frame{}.Turned(angle, rect.Center()));
    }

    // Groups by order, ties in the order they were met.
    void Flatten() {
        std::vector<std::size_t>& order = _layout._groupOrder;
        order.clear();
        for (std::size_t i = 0; i < _layout._groupCount; ++i)
            order.push_back(i);
        const std::vector<Group>& groups = _layout._groups;
        std::sort(order.begin(), order.end(), [&groups](std::size_t a, std::size_t b) {
            // std::sort is not stable, so the index breaks ties: a nested canvas with its parent's
            // order draws after the parent's whole group.
            return groups[a].order != groups[b].order ? groups[a].order < groups[b].order : a < b;
        });
        _layout._elements.clear();
        for (std::size_t i : order) {
            const std::vector<UiElement>& elements = groups[i].elements;
            _layout._elements.insert(_layout._elements.end(), elements.begin(), elements.end());
        }
    }

  private:
    std::size_t Open(int order) {
        std::vector<Group>& groups = _layout._groups;
        if (_layout._groupCount == groups.size())
            groups.emplace_back();
        Group& group = groups[_layout._groupCount];
        group.order = order;
        group.elements.clear();
        return _layout._groupCount++;
    }

    // `rect` is where the node lies in its layout; `frame` takes that to
    // the screen.
    void Emit(Node& node, const ScreenRect& rect, const ScreenRect& clip, Vec2 unit,
              std::size_t group, const Frame& frame) {
        const ScreenRect shown = frame.Place(rect);
        // Not to be used after the recursion below, where Open may grow the vector and move the
        // groups; that is also why groups are passed by index.
        Group& into = _layout._groups[group];
        into.elements.push_back({&node, shown, clip, unit.y, into.order, frame.angle});
        ScreenRect childClip = clip;
        const auto* scroll = node.GetComponent<ScrollRect>();
        const bool scrolls = scroll && scroll->Enabled();
        if (scrolls)
            childClip = clip.Intersect(shown);
        for (std::size_t i = 0; i < node.ChildCount(); ++i) {
            Node& child = *node.Child(i);
            if (!child.ActiveSelf())
                continue;
            const Vec2 childUnit = Scaled(unit, child);
            // Children are laid out against the unturned `rect`, not `shown`; turns come in only
            // through the frame.
            ScreenRect childRect = PlaceRect(child.Rect(), rect, unit, childUnit);
            if (scrolls && scroll->content.Get() == &child)
                childRect = Scrolled(*scroll, rect, childRect, child, childUnit);
            std::size_t childGroup = group;
            const auto* nested = child.GetComponent<engine::Canvas>();
            if (nested && !nested->Enabled())
                continue;
            // Descendants without an override of their own follow into this new group, while the
            // clip is still inherited.
            if (_sortNested && nested && nested->overrideSorting)
                childGroup = Open(nested->sortingOrder);
            Emit(child, childRect, childClip, childUnit, childGroup, frame.Then(child, childRect));
        }
    }

    UiLayout& _layout;
    bool _sortNested;
};

void UiLayout::Build(Engine& engine, Vec2 window, const UiScale& scale) {
    _unit = scale.PixelsPerUnit(window);
    const ScreenRect screen{0, 0, window.x, window.y};
    Placer placer(*this, true);
    for (std::size_t i = 0; i < engine.RootCount(); ++i) {
        Node& root = *engine.Root(i);
        const auto* canvas = root.GetComponent<engine::Canvas>();
        if (!root.ActiveSelf() || !Draws(canvas))
            continue;
        // A root canvas fills the window whatever its rect transform says; only its scale counts.
        placer.Canvas(root, screen, Scaled({_unit, _unit}, root), screen, canvas->sortingOrder);
    }
    placer.Flatten();
}

// Call after a build, since Flatten clears the list; `below` must not view this layout's own
// elements, which the insertion moves.
void UiLayout::Underlay(std::span<const UiElement> below) {
    _elements.insert(_elements.begin(), below.begin(), below.end());
}

const UiElement* UiLayout::Find(const Node& node) const {
    for (const UiElement& element : _elements) {
        if (element.node == &node)
            return &element;
    }
    return nullptr;
}

std::vector<UiElement> UiLayout::Subtree(Node& canvas, const ScreenRect& rect, Vec2 unit,
                                         const ScreenRect& clip, float angle) {
    UiLayout layout;
    layout.BuildSubtree(canvas, rect, unit, clip, angle);
    return std::move(layout._elements);
}

void UiLayout::BuildSubtree(Node& canvas, const ScreenRect& rect, Vec2 unit, const ScreenRect& clip,
                            float angle) {
    Placer placer(*this, false);
    placer.Canvas(canvas, rect, unit, clip, 0, angle);
    placer.Flatten();
}

namespace {

void CollectWorldCanvases(Node& node, std::vector<Canvas*>& found) {
    for (std::size_t i = 0; i < node.ChildCount(); ++i) {
        Node& child = *node.Child(i);
        if (!child.ActiveSelf())
            continue;
        auto* canvas = child.GetComponent<Canvas>();
        if (canvas) {
            if (canvas->Enabled())
                found.push_back(canvas);
            // The search stops at a canvas even if it is disabled: whatever lies below is part of
            // it.
            continue;
        }
        CollectWorldCanvases(child, found);
    }
}

}  // namespace

std::vector<Canvas*> WorldCanvases(Engine& engine) {
    std::vector<Canvas*> found;
    WorldCanvases(engine, found);
    return found;
}

void WorldCanvases(Engine& engine, std::vector<Canvas*>& found) {
    found.clear();
    for (std::size_t i = 0; i < engine.RootCount(); ++i) {
        Node& root = *engine.Root(i);
        if (root.ActiveSelf() && !root.GetComponent<Canvas>())
            CollectWorldCanvases(root, found);
    }
}

}  // namespace vexor::engine
