#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct SDL_Renderer;
struct SDL_Texture;

namespace vexor::engine::sdl {

// The textures behind sprite ids. The art is procedural: shapes drawn in
// white (tinted by the sprite's colour when drawn) with a few fixed-colour
// details on an overlay that is not tinted:
//
//   "square"  plain rectangle          "circle"  disc
//   "rounded" rounded rectangle        "wall"    rectangle with a darker rim
//   "avatar"  rounded body, backpack and legs; the visor is the overlay
//   "body"    a fallen avatar's lower half with a bone
//   "vent"    grille                   "task"    console with a screen
//   "button"  round button with a rim  "hat"     cap with a brim
//   "pet"     small blob with eyes     "arrow"   triangle pointing right
//   "ring"    circle outline (joystick base, range marks)
//   "ghost"   the avatar's outline with a wavy hem, see-through
//   "hat1".."hat10", "pet1".."pet6"   hats and pets in their own colours
//             (drawn untinted), each with a silhouette of its own
//   "pattern1".."pattern12"   ink of the colour patterns (stripes, dots,
//             ...); "avatar-pattern<n>" the same cut to the avatar's body
//
// Any other id is an image "<images>/<id>.png" when such a file exists
// (ids of letters, digits, '_', '-' and '/' only), else a rounded
// rectangle, with one warning per id.
class SpriteAtlas {
  public:
    struct Sprite {
        SDL_Texture* base = nullptr;
        SDL_Texture* overlay = nullptr;
    };

    SpriteAtlas(SDL_Renderer& renderer, std::filesystem::path images);
    ~SpriteAtlas();
    SpriteAtlas(const SpriteAtlas&) = delete;
    SpriteAtlas& operator=(const SpriteAtlas&) = delete;

    // Null textures only when the renderer cannot make one.
    const Sprite& Get(std::string_view id);
    // The sprite's shape in white (base and overlay together, their alpha):
    // tinted and drawn a little larger beneath the sprite, it outlines it.
    SDL_Texture* Silhouette(std::string_view id);

    // Whether the id names one of the procedural shapes.
    static bool IsProcedural(std::string_view id);
    // Whether an image id is safe to turn into a file name.
    static bool IsSafeImageId(std::string_view id);

  private:
    Sprite Make(std::string_view id);
    SDL_Texture* MakeSilhouette(std::string_view id);
    // The image file behind a non-procedural id, empty when there is none.
    std::filesystem::path ImageFile(std::string_view id) const;

    SDL_Renderer& _renderer;
    std::filesystem::path _images;
    std::map<std::string, Sprite, std::less<>> _sprites;
    std::map<std::string, SDL_Texture*, std::less<>> _silhouettes;
};

}  // namespace vexor::engine::sdl
