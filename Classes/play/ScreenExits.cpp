// The real screens behind the ways out of a stage.
#include "Classes/play/ScreenExits.h"

#include "Classes/play/PrePlayScene.h"
#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/MyHelpersScene.h"
#include "engine/scene/Scene.h"

namespace {

// Keeps one set of exit callbacks per thread and fills it with the real screen changes on first
// use. The class's inline calls go through hooks(), so a callback assigned through the returned
// reference serves later calls on that thread until resetHooks() puts the real ones back.
thread_local ScreenExits::Hooks tExitHooks;
thread_local bool tExitHooksSet = false;

ScreenExits::Hooks defaultExitHooks() {
    ScreenExits::Hooks hooks;
    hooks.prePlay = [](const GameLogicBase::StageInfo& stage) {
        PrePlayScene::replaceRunningScene(stage);
    };
    hooks.stageList = [](int gameId, int gameIndex) {
        AppliTopScene::replaceStageSelectScene(gameId, gameIndex);
    };
    hooks.top = [] {
        // When the title scene cannot be created, the running scene stays.
        if (engine::Scene* top = AppliTopScene::createScene()) MyHelpers::replaceScene(top);
    };
    return hooks;
}

}  // namespace

ScreenExits::Hooks& ScreenExits::hooks() {
    if (!tExitHooksSet) {
        tExitHooks = defaultExitHooks();
        tExitHooksSet = true;
    }
    return tExitHooks;
}

void ScreenExits::resetHooks() {
    tExitHooks = defaultExitHooks();
    tExitHooksSet = true;
}
