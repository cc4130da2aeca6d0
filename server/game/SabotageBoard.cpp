/*
 * Decides when a sabotage may start, what it does to the other buttons, and when it ends. Callers
 * ask CanTrigger, then call Trigger, which either shuts doors with a reopening tick or starts the
 * single critical sabotage. Doors end through Advance; a critical one ends through the last Repair
 * or, if it has a countdown, through Advance. Buttons point into the catalogue, which must outlive
 * the board.
 */
#include "server/game/SabotageBoard.h"

#include <algorithm>

#include "server/game/Ticks.h"

namespace vexor::server::game {

SabotageBoard::SabotageBoard(const Catalogue& catalogue, int numVexors) : _numVexors(numVexors) {
    for (const auto& def : catalogue.sabotages)
        _buttons[def.id].def = &def;
}

void SabotageBoard::RearmAll(uint64_t now, uint64_t cooldown) {
    for (auto& [id, b] : _buttons) {
        // With one Vexor, a limited sabotage that was used once stays disarmed here, as 1 < 1
        // fails.
        b.armed = !b.def->limited || b.uses < _numVexors;
        b.readyAt = now + cooldown;
    }
    _hudArmed = true;
    _hudReadyAt = now + cooldown;
}

void SabotageBoard::GameStarted(uint64_t now, uint64_t cooldown) {
    RearmAll(now, cooldown);
}

void SabotageBoard::MeetingClosed(uint64_t now, uint64_t cooldown) {
    // A running critical sabotage keeps the buttons disarmed; FinishCritical re-arms them when it
    // ends.
    if (!_critical)
        RearmAll(now, cooldown);
}

bool SabotageBoard::CanTrigger(int id, uint64_t now) const {
    auto it = _buttons.find(id);
    // Shut doors need their own check, because RearmAll can set a readyAt earlier than their
    // reopening.
    if (it == _buttons.end() || _critical || DoorsClosed(id))
        return false;
    const auto& b = it->second;
    return b.armed && now >= b.readyAt && _hudArmed && now >= _hudReadyAt;
}

const SabotageDef& SabotageBoard::Trigger(int id, uint64_t now) {
    auto& own = _buttons.at(id);
    const auto& def = *own.def;
    own.armed = false;
    if (def.Door()) {
        uint64_t closedFor = Ticks(def.timeToComplete);
        own.armed = true;
        // The cooldown counts from the reopening: doors shut for 600 ticks with a cooldown of 300
        // are ready again at now + 900.
        own.readyAt = now + Ticks(def.timeToDisable) + closedFor;
        for (auto& [otherId, b] : _buttons) {
            if (otherId == id || b.def->Door())
                continue;
            if (b.readyAt > now) {
                // A cooldown that would run out while the doors are shut is stretched to their
                // reopening. At tick 1000 with doors shut for 600, a readyAt of 1200 becomes 1600,
                // while 1900 stays.
                if (b.readyAt - now < closedFor) {
                    b.readyAt = now + closedFor;
                    b.armed = true;
                }
            } else if (b.def->limited && b.uses > _numVexors) {
                b.armed = false;
            } else {
                b.readyAt = now + closedFor;
                b.armed = true;
            }
        }
        _doors[id] = now + closedFor;
        return def;
    }
    _critical = &def;
    if (def.limited)
        ++own.uses;
    for (auto& [otherId, b] : _buttons)
        b.armed = false;
    _hudArmed = false;
    _brokenPoints.clear();
    _criticalEnds.reset();
    if (def.HasRepairPoints())
        _brokenPoints.insert(def.tasks.begin(), def.tasks.end());
    // Energy and Control get a countdown even when they have repair points; other kinds with
    // repair points last until the final repair. The minimum of 1 puts the end after the current
    // tick.
    auto kind = def.Kind();
    if (kind == SabotageKind::Energy || kind == SabotageKind::Control || !def.HasRepairPoints()) {
        // Nothing to repair: it would never end on its own without a countdown.
        _criticalEnds = now + std::max<uint64_t>(Ticks(def.timeToComplete), 1);
    }
    return def;
}

bool SabotageBoard::OpenRepairPoint(int taskId) const {
    return _critical && _brokenPoints.count(taskId) > 0;
}

bool SabotageBoard::Repair(int taskId, uint64_t now) {
    if (!OpenRepairPoint(taskId))
        return false;
    _brokenPoints.erase(taskId);
    if (!_brokenPoints.empty())
        return false;
    FinishCritical(now);
    return true;
}

void SabotageBoard::FinishCritical(uint64_t now) {
    // Read first, since _critical is null after the next line.
    auto cooldown = Ticks(_critical->timeToDisable);
    _critical = nullptr;
    _criticalEnds.reset();
    _brokenPoints.clear();
    RearmAll(now, cooldown);
}

SabotageBoard::Expired SabotageBoard::Advance(uint64_t now) {
    Expired expired;
    for (auto it = _doors.begin(); it != _doors.end();) {
        if (it->second <= now) {
            expired.finished.push_back(_buttons.at(it->first).def);
            it = _doors.erase(it);
        } else {
            ++it;
        }
    }
    if (_critical && _criticalEnds && now >= *_criticalEnds) {
        if (_critical->Kind() == SabotageKind::Energy) {
            // The sabotage stays critical, so later calls report the meltdown again unless it is
            // repaired.
            expired.meltdown = true;
        } else {
            expired.finished.push_back(_critical);
            FinishCritical(now);
        }
    }
    return expired;
}

}  // namespace vexor::server::game
