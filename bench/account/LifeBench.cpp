// What the lives cost each frame they are looked at: the recovery check on the server clock and a
// redraw of the life panel (five hearts and the countdown), both meant to stay under 5
// microseconds so a screen can redraw its panel every second without a thought.
#include <benchmark/benchmark.h>

#include <memory>

#include "Classes/account/GameUser.h"
#include "Classes/headless/HeadlessGame.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/core/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/LayoutReader.h"
#include "host/desktop/DesktopHostServices.h"

namespace {

HeadlessGame& environment() {
    static std::unique_ptr<HeadlessGame> env = [] {
        auto game = std::make_unique<HeadlessGame>(HeadlessGame::playConfig(568, "account-bench"));
        DesktopHostServices::install();
        return game;
    }();
    return *env;
}

// Three lives of five, a period under way: the panel counts down and the check has work to look
// at (but nothing due, so every iteration does the same).
GameUser* recoveringUser() {
    environment();
    GameUser* user = GameUser::getInstance();
    user->serverDate = "2026-12-24";
    user->serverTime = "18:00:00";
    user->serverTimeReceivedAt = MyHelpers::getCurrentTime();
    user->life = 3;
    user->recoverMaxLife = 5;
    user->lifeRecoverySec = 900;
    user->lifeRecoveryStartTime = static_cast<int>(user->getServerClock()) - 775;
    user->lifeSpending = false;
    return user;
}

void BM_CheckLifeRecovery(benchmark::State& state) {
    GameUser* user = recoveringUser();
    for (auto _ : state) {
        user->checkLifeRecovery();
        benchmark::DoNotOptimize(user->life);
    }
    if (user->life != 3) state.SkipWithError("a life was added: the check did other work");
}
BENCHMARK(BM_CheckLifeRecovery);

void BM_UpdateLifePanel(benchmark::State& state) {
    GameUser* user = recoveringUser();
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    engine::Node* root = MyHelpers::createNodeWithLayout("LifePanel", nullptr);
    engine::Node* panel = nullptr;
    if (root) {
        scene->addChild(root);
        for (engine::Node* child : root->getChildren()) {
            if (child->getName() == "lifePanel") panel = child;
        }
    }
    if (panel == nullptr) {
        state.SkipWithError("LifePanel has no lifePanel node");
        return;
    }
    engine::Director::getInstance()->advance(0.1f);
    for (auto _ : state) {
        user->updateLifePanel(panel);
        benchmark::DoNotOptimize(panel);
    }
    engine::Director::getInstance()->reset();
}
BENCHMARK(BM_UpdateLifePanel);

}  // namespace
