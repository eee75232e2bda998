// The shared frame of the account's small popups (nickname, lives, daily present): built from
// its layout with itself as owner, texts localized, the layout's named members kept by name and
// checked against the list the popup needs, its buttons resolved to the popup's handlers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Classes/shell/MyBaseScene.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"
#include "engine/ui/LayoutReader.h"

class AccountPopupLayer : public MyBaseScene,
                          public engine::LayoutMemberAssigner,
                          public engine::LayoutSelectorResolver {
  public:
    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;
    engine::LayoutHandler onResolveSelector(const std::string& selectorName) override;

    // The member bound under `name`, or null.
    engine::Node* member(const std::string& name) const;
    template <class T>
    T* memberAs(const std::string& name) const {
        return dynamic_cast<T*>(member(name));
    }
    // Runs the handler a button of the layout names (what a tap on it does).
    void click(const std::string& selectorName);

  protected:
    AccountPopupLayer() = default;
    // Loads `layout` into `layer` (init()ed) and logs each of `required` that it does not bind;
    // false (logged) when the layout cannot be read.
    static bool build(AccountPopupLayer* layer, const char* layout,
                      const std::vector<const char*>& required);
    // The popup's button handlers by selector name.
    virtual void onSelector(const std::string& selectorName) = 0;
    virtual bool handles(const std::string& selectorName) const = 0;

  private:
    std::map<std::string, engine::RefPtr<engine::Node>> mMembers;
};

// The usual create(): a new popup of kind T, init()ed and autoreleased, or null.
template <class T>
T* createAccountPopup() {
    T* layer = new T();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}
