// The popup queue, layout-built screens and popups, the scene switch and tree-wide helpers.
#include <algorithm>

#include "Classes/shell/MyBaseScene.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/LayoutReader.h"

namespace MyHelpers {

thread_local std::vector<PopupEntry> mPopups;

namespace {

constexpr float POPUP_SMALL_SCALE = 0.7f;
constexpr float POPUP_BIG_SCALE = 1.2f;
// Marks the shrink of a closing popup, so a second close of the same popup is not started.
constexpr int POPUP_CLOSE_ACTION_TAG = 0x504f50;

// The panel the open and close animations scale: the second child of the popup's first child.
engine::Node* popupPanel(engine::Node* popup) {
    if (popup->getChildrenCount() < 1) return nullptr;
    engine::Node* root = popup->getChildren().at(0);
    if (root->getChildrenCount() < 2) return nullptr;
    return root->getChildren().at(1);
}

// The node a popup over `parent` freezes: the whole scene for a screen layer.
engine::Node* pauseTargetFor(engine::Node* parent) {
    if (!parent) return nullptr;
    return parent->getParent() ? parent->getParent() : parent;
}

void showPopup(engine::Node* parent, engine::Node* popup) {
    pauseAll(pauseTargetFor(parent));
    engine::Node* panel = popupPanel(popup);
    if (panel) panel->setScale(POPUP_SMALL_SCALE);
    parent->addChild(popup);
    if (!panel) {
        // Shown without its pop so it can still be used and closed.
        engine::logError(
            "popup: the layout has no panel (second child of its root); shown "
            "without animation");
        return;
    }
    panel->runAction(engine::Sequence::create(engine::ScaleTo::create(0.1f, POPUP_BIG_SCALE),
                                              engine::ScaleTo::create(0.05f, 1.0f)));
}

// Drops the queue's entry for `popup` (the first one in normal use). Answers whether there was
// one; the entry's references go with it.
bool dropFromQueue(engine::Node* popup) {
    auto it = std::find_if(mPopups.begin(), mPopups.end(),
                           [popup](const PopupEntry& entry) { return entry.popup == popup; });
    if (it == mPopups.end()) return false;
    mPopups.erase(it);
    return true;
}

void finishClose(const engine::RefPtr<engine::Node>& popup, const std::function<void()>& callback) {
    // Only the popup on screen hands over to the next one: closing one that was never queued
    // (or still waits) must not show the popup already on screen a second time.
    const bool wasOnScreen = !mPopups.empty() && mPopups.front().popup == popup.get();
    dropFromQueue(popup.get());
    if (engine::Node* parent = popup->getParent()) {
        resumeAll(pauseTargetFor(parent));
        popup->removeFromParentAndCleanup(true);
    }
    if (!mPopups.empty()) {
        PopupEntry next = mPopups.front();
        if (wasOnScreen) {
            showPopup(next.parent.get(), next.popup.get());
        } else if (next.popup->getParent()) {
            // The queued popup is still up: its screen stays frozen under it.
            pauseAll(pauseTargetFor(next.parent.get()));
            resumeAll(next.popup.get());
        }
    }
    if (callback) callback();
}

}  // namespace

engine::Scene* createSceneWithLayout(const std::string& layout, engine::Ref* owner) {
    engine::LayoutReader reader;
    return reader.readSceneFromFile(layout, owner);
}

engine::Node* createNodeWithLayout(const std::string& layout, engine::Ref* owner) {
    engine::LayoutReader reader;
    return reader.readNodeFromFile(layout, owner);
}

void addPopupLayer(engine::Node* parent, engine::Node* popup) {
    if (!parent || !popup) {
        engine::logError("addPopupLayer: %s is null; nothing queued", parent ? "popup" : "parent");
        return;
    }
    bool wasEmpty = mPopups.empty();
    mPopups.push_back({parent, popup});
    if (wasEmpty) showPopup(parent, popup);
}

void removePopupLayer(engine::Node* popup, std::function<void()> callback) {
    if (!popup) return;
    engine::RefPtr<engine::Node> keep(popup);
    engine::Node* panel = popupPanel(popup);
    if (!panel) {
        finishClose(keep, callback);
        return;
    }
    if (panel->getActionByTag(POPUP_CLOSE_ACTION_TAG)) return;  // already closing
    panel->stopAllActions();
    auto* close = engine::Sequence::create(engine::ScaleTo::create(0.1f, POPUP_SMALL_SCALE),
                                           engine::CallFunc::create([keep, callback] {
                                               // Removing the popup stops this very action and
                                               // frees its captures: work on copies.
                                               engine::RefPtr<engine::Node> popupCopy = keep;
                                               std::function<void()> callbackCopy = callback;
                                               finishClose(popupCopy, callbackCopy);
                                           }));
    close->setTag(POPUP_CLOSE_ACTION_TAG);
    panel->runAction(close);
}

void removePopupLayer(engine::Node* popup) {
    if (!popup) {
        if (mPopups.empty()) return;
        popup = mPopups.front().popup.get();
    }
    removePopupLayer(popup, nullptr);
}

void removePopupLayerNoAnime(engine::Node* popup, bool resume) {
    if (!popup) return;
    engine::RefPtr<engine::Node> keep(popup);
    dropFromQueue(popup);
    engine::Node* parent = popup->getParent();
    if (resume && parent) resumeAll(pauseTargetFor(parent));
    popup->removeFromParentAndCleanup(true);
}

void cancelPopupLayer() {
    mPopups.clear();
}

bool canAddPopupScene(engine::Scene* scene) {
    if (!scene || scene->getChildrenCount() == 0) return false;
    auto* screen = dynamic_cast<MyBaseScene*>(scene->getChildren().back());
    return screen && !screen->isExistNativeView();
}

void replaceScene(engine::Scene* scene) {
    cancelPopupLayer();
    engine::Director::getInstance()->replaceScene(scene);
    removeUnusedSpriteFrame();
}

void pauseAll(engine::Node* node) {
    if (!node) return;
    node->pause();
    for (engine::Node* child : node->getChildren()) pauseAll(child);
}

void resumeAll(engine::Node* node) {
    if (!node) return;
    node->resume();
    for (engine::Node* child : node->getChildren()) resumeAll(child);
}

namespace {
void collectByTag(engine::Node* node, int tag, engine::Vector<engine::Node*>& out) {
    for (engine::Node* child : node->getChildren()) {
        if (child->getTag() == tag) out.pushBack(child);
        collectByTag(child, tag, out);
    }
}
}  // namespace

engine::Vector<engine::Node*> findByTagAll(engine::Node* root, int tag) {
    engine::Vector<engine::Node*> out;
    if (root) collectByTag(root, tag, out);
    return out;
}

}  // namespace MyHelpers
