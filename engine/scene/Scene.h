// The root of what the director shows: a node the size of the design area whose position is its
// bottom-left corner.
#pragma once

#include "engine/scene/Node.h"

namespace engine {

class Scene : public Node {
  public:
    static Scene* create();

    Scene();
    bool init() override;
};

}  // namespace engine
