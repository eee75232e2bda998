// The quit confirmation with its rectangle advertisement.
#include "Classes/shell/AdprofitAlert.h"

#include "Classes/shell/Constant.h"
#include "Classes/shell/MemberBinder.h"
#include "Classes/shell/MyHelpersScene.h"
#include "Classes/shell/Sound.h"
#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ControlButton.h"

// Builds the quit alert from its layout over a paused screen and, on an answer, removes it,
// resumes the screen and runs the chosen callback. The layout reader reaches the buttons and the
// ad area through onAssignMember and onResolveSelector, so they are bound before alert() uses
// them. The ad handle is static and shared between alerts: startAd fills it, onLoad shows it and
// close gives it up.
AdService::AdHandle AdprofitAlert::sAdHandle = AdService::NULL_HANDLE;

namespace {
void playOk() {
    Sound::getInstance()->playSE(Constant::SE::OK_L);
}
}  // namespace

AdprofitAlert* AdprofitAlert::alert(engine::Node* parent, const char* yesTitle, const char* noTitle,
                                    Callback onYes, Callback onNo) {
    if (parent == nullptr) return nullptr;
    AdprofitAlert* layer = create();
    if (layer == nullptr) return nullptr;
    engine::LayoutReader reader;
    engine::Node* root = reader.readNodeFromFile(LAYOUT_NAME, engine::LayoutOwner::of(layer));
    if (root == nullptr) {
        // The reader has logged why; an alert without buttons could never be closed.
        engine::logError("AdprofitAlert: layout \"%s\" could not be read: no alert shown",
                         LAYOUT_NAME);
        return nullptr;
    }
    // Pausing waits until the layout has been read, so a failed read leaves the parent running,
    // and comes before the layer is added, so the alert itself is not paused.
    MyHelpers::pauseAll(parent);
    layer->addChild(root);
    layer->mOnYes = std::move(onYes);
    layer->mOnNo = std::move(onNo);
    if (yesTitle != nullptr && layer->yesButton) {
        layer->yesButton->setTitleForState(yesTitle, engine::Control::State::NORMAL);
    }
    if (noTitle != nullptr && layer->noButton) {
        layer->noButton->setTitleForState(noTitle, engine::Control::State::NORMAL);
    }
    parent->addChild(layer);
    layer->onLoad();
    return layer;
}

AdprofitAlert* AdprofitAlert::alert(engine::Node* parent, Callback onYes, Callback onNo) {
    return alert(parent, nullptr, nullptr, std::move(onYes), std::move(onNo));
}

AdprofitAlert* AdprofitAlert::alert(engine::Node* parent, Callback onYes) {
    return alert(parent, nullptr, nullptr, std::move(onYes), nullptr);
}

void AdprofitAlert::startAd() {
    if (sAdHandle == AdService::NULL_HANDLE) sAdHandle = AdService::startRectangleAd();
}

void AdprofitAlert::onLoad() {
    if (adParent) {
        engine::Node* holder = adParent->getParent();
        // The position is in the holder's coordinates, while the ad is placed by world position.
        engine::Vec2 centre = holder != nullptr
                                  ? holder->convertToWorldSpace(adParent->getPosition())
                                  : adParent->getPosition();
        const engine::Size& content = adParent->getContentSize();
        engine::Size size(content.width * adParent->getScaleX(),
                          content.height * adParent->getScaleY());
        // The position counts as the centre of the area: centre (160, 240) with a scaled size of
        // 300 x 250 gives origin (10, 115).
        engine::Vec2 origin(centre.x - size.width * 0.5f, centre.y - size.height * 0.5f);
        startAd();
        AdService::showRectangleAd(sAdHandle, origin, size);
    } else {
        engine::logError("AdprofitAlert: layout \"%s\" has no \"adParent\": no advertisement",
                         LAYOUT_NAME);
    }
    playOk();
}

void AdprofitAlert::onClickYes(engine::Ref* /*sender*/) {
    // A second tap in the same frame must not answer (or sound) twice.
    if (mClosed) return;
    playOk();
    close(mOnYes);
}

void AdprofitAlert::onClickNo(engine::Ref* /*sender*/) {
    if (mClosed) return;
    playOk();
    close(mOnNo);
}

void AdprofitAlert::close(const Callback& answer) {
    if (mClosed) return;
    mClosed = true;
    // Removal drops the parent's hold on this layer, so this reference keeps it alive until the
    // callback has run.
    engine::RefPtr<AdprofitAlert> keepAlive(this);
    Callback callback = answer;
    // Read before the removal, because a detached node no longer has a parent to resume.
    engine::Node* parent = getParent();
    removeFromParentAndCleanup(true);
    MyHelpers::resumeAll(parent);
    if (callback) callback();
    keepAlive = nullptr;
    // From here on only static state is used, since the layer may be gone once keepAlive lets go.
    AdService::removeAd(sAdHandle);
    sAdHandle = AdService::NULL_HANDLE;
}

bool AdprofitAlert::onAssignMember(engine::Ref* /*target*/, const std::string& memberName,
                                   engine::Node* node) {
    const MemberBinder binder(LAYOUT_NAME, memberName, node);
    return binder.bind(yesButton, "yesButton") || binder.bind(noButton, "noButton") ||
           binder.bind(adParent, "adParent");
}

engine::LayoutHandler AdprofitAlert::onResolveSelector(const std::string& selectorName) {
    if (selectorName == "onClickYes") return [this](engine::Ref* s) { onClickYes(s); };
    if (selectorName == "onClickNo") return [this](engine::Ref* s) { onClickNo(s); };
    return nullptr;
}
