#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "common/Result.h"

namespace vexor::engine {

class Engine;
class Node;

// Fills a freshly made root node of a prefab with children and components.
using PrefabBuilder = std::function<void(Node& root)>;

// Prefabs by resource path ("Popups/Generic").
class Resources {
  public:
    explicit Resources(Engine& engine) : _engine(engine) {}

    // Registering a path again replaces its builder.
    void Register(std::string path, PrefabBuilder builder);
    bool Has(std::string_view path) const;

    // A new node tree named after the last piece of the path, under `parent`
    // (null: a scene root) with local placement at the origin. Unknown
    // paths fail with a clear error and create nothing.
    Result<Node*> Instantiate(std::string_view path, Node* parent = nullptr);

  private:
    Engine& _engine;
    std::map<std::string, PrefabBuilder, std::less<>> _builders;
};

}  // namespace vexor::engine
