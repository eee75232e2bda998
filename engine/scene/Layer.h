// A full-screen container for a screen's nodes; like a scene, its position is its bottom-left
// corner whatever its anchor.
#pragma once

#include "engine/scene/Node.h"

namespace engine {

class Layer : public Node {
  public:
    static Layer* create();

    Layer();
    bool init() override;
};

}  // namespace engine
