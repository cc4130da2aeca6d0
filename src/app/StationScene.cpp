/*
 * Builds the game scene from a station map: the camera, the station with its pictures and
 * triggers, the world node with its avatars, and then the screens. On the way a SceneReferences
 * record collects the nodes the match works with, and it is moved into the World component at the
 * end, so each entry has to be made before that. The rooms come after the screens, because the
 * task manager may supply their parent node. Map positions are used as local positions, so the
 * parent nodes made here must stay at the origin.
 */
#include "app/StationScene.h"

#include <array>
#include <cmath>
#include <string>

#include "app/StationSolids.h"
#include "audio/SoundClips.h"
#include "engine/bodies/Collider2D.h"
#include "engine/scene/Application.h"
#include "engine/scene/Camera.h"
#include "engine/scene/CameraFollow.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Light2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/ShadowCaster.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "match/AvatarPrefab.h"
#include "match/PlayerController.h"
#include "match/PlayerSensor.h"
#include "match/Vent.h"
#include "match/VentSystem.h"
#include "match/WardrobeSensor.h"
#include "match/World.h"

namespace vexor::app {

namespace {

using engine::Node;

// Draw order of the station's layers; avatars sort from 5000 by height, so
// everything of the station lies below them and bodies just under them.
constexpr int kFloorOrder = -1000;
constexpr int kWallOrder = 100;
constexpr int kPropOrder = 200;
// The canvases of the vent arrows use this order too, which puts them above the props.
constexpr int kBodyOrder = 1000;

constexpr float kWallThickness = 0.5f;
constexpr Vec2 kPropSize{1.3f, 1.3f};
constexpr float kArrowDistance = 1.4f;
constexpr Vec2 kArrowSize{60, 40};  // UI units, 100 to a world unit
// Brings the arrow's 60 by 40 UI units down to 0.6 by 0.4 world units.
constexpr float kArrowScale = 0.01f;
constexpr float kLightZ = -1;

constexpr Color kWallColour{0.62f, 0.68f, 0.8f, 1};
constexpr Color kFurnitureColour{0.52f, 0.44f, 0.38f, 1};
constexpr Color kBlockerColour{0.35f, 0.85f, 1, 0.35f};
constexpr Color kDoorColour{0.85f, 0.3f, 0.3f, 1};
constexpr Color kTaskColour{0.95f, 0.82f, 0.35f, 1};
constexpr Color kVentColour{0.55f, 0.58f, 0.62f, 1};
constexpr Color kEmergencyColour{0.9f, 0.2f, 0.2f, 1};
constexpr Color kWardrobeColour{0.58f, 0.42f, 0.78f, 1};
constexpr Color kRadarColour{0.35f, 0.85f, 0.55f, 1};
constexpr Color kScreenColour{0.35f, 0.6f, 0.95f, 1};
constexpr Color kBlinkColour{1, 0.2f, 0.2f, 1};
constexpr Color kArrowColour{0.95f, 0.95f, 0.95f, 0.9f};
// A floor tint per room, so a player knows where they are; cool and dark.
constexpr std::array<Color, 6> kFloorColours{{
    {0.16f, 0.19f, 0.27f, 1},
    {0.14f, 0.22f, 0.24f, 1},
    {0.2f, 0.17f, 0.26f, 1},
    {0.15f, 0.2f, 0.18f, 1},
    {0.22f, 0.19f, 0.2f, 1},
    {0.13f, 0.17f, 0.25f, 1},
}};
constexpr Color kCorridorColour{0.12f, 0.13f, 0.17f, 1};

Node& Place(Node& parent, std::string name, Vec2 at) {
    Node& node = *parent.CreateChild(std::move(name));
    node.SetLocalPosition({at.x, at.y, 0});
    return node;
}

// A picture of `size` world units under `node`, so its scale leaves the
// node's colliders alone.
engine::SpriteRenderer& Picture(Node& node, std::string sprite, Vec2 size, Color colour,
                                int order) {
    Node& picture = *node.CreateChild("Sprite");
    picture.SetLocalScale({size.x, size.y, 1});
    auto* renderer = picture.AddComponent<engine::SpriteRenderer>();
    renderer->sprite = std::move(sprite);
    renderer->color = colour;
    renderer->sortingOrder = order;
    return *renderer;
}

void Trigger(Node& node, float radius) {
    auto* circle = node.AddComponent<engine::CircleCollider2D>();
    circle->radius = radius;
    circle->isTrigger = true;
}

void BoxTrigger(Node& node, Vec2 size) {
    auto* box = node.AddComponent<engine::BoxCollider2D>();
    box->size = size;
    box->isTrigger = true;
}

// The corners run counterclockwise from the lower left, around the node's own origin. A size of
// {4, 2} gives (-2, -1), (2, -1), (2, 1) and (-2, 1).
std::vector<Vec2> Rectangle(Vec2 size) {
    const Vec2 h{size.x / 2, size.y / 2};
    return {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
}

// Goes by the wall's name in the map and decides nothing but the colour.
bool IsFurniture(const std::string& name) {
    return name.starts_with("Table") || name.starts_with("Crate");
}

void BuildFloors(Node& station, const content::StationMap& map) {
    Node& floors = *station.CreateChild("Floors");
    std::size_t tint = 0;
    for (const content::Room& room : map.rooms) {
        // A room with neither tasks nor entrances counts as a corridor.
        const bool corridor = room.tasks.empty() && room.entrances.empty();
        // The tint moves on only for real rooms, so corridors use up no colours. The seventh real
        // room gets the first colour again.
        const Color colour =
            corridor ? kCorridorColour : kFloorColours[tint++ % kFloorColours.size()];
        Node& node = *floors.CreateChild(room.name);
        for (const content::Box& area : room.areas)
            Picture(Place(node, "Area", area.center), "square", area.size, colour, kFloorOrder);
    }
}

// A segment of the outline as a wall picture.
void OutlinePiece(Node& parent, Vec2 a, Vec2 b) {
    const Vec2 mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    // The added thickness lengthens the piece by 0.25 at each end, so that neighbouring pieces
    // overlap at a corner and leave no notch. From (0, 0) to (3, 4) the length is 5 + 0.5 = 5.5.
    const float length = std::hypot(b.x - a.x, b.y - a.y) + kWallThickness;
    Node& piece = Place(parent, "Piece", mid);
    // The rotation is in degrees, so the result of atan2 is converted; the segment from (0, 0) to
    // (3, 4) is turned by about 53.
    piece.SetLocalRotation({0, 0, std::atan2(b.y - a.y, b.x - a.x) * 180 / 3.14159265f});
    Picture(piece, "wall", {length, kWallThickness}, kWallColour, kWallOrder);
}

// Makes the wall pictures and shadow shapes and adds no colliders; StationSolids gets the map on
// its own. A change of the wall layout therefore belongs in the map, where both read it.
void BuildWalls(Node& station, const content::StationMap& map) {
    Node& groups = *station.CreateChild("Colliders");
    // The shadow casters stand apart from the pictures, because the world receives the two
    // branches as separate references.
    Node& casters = *station.CreateChild("Boundary");
    for (const content::WallGroup& group : map.wallGroups) {
        Node& node = *groups.CreateChild(group.name);
        Node& outline = *node.CreateChild("Boundary");
        // Joins each point to the one before it, so n points give n - 1 pieces and fewer than two
        // give none. The outline isn't closed here: for a ring the last point has to repeat the
        // first.
        for (std::size_t n = 1; n < group.boundary.size(); ++n)
            OutlinePiece(outline, group.boundary[n - 1], group.boundary[n]);
        for (const content::Wall& wall : group.walls) {
            Node& piece = Place(node, wall.name, wall.box.center);
            Picture(piece, "wall", wall.box.size,
                    IsFurniture(wall.name) ? kFurnitureColour : kWallColour, kWallOrder);
            if (wall.castsShadow)
                Place(casters, wall.name, wall.box.center)
                    .AddComponent<engine::ShadowCaster>()
                    ->shape = Rectangle(wall.box.size);
        }
    }
}

void BuildBlockersAndDoors(Node& station, StationSolids& solids, const content::StationMap& map) {
    Node& blockers = *station.CreateChild("LobbyBlockers");
    for (const content::Wall& blocker : map.lobbyBlockers)
        Picture(Place(blockers, blocker.name, blocker.box.center), "square", blocker.box.size,
                kBlockerColour, kWallOrder);
    blockers.AddComponent<StationSolidSwitch>(solids, std::string());

    Node& doors = *station.CreateChild("Doors");
    for (const content::DoorSet& set : map.doorSets) {
        Node& node = *doors.CreateChild(set.sabotage);
        node.SetActive(false);  // the doors stand open until sabotaged
        for (const content::Wall& door : set.doors) {
            Node& piece = Place(node, door.name, door.box.center);
            // The shadow caster sits below the door piece, so it goes on and off with the node of
            // its door set.
            piece.CreateChild("LightCollider")->AddComponent<engine::ShadowCaster>()->shape =
                Rectangle(door.box.size);
            Picture(piece, "wall", door.box.size, kDoorColour, kWallOrder);
        }
        // The switch gets the same sabotage name as the node, which ties this node to its own door
        // set and no other.
        node.AddComponent<StationSolidSwitch>(solids, set.sabotage);
    }
}

// Each room of the map gets a node with a "Tasks" child, even when it has no tasks. The positions
// are local to `rooms`, which may be the task manager's node, so that node must not be moved or
// scaled.
void BuildRooms(Node& rooms, const content::StationMap& map) {
    for (const content::Room& room : map.rooms) {
        Node& node = *rooms.CreateChild(room.name);
        Node& tasks = *node.CreateChild("Tasks");
        for (const content::TaskObject& task : room.tasks) {
            Node& object = Place(tasks, task.Name(), task.position);
            // The reach comes from the map for each task, while the picture keeps one size. The
            // two needn't match.
            Trigger(object, task.radius);
            Picture(object, "task", kPropSize, kTaskColour, kPropOrder);
        }
        for (const content::RoomEntrance& entrance : room.entrances)
            BoxTrigger(Place(node, entrance.name, entrance.box.center), entrance.box.size);
    }
}

// Arrows around the vent, each pointing at the vent it leads to.
void AddArrows(match::Vent& vent, const content::Vent& data, const content::StationMap& map) {
    for (int destination : data.connections) {
        const content::Vent* to = map.FindVent(destination);
        // A connection to a number the map doesn't have gets no arrow, though it stays in the
        // connection table that BuildVents fills.
        if (!to)
            continue;
        // The angle from this vent to the other, in radians. From (2, 1) to (2, 5) it is a quarter
        // turn, so the arrow lands 1.4 units above the vent and is turned by 90 degrees. The
        // distance between the vents plays no part.
        const float angle =
            std::atan2(to->position.y - data.position.y, to->position.x - data.position.x);
        Node& arrow = vent.AddArrow(destination);
        arrow.SetLocalPosition(
            {std::cos(angle) * kArrowDistance, std::sin(angle) * kArrowDistance, 0});
        arrow.SetLocalRotation({0, 0, angle * 180 / 3.14159265f});
        arrow.SetLocalScale({kArrowScale, kArrowScale, 1});
        arrow.Rect().sizeDelta = kArrowSize;
        arrow.AddComponent<engine::Canvas>()->sortingOrder = kBodyOrder;
        auto* image = arrow.AddComponent<engine::Image>();
        image->sprite = "arrow";
        image->color = kArrowColour;
    }
}

match::VentSystem& BuildVents(Node& station, const content::StationMap& map) {
    Node& vents = *station.CreateChild("Vents");
    auto* system = vents.AddComponent<match::VentSystem>();
    system->SetVents(&vents);
    match::VentSystem::VentConnections connections;
    for (const content::Vent& data : map.vents) {
        Node& node = Place(vents, data.Name(), data.position);
        Trigger(node, data.radius);
        Picture(node, "vent", kPropSize, kVentColour, kPropOrder);
        auto* vent = node.AddComponent<match::Vent>();
        AddArrows(*vent, data, map);
        // The table is keyed by the vent's number, not by its place in the list, and goes to the
        // system once the loop has filled it.
        connections[data.number] = data.connections;
    }
    system->SetVentConnections(connections);
    return *system;
}

// Makes a thing the player can walk up to: a trigger with the map's radius and a picture of fixed
// size. The node is returned so that the caller can add a component or keep it as a reference.
Node& Usable(Node& station, std::string name, const content::Interactable& at, std::string sprite,
             Color colour) {
    Node& node = Place(station, std::move(name), at.position);
    Trigger(node, at.radius);
    Picture(node, std::move(sprite), kPropSize, colour, kPropOrder);
    return node;
}

void RegisterDeadBody(engine::Application& app) {
    // Only the recipe is registered here; it runs when a body is instantiated by this path, which
    // the references carry as the body's template.
    app.GetResources().Register(std::string(StationScene::kDeadBodyPath), [](Node& root) {
        // The world halves the body's scale; the picture keeps avatar size.
        Picture(root, "body", {2, 2}, {1, 1, 1, 1}, kBodyOrder);
        Trigger(root, 1);
    });
}

Node& BuildWorldNode(engine::Application& app, const content::StationMap& map,
                     match::World::SceneReferences& refs) {
    engine::Engine& engine = app.GetEngine();
    Node& world = *engine.CreateNode("World");
    // This must remain the first child made, since Build finds the screens' parent as
    // `world.Child(0)`.
    world.CreateChild("Screens");
    // One avatar is made for each spawn point, so the map sets how many there are. They are named
    // from one, slot 0 being "Player1", and start switched off. If one can't be made the loop
    // ends, leaving fewer avatars than spawn points.
    for (std::size_t slot = 0; slot < map.spawnPoints.size(); ++slot) {
        auto made = app.GetResources().Instantiate(match::AvatarPrefab::kPath, &world);
        if (!made)
            break;
        Node& avatar = *made.value();
        avatar.SetName("Player" + std::to_string(slot + 1));
        if (auto* controller = avatar.GetComponent<match::PlayerController>())
            controller->SetSpawnPosition(map.spawnPoints[slot]);
        avatar.SetActive(false);
    }
    Node& light = *world.CreateChild("CharacterLight");
    light.SetLocalPosition({0, 0, kLightZ});
    light.AddComponent<engine::Light2D>();
    // The light and the sensor below start switched off and are handed over through the
    // references.
    light.SetActive(false);
    refs.characterLight = &light;
    Node& sensor = *world.CreateChild("CharacterSensor");
    Trigger(sensor, map.avatar.sensorRadius);
    sensor.AddComponent<match::PlayerSensor>();
    sensor.SetActive(false);
    refs.characterSensor = &sensor;
    return world;
}

}  // namespace

match::World& StationScene::Build(engine::Application& app, const content::StationMap& map,
                                  MatchScreens::Kind screens) {
    engine::Engine& engine = app.GetEngine();
    RegisterDeadBody(app);
    match::World::SceneReferences refs;

    Node& camera = *engine.CreateNode("Main Camera");
    camera.AddComponent<engine::Camera>()->orthographicSize = kCameraSize;
    refs.virtualCamera = camera.AddComponent<engine::CameraFollow>();
    refs.mainCamera = &camera;

    // The walls go into the physics before any avatar, as on the server.
    Node& station = *engine.CreateNode("Station");
    auto& solids = *station.AddComponent<StationSolids>(map);
    BuildFloors(station, map);
    BuildWalls(station, map);
    refs.colliders = station.FindChild("Colliders");
    refs.boundary = station.FindChild("Boundary");
    BuildBlockersAndDoors(station, solids, map);
    refs.lobbyBlockers = station.FindChild("LobbyBlockers");
    refs.ventSystem = &BuildVents(station, map);
    refs.emergencyButton =
        &Usable(station, "EmergencyButton", map.emergencyButton, "button", kEmergencyColour);
    Node& wardrobe = Usable(station, "Wardrobe", map.wardrobe, "rounded", kWardrobeColour);
    wardrobe.AddComponent<match::WardrobeSensor>();
    Usable(station, "HighTechRadar", map.highTechRadar, "task", kRadarColour);
    Usable(station, "CameraScreen", map.cameraScreen, "task", kScreenColour);
    Node& blinks = *station.CreateChild("CameraBlinks");
    for (std::size_t n = 0; n < map.cameras.size(); ++n) {
        Node& blink = Place(blinks, "Camera" + std::to_string(n + 1), map.cameras[n].position);
        Picture(blink, "circle", {0.3f, 0.3f}, kBlinkColour, kPropOrder);
        // Starts dark. The references keep the map's order, so entry n belongs to camera n of the
        // map.
        blink.SetActive(false);
        refs.cameraBlinks.emplace_back(&blink);
    }

    refs.deadBodyTemplate = std::string(kDeadBodyPath);
    refs.ambience = std::string(audio::SoundClips::kGameAmbience);
    Node& world = BuildWorldNode(app, map, refs);
    // The task manager reads its rooms from its own children.
    Node* taskRooms =
        MatchScreens::Build(*world.Child(0), refs, screens, {&map, station.FindChild("Doors")});
    // Without a task manager, as when there is no window, the rooms go under a plain node of the
    // station, so that their triggers exist in both cases.
    BuildRooms(taskRooms ? *taskRooms : *station.CreateChild("Rooms"), map);
    // The component is added last because it takes the references by move; `refs` must not be used
    // after this.
    return *world.AddComponent<match::World>(std::move(refs));
}

}  // namespace vexor::app
