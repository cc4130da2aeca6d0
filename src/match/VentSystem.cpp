/*
 * Finds vent nodes and their destinations by number, and switches the arrow container of one
 * remembered vent on and off. Showing remembers the vent; the hide variant without an argument
 * forgets it, the two with an argument do not.
 */
#include "match/VentSystem.h"

#include "common/Log.h"
#include "match/Vent.h"

namespace vexor::match {

VentSystem::VentSystem()
    : m_VentConnections{{1, {2, 3}}, {2, {1, 3}},    {3, {1, 2}},    {4, {6}},
                        {5, {7}},    {6, {4}},       {7, {5}},       {8, {9}},
                        {9, {8}},    {10, {11, 12}}, {11, {10, 12}}, {12, {10, 11}},
                        {13, {14}},  {14, {13}},     {15, {16}},     {16, {15}}} {}

engine::Node* VentSystem::GetVent(int number) const {
    const engine::Node* vents = m_Vents.Get();
    // Vent 3 is child 2; numbers below 1 are refused before the subtraction could wrap to a huge
    // index.
    if (!vents || number < 1)
        return nullptr;
    return vents->Child(static_cast<std::size_t>(number - 1));
}

std::span<const int> VentSystem::GetDestinations(int number) const {
    const auto it = m_VentConnections.find(number);
    if (it == m_VentConnections.end())
        return {};
    return it->second;
}

void VentSystem::SetVentConnections(const VentConnections& connections) {
    m_VentConnections = connections;
}

void VentSystem::ShowDestinations(int number) {
    engine::Node* vent = GetVent(number);
    if (!vent) {
        Log::Warning("VentSystem", "no vent ", number, " to show the arrows of");
        HideDestinations();
        return;
    }
    ShowDestinations(*vent);
}

void VentSystem::ShowDestinations(engine::Node& vent) {
    // The old arrows must go before m_ActiveVent is overwritten, because SetPointersShown works on
    // that field alone.
    if (m_ActiveVent)
        HideDestinations();
    m_ActiveVent = &vent;
    SetPointersShown(true);
}

void VentSystem::HideDestinations() {
    if (!m_ActiveVent)
        return;
    SetPointersShown(false);
    m_ActiveVent.Reset();
}

void VentSystem::HideDestinations(int /*number*/) {
    SetPointersShown(false);
}

void VentSystem::HideDestinations(engine::Node& /*vent*/) {
    SetPointersShown(false);
}

void VentSystem::SetPointersShown(bool shown) const {
    engine::Node* vent = m_ActiveVent.Get();
    if (!vent)
        return;
    // Looked up, not created: a vent without arrows has no container to switch.
    if (engine::Node* pointers = vent->FindChild(Vent::kPointers))
        pointers->SetActive(shown);
}

}  // namespace vexor::match
