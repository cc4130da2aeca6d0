/*
 * Reads an animator's JSON text into a controller and looks states up by name. FromJson goes
 * through the states, then the transitions, and checks the names they refer to at the end.
 * ReadState and ReadTransition report bad values as text, while missing keys and wrong types
 * surface as JSON exceptions; both end up as a failed Result, so a caller gets a complete
 * controller or an error message.
 */
#include "engine/anim/AnimatorController.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

namespace vexor::engine {
namespace {

using Json = nlohmann::json;

bool ValidTime(float value) {
    return std::isfinite(value) && value >= 0;
}

std::optional<ConditionMode> ModeFromName(std::string_view name) {
    if (name == "if")
        return ConditionMode::If;
    if (name == "ifNot")
        return ConditionMode::IfNot;
    if (name == "greater")
        return ConditionMode::Greater;
    if (name == "less")
        return ConditionMode::Less;
    if (name == "trigger")
        return ConditionMode::Trigger;
    return std::nullopt;
}

// Each reader returns an error text, empty on success.
std::string ReadState(const Json& json, AnimatorState& state) {
    // at() throws when the key is missing, which makes the name mandatory; value() falls back to
    // its default for a missing key but still throws on a wrong type. FromJson catches both.
    state.name = json.at("name").get<std::string>();
    state.length = json.value("length", 1.0f);
    state.loop = json.value("loop", false);
    state.speed = json.value("speed", 1.0f);
    if (state.name.empty())
        return "a state has no name";
    if (!ValidTime(state.length))
        return "state '" + state.name + "' has a bad length";
    if (!ValidTime(state.speed))
        return "state '" + state.name + "' has a bad speed";
    for (const Json& event : json.value("events", Json::array())) {
        AnimationEvent parsed{event.at("time").get<float>(), event.at("name").get<std::string>()};
        if (!ValidTime(parsed.time))
            return "an event of '" + state.name + "' has a bad time";
        state.events.push_back(std::move(parsed));
    }
    return {};
}

std::string ReadTransition(const Json& json, AnimatorTransition& transition) {
    transition.from = json.value("from", std::string());
    transition.to = json.at("to").get<std::string>();
    // The presence of the key turns the wait on, so an explicit exitTime of 1 differs from leaving
    // it out: the first waits for the state to play through, the second does not wait.
    transition.hasExitTime = json.contains("exitTime");
    transition.exitTime = json.value("exitTime", 1.0f);
    if (!std::isfinite(transition.exitTime))
        return "a transition has a bad exit time";
    for (const Json& condition : json.value("conditions", Json::array())) {
        const auto mode = ModeFromName(condition.at("mode").get<std::string>());
        if (!mode)
            return "unknown condition mode '" + condition.at("mode").get<std::string>() + "'";
        transition.conditions.push_back({condition.at("parameter").get<std::string>(), *mode,
                                         condition.value("threshold", 0.0f)});
    }
    return {};
}

}  // namespace

// The result points into states and stays valid only while that vector is neither changed nor
// destroyed.
const AnimatorState* AnimatorController::Find(std::string_view name) const {
    for (const AnimatorState& state : states) {
        if (state.name == name)
            return &state;
    }
    return nullptr;
}

Result<AnimatorController> AnimatorController::FromJson(std::string_view text) {
    using Out = Result<AnimatorController>;
    // The last argument turns parse exceptions off; malformed text yields a discarded value,
    // tested next.
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return Out::Fail("animator: not a JSON object");
    AnimatorController controller;
    try {
        controller.defaultState = json.value("default", std::string());
        std::set<std::string, std::less<>> names;
        // A missing "states" key throws and fails the read, but an empty array is accepted and
        // gives a controller with nothing to play.
        for (const Json& item : json.at("states")) {
            AnimatorState state;
            if (auto error = ReadState(item, state); !error.empty())
                return Out::Fail("animator: " + error);
            // The name is recorded before the state is moved into the controller, as the move may
            // leave it empty.
            if (!names.insert(state.name).second) {
                return Out::Fail("animator: state '" + state.name + "' appears twice");
            }
            controller.states.push_back(std::move(state));
        }
        for (const Json& item : json.value("transitions", Json::array())) {
            AnimatorTransition transition;
            if (auto error = ReadTransition(item, transition); !error.empty()) {
                return Out::Fail("animator: " + error);
            }
            controller.transitions.push_back(std::move(transition));
        }
    } catch (const Json::exception& error) {
        return Out::Fail(std::string("animator: ") + error.what());
    }
    // Names are checked once everything is read, because the default is read before any state is
    // known.
    auto known = [&](const std::string& name) { return controller.Find(name) != nullptr; };
    if (!controller.defaultState.empty() && !known(controller.defaultState)) {
        return Out::Fail("animator: unknown default state '" + controller.defaultState + "'");
    }
    for (const auto& transition : controller.transitions) {
        // An empty source is allowed as "any state". An empty target fails, since ReadState
        // refuses states without a name.
        if ((!transition.from.empty() && !known(transition.from)) || !known(transition.to)) {
            return Out::Fail("animator: a transition names an unknown state");
        }
    }
    return Out::Ok(std::move(controller));
}

}  // namespace vexor::engine
