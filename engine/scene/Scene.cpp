// The root node of a screen.
#include "engine/scene/Scene.h"

#include "engine/core/Director.h"

namespace engine {

// Builds the root node of a screen at the window's size; ignoring the anchor for position makes
// setPosition place its bottom-left corner despite the middle anchor.
Scene* Scene::create() {
    Scene* scene = new Scene();
    if (scene->init()) {
        scene->autorelease();
        return scene;
    }
    scene->release();
    return nullptr;
}

Scene::Scene() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

bool Scene::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

}  // namespace engine
