/*
 * Supplies the textures that sprites are drawn with, either computed texel by texel from distance
 * functions or loaded from PNG files below an image directory. Get and Silhouette look an id up in
 * their own cache and make the texture on the first request, failures included. A procedural id
 * picks a shade, a function from a point to a colour, which Bake samples into a texture; another
 * id is tried as a file and falls back to the rounded box. Shapes are signed distances in units of
 * the texture's side, negative inside, so min joins two shapes, max intersects them and max with a
 * negated distance cuts one away.
 */
#include "engine/sdl/SpriteAtlas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <vector>

#include "common/Log.h"
#include "engine/sdl/PictureCache.h"

namespace vexor::engine::sdl {
namespace {

// Alpha is not multiplied into the colour, as SDL_BLENDMODE_BLEND expects. Shades keep the full
// colour in half-covered edge texels and put the softness in `a` alone.
struct Rgba {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 0;
};

// A colour for a point of the unit square (y down); `px` is one texel.
using Shade = std::function<Rgba(float x, float y, float px)>;

constexpr int kSize = 128;
// Read by IsProcedural alone. An id added here also needs a branch in BaseShade, or it is drawn as
// the rounded box that ends that function.
constexpr std::array<std::string_view, 13> kProcedural = {
    "square", "circle", "rounded", "wall", "avatar", "body", "vent",
    "task",   "button", "hat",     "pet",  "arrow",  "ring"};

// Turns a distance into antialiased alpha over a ramp one texel wide: half a texel inside gives 1,
// the edge itself 0.5, half a texel outside 0.
float Coverage(float distance, float px) {
    return std::clamp(0.5f - distance / px, 0.0f, 1.0f);
}

float Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

// `hw` and `hh` are half extents that already include the corner radius `r`, which must not exceed
// the smaller of them. On the middle of the right side qx equals r and qy is not above it, so the
// result is r - r = 0; at the centre it is minus the smaller half extent.
float RoundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::fabs(x - cx) - hw + r;
    const float qy = std::fabs(y - cy) - hh + r;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

Rgba Grey(float level, float coverage) {
    return {level, level, level, coverage};
}

// A filled shape of distance `d` with a dark outline of `outline` texels.
Rgba Outlined(float d, float px, float level, float outline = 2.5f) {
    // The test also holds outside the shape, so the soft edge texels take the outline's dark level
    // and no bright fringe appears around it.
    const float rim = d > -outline * px ? 0.2f : level;
    return Grey(rim, Coverage(d, px));
}

// The joined silhouette of body, pack and legs. AvatarBase draws it and PatternShade masks with
// it, so a change here moves both together.
float AvatarShape(float x, float y) {
    const float body = RoundBox(x, y, 0.52f, 0.45f, 0.27f, 0.34f, 0.24f);
    const float pack = RoundBox(x, y, 0.2f, 0.5f, 0.1f, 0.2f, 0.06f);
    const float legs = std::min(RoundBox(x, y, 0.4f, 0.82f, 0.1f, 0.12f, 0.06f),
                                RoundBox(x, y, 0.66f, 0.82f, 0.1f, 0.12f, 0.06f));
    return std::min({body, pack, legs});
}

Rgba AvatarBase(float x, float y, float px) {
    const float pack = RoundBox(x, y, 0.2f, 0.5f, 0.1f, 0.2f, 0.06f);
    // The pack only darkens the fill. The outline follows the joined shape, so no line is drawn
    // where pack and body meet.
    return Outlined(AvatarShape(x, y), px, pack < 0 ? 0.78f : 1.0f);
}

Rgba AvatarVisor(float x, float y, float px) {
    const float visor = RoundBox(x, y, 0.64f, 0.33f, 0.18f, 0.1f, 0.09f);
    const float shine = RoundBox(x, y, 0.7f, 0.29f, 0.07f, 0.025f, 0.025f);
    // Tested first because the highlight lies inside the visor, whose colour would otherwise win.
    if (shine < 0)
        return {0.95f, 0.98f, 1, Coverage(shine, px)};
    // The outer two texels are dimmed to a fifth, which gives the visor a rim of its own hue.
    const float rim = visor > -2.0f * px ? 0.2f : 1.0f;
    return {0.55f * rim, 0.82f * rim, 0.93f * rim, Coverage(visor, px)};
}

Rgba FallenBase(float x, float y, float px) {
    // Torso and legs are joined before outlining, so a single outline runs around both.
    const float half = RoundBox(x, y, 0.5f, 0.66f, 0.3f, 0.16f, 0.12f);
    const float legs = std::min(RoundBox(x, y, 0.36f, 0.84f, 0.1f, 0.1f, 0.05f),
                                RoundBox(x, y, 0.64f, 0.84f, 0.1f, 0.1f, 0.05f));
    return Outlined(std::min(half, legs), px, 1);
}

Rgba FallenBone(float x, float y, float px) {
    const float bone = std::min(RoundBox(x, y, 0.5f, 0.45f, 0.04f, 0.08f, 0.02f),
                                Circle(x, y, 0.5f, 0.36f, 0.06f));
    return {0.95f, 0.93f, 0.86f, Coverage(bone, px)};
}

Rgba Triangle(float x, float y, float px) {
    // Edges (0.1,0.1)-(0.9,0.5)-(0.1,0.9): the largest signed distance.
    const float top = ((y - 0.1f) * 0.8f - (x - 0.1f) * 0.4f) / -0.894f;
    // 0.894 is the length of the slanted edges, the root of 0.8² + 0.4², and turns the cross
    // products into distances. At (0.3, 0.5) top and bottom are about -0.27 and back is -0.2; the
    // largest, -0.2, is still negative, so the point is inside.
    const float bottom = ((x - 0.1f) * 0.4f + (y - 0.9f) * 0.8f) / 0.894f;
    const float back = 0.1f - x;
    return Grey(1, Coverage(std::max({top, bottom, back}), px));
}

// ---- Hats, pets, ghosts and colour patterns -------------------------------
// Hats and pets carry their own colours (drawn untinted, white), each with a
// silhouette of its own so no two are told apart by colour alone.

constexpr int kHatDesigns = 10;
// The counts bound the numbers that ids may carry. The last design of each family is the `default`
// of its switch, so raising a count without adding a case repeats that design under the new
// number.
constexpr int kPetDesigns = 6;
constexpr int kPatterns = 12;

// n of "<prefix>n" within 1..count, else 0.
int Numbered(std::string_view id, std::string_view prefix, int count) {
    // "hat3" gives 3, while "hat11", "hat3x" and "hat03" give 0. Plain "hat" has no digits, fails
    // to parse and also gives 0, which lets BaseShade go on to its own branch for that id.
    if (!id.starts_with(prefix))
        return 0;
    const std::string_view digits = id.substr(prefix.size());
    int n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The whole rest must be digits, and a leading zero is refused so that a design has one
    // spelling and so one cache entry.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.starts_with('0'))
        return 0;
    return n >= 1 && n <= count ? n : 0;
}

// A filled shape of distance `d` in `fill`, with a darker outline.
Rgba Painted(float d, float px, Rgba fill, float outline = 2.5f) {
    // The outline is the fill at 35 percent, so it keeps the hue. The alpha comes from the
    // distance alone; fill.a is not read.
    const float k = d > -outline * px ? 0.35f : 1.0f;
    return {fill.r * k, fill.g * k, fill.b * k, Coverage(d, px)};
}

float Triangle3(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
    // The largest edge distance: negative inside, either winding.
    const auto edge = [x, y](float x0, float y0, float x1, float y1) {
        // The corners must be distinct, since an edge of no length would divide by zero.
        const float ex = x1 - x0;
        const float ey = y1 - y0;
        const float len = std::hypot(ex, ey);
        return ((x - x0) * ey - (y - y0) * ex) / len;
    };
    const float e0 = edge(ax, ay, bx, by);
    const float e1 = edge(bx, by, cx, cy);
    const float e2 = edge(cx, cy, ax, ay);
    // Twice the signed area of the triangle, whose sign tells the winding. For (0,0), (1,0), (0,1)
    // it is 1, and the point (0.2, 0.2) gets -0.2 from the first edge, so inside is already
    // negative; the other winding needs the signs flipped.
    const bool positive = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0;
    return positive ? std::max({e0, e1, e2}) : std::max({-e0, -e1, -e2});
}

// Exact only at the edge and along the shorter axis; along the longer one it understates the
// distance. With radii 0.46 and 0.1, a point 0.046 beyond the long end reads (1.1 - 1) * 0.1 =
// 0.01, so outline and soft edge come out wider there.
float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    const float k = std::min(rx, ry);
    return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1) * k;
}

// Each design joins its parts into one distance before Painted, which gives the hat a single
// outline. Details such as bands and jewels are tested separately and only choose the fill.
Rgba HatShade(int design, float x, float y, float px) {
    switch (design) {
        case 1: {  // cap with a forward peak
            // With y pointing down, the max with y - 0.66 keeps only the part of the circle above
            // that line and leaves a flat base.
            const float dome = std::max(Circle(x, y, 0.48f, 0.66f, 0.3f), y - 0.66f);
            const float peak = RoundBox(x, y, 0.72f, 0.66f, 0.22f, 0.04f, 0.04f);
            return Painted(std::min(dome, peak), px, {0.88f, 0.2f, 0.24f, 1});
        }
        case 2: {  // top hat
            const float crown = RoundBox(x, y, 0.5f, 0.42f, 0.2f, 0.26f, 0.03f);
            const float brim = RoundBox(x, y, 0.5f, 0.69f, 0.36f, 0.04f, 0.04f);
            // Left out of the joined shape because it lies wholly inside the crown: 0.56 to 0.64
            // within 0.16 to 0.68.
            const float band = RoundBox(x, y, 0.5f, 0.6f, 0.2f, 0.04f, 0.0f);
            const Rgba black{0.16f, 0.16f, 0.2f, 1};
            const Rgba red{0.8f, 0.15f, 0.2f, 1};
            return Painted(std::min(crown, brim), px, band < 0 ? red : black);
        }
        case 3: {  // crown
            float d = RoundBox(x, y, 0.5f, 0.62f, 0.3f, 0.08f, 0.02f);
            // The points stand on y = 0.56, just below the band's top at 0.54, so they overlap it
            // and merge without a gap.
            for (float tip : {0.24f, 0.5f, 0.76f})
                d = std::min(d, Triangle3(x, y, tip - 0.12f, 0.56f, tip, 0.3f, tip + 0.12f, 0.56f));
            const float jewel = Circle(x, y, 0.5f, 0.62f, 0.04f);
            return Painted(d, px, jewel < 0 ? Rgba{0.85f, 0.15f, 0.3f, 1} : Rgba{1, 0.8f, 0.2f, 1});
        }
        case 4: {  // beanie with a pom-pom
            const float dome = std::max(Circle(x, y, 0.5f, 0.68f, 0.3f), y - 0.7f);
            const float pom = Circle(x, y, 0.5f, 0.3f, 0.09f);
            const float cuff = RoundBox(x, y, 0.5f, 0.66f, 0.31f, 0.05f, 0.03f);
            const Rgba green{0.25f, 0.7f, 0.35f, 1};
            const Rgba light{0.75f, 0.95f, 0.78f, 1};
            return Painted(std::min({dome, pom, cuff}), px, pom < 0 || cuff < 0 ? light : green);
        }
        case 5: {  // cowboy hat: a pinched crown on a wide, upturned brim
            const float crown = std::max(RoundBox(x, y, 0.5f, 0.5f, 0.18f, 0.18f, 0.08f),
                                         -Circle(x, y, 0.5f, 0.26f, 0.07f));
            // The cut ellipse reaches down to 0.63 but is only 0.3 wide to each side against the
            // brim's 0.46. The brim is hollowed near the crown and keeps its full height towards
            // the ends.
            const float brim = std::max(Ellipse(x, y, 0.5f, 0.64f, 0.46f, 0.1f),
                                        -Ellipse(x, y, 0.5f, 0.56f, 0.3f, 0.07f));
            return Painted(std::min(crown, brim), px, {0.6f, 0.38f, 0.2f, 1});
        }
        case 6: {  // party cone
            const float cone = Triangle3(x, y, 0.3f, 0.7f, 0.5f, 0.22f, 0.7f, 0.7f);
            const float ball = Circle(x, y, 0.5f, 0.2f, 0.06f);
            // Ten bands per side, each half pink and half purple: y = 0.42 gives 0.2 and is pink,
            // y = 0.47 gives 0.7 and is purple.
            const bool stripe = std::fmod(y * 10, 1.0f) < 0.5f;
            const Rgba pink{0.95f, 0.4f, 0.7f, 1};
            const Rgba purple{0.55f, 0.3f, 0.85f, 1};
            return Painted(std::min(cone, ball), px, ball < 0 || stripe ? pink : purple);
        }
        case 7: {  // chef's toque
            const float band = RoundBox(x, y, 0.5f, 0.64f, 0.2f, 0.07f, 0.02f);
            const float puff =
                std::min({Circle(x, y, 0.36f, 0.44f, 0.15f), Circle(x, y, 0.64f, 0.44f, 0.15f),
                          Circle(x, y, 0.5f, 0.36f, 0.17f)});
            return Painted(std::min(band, puff), px, {0.96f, 0.96f, 0.96f, 1});
        }
        case 8: {  // propeller cap
            const float dome = std::max(Circle(x, y, 0.5f, 0.7f, 0.26f), y - 0.7f);
            const float stem = RoundBox(x, y, 0.5f, 0.38f, 0.02f, 0.07f, 0.01f);
            const float blades = std::min(Ellipse(x, y, 0.34f, 0.3f, 0.16f, 0.04f),
                                          Ellipse(x, y, 0.66f, 0.3f, 0.16f, 0.04f));
            const Rgba blue{0.2f, 0.45f, 0.9f, 1};
            const Rgba yellow{1, 0.85f, 0.2f, 1};
            return Painted(std::min({dome, stem, blades}), px, blades < 0 ? yellow : blue);
        }
        case 9: {  // wizard hat with a bent tip and stars
            const float cone = Triangle3(x, y, 0.32f, 0.66f, 0.62f, 0.12f, 0.68f, 0.66f);
            const float brim = Ellipse(x, y, 0.5f, 0.68f, 0.4f, 0.06f);
            const float star = Circle(x, y, 0.5f, 0.5f, 0.04f);
            const Rgba navy{0.2f, 0.2f, 0.55f, 1};
            return Painted(std::min(cone, brim), px, star < 0 ? Rgba{1, 0.9f, 0.3f, 1} : navy);
        }
        default: {  // bunny ears on a band
            const float ears = std::min(Ellipse(x, y, 0.38f, 0.38f, 0.07f, 0.24f),
                                        Ellipse(x, y, 0.62f, 0.38f, 0.07f, 0.24f));
            // Only recolours the middle of the ears, so the outline stays at the outer ellipses.
            const float inner = std::min(Ellipse(x, y, 0.38f, 0.4f, 0.035f, 0.17f),
                                         Ellipse(x, y, 0.62f, 0.4f, 0.035f, 0.17f));
            const float band = RoundBox(x, y, 0.5f, 0.66f, 0.26f, 0.04f, 0.04f);
            const Rgba white{0.97f, 0.95f, 0.97f, 1};
            return Painted(std::min(ears, band), px, inner < 0 ? Rgba{1, 0.6f, 0.75f, 1} : white);
        }
    }
}

// Two eyes at (cx ± gap, cy), dark, over `body`.
Rgba WithEyes(Rgba body, float x, float y, float px, float cx, float cy, float gap, float r) {
    const float eyes = std::min(Circle(x, y, cx - gap, cy, r), Circle(x, y, cx + gap, cy, r));
    // Needs some body beneath, so no eye shows outside the shape. Taking the larger alpha keeps
    // the eye's rim from thinning the body under it.
    if (eyes < 0 && body.a > 0)
        return {0.05f, 0.05f, 0.08f, std::max(body.a, Coverage(eyes, px))};
    return body;
}

Rgba PetShade(int design, float x, float y, float px) {
    switch (design) {
        case 1: {  // blob
            // The circle would reach down to 0.96; the cut at 0.86 gives it a flat underside.
            const Rgba body = Painted(std::max(Circle(x, y, 0.5f, 0.6f, 0.36f), y - 0.86f), px,
                                      {0.4f, 0.8f, 0.4f, 1});
            return WithEyes(body, x, y, px, 0.5f, 0.54f, 0.12f, 0.06f);
        }
        case 2: {  // cat: pointed ears
            const float head = Circle(x, y, 0.5f, 0.6f, 0.3f);
            const float ears = std::min(Triangle3(x, y, 0.22f, 0.5f, 0.26f, 0.18f, 0.46f, 0.36f),
                                        Triangle3(x, y, 0.54f, 0.36f, 0.74f, 0.18f, 0.78f, 0.5f));
            const Rgba body = Painted(std::min(head, ears), px, {0.98f, 0.6f, 0.2f, 1});
            return WithEyes(body, x, y, px, 0.5f, 0.58f, 0.12f, 0.05f);
        }
        case 3: {  // dog: floppy ears hanging down the sides
            const float head = Circle(x, y, 0.5f, 0.55f, 0.27f);
            const float ears = std::min(Ellipse(x, y, 0.22f, 0.62f, 0.09f, 0.2f),
                                        Ellipse(x, y, 0.78f, 0.62f, 0.09f, 0.2f));
            const float nose = Circle(x, y, 0.5f, 0.66f, 0.05f);
            const Rgba brown{0.7f, 0.5f, 0.3f, 1};
            const Rgba dark{0.35f, 0.22f, 0.15f, 1};
            const Rgba body =
                Painted(std::min(head, ears), px, ears < 0 || nose < 0 ? dark : brown);
            return WithEyes(body, x, y, px, 0.5f, 0.5f, 0.1f, 0.045f);
        }
        case 4: {  // bird: round with a beak and a crest
            const float round = Circle(x, y, 0.46f, 0.6f, 0.28f);
            const float beak = Triangle3(x, y, 0.7f, 0.52f, 0.9f, 0.6f, 0.7f, 0.66f);
            const float crest = Ellipse(x, y, 0.42f, 0.3f, 0.05f, 0.09f);
            const Rgba yellow{1, 0.85f, 0.25f, 1};
            const Rgba orange{1, 0.5f, 0.15f, 1};
            const Rgba body =
                Painted(std::min({round, beak, crest}), px, beak < 0 ? orange : yellow);
            return WithEyes(body, x, y, px, 0.5f, 0.52f, 0.08f, 0.04f);
        }
        case 5: {  // robot: a square head with an antenna
            const float head = RoundBox(x, y, 0.5f, 0.62f, 0.26f, 0.22f, 0.06f);
            const float antenna = std::min(RoundBox(x, y, 0.5f, 0.3f, 0.02f, 0.1f, 0.01f),
                                           Circle(x, y, 0.5f, 0.2f, 0.05f));
            const Rgba grey{0.7f, 0.74f, 0.8f, 1};
            const Rgba lamp{0.95f, 0.3f, 0.3f, 1};
            // The same circle as the antenna's tip above; if one is moved, the other has to follow
            // or the lamp's colour misses its bulb.
            const Rgba body = Painted(std::min(head, antenna), px,
                                      Circle(x, y, 0.5f, 0.2f, 0.05f) < 0 ? lamp : grey);
            return WithEyes(body, x, y, px, 0.5f, 0.6f, 0.11f, 0.05f);
        }
        default: {  // fish: an oval with a tail fin
            const float oval = Ellipse(x, y, 0.44f, 0.58f, 0.28f, 0.18f);
            const float tail = Triangle3(x, y, 0.68f, 0.58f, 0.92f, 0.4f, 0.92f, 0.76f);
            const Rgba body = Painted(std::min(oval, tail), px, {0.3f, 0.8f, 0.9f, 1});
            const float eye = Circle(x, y, 0.3f, 0.54f, 0.045f);
            // The eye lies wholly inside the oval, so it can return full alpha without asking for
            // the body's coverage.
            return eye < 0 ? Rgba{0.05f, 0.05f, 0.08f, 1} : body;
        }
    }
}

// The avatar's outline with a soft wavy hem instead of legs; see-through.
float GhostShape(float x, float y) {
    // Three waves across the side, swinging between 0.745 and 0.815. The body box would end at
    // 0.9, so the wave always forms its lower edge, while the pack ends at 0.7 and needs no cut.
    const float hem = 0.78f + 0.035f * std::sin(x * 6.2832f * 3);
    const float body = std::max(RoundBox(x, y, 0.52f, 0.5f, 0.28f, 0.4f, 0.24f), y - hem);
    const float pack = RoundBox(x, y, 0.2f, 0.5f, 0.1f, 0.2f, 0.06f);
    return std::min(body, pack);
}

Rgba GhostBase(float x, float y, float px) {
    Rgba c = Outlined(GhostShape(x, y), px, 1);
    // Scaled after outlining, so the outline and the soft edge fade along with the fill.
    c.a *= 0.55f;
    return c;
}

Rgba GhostVisor(float x, float y, float px) {
    Rgba c = AvatarVisor(x, y, px);
    c.a *= 0.5f;
    return c;
}

// 0 or 1: whether the pattern's ink covers the point.
bool PatternInk(int pattern, float x, float y) {
    // Patterns that divide u or v by 1.5 or 2.5 repeat less often, about 5.3 or 3.2 times, and do
    // not end on a whole tile at the far side.
    constexpr float f = 8;  // repeats per side
    const float u = x * f;
    const float v = y * f;
    // Rounds down rather than towards zero, because u - v is negative over half the texture: -0.25
    // gives 0.75. With fmod it would stay negative and the second diagonal would ink that whole
    // half.
    const auto frac = [](float t) { return t - std::floor(t); };
    switch (pattern) {
        case 1:
            return frac(v) < 0.35f;  // horizontal stripes
        case 2:
            return frac(u) < 0.35f;  // vertical stripes
        case 3:
            return frac((u + v) / 1.4f) < 0.35f;  // diagonal
        case 4:
            return frac((u - v) / 1.4f) < 0.35f;  // the other diagonal
        case 5:
            return std::hypot(frac(u) - 0.5f, frac(v) - 0.5f) < 0.22f;  // dots
        case 6:
            // Squares of 1.5 units, inked where column plus row is even. At (0.1, 0.1) both are 0,
            // so there is ink; at (0.2, 0.1) the column is 1 and there is none.
            return (static_cast<int>(std::floor(u / 1.5f)) +
                    static_cast<int>(std::floor(v / 1.5f))) %
                       2 ==
                   0;  // checks
        case 7:
            return frac(u) < 0.18f || frac(v) < 0.18f;  // grid
        case 8: {                                       // plus signs
            const float a = std::fabs(frac(u / 1.5f) - 0.5f);
            const float b = std::fabs(frac(v / 1.5f) - 0.5f);
            return (a < 0.08f && b < 0.3f) || (b < 0.08f && a < 0.3f);
        }
        case 9:  // rings
            // Distance from the centre times 9.6, so a ring follows about every 0.104 of the side.
            return frac(std::hypot(x - 0.5f, y - 0.5f) * f * 1.2f) < 0.3f;
        case 10:  // zigzag
            // The inner term falls from 0.5 to 0 and rises again across a tile, shifting a
            // horizontal line up and down. Ink is centred on v = 0 at the tile's side and on v =
            // 0.5 at its middle, 0.15 thick each way.
            return std::fabs(frac(v + std::fabs(frac(u) - 0.5f)) - 0.5f) < 0.15f;
        case 11:  // big sparse dots
            return std::hypot(frac(u / 2.5f) - 0.5f, frac(v / 2.5f) - 0.5f) < 0.24f;
        default:  // diamonds
            // The sum of the two offsets, instead of their root of squares, makes the contour a
            // diamond.
            return std::fabs(frac(u / 1.5f) - 0.5f) + std::fabs(frac(v / 1.5f) - 0.5f) < 0.22f;
    }
}

// White ink whose alpha is the pattern. The returned function holds its own copies of both
// arguments, since it is called after this one has returned.
Shade PatternShade(int pattern, bool avatarShape) {
    return [pattern, avatarShape](float x, float y, float px) {
        float coverage = PatternInk(pattern, x, y) ? 1.0f : 0.0f;
        if (avatarShape) {
            // The same box as in AvatarVisor, so the two must change together. The three texels
            // added below make ink start 2.5 texels inside the silhouette, just where the outline
            // of AvatarBase ends, and reach full strength at 3.5.
            const float visor = RoundBox(x, y, 0.64f, 0.33f, 0.18f, 0.1f, 0.09f);
            // Inside the outline, clear of it and of the visor.
            coverage *= Coverage(AvatarShape(x, y) + 3 * px, px) * Coverage(-visor, px);
        }
        return Grey(1, coverage);
    };
}

// Returns a shade for any id, with the rounded box for those no branch knows. The id is read only
// while choosing and is not kept by the result, so the view may expire afterwards.
Shade BaseShade(std::string_view id) {
    if (const int hat = Numbered(id, "hat", kHatDesigns))
        return [hat](float x, float y, float px) { return HatShade(hat, x, y, px); };
    if (const int pet = Numbered(id, "pet", kPetDesigns))
        return [pet](float x, float y, float px) { return PetShade(pet, x, y, px); };
    if (const int pattern = Numbered(id, "avatar-pattern", kPatterns))
        return PatternShade(pattern, true);
    if (const int pattern = Numbered(id, "pattern", kPatterns))
        return PatternShade(pattern, false);
    if (id == "ghost")
        return GhostBase;
    if (id == "square")
        return [](float, float, float) { return Grey(1, 1); };
    if (id == "circle")
        return [](float x, float y, float px) {
            return Grey(1, Coverage(Circle(x, y, 0.5f, 0.5f, 0.48f), px));
        };
    if (id == "ring")
        return [](float x, float y, float px) {
            // The absolute value measures from the circle line at radius 0.43, and subtracting
            // 0.045 thickens it both ways, into a band from 0.385 to 0.475.
            return Grey(1, Coverage(std::fabs(Circle(x, y, 0.5f, 0.5f, 0.43f)) - 0.045f, px));
        };
    if (id == "wall")
        return [](float x, float y, float) {
            // Distance to the nearest side. Only the grey level depends on it; alpha stays 1 up to
            // the border, so tiles laid edge to edge show no soft seam.
            const float edge = std::min({x, y, 1 - x, 1 - y});
            return Grey(edge < 0.1f ? 0.62f : 1.0f, 1);
        };
    if (id == "avatar")
        return AvatarBase;
    if (id == "body")
        return FallenBase;
    if (id == "vent")
        return [](float x, float y, float px) {
            const float d = RoundBox(x, y, 0.5f, 0.5f, 0.46f, 0.4f, 0.06f);
            // Six slats over the height, dark for the first 45 percent of each, and only deeper
            // than 0.06 inside so that a plain frame remains.
            const bool slat = std::fmod(y * 6, 1.0f) < 0.45f && d < -0.06f;
            return Outlined(d, px, slat ? 0.3f : 0.75f);
        };
    if (id == "task")
        return [](float x, float y, float px) {
            return Outlined(RoundBox(x, y, 0.5f, 0.5f, 0.44f, 0.4f, 0.08f), px, 0.85f);
        };
    if (id == "button")
        return [](float x, float y, float px) {
            const float d = Circle(x, y, 0.5f, 0.5f, 0.47f);
            // Darker between radius 0.36 and the outline, which leaves a bright disc inside a rim.
            return Outlined(d, px, Circle(x, y, 0.5f, 0.5f, 0.36f) > 0 ? 0.55f : 1.0f);
        };
    if (id == "hat")
        return [](float x, float y, float px) {
            const float crown = std::max(Circle(x, y, 0.5f, 0.62f, 0.34f), y - 0.62f);
            const float brim = RoundBox(x, y, 0.5f, 0.66f, 0.46f, 0.06f, 0.05f);
            return Outlined(std::min(crown, brim), px, 1);
        };
    if (id == "pet")
        return [](float x, float y, float px) {
            return Outlined(Circle(x, y, 0.5f, 0.56f, 0.4f), px, 1);
        };
    if (id == "arrow")
        return Triangle;
    return [](float x, float y, float px) {
        return Grey(1, Coverage(RoundBox(x, y, 0.5f, 0.5f, 0.48f, 0.48f, 0.14f), px));
    };
}

// A second layer in fixed colours, apart from the grey base. An empty function means there is
// none, and callers must test for it, as calling an empty std::function throws.
Shade OverlayShade(std::string_view id) {
    if (id == "avatar")
        return AvatarVisor;
    if (id == "ghost")
        return GhostVisor;
    if (id == "body")
        return FallenBone;
    if (id == "task")
        return [](float x, float y, float px) {
            return Rgba{0.2f, 0.75f, 0.72f,
                        Coverage(RoundBox(x, y, 0.5f, 0.42f, 0.3f, 0.2f, 0.04f), px)};
        };
    if (id == "pet")
        return [](float x, float y, float px) {
            const float eyes =
                std::min(Circle(x, y, 0.38f, 0.46f, 0.07f), Circle(x, y, 0.62f, 0.46f, 0.07f));
            return Rgba{0.05f, 0.05f, 0.08f, Coverage(eyes, px)};
        };
    return {};
}

// Samples the shade once per texel into a square surface and uploads it. Returns null when SDL
// cannot create the surface or the texture; otherwise the caller owns the texture.
SDL_Texture* Bake(SDL_Renderer& renderer, int size, const Shade& shade) {
    // RGBA32 means the bytes R, G, B, A in memory on either byte order, which the writes by offset
    // below rely on.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return nullptr;
    const float px = 1.0f / static_cast<float>(size);
    auto* pixels = static_cast<Uint8*>(surface->pixels);
    for (int row = 0; row < size; ++row) {
        // Rows are stepped by the pitch, as SDL may pad them beyond size * 4 bytes.
        Uint8* line = pixels + row * surface->pitch;
        for (int column = 0; column < size; ++column) {
            // Sampled at the texel's centre: column 0 of 128 is x = 0.0039, not 0. This keeps
            // symmetric shapes symmetric.
            const Rgba c = shade((static_cast<float>(column) + 0.5f) * px,
                                 (static_cast<float>(row) + 0.5f) * px, px);
            const auto byte = [](float v) {
                return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            line[column * 4 + 0] = byte(c.r);
            line[column * 4 + 1] = byte(c.g);
            line[column * 4 + 2] = byte(c.b);
            line[column * 4 + 3] = byte(c.a);
        }
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(&renderer, surface);
    // The texture has its own copy of the pixels, so the surface goes whether or not the upload
    // succeeded.
    SDL_FreeSurface(surface);
    if (texture)
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    PictureCache::MarkLasting(texture);
    return texture;
}

}  // namespace

SpriteAtlas::SpriteAtlas(SDL_Renderer& renderer, std::filesystem::path images)
    : _renderer(renderer), _images(std::move(images)) {}

// Has to run while the renderer still exists, because SDL frees a renderer's textures along with
// it. Null entries are left by textures that could not be made.
SpriteAtlas::~SpriteAtlas() {
    for (auto& [id, sprite] : _sprites) {
        if (sprite.base)
            SDL_DestroyTexture(sprite.base);
        if (sprite.overlay)
            SDL_DestroyTexture(sprite.overlay);
    }
    for (auto& [id, texture] : _silhouettes) {
        if (texture)
            SDL_DestroyTexture(texture);
    }
}

// Decides between drawing and loading for Make and MakeSilhouette. A procedural id is never looked
// up on disk, so an image file of the same name has no effect.
bool SpriteAtlas::IsProcedural(std::string_view id) {
    return std::find(kProcedural.begin(), kProcedural.end(), id) != kProcedural.end() ||
           id == "ghost" || Numbered(id, "hat", kHatDesigns) || Numbered(id, "pet", kPetDesigns) ||
           Numbered(id, "pattern", kPatterns) || Numbered(id, "avatar-pattern", kPatterns);
}

bool SpriteAtlas::IsSafeImageId(std::string_view id) {
    // A leading slash matters because joining an absolute path to the image directory would
    // replace the directory.
    if (id.empty() || id.front() == '/' || id.find("..") != std::string_view::npos)
        return false;
    // Inner slashes permit subfolders, so "ui/icon" passes. Dots do not, so "ui.png" fails: ids
    // carry no extension and ImageFile adds it.
    return std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/';
    });
}

const SpriteAtlas::Sprite& SpriteAtlas::Get(std::string_view id) {
    auto it = _sprites.find(id);
    // The result is stored even when it is the fallback, so a missing image is searched for and
    // warned about on its first request, not in each frame.
    if (it == _sprites.end())
        it = _sprites.emplace(std::string(id), Make(id)).first;
    return it->second;
}

SpriteAtlas::Sprite SpriteAtlas::Make(std::string_view id) {
    if (IsProcedural(id)) {
        // The square is one flat colour, for which 4 by 4 texels are enough.
        const int size = id == "square" ? 4 : kSize;
        Sprite sprite{Bake(_renderer, size, BaseShade(id)), nullptr};
        if (Shade overlay = OverlayShade(id))
            sprite.overlay = Bake(_renderer, size, overlay);
        return sprite;
    }
    // A file that is missing and one that cannot be decoded both end at the rounded box below; the
    // second logs its own warning first.
    if (const std::filesystem::path file = ImageFile(id); !file.empty()) {
        if (SDL_Texture* texture = IMG_LoadTexture(&_renderer, file.c_str())) {
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            PictureCache::MarkLasting(texture);
            return {texture, nullptr};
        }
        Log::Warning("render", "image ", file.string(), " unreadable: ", IMG_GetError());
    }
    Log::Warning("render", "no sprite \"", id, "\": drawn as a rounded rectangle");
    return {Bake(_renderer, kSize, BaseShade("rounded")), nullptr};
}

std::filesystem::path SpriteAtlas::ImageFile(std::string_view id) const {
    // An empty path stands for "no file" here and in both callers; an empty image directory turns
    // loading off.
    if (!IsSafeImageId(id) || _images.empty())
        return {};
    std::filesystem::path file = _images / (std::string(id) + ".png");
    // With an error code the check does not throw; an unreadable directory simply counts as no
    // file.
    std::error_code error;
    return std::filesystem::is_regular_file(file, error) ? file : std::filesystem::path{};
}

// The sprite's shape in plain white with its alpha kept, so that a colour modulated onto it shows
// as that flat colour.
SDL_Texture* SpriteAtlas::Silhouette(std::string_view id) {
    auto it = _silhouettes.find(id);
    if (it == _silhouettes.end())
        it = _silhouettes.emplace(std::string(id), MakeSilhouette(id)).first;
    return it->second;
}

SDL_Texture* SpriteAtlas::MakeSilhouette(std::string_view id) {
    const bool procedural = IsProcedural(id);
    if (!procedural) {
        if (const std::filesystem::path file = ImageFile(id); !file.empty()) {
            if (SDL_Surface* loaded = IMG_Load(file.c_str())) {
                // Converted so that a texel is four bytes with alpha last, whatever format the
                // file had. The original is freed before the result is tested, so a failed
                // conversion leaks nothing and falls through to the rounded box.
                SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
                SDL_FreeSurface(loaded);
                if (image) {
                    for (int row = 0; row < image->h; ++row) {
                        // Whitens the first three bytes of a texel and keeps the fourth: for
                        // column 2, bytes 8 to 10 become 255 and byte 11, the alpha, stays.
                        Uint8* line = static_cast<Uint8*>(image->pixels) + row * image->pitch;
                        for (int column = 0; column < image->w; ++column)
                            std::fill_n(line + column * 4, 3, Uint8{255});
                    }
                    SDL_Texture* texture = SDL_CreateTextureFromSurface(&_renderer, image);
                    SDL_FreeSurface(image);
                    if (texture)
                        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
                    PictureCache::MarkLasting(texture);
                    return texture;
                }
            }
        }
    }
    // The same fallback shape as in Make, so the silhouette matches the sprite drawn for an id
    // without a usable image.
    const std::string_view shape = procedural ? id : "rounded";
    const Shade base = BaseShade(shape);
    const Shade overlay = OverlayShade(shape);
    // Capturing by reference is fine because Bake calls the shade only before it returns.
    return Bake(_renderer, shape == "square" ? 4 : kSize, [&](float x, float y, float px) {
        // The larger alpha covers both layers, so overlay parts that stick out of the base are
        // included. Inside a ghost it is max(0.55, 0.5) = 0.55, so its silhouette is see-through
        // too.
        const float a = std::max(base(x, y, px).a, overlay ? overlay(x, y, px).a : 0.0f);
        return Rgba{1, 1, 1, a};
    });
}

}  // namespace vexor::engine::sdl
