// Runs the actions of every node, once per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/RefPtr.h"

namespace engine {

class Action;
class Node;

// Keeps, per target, the list of running actions and steps them every frame, targets in the
// order they first got an action and actions in the order they were added. It retains each
// target while the target has actions, and each action while it runs, so an action may remove
// its own target from the scene, stop itself or others, or start new actions while it steps.
// Actions added during update() get a step(0) in that same update (instants act at once) and
// their first real dt in the next frame. Removing an action does not call its stop().
class ActionManager {
  public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts `action` on `target` and retains it. `paused` applies when the target has no
    // actions yet; otherwise the target keeps its state.
    void addAction(Action* action, Node* target, bool paused);

    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    // Removes the first action of `target` with `tag`.
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);

    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    size_t getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    void update(float dt);

  private:
    struct Element;

    Element* find(const Node* target) const;
    void removeAt(Element& element, size_t index);
    void releaseIfEmpty(Element* element);
    void compact();
    // Releases what an unlinked element holds and keeps it for the next target.
    void recycle(std::unique_ptr<Element> element);

    std::vector<std::unique_ptr<Element>> mElements;  // first-added order
    std::unordered_map<const Node*, Element*> mIndex;
    // Actions removed during update(), released once it is over.
    std::vector<RefPtr<Action>> mRemoved;
    // Emptied elements (with their lists' room), so that a target's next actions need no new one.
    std::vector<std::unique_ptr<Element>> mSpare;
    uint64_t mFrame = 0;
    int mUpdateDepth = 0;
    bool mNeedsCompaction = false;
};

}  // namespace engine
