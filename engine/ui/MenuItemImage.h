// A picture menu item made from picture names (a ".png" name is an image file, any other a
// sprite frame).
#pragma once

#include <string>

#include "engine/scene/SpriteFrame.h"
#include "engine/ui/MenuItemSprite.h"

namespace engine {

class MenuItemImage : public MenuItemSprite {
  public:
    // Empty names leave that picture out. A picture that cannot be found is logged and left out
    // (a missing normal picture leaves an empty item).
    static MenuItemImage* create(const std::string& normal, const std::string& selected = "",
                                 const std::string& disabled = "", Callback callback = {});
    // From ready-made picture nodes (any but `normal` may be null).
    static MenuItemImage* createWithSprites(Node* normal, Node* selected = nullptr,
                                            Node* disabled = nullptr, Callback callback = {});

    // Replace one picture by name.
    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);
};

}  // namespace engine
