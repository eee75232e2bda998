// A menu item drawn with pictures: a normal one, and optionally one while selected and one while
// disabled (the normal one stands in for a missing one).
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/ui/MenuItem.h"

namespace engine {

class MenuItemSprite : public MenuItem {
  public:
    // Any of the images but `normal` may be null.
    static MenuItemSprite* create(Node* normal, Node* selected = nullptr, Node* disabled = nullptr,
                                  Callback callback = {});

    bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, Callback callback);

    // Each image becomes a child placed at the item's bottom-left; the content size follows the
    // normal image.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return mNormal.get(); }
    Node* getSelectedImage() const { return mSelectedImage.get(); }
    Node* getDisabledImage() const { return mDisabled.get(); }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    // The image showing now.
    Node* getShownImage() const;

  protected:
    void replaceImage(RefPtr<Node>& slot, Node* image);
    void updateImagesVisibility();

    RefPtr<Node> mNormal;
    RefPtr<Node> mSelectedImage;
    RefPtr<Node> mDisabled;
};

}  // namespace engine
