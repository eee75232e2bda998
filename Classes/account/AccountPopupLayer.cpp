// Loading, member binding and selector resolution shared by the account's popups.
#include "Classes/account/AccountPopupLayer.h"

#include "Classes/shell/MyHelpers.h"
#include "engine/base/Log.h"

bool AccountPopupLayer::onAssignMember(engine::Ref*, const std::string& memberName,
                                       engine::Node* node) {
    // A name bound twice keeps the later node. The map holds a counted reference, so member() can
    // hand out a plain pointer.
    mMembers[memberName] = node;
    return true;
}

engine::LayoutHandler AccountPopupLayer::onResolveSelector(const std::string& selectorName) {
    if (!handles(selectorName)) return {};
    // The handler keeps a bare pointer to the popup, so it must not run after the popup is gone.
    return [this, selectorName](engine::Ref*) { onSelector(selectorName); };
}

engine::Node* AccountPopupLayer::member(const std::string& name) const {
    auto it = mMembers.find(name);
    return it == mMembers.end() ? nullptr : it->second.get();
}

void AccountPopupLayer::click(const std::string& selectorName) {
    if (handles(selectorName)) onSelector(selectorName);
}

bool AccountPopupLayer::build(AccountPopupLayer* layer, const char* layout,
                              const std::vector<const char*>& required) {
    // Passing the layer as owner fills mMembers through onAssignMember during this call, so the
    // check of required names can only come afterwards.
    engine::Node* node = MyHelpers::createNodeWithLayout(layout, layer);
    if (node == nullptr) return false;  // the reader has logged why
    MyHelpers::localizeStringAndFont(node);
    layer->addChild(node);
    for (const char* name : required) {
        // A missing member is only logged and the build still succeeds, so callers must expect
        // null from member().
        if (layer->member(name) == nullptr) {
            engine::logError("%s: assertion failed: no member \"%s\"", layout, name);
        }
    }
    return true;
}
