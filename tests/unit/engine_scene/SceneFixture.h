// Shared set-up of the scene-graph tests: a fresh director on a manual clock, and nodes that
// write their stage hooks to a log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/headless/HeadlessEngine.h"
#include "engine/scene/Scene.h"

namespace engine::test {

using HookLog = std::vector<std::string>;

// Adds "<name>.<hook>" to the log for each stage hook, then does the normal work.
template <class Base>
class Logged : public Base {
  public:
    static Logged* create(const std::string& name, HookLog* log) {
        auto* node = new Logged();
        node->init();
        node->setName(name);
        node->mLog = log;
        node->autorelease();
        return node;
    }
    void onEnter() override {
        record("onEnter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        record("onEnterTransitionDidFinish");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        record("onExitTransitionDidStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override {
        record("onExit");
        Base::onExit();
    }
    void cleanup() override {
        record("cleanup");
        Base::cleanup();
    }

  private:
    void record(const char* hook) {
        if (mLog) mLog->push_back(this->getName() + "." + hook);
    }
    HookLog* mLog = nullptr;
};

class SceneTest : public ::testing::Test {
  protected:
    void TearDown() override { mEngine.resetDirector(); }
    Director* director() { return Director::getInstance(); }
    // Runs `scene` and steps one frame so it is on stage.
    void show(Scene* scene) {
        director()->runWithScene(scene);
        director()->step(1.0f / 60);
    }

    // Outlives the scenes torn down in TearDown and with the engine, which still log their exit.
    HookLog log;
    HeadlessEngine mEngine{headlessConfig()};
    ManualClock& mClock = mEngine.clock();

  private:
    static HeadlessEngine::Config headlessConfig() {
        HeadlessEngine::Config config;
        config.captureErrors = false;
        return config;
    }
};

}  // namespace engine::test
