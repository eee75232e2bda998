// The network-error popup: its layout, the sound it opens with and the two ways it closes.
#include "Classes/shell/ErrorScene.h"

#include "Classes/shell/Constant.h"
#include "Classes/shell/LoadingScene.h"
#include "Classes/shell/LocalizedString.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyUserDefault.h"
#include "Classes/shell/Sound.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"

// Builds the error popup from its layout and fills, shows and closes it. While the layout is read,
// the layer itself receives the two labels and supplies the OK handler, so texts can be replaced
// only once createLayer() has returned. The save-problem variant reuses the same layout with other
// texts. OK then closes along one of two paths, depending on whether a callback was set.
ErrorScene* ErrorScene::create() {
    auto* layer = new ErrorScene();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

ErrorScene* ErrorScene::createLayer() {
    ErrorScene* layer = create();
    if (!layer) return nullptr;
    if (engine::Node* node = MyHelpers::createNodeWithLayout(LAYOUT_NAME, layer)) {
        MyHelpers::localizeStringAndFont(node);
        layer->addChild(node);
    }
    return layer;
}

void ErrorScene::onLoad() {
    Sound::getInstance()->playSE(Constant::SE::OK_L);
}

ErrorScene* ErrorScene::createSaveProblemLayer() {
    ErrorScene* layer = createLayer();
    if (layer) {
        // These replace the texts the layout brought, after createLayer() has localized them, so
        // they are localized here.
        layer->setTexts(localizedString("保存エラー"),
                        localizedString("この端末に進み具合を保存できません。\n"
                                        "空き容量を確かめてください。"));
    }
    return layer;
}

void ErrorScene::showSaveProblemIfAny(engine::Node* scene) {
    // Checked before takeSaveProblem(), so a call without a scene leaves the problem to be
    // reported later.
    if (!scene) return;
    std::string reason;
    if (!MyUserDefault::getInstance()->takeSaveProblem(&reason)) return;
    ErrorScene* popup = createSaveProblemLayer();
    if (!popup) return;
    engine::logInfo("progress cannot be saved (%s): the player is told", reason.c_str());
    MyHelpers::addPopupLayer(scene, popup);
    popup->onLoad();
}

void ErrorScene::setTexts(const std::string& title, const std::string& message) {
    // A label stays null when the layout could not be built or its node is not a Label; its text
    // is then skipped.
    if (m_titleLabel) m_titleLabel->setString(title);
    if (m_messageLabel) m_messageLabel->setString(message);
}

bool ErrorScene::onAssignMember(engine::Ref*, const std::string& memberName, engine::Node* node) {
    if (memberName == "titleLabel") {
        m_titleLabel = dynamic_cast<engine::Label*>(node);
        return m_titleLabel != nullptr;
    }
    if (memberName == "messageLabel") {
        m_messageLabel = dynamic_cast<engine::Label*>(node);
        return m_messageLabel != nullptr;
    }
    return false;
}

engine::LayoutHandler ErrorScene::onResolveSelector(const std::string& selectorName) {
    if (selectorName == "onClickOK") return [this](engine::Ref* sender) { onClickOK(sender); };
    return nullptr;
}

void ErrorScene::onClickOK(engine::Ref*) {
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    if (mOKCallback) {
        // Removal may drop the last other reference; this one keeps the popup alive until the
        // callback returns.
        engine::RefPtr<ErrorScene> keep(this);
        // A copy, so the callback may call setOKCallback() without destroying the function being
        // run.
        std::function<void()> callback = mOKCallback;
        removeFromParentAndCleanup(true);
        callback();
        return;
    }
    MyHelpers::removePopupLayer(this);
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    // With no LoadingScene in the running scene, there is nothing to notify.
    if (LoadingScene* loading = LoadingScene::findInstance(running)) loading->removedPopup();
}
