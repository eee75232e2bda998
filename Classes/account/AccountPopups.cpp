// The account's use of the shared popup widgets: the error popup queued over the running scene,
// the loading overlay found on it.
#include "Classes/account/AccountPopups.h"

#include "Classes/shell/ErrorScene.h"
#include "Classes/shell/LoadingScene.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"

namespace AccountPopups {

namespace {
engine::Scene* runningScene() {
    return engine::Director::getInstance()->getRunningScene();
}
}  // namespace

void showErrorPopup() {
    engine::Scene* scene = runningScene();
    ErrorScene* popup = scene ? ErrorScene::createLayer() : nullptr;
    if (popup == nullptr) {
        engine::logError("network error: no screen to show the error popup on");
        return;
    }
    MyHelpers::addPopupLayer(scene, popup);
    popup->onLoad();
}

void stopLoadingOverlay() {
    if (LoadingScene* overlay = LoadingScene::findInstance(runningScene())) {
        overlay->stopAnimation();
    }
}

void popupClosedOverLoading() {
    if (LoadingScene* overlay = LoadingScene::findInstance(runningScene())) {
        overlay->removedPopup();
    }
}

}  // namespace AccountPopups
