#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/Math.h"
#include "core/EventData.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
class Node;
}

namespace vexor::hud {

// The waiting room's player list: one card per player of the match (number,
// colour, name), kept current from "g-pj", "g-pd" and
// "g-pc". The host sees a kick button on every other player's card; the
// server decides a kick and announces it as "g-pd", which removes the card,
// so a kick it refuses leaves the card in place and the button comes back.
class PlayerListUI final : public engine::Behaviour {
  public:
    static constexpr std::string_view kResourcePath = "Screens/PlayerListUI";
    static constexpr float kShowSeconds = 0.2f;
    static constexpr float kHideSeconds = 0.4f;
    static constexpr float kOffscreenX = 1000;
    // The server stays silent on a kick it refuses.
    static constexpr float kKickAnswerSeconds = 3;

    // The panel on `root`: title, close control and the card container.
    static void BuildPrefab(engine::Node& root);

    void AddPlayer(int id, std::string_view playerName, int colorIndex);
    void SetPlayerColor(int id, int colorIndex);
    // The kick button: asks the server to remove player `id`. Refused for
    // the local player and for anyone but the host.
    void RemovePlayer(int id);
    void Hide();

    // The card of player `id`, null when there is none.
    engine::Node* Card(int id) const;
    // The kick button of a card (child 1, its child 1).
    static engine::Node* KickButton(engine::Node& card);
    std::size_t CardCount() const { return _list.size(); }

  protected:
    void Awake() override;
    void OnEnable() override;
    // The match names a new host without an event: the buttons follow.
    void Update() override;
    void OnDestroy() override;

  private:
    struct Entry {
        engine::Ref<engine::Node> card;
        std::string name;
        int colorIndex = 0;
        bool kickPending = false;
    };

    void OnPlayerJoin(const core::EventDataPtr& data);
    void OnPlayerDisconnect(const core::EventDataPtr& data);
    void OnPlayerColorChanged(const core::EventDataPtr& data);
    void Subscribe(bool listen);
    void Forget(int id);
    void Layout();
    void RefreshKickButtons();
    bool MayKick(int id) const;
    static void ShowColour(engine::Node& card, const Entry& entry);

    engine::Ref<engine::Node> _playerList;
    Vec2 _startPosition;
    std::map<int, Entry> _list;
    std::vector<int> _order;  // card order, as the players came
    bool _hostShown = false;  // whether the buttons were last drawn for the host
};

}  // namespace vexor::hud
