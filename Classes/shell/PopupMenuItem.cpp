// A popup menu's row and its layout bindings.
#include "Classes/shell/PopupMenuItem.h"

#include "Classes/shell/MyHelpers.h"
#include "engine/base/Log.h"

// Builds a menu row in two stages: an empty layer first, then its layout, read with that layer as
// the owner so that named nodes reach it through onAssignMember. A known name is answered with
// true even when the node has the wrong type; the error is logged and the matching getter returns
// null.
PopupMenuItem* PopupMenuItem::create() {
    auto* layer = new PopupMenuItem();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

PopupMenuItem* PopupMenuItem::createItem() {
    PopupMenuItem* item = create();
    if (!item) return nullptr;
    // A layout that cannot be read still yields a row, with no child and no bound members, so a
    // non-null row does not promise non-null getters.
    if (engine::Node* node = MyHelpers::createNodeWithLayout(LAYOUT_NAME, item)) {
        item->setContentSize(node->getContentSize());
        item->addChild(node);
    }
    return item;
}

bool PopupMenuItem::onAssignMember(engine::Ref*, const std::string& memberName,
                                   engine::Node* node) {
    if (memberName == "textLabel") {
        m_textLabel = dynamic_cast<engine::Label*>(node);
        if (!m_textLabel) engine::logError("PopupMenuItem: \"textLabel\" is not a label");
        return true;
    }
    if (memberName == "checkBox") {
        m_checkBox = dynamic_cast<engine::Sprite*>(node);
        if (!m_checkBox) engine::logError("PopupMenuItem: \"checkBox\" is not a sprite");
        return true;
    }
    if (memberName == "separater") {
        m_separater = node;
        return true;
    }
    if (memberName == "back") {
        m_back = dynamic_cast<engine::LayerColor*>(node);
        if (!m_back) engine::logError("PopupMenuItem: \"back\" is not a colour layer");
        return true;
    }
    return false;
}
