// The stand-in pause layer: the back key is its only control.
#include "Classes/play/PauseStandInLayer.h"

#include "Classes/play/PlayScene.h"

PauseStandInLayer* PauseStandInLayer::create() {
    auto* layer = new PauseStandInLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

void PauseStandInLayer::onBackKey() {
    if (PlayScene* scene = PlayScene::getCurrentScene()) scene->closePause();
}
