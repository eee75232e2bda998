// The hand-over between two scenes, with its enter and exit order.
#include "engine/core/TransitionScene.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"

namespace engine {

// Acts as a scene of its own while one scene replaces another. Initialisation captures the running
// scene as the outgoing one. onEnter turns event dispatch off, tells the outgoing scene its exit
// has begun and enters the incoming one; update then counts time until finish asks the director to
// switch. onExit turns events back on, exits the outgoing scene if it still runs and tells the
// incoming one the transition is over.
TransitionScene* TransitionScene::create(float duration, Scene* scene) {
    auto* transition = new TransitionScene();
    if (transition->initWithDuration(duration, scene)) {
        transition->autorelease();
        return transition;
    }
    transition->release();
    return nullptr;
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    if (scene == nullptr) {
        logError("TransitionScene: no incoming scene");
        return false;
    }
    if (!Scene::init()) return false;
    mDuration = duration > 0 ? duration : 0;
    mInScene = scene;
    mOutScene = Director::getInstance()->getRunningScene();
    // With no running scene, an empty one takes the outgoing role, so later steps need no null
    // check.
    if (!mOutScene) mOutScene = Scene::create();
    if (mOutScene == mInScene) {
        logError("TransitionScene: incoming and outgoing scenes are the same");
        return false;
    }
    return true;
}

float TransitionScene::getProgress() const {
    // A zero duration counts as complete, which also avoids dividing by zero. Otherwise 0.5 s of a
    // 2 s transition gives 0.25.
    if (mDuration <= 0) return 1;
    float p = mElapsed / mDuration;
    return p < 0 ? 0 : (p > 1 ? 1 : p);
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    mSendCleanupToOutScene = Director::getInstance()->isSendCleanupToScene();
    getEventDispatcher()->setEnabled(false);
    mOutScene->onExitTransitionDidStart();
    mInScene->onEnter();
    scheduleUpdate();
}

void TransitionScene::update(float dt) {
    // Keeps finish, and so replaceScene, from running twice.
    if (mFinished) return;
    mElapsed += dt;
    if (mElapsed >= mDuration) finish();
}

void TransitionScene::finish() {
    mFinished = true;
    unscheduleUpdate();
    // The director swaps us for the incoming scene in this frame; our onExit completes the
    // hand-over.
    Director::getInstance()->replaceScene(mInScene.get());
}

void TransitionScene::onExit() {
    Scene::onExit();
    getEventDispatcher()->setEnabled(true);
    if (mOutScene->isRunning()) mOutScene->onExit();
    mInScene->onEnterTransitionDidFinish();
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    if (mSendCleanupToOutScene) mOutScene->cleanup();
}

void TransitionScene::visit(Renderer& renderer, const AffineTransform& parentTransform,
                            uint32_t parentFlags) {
    if (!isVisible()) return;
    drawScenes(renderer, parentTransform, parentFlags, getProgress());
}

void TransitionScene::drawScenes(Renderer& renderer, const AffineTransform& parentTransform,
                                 uint32_t parentFlags, float) {
    mInScene->visit(renderer, parentTransform, parentFlags);
}

}  // namespace engine
