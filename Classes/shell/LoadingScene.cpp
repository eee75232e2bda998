// The loading overlay: its layout and animation, freezing the screen under it, and freezing it
// again after a popup over it has closed.
#include "Classes/shell/LoadingScene.h"

#include "Classes/shell/MyHelpers.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Scheduler.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/SpriteFrame.h"

LoadingScene* LoadingScene::create() {
    auto* layer = new LoadingScene();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

LoadingScene* LoadingScene::createLayer() {
    LoadingScene* layer = create();
    if (!layer) return nullptr;
    // Pausing the screen layer leaves its layout's buttons (siblings of the layer) listening:
    // the overlay takes every touch while it is up.
    auto* blocker = engine::EventListenerTouchOneByOne::create();
    blocker->setSwallowTouches(true);
    blocker->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    layer->getEventDispatcher()->addEventListenerWithSceneGraphPriority(blocker, layer);
    if (engine::Node* node = MyHelpers::createNodeWithLayout(LAYOUT_NAME, layer)) {
        MyHelpers::localizeStringAndFont(node);
        layer->addChild(node);
    }
    if (!layer->m_backBlack) engine::logError("LoadingScene: assertion failed: backBlack");
    if (!layer->m_loading) engine::logError("LoadingScene: assertion failed: loading");
    layer->onLoad();
    return layer;
}

bool LoadingScene::onAssignMember(engine::Ref*, const std::string& memberName, engine::Node* node) {
    if (memberName == "backBlack") {
        m_backBlack = node;
        return true;
    }
    if (memberName == "loading") {
        m_loading = dynamic_cast<engine::Sprite*>(node);
        return true;
    }
    return false;
}

LoadingScene* LoadingScene::findInstance(engine::Node* root) {
    for (engine::Node* node : MyHelpers::findByTagAll(root, TAG)) {
        if (auto* loading = dynamic_cast<LoadingScene*>(node)) return loading;
    }
    return nullptr;
}

std::string LoadingScene::frameFileName(int number) {
    return MyHelpers::formatString("loading%02d.png", number);
}

void LoadingScene::onLoad() {
    setTag(TAG);
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("02_Common.plist");
    if (!m_loading) return;
    engine::Vector<engine::SpriteFrame*> frames;
    for (int i = 1; i <= FRAME_COUNT; ++i) {
        const std::string name = frameFileName(i);
        engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(name);
        if (!texture) {
            engine::logError("LoadingScene: image \"%s\" not found", name.c_str());
            continue;
        }
        frames.pushBack(engine::SpriteFrame::create(texture));
    }
    if (frames.empty()) return;
    auto* animation = engine::Animation::createWithSpriteFrames(frames, FRAME_SECONDS);
    m_loading->runAction(engine::RepeatForever::create(engine::Animate::create(animation)));
}

void LoadingScene::startAnimation(engine::Node* parent) {
    if (!parent) {
        engine::logError("LoadingScene: no screen to show the overlay on");
        return;
    }
    MyHelpers::pauseAll(parent);
    parent->addChild(this);
    onLoad();
}

void LoadingScene::stopAnimation() {
    engine::RefPtr<LoadingScene> keep(this);
    engine::Director::getInstance()->getScheduler()->unscheduleAllForTarget(&mRefreezeTimer);
    if (engine::Node* parent = getParent()) MyHelpers::resumeAll(parent);
    removeFromParentAndCleanup(true);
}

void LoadingScene::removedPopup() {
    // The popup froze the overlay along with its screen, so the count runs on a timer of its own:
    // the popup shrinks away in 0.1 s and the screen is frozen again at 0.15 s.
    engine::Director::getInstance()->getScheduler()->scheduleOnce(
        [this](float) {
            if (engine::Node* parent = getParent()) MyHelpers::pauseAll(parent);
            MyHelpers::resumeAll(this);
        },
        &mRefreezeTimer, REFREEZE_DELAY, REFREEZE_KEY);
}

LoadingScene::~LoadingScene() {
    engine::Director::getInstance()->getScheduler()->unscheduleAllForTarget(&mRefreezeTimer);
}
