// The cost of one frame of the engine core: scheduler, actions, visit and (null) rendering,
// with a third of the nodes running actions, as on a busy play screen.
#include <benchmark/benchmark.h>

#include "engine/actions/Actions.h"
#include "engine/base/RefPtr.h"
#include "engine/core/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/headless/HeadlessEngine.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace engine {
namespace {

constexpr float FRAME = 1.0f / 60.0f;

// A running scene of `count` sprites in a grid, every third one moving back and forth for ever,
// and one 0.1 s repeat timer like the game's.
HeadlessEngine::Config benchConfig() {
    HeadlessEngine::Config config;
    config.manualClock = false;
    config.captureErrors = false;
    // Count what would be drawn without keeping every quad, as headless runs do.
    config.recordQuads = false;
    return config;
}

RefPtr<Scene> buildScene(int count) {
    Director* director = Director::getInstance();
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Texture2D> texture = Texture2D::create(32, 32);
    for (int i = 0; i < count; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture.get());
        sprite->setPosition(static_cast<float>(i % 40) * 8.0f, static_cast<float>(i / 40) * 8.0f);
        scene->addChild(sprite, i % 5);
    }
    director->runWithScene(scene.get());
    director->step(0.0f);
    int index = 0;
    for (Node* child : scene->getChildren()) {
        if (index++ % 3 != 0) continue;
        child->runAction(RepeatForever::create(Sequence::create(
            MoveBy::create(0.5f, Vec2(10, 0)), MoveBy::create(0.5f, Vec2(-10, 0)))));
    }
    scene->schedule([](float) {}, 0.1f, "tick");
    return scene;
}

void BM_DirectorStep(benchmark::State& state) {
    HeadlessEngine headless(benchConfig());
    const int count = static_cast<int>(state.range(0));
    RefPtr<Scene> scene = buildScene(count);
    Director* director = Director::getInstance();
    for (auto _ : state) director->step(FRAME);
    state.counters["actions"] =
        static_cast<double>(director->getActionManager()->getNumberOfRunningActions());
    state.SetComplexityN(count);
    scene = nullptr;
}
BENCHMARK(BM_DirectorStep)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

// The time side alone: scheduler and action manager, no visit.
void BM_SchedulerAndActions(benchmark::State& state) {
    HeadlessEngine headless(benchConfig());
    const int count = static_cast<int>(state.range(0));
    RefPtr<Scene> scene = buildScene(count);
    Director* director = Director::getInstance();
    for (auto _ : state) {
        director->getScheduler()->update(FRAME);
        director->getActionManager()->update(FRAME);
    }
    state.SetComplexityN(count);
    scene = nullptr;
}
BENCHMARK(BM_SchedulerAndActions)
    ->Arg(300)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

}  // namespace
}  // namespace engine
