// Picture menu items: which picture shows in which state.
#include "engine/ui/MenuItemSprite.h"

namespace engine {

// Keeps up to three picture children and shows the one that fits the enabled and selected flags.
// Every change of a picture or a flag ends in updateImagesVisibility(), which asks getShownImage()
// for the choice and hides the rest.
MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       Callback callback) {
    auto* item = new MenuItemSprite();
    item->initWithNormalSprite(normal, selected, disabled, std::move(callback));
    item->autorelease();
    return item;
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled,
                                          Callback callback) {
    if (!initWithCallback(std::move(callback))) return false;
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

void MenuItemSprite::replaceImage(RefPtr<Node>& slot, Node* image) {
    // Setting the same picture again must not remove it and add it back.
    if (slot.get() == image) return;
    // The old picture has to leave the children before the slot forgets it, or it would stay on
    // screen unmanaged.
    if (slot) removeChild(slot.get(), true);
    slot = image;
    if (image) {
        image->setAnchorPoint(Vec2(0, 0));
        image->setPosition(Vec2(0, 0));
        addChild(image);
    }
    updateImagesVisibility();
}

void MenuItemSprite::setNormalImage(Node* image) {
    replaceImage(mNormal, image);
    // Runs even when the picture is unchanged, so it also picks up a new size of the same node.
    setContentSize(image ? image->getContentSize() : Size::ZERO);
}
void MenuItemSprite::setSelectedImage(Node* image) {
    replaceImage(mSelectedImage, image);
}
void MenuItemSprite::setDisabledImage(Node* image) {
    replaceImage(mDisabled, image);
}

Node* MenuItemSprite::getShownImage() const {
    // Disabled wins over selected: a disabled item with no disabled picture shows the normal one,
    // even while selected.
    if (!mEnabled && mDisabled) return mDisabled.get();
    if (mEnabled && mSelected && mSelectedImage) return mSelectedImage.get();
    return mNormal.get();
}

void MenuItemSprite::updateImagesVisibility() {
    Node* shown = getShownImage();
    for (Node* image : {mNormal.get(), mSelectedImage.get(), mDisabled.get()}) {
        if (image) image->setVisible(image == shown);
    }
}

void MenuItemSprite::selected() {
    // The base sets the flag first, since the choice of picture reads it.
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

}  // namespace engine
