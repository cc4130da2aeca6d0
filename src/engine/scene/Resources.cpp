/*
 * Keeps prefab builders in a map keyed by path, and instantiates one by creating a root node
 * through the engine and letting the builder fill it in.
 */
#include "engine/scene/Resources.h"

#include "common/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"

namespace vexor::engine {

void Resources::Register(std::string path, PrefabBuilder builder) {
    _builders[std::move(path)] = std::move(builder);
}

bool Resources::Has(std::string_view path) const {
    return _builders.contains(path);
}

Result<Node*> Resources::Instantiate(std::string_view path, Node* parent) {
    const auto it = _builders.find(path);
    if (it == _builders.end()) {
        Log::Error("engine", "no resource at '", path, "'");
        return Result<Node*>::Fail("unknown resource '" + std::string(path) + "'");
    }
    const PrefabBuilder builder = it->second;  // a copy: the builder may register more
    // "Popups/Generic" names the root "Generic"; a path without a slash is used whole.
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    Node* root = _engine.CreateNode(std::string(name), parent);
    // An empty builder is accepted and leaves a bare root.
    if (builder)
        builder(*root);
    return Result<Node*>::Ok(root);
}

}  // namespace vexor::engine
