// The message popup and its two buttons.
#include "Classes/account/MessageScene.h"

#include "Classes/account/AccountPopups.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/MemberBinder.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/Sound.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/media/TextureCache.h"
#include "engine/scene/Scene.h"

// Builds the message popup, lets the opener fill it and reports the pressed button through
// completion. createLayer records the layout's font size, text box and picture edge, and onLoad
// and showPicture work from those originals. The opener calls showOnRunningScene, then sets the
// picture, okOnly and completion as needed, and calls onLoad last, since that reads the final
// title and okOnly once. Both buttons end in close unless okOnly is set; close removes the popup
// and runs completion from the removal's callback.
MessageScene* MessageScene::create() {
    auto* layer = new MessageScene();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

MessageScene* MessageScene::createLayer() {
    MessageScene* layer = create();
    if (layer == nullptr) return nullptr;
    engine::Node* node = MyHelpers::createNodeWithLayout(LAYOUT_NAME, layer);
    if (node == nullptr) return nullptr;  // the reader has logged why
    MyHelpers::localizeStringAndFont(node);
    layer->addChild(node);
    // A missing member is logged but does not stop the popup from being returned, which is why the
    // other methods test each bound pointer before using it.
    const std::pair<const char*, bool> required[] = {
        {"titleLabel", layer->mTitleLabel.get() != nullptr},
        {"detailLabel", layer->mDetailLabel.get() != nullptr},
        {"image", layer->mImage.get() != nullptr},
        {"closeButton", layer->mCloseButton.get() != nullptr}};
    for (const auto& [name, bound] : required) {
        if (!bound) engine::logError("%s: assertion failed: no member \"%s\"", LAYOUT_NAME, name);
    }
    if (layer->mTitleLabel) layer->mTitleFontSize = layer->mTitleLabel->getSystemFontSize();
    if (layer->mDetailLabel) {
        layer->mDetailPosition = layer->mDetailLabel->getPosition();
        layer->mDetailDimensions = layer->mDetailLabel->getDimensions();
    }
    // The picture's room as the layout reserves it (before any picture sets its own size).
    if (layer->mImage) {
        // Adding half the height to y gives the top edge for a node placed by its centre: y 300
        // and height 200 give 400.
        layer->mPictureTop =
            layer->mImage->getPositionY() + layer->mImage->getContentSize().height * 0.5f;
    }
    return layer;
}

bool MessageScene::onAssignMember(engine::Ref*, const std::string& memberName, engine::Node* node) {
    const MemberBinder binder(LAYOUT_NAME, memberName, node);
    // The chain stops at the first bind that returns true, so a name is offered to the remaining
    // members only while none has taken it.
    return binder.bind(mTitleBack, "titleBack") || binder.bind(mOKButton, "okButton") ||
           binder.bind(mTitleLabel, "titleLabel") || binder.bind(mDetailLabel, "detailLabel") ||
           binder.bind(mImage, "image") || binder.bind(mCloseButton, "closeButton");
}

engine::LayoutHandler MessageScene::onResolveSelector(const std::string& selectorName) {
    if (selectorName == "onClickOK") return [this](engine::Ref*) { onClickOK(); };
    if (selectorName == "onClickClose") return [this](engine::Ref*) { onClickClose(); };
    return {};
}

void MessageScene::onLoad() {
    if (mTitleLabel) {
        const size_t bytes = mTitleLabel->getString().size();
        // The length is in bytes, not characters. In UTF-8 a kana takes three, so 7 of them (21
        // bytes) already get the 0.9 size and 11 (33 bytes) the 0.7 size.
        if (bytes > LONG_TITLE) {
            mTitleLabel->setSystemFontSize(mTitleFontSize * 0.7f);
        } else if (bytes > MEDIUM_TITLE) {
            mTitleLabel->setSystemFontSize(mTitleFontSize * 0.9f);
        }
    }
    if (okOnly && mCloseButton) mCloseButton->setVisible(false);
    // A message without a title (the update prompt) shows no empty ribbon.
    if (mTitleBack && mTitleLabel) mTitleBack->setVisible(!mTitleLabel->getString().empty());
    Sound::getInstance()->playSE(Constant::SE::OK_L);
}

void MessageScene::onClickOK() {
    // In this mode each press runs completion again, as the popup stays and the callback is not
    // cleared, so the callback has to cope with repeated calls.
    if (okOnly) {
        // The update prompt stays: the only way on is the store.
        if (completion) completion(true);
        return;
    }
    close(true);
}

void MessageScene::onClickClose() {
    close(false);
}

MessageScene* MessageScene::showOnRunningScene(const std::string& title, const std::string& body) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        engine::logError("message: no screen to show \"%s\" on", title.c_str());
        return nullptr;
    }
    MessageScene* popup = createLayer();
    if (popup == nullptr) return nullptr;
    if (popup->mTitleLabel) popup->mTitleLabel->setString(title);
    if (popup->mDetailLabel) popup->mDetailLabel->setString(body);
    // The text starts out with the picture's room added; a later successful setPictureFile puts it
    // back in its layout place.
    popup->showPicture(false);
    MyHelpers::addPopupLayer(scene, popup);
    return popup;
}

bool MessageScene::setPictureFile(const std::string& path, float scale) {
    if (!mImage) return false;
    engine::TextureCache* textures = engine::TextureCache::getInstance();
    // The file is rewritten for every message: never show the last one's picture.
    textures->removeTextureForKey(path);
    engine::Texture2D* texture = textures->addImage(path);
    if (texture == nullptr) return false;
    mImage->setTexture(texture);
    mImage->setScale(scale);
    showPicture(true);
    return true;
}

void MessageScene::onBackKey() {
    if (okOnly) return;
    onClickClose();
}

void MessageScene::showPicture(bool shown) {
    if (mImage) mImage->setVisible(shown);
    if (!mDetailLabel) return;
    // Without an image member mPictureTop was never measured and is still 0, so the text keeps its
    // layout box here too.
    if (shown || !mImage) {
        mDetailLabel->setPosition(mDetailPosition);
        mDetailLabel->setDimensions(mDetailDimensions);
        return;
    }
    // From the picture's top edge down to the text's bottom edge.
    const float top = mPictureTop;
    // With mPictureTop at 400 and a text box centred on y 100 with height 80, bottom is 60; the
    // box becomes 340 high, centred on 230.
    const float bottom = mDetailPosition.y - mDetailDimensions.height * 0.5f;
    mDetailLabel->setPosition(engine::Vec2(mDetailPosition.x, (top + bottom) * 0.5f));
    mDetailLabel->setDimensions(mDetailDimensions.width, top - bottom);
}

void MessageScene::close(bool accepted) {
    // The closure holds a reference so that completion can still be read once the popup has been
    // taken off the screen.
    engine::RefPtr<MessageScene> keep(this);
    MyHelpers::removePopupLayer(this, [keep, accepted] {
        if (keep->completion) {
            // Calling a copy keeps the running function alive even if it assigns a new completion
            // to the popup.
            Completion done = keep->completion;
            done(accepted);
        }
        AccountPopups::popupClosedOverLoading();
    });
}
