// One row of a popup menu, built from its layout: the text, a check mark, the line under the
// row and the row's background, which the menu greys while the row is touched.
#pragma once

#include <string>

#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutReader.h"

class PopupMenuItem : public engine::Layer, public engine::LayoutMemberAssigner {
  public:
    static constexpr const char* LAYOUT_NAME = "PopupMenuItem";

    static PopupMenuItem* create();
    // A row whose content size is that of its loaded layout.
    static PopupMenuItem* createItem();

    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;

    engine::Label* getTextLabel() const { return m_textLabel.get(); }
    engine::Sprite* getCheckBox() const { return m_checkBox.get(); }
    engine::Node* getSeparater() const { return m_separater.get(); }
    engine::LayerColor* getBack() const { return m_back.get(); }

  private:
    PopupMenuItem() = default;

    engine::RefPtr<engine::Label> m_textLabel;
    engine::RefPtr<engine::Sprite> m_checkBox;
    engine::RefPtr<engine::Node> m_separater;
    engine::RefPtr<engine::LayerColor> m_back;
};
