/*
 * Loads the animation clips of avatars and pets and registers the builders that assemble their
 * node trees. LoadClips comes first, since Register takes over its result and moves each clip into
 * the builder that uses it. Register also names the player and ghost layers and sets which station
 * layers collide. A pet is split in two: one prefab with its animator and controller, and a
 * numbered one for each look.
 */
#include "match/AvatarPrefab.h"

#include <string>

#include "content/ContentFile.h"
#include "content/StationContent.h"
#include "content/StationPhysics.h"
#include "engine/anim/Animator.h"
#include "engine/bodies/Collider2D.h"
#include "engine/bodies/Physics2D.h"
#include "engine/bodies/RigidBody2D.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "match/PetController.h"
#include "match/PlayerController.h"
#include "presentation/ZOrderSorter.h"
#include "presentation/ZOrderSorterUI.h"

namespace vexor::match {
namespace {

using presentation::ZOrderSorter;

// The canvas over the avatar: 100 UI units to a world unit.
constexpr float kLabelScale = 0.01f;
// Just above the head; a hat lifts the labels to y = 1, above the hat.
constexpr Vec3 kLabelsPosition{0, 0.6f, 0};
// At kLabelScale this is 3.2 by 1.4 world units.
constexpr Vec2 kLabelsSize{320, 140};
constexpr float kNameFontSize = 28;
constexpr float kNumberFontSize = 28;  // 14 px at 720p, the smallest text we draw
// Offsets in UI units from the canvas's centre: with the canvas at y = 0.6, the name is centred at
// 0.75 and the number at 1.05 world units above the avatar's origin.
constexpr Vec2 kNamePosition{0, 15};
constexpr Vec2 kNumberPosition{0, 45};
constexpr float kPetScale = 0.45f;

// Sorts `node` by the position of `feet`, so the parts of one avatar share a reference point and
// only `offset` orders them among themselves; a lower offset is nearer the front.
void AddSorter(engine::Node& node, engine::Node& feet, int offset) {
    auto* sorter = node.AddComponent<ZOrderSorter>();
    // Avatars and pets move, so their order has to be worked out again as they go.
    sorter->m_UpdateOnlyOnce = false;
    sorter->m_Offset = offset;
    sorter->_parent = &feet;
}

void BuildLabels(engine::Node& avatar) {
    engine::Node& labels = *avatar.CreateChild(std::string(PlayerController::kLabelsPath));
    labels.SetLocalPosition(kLabelsPosition);
    labels.SetLocalScale({kLabelScale, kLabelScale, 1});
    labels.Rect().sizeDelta = kLabelsSize;
    labels.AddComponent<engine::Canvas>();
    labels.AddComponent<presentation::ZOrderSorterUI>()->m_UpdateOnlyOnce = false;
    // Puts the text on a child of `holder` and copies the holder's size, so the holder must be
    // sized before this is called.
    const auto label = [](engine::Node& holder, std::string name, float fontSize) {
        engine::Node& node = *holder.CreateChild(std::move(name));
        node.Rect().sizeDelta = holder.Rect().sizeDelta;
        auto* text = node.AddComponent<engine::Text>();
        text->fontSize = fontSize;
        text->alignment = engine::TextAlignment::Center;
        // Tags typed into a text show as plain characters instead of changing its style.
        text->richText = false;
    };
    engine::Node& name = *labels.CreateChild("Name");
    name.Rect().anchoredPosition = kNamePosition;
    name.Rect().sizeDelta = {kLabelsSize.x, kNameFontSize * 1.5f};
    label(name, "NameLabel", kNameFontSize);
    engine::Node& number = *labels.CreateChild("Number");
    number.Rect().anchoredPosition = kNumberPosition;
    number.Rect().sizeDelta = {kLabelsSize.x, kNumberFontSize * 1.5f};
    label(number, "NumberLabel", kNumberFontSize);
}

void BuildAvatar(engine::Node& root, const content::AvatarShape& shape,
                 const engine::AnimatorController& clip) {
    root.SetLayer(content::layers::kPlayers);
    engine::Node& sprite = *root.CreateChild(std::string(PlayerController::kSpritePath));
    sprite.AddComponent<engine::SpriteRenderer>()->sprite = "avatar";
    AddSorter(sprite, root, 0);
    // A child of the sprite, so it follows the sprite's own movement and scale as well as the
    // avatar's. It starts hidden.
    engine::Node& hat = *sprite.CreateChild("Hat");
    hat.AddComponent<engine::SpriteRenderer>()->sprite = "hat";
    AddSorter(hat, root, -1);  // in front of the body
    hat.SetActive(false);
    BuildLabels(root);
    root.AddComponent<engine::RigidBody2D>(engine::BodyType::Dynamic);
    auto* box = root.AddComponent<engine::BoxCollider2D>();
    box->size = shape.colliderSize;
    box->offset = shape.colliderOffset;
    root.AddComponent<engine::Animator>()->SetController(clip);
    // Added last, when the sprite, the labels, the body and the animator are already in place.
    root.AddComponent<PlayerController>();
}

// Adds no sprite: the picture comes from BuildPetLook, registered under a path of its own.
void BuildPet(engine::Node& root, const engine::AnimatorController& clip) {
    root.AddComponent<engine::Animator>()->SetController(clip);
    root.AddComponent<PetController>();
}

void BuildPetLook(engine::Node& root, int number) {
    root.SetLocalScale({kPetScale, kPetScale, 1});
    auto* sprite = root.AddComponent<engine::SpriteRenderer>();
    // Look 3 draws the sprite "pet3".
    sprite->sprite = "pet" + std::to_string(number);
    AddSorter(root, root, 1);  // behind its player where they meet
}

// A read error is passed on as it is, while a parse error gets the file's path in front, so either
// failure reaches the caller as text.
Result<engine::AnimatorController> LoadClip(const std::filesystem::path& file) {
    auto bytes = content::ReadContentFile(file);
    if (!bytes)
        return Result<engine::AnimatorController>::Fail(bytes.error().ToString());
    const auto& data = bytes.value();
    // A view over `bytes`, which lives until the function returns and so outlasts the parsing.
    auto clip = engine::AnimatorController::FromJson(
        {reinterpret_cast<const char*>(data.data()), data.size()});
    if (!clip)
        return Result<engine::AnimatorController>::Fail(file.string() + ": " + clip.error());
    return clip;
}

// Which station layers meet, from the filters the server's world uses.
void MeetAsTheStation(engine::Physics2D& physics) {
    for (int a = content::layers::kWalls; a <= content::layers::kGhosts; ++a) {
        // Starts at `a` because a pair is the same both ways round; this still covers a layer
        // against itself.
        for (int b = a; b <= content::layers::kGhosts; ++b) {
            const engine::CollisionFilter fa = content::StationFilter(a);
            const engine::CollisionFilter fb = content::StationFilter(b);
            // Both sides must accept: if a's mask holds b's category but b's mask lacks a's, the
            // two pass through each other.
            const bool meet = (fa.mask & fb.category) != 0 && (fb.mask & fa.category) != 0;
            physics.IgnoreLayerCollision(a, b, !meet);
        }
    }
}

}  // namespace

// Stops at the first file that fails, so a caller gets both clips or an error, never just one.
Result<AvatarPrefab::Clips> AvatarPrefab::LoadClips(const std::filesystem::path& dataRoot) {
    const std::filesystem::path folder = dataRoot / content::kConfigsFolder / "anim";
    auto avatar = LoadClip(folder / "Avatar.json");
    if (!avatar)
        return Result<Clips>::Fail(avatar.error());
    auto pet = LoadClip(folder / "Pet.json");
    if (!pet)
        return Result<Clips>::Fail(pet.error());
    return Result<Clips>::Ok({std::move(avatar.value()), std::move(pet.value())});
}

void AvatarPrefab::Register(engine::Application& app, const content::AvatarShape& avatar,
                            Clips clips) {
    engine::Engine& engine = app.GetEngine();
    engine.DefineLayer(content::layers::kPlayers, std::string(kPlayersLayer));
    engine.DefineLayer(content::layers::kGhosts, std::string(PlayerController::kGhostsLayer));
    // Applies to the physics world that is current at this call.
    MeetAsTheStation(engine::Physics2D::Current());

    engine::Resources& resources = app.GetResources();
    // The builder holds its own copy of the shape and owns the clip, so it can run after the
    // caller's objects are gone.
    resources.Register(std::string(kPath),
                       [avatar, clip = std::move(clips.avatar)](engine::Node& root) {
                           BuildAvatar(root, avatar, clip);
                       });
    resources.Register(std::string(kPetPath),
                       [clip = std::move(clips.pet)](engine::Node& root) { BuildPet(root, clip); });
    // Looks count from 1 up to and including kPetLooks, giving "Pets/1", "Pets/2" and so on; `n`
    // is captured by value so each builder keeps its own number.
    for (int n = 1; n <= kPetLooks; ++n) {
        resources.Register("Pets/" + std::to_string(n),
                           [n](engine::Node& root) { BuildPetLook(root, n); });
    }
}

}  // namespace vexor::match
