// Shared set-up of the action tests: a fresh director with a running scene, stepped by hand in
// frames of 1/60 s.
#pragma once

#include <gtest/gtest.h>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/core/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/headless/HeadlessEngine.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine::test {

inline constexpr float FRAME = 1.0f / 60.0f;

// A node that reports its destruction.
class TrackedNode : public Node {
  public:
    static RefPtr<TrackedNode> make(bool* destroyed) {
        auto node = RefPtr<TrackedNode>::adopt(new TrackedNode());
        node->mDestroyed = destroyed;
        return node;
    }
    ~TrackedNode() override {
        if (mDestroyed) *mDestroyed = true;
    }

  private:
    bool* mDestroyed = nullptr;
};

class TimeFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        mScene = Scene::create();
        director()->runWithScene(mScene.get());
        director()->step(0.0f);  // the scene enters: nodes added to it run
    }
    void TearDown() override {
        mScene = nullptr;
        mEngine.resetDirector();
    }

    static Director* director() { return Director::getInstance(); }
    static ActionManager* actions() { return director()->getActionManager(); }

    // A node on the running scene (so not paused), held by the scene and by the caller.
    RefPtr<Node> addNode() {
        RefPtr<Node> node = Node::create();
        mScene->addChild(node.get());
        return node;
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) director()->step(FRAME);
    }

    RefPtr<Scene> mScene;

  private:
    static HeadlessEngine::Config headlessConfig() {
        HeadlessEngine::Config config;
        config.manualClock = false;
        config.captureErrors = false;
        return config;
    }
    HeadlessEngine mEngine{headlessConfig()};
};

}  // namespace engine::test
