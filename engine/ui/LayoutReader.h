// Builds screens and popups from our JSON layout files (resources/LAYOUTS.md describes the
// format) and hands the named nodes and button handlers to the object that owns the layout.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/base/Geometry.h"

namespace engine {

class Ref;
class Node;
class Scene;

// What a button or menu item calls when it is activated; `sender` is the button or item.
using LayoutHandler = std::function<void(Ref* sender)>;

// Receives every node of the layout that has a "name". The owner decides what to keep and checks
// the node's kind itself (dynamic_cast); answering false means "not one of mine".
class LayoutMemberAssigner {
  public:
    virtual ~LayoutMemberAssigner() = default;
    // `target` is the owner object the layout was read for (may be null).
    virtual bool onAssignMember(Ref* target, const std::string& memberName, Node* node) = 0;
};

// Turns a "selector" named by a button or menu item into a handler; an empty handler for a name
// the owner does not know (the button is then left without one).
class LayoutSelectorResolver {
  public:
    virtual ~LayoutSelectorResolver() = default;
    virtual LayoutHandler onResolveSelector(const std::string& selectorName) = 0;
};

// Told once when a whole layout has been built and its members bound.
class LayoutNodeLoadedListener {
  public:
    virtual ~LayoutNodeLoadedListener() = default;
    virtual void onNodeLoaded(Node* root) = 0;
};

// The three roles an owner may play; any of them may be null.
struct LayoutOwner {
    Ref* target = nullptr;
    LayoutMemberAssigner* assigner = nullptr;
    LayoutSelectorResolver* resolver = nullptr;
    LayoutNodeLoadedListener* listener = nullptr;

    // The member and selector roles of `owner`, found by dynamic_cast. The node-loaded role is
    // deliberately left out: screens call their own loaded handler once the layout's root is in
    // place (set `listener` to have the reader call it at the end of the read).
    static LayoutOwner of(Ref* owner);
};

// Reads layout files. A malformed layout (invalid JSON, a field of the wrong type, an unknown
// kind, a menu item outside a menu) gives one logged error naming the file, the node path
// ("root/panel/button1") and the field, and the read returns nullptr without binding anything.
// A missing image or sprite frame is logged the same way but the read goes on: the node is kept
// without its picture so the screen still works.
class LayoutReader {
  public:
    LayoutReader();
    ~LayoutReader();
    LayoutReader(const LayoutReader&) = delete;
    LayoutReader& operator=(const LayoutReader&) = delete;

    // The design size that "relative" placement and "position480"/"position568" look at. Until
    // set, the director's design resolution (its win size) at the time of each read.
    void setDesignSize(const Size& size);

    // `layoutName` is a base name: "AppliTop" reads "AppliTop.json" found through FileUtils.
    // Returns the autoreleased root node, or nullptr on error.
    Node* readNodeFromFile(const std::string& layoutName, Ref* owner = nullptr);
    Node* readNodeFromFile(const std::string& layoutName, const LayoutOwner& owner);
    // The same root inside a new autoreleased scene.
    Scene* readSceneFromFile(const std::string& layoutName, Ref* owner = nullptr);
    Scene* readSceneFromFile(const std::string& layoutName, const LayoutOwner& owner);
    // Reads layout text directly; `sourceName` names it in error messages.
    Node* readNodeFromText(const std::string& json, const std::string& sourceName,
                           const LayoutOwner& owner = {});

    // Number of errors logged by this reader so far (each failed read logs exactly one;
    // each missing picture one more).
    int getErrorCount() const { return mErrorCount; }

  private:
    Size currentDesignSize() const;

    Size mDesignSize;
    bool mHasDesignSize = false;
    int mErrorCount = 0;
};

}  // namespace engine
