/*
 * Delays, drops, duplicates and reorders datagrams by drawing from a seeded generator. Send
 * settles the fate and due time of a datagram at once; Deliver only releases what is due. Buffers
 * move from the pool into the sorted queue and return after delivery.
 */
#include "net/channel/LossyLink.h"

#include <algorithm>

namespace vexor::net::game {

LossyLink::LossyLink(LinkConditions conditions, std::uint32_t seed)
    : _conditions(conditions), _random(seed) {}

double LossyLink::Chance() {
    // mt19937 output is standardised; the distributions are not.
    return static_cast<double>(_random() >> 8) / 16777216.0;
}

void LossyLink::Send(std::span<const std::uint8_t> bytes, double now) {
    ++_counters.sent;
    // The order of draws is part of what a seed reproduces: a dropped datagram uses one, others
    // four, or five when duplicated.
    if (Chance() < _conditions.dropRate) {
        ++_counters.dropped;
        return;
    }
    double due = now + _conditions.latency + Chance() * _conditions.jitter;
    if (Chance() < _conditions.reorderRate) {
        ++_counters.reordered;
        // With latency 0.1 and no jitter, one sent at 1.00 and held back 0.02 is due at 1.12,
        // behind one sent at 1.01 and due at 1.11.
        due += _conditions.reorderDelay;
    }
    Enqueue(bytes, due);
    if (Chance() < _conditions.duplicateRate) {
        ++_counters.duplicated;
        Enqueue(bytes, due + Chance() * (_conditions.jitter + _conditions.reorderDelay));
    }
}

void LossyLink::Enqueue(std::span<const std::uint8_t> bytes, double due) {
    Flight flight{due, _order++, {}};
    if (!_pool.empty()) {
        flight.bytes = std::move(_pool.back());
        _pool.pop_back();
    }
    flight.bytes.assign(bytes.begin(), bytes.end());
    const auto later = std::upper_bound(
        _inFlight.begin(), _inFlight.end(), flight, [](const Flight& a, const Flight& b) {
            return a.due < b.due || (a.due == b.due && a.order < b.order);
        });
    _inFlight.insert(later, std::move(flight));
}

std::size_t LossyLink::Deliver(double now, const Receiver& receive) {
    const auto end = std::find_if(_inFlight.begin(), _inFlight.end(),
                                  [now](const Flight& f) { return f.due > now; });
    // Move the due ones out first: `receive` may send on this link.
    _due.clear();
    std::move(_inFlight.begin(), end, std::back_inserter(_due));
    _inFlight.erase(_inFlight.begin(), end);
    // `receive` must not call Deliver on this link, which would clear the list being walked, nor
    // keep the span, whose buffer goes back to the pool.
    for (Flight& flight : _due) {
        ++_counters.delivered;
        receive(flight.bytes);
        _pool.push_back(std::move(flight.bytes));
    }
    const std::size_t count = _due.size();
    _due.clear();
    return count;
}

}  // namespace vexor::net::game
