#pragma once

#include <map>
#include <span>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::match {

// The map's vents and their network, and the destination arrows of the vent
// the local player is in. It moves no one: the world carries out the moves
// the server answers. At most one vent's arrows are shown at a time.
class VentSystem final : public engine::Behaviour {
  public:
    // Vent number to the vent numbers reachable from it.
    using VentConnections = std::map<int, std::vector<int>>;

    // Starts with the station's network.
    VentSystem();

    // The parent of the vent objects: vent n is its child n - 1.
    void SetVents(engine::Node* vents) { m_Vents = vents; }

    // Null when there is no vent of that number.
    engine::Node* GetVent(int number) const;
    // Empty for an unknown vent; valid until the network is replaced.
    std::span<const int> GetDestinations(int number) const;
    void SetVentConnections(const VentConnections& connections);

    // Hides the arrows shown, then shows those of the vent, which becomes
    // the active one.
    void ShowDestinations(int number);
    void ShowDestinations(engine::Node& vent);
    // Hides the active vent's arrows and forgets it.
    void HideDestinations();
    // Hides the active vent's arrows but keeps it active; the argument names
    // the vent the caller believes active.
    void HideDestinations(int number);
    void HideDestinations(engine::Node& vent);

    // The vent whose arrows are shown, null when none.
    engine::Node* ActiveVent() const { return m_ActiveVent.Get(); }

  private:
    void SetPointersShown(bool shown) const;

    engine::Ref<engine::Node> m_Vents;
    engine::Ref<engine::Node> m_ActiveVent;
    VentConnections m_VentConnections;
};

}  // namespace vexor::match
