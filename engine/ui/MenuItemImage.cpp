// Picture menu items built from picture names.
#include "engine/ui/MenuItemImage.h"

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/PictureName.h"

namespace engine {

namespace {
// Turns picture names or sprite frames into sprites and hands them to the base class, which owns
// the choice of picture for each state. A null sprite means that the state has no picture of its
// own.
Sprite* spriteForPicture(const std::string& name) {
    if (name.empty()) return nullptr;
    SpriteFrame* frame = spriteFrameForPicture(name);
    if (!frame) {
        logError("menu item: picture \"%s\" not found", name.c_str());
        return nullptr;
    }
    return Sprite::createWithSpriteFrame(frame);
}
// Passes null through, so giving a setter a null frame takes that picture away.
Sprite* spriteForFrame(SpriteFrame* frame) {
    return frame ? Sprite::createWithSpriteFrame(frame) : nullptr;
}
}  // namespace

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, Callback callback) {
    Node* normalSprite = spriteForPicture(normal);
    // The empty sprite stands in for both an empty name and a failed lookup, so the normal picture
    // is present even when the other two are null.
    if (!normalSprite) normalSprite = Sprite::create();
    return createWithSprites(normalSprite, spriteForPicture(selected), spriteForPicture(disabled),
                             std::move(callback));
}

MenuItemImage* MenuItemImage::createWithSprites(Node* normal, Node* selected, Node* disabled,
                                                Callback callback) {
    auto* item = new MenuItemImage();
    item->initWithNormalSprite(normal, selected, disabled, std::move(callback));
    item->autorelease();
    return item;
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) {
    // The item's content size changes too, because setNormalImage() takes it from the new sprite;
    // a null frame makes it zero.
    setNormalImage(spriteForFrame(frame));
}
void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) {
    setSelectedImage(spriteForFrame(frame));
}
void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) {
    setDisabledImage(spriteForFrame(frame));
}

}  // namespace engine
