// The real screens behind the ways out of a stage.
#include "Classes/play/ScreenExits.h"

#include "Classes/play/PrePlayScene.h"
#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/MyHelpersScene.h"
#include "engine/scene/Scene.h"

namespace {

thread_local ScreenExits::Hooks tHooks;
thread_local bool tHooksSet = false;

ScreenExits::Hooks defaultHooks() {
    ScreenExits::Hooks hooks;
    hooks.prePlay = [](const GameLogicBase::StageInfo& stage) {
        PrePlayScene::replaceRunningScene(stage);
    };
    hooks.stageList = [](int gameId, int gameIndex) {
        AppliTopScene::replaceStageSelectScene(gameId, gameIndex);
    };
    hooks.top = [] {
        if (engine::Scene* top = AppliTopScene::createScene()) MyHelpers::replaceScene(top);
    };
    return hooks;
}

}  // namespace

ScreenExits::Hooks& ScreenExits::hooks() {
    if (!tHooksSet) {
        tHooks = defaultHooks();
        tHooksSet = true;
    }
    return tHooks;
}

void ScreenExits::resetHooks() {
    tHooks = defaultHooks();
    tHooksSet = true;
}
