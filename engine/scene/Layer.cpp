// A full-screen container node.
#include "engine/scene/Layer.h"

#include "engine/core/Director.h"

namespace engine {

// create() returns an autoreleased layer that init() has sized to the Director's window size; if
// init() fails, the layer is released and nullptr returned.
Layer* Layer::create() {
    Layer* layer = new Layer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

Layer::Layer() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

bool Layer::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

}  // namespace engine
