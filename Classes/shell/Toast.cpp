// The toast: its layout, its text and its timed removal.
#include "Classes/shell/Toast.h"

#include "Classes/shell/MyHelpers.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"

// Makes a short-lived message layer: createToast reads the layout and binds its nodes through
// onAssignMember, then show sets the text, attaches the toast to a screen and starts the action
// that removes it. MyHelpers::toast does both steps in one call.
Toast* Toast::create() {
    auto* layer = new Toast();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

Toast* Toast::createToast() {
    Toast* toast = create();
    if (!toast) return nullptr;
    // Without its layout the toast is still returned, only empty; show then skips the text but
    // keeps the timing.
    if (engine::Node* node = MyHelpers::createNodeWithLayout(LAYOUT_NAME, toast)) {
        toast->addChild(node);
    }
    return toast;
}

bool Toast::onAssignMember(engine::Ref*, const std::string& memberName, engine::Node* node) {
    if (memberName == "topView") {
        m_topView = node;
        return true;
    }
    if (memberName == "textLabel") {
        m_textLabel = dynamic_cast<engine::Label*>(node);
        if (!m_textLabel) engine::logError("Toast: \"textLabel\" is not a label");
        return true;
    }
    return false;
}

void Toast::show(engine::Node* parent, const std::string& text, float seconds) {
    if (!parent) {
        engine::logError("Toast: no screen to show \"%s\" on", text.c_str());
        return;
    }
    if (m_textLabel) m_textLabel->setString(text);
    // The toast is autoreleased, so the parent's reference is what keeps it alive until removal.
    parent->addChild(this);
    // The sequence runs in order: with seconds at 2, the delay takes two seconds and RemoveSelf
    // then detaches the toast.
    runAction(
        engine::Sequence::create(engine::DelayTime::create(seconds), engine::RemoveSelf::create()));
}

namespace MyHelpers {

void toast(engine::Node* parent, const std::string& text, float seconds) {
    if (Toast* t = Toast::createToast()) t->show(parent, text, seconds);
}

}  // namespace MyHelpers
