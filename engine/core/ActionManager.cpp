// Per-target action lists, stepped once per frame.
#include "engine/core/ActionManager.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

struct ActionManager::Element {
    struct Entry {
        RefPtr<Action> action;  // empty once removed during an update
        // The update this action was added in (0: outside any); it gets step(0) there.
        uint64_t addedInFrame = 0;
    };
    RefPtr<Node> target;
    std::vector<Entry> actions;
    bool paused = false;

    bool hasActions() const {
        return std::any_of(actions.begin(), actions.end(),
                           [](const Entry& e) { return static_cast<bool>(e.action); });
    }
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    // Releasing targets and actions may run destructors that call back in: empty first.
    auto elements = std::move(mElements);
    auto removed = std::move(mRemoved);
    auto spare = std::move(mSpare);
    mElements.clear();
    mRemoved.clear();
    mSpare.clear();
    mIndex.clear();
}

void ActionManager::recycle(std::unique_ptr<Element> element) {
    // Releasing may run destructors that call back in (and even add actions): the element is
    // kept only once it holds nothing.
    element->actions.clear();
    element->target.reset();
    element->paused = false;
    constexpr size_t KEPT = 64;
    if (mSpare.size() < KEPT) mSpare.push_back(std::move(element));
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    auto it = mIndex.find(target);
    return it == mIndex.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        logError("ActionManager::addAction: %s is null", action ? "the target" : "the action");
        return;
    }
    // An action holds one target's state: running it twice (here or on another node) would
    // have two lists step it.
    if (const Element* running = find(action->getOriginalTarget())) {
        for (const auto& entry : running->actions) {
            if (entry.action == action) {
                logError("ActionManager::addAction: the action is already running");
                return;
            }
        }
    }
    Element* element = find(target);
    if (!element) {
        std::unique_ptr<Element> created;
        if (!mSpare.empty()) {
            created = std::move(mSpare.back());
            mSpare.pop_back();
        } else {
            created = std::make_unique<Element>();
        }
        created->target = target;
        created->paused = paused;
        element = created.get();
        mElements.push_back(std::move(created));
        mIndex.emplace(target, element);
    }
    element->actions.push_back({RefPtr<Action>(action), mUpdateDepth > 0 ? mFrame : 0});
    action->startWithTarget(target);
}

void ActionManager::removeAt(Element& element, size_t index) {
    if (mUpdateDepth > 0) {
        // Slots keep their places while the lists are walked; compact() drops the holes and
        // releases the removed actions (one of them may be the one stepping).
        mRemoved.push_back(std::move(element.actions[index].action));
        mNeedsCompaction = true;
        return;
    }
    RefPtr<Action> dead = std::move(element.actions[index].action);
    element.actions.erase(element.actions.begin() + static_cast<long>(index));
    releaseIfEmpty(&element);
}

void ActionManager::releaseIfEmpty(Element* element) {
    if (mUpdateDepth > 0) {
        mNeedsCompaction = true;
        return;
    }
    if (element->hasActions()) return;
    auto it = std::find_if(mElements.begin(), mElements.end(),
                           [&](const auto& e) { return e.get() == element; });
    if (it == mElements.end()) return;
    std::unique_ptr<Element> dead = std::move(*it);
    mElements.erase(it);
    mIndex.erase(dead->target.get());
    // `dead` (and with it the target's last reference, maybe) goes last.
    recycle(std::move(dead));
}

void ActionManager::removeAllActions() {
    if (mUpdateDepth > 0) {
        for (auto& element : mElements) {
            for (auto& entry : element->actions) {
                if (entry.action) mRemoved.push_back(std::move(entry.action));
            }
        }
        mNeedsCompaction = true;
        return;
    }
    auto elements = std::move(mElements);
    mElements.clear();
    mIndex.clear();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* element = find(target);
    if (!element) return;
    if (mUpdateDepth > 0) {
        for (auto& entry : element->actions) {
            if (entry.action) mRemoved.push_back(std::move(entry.action));
        }
        mNeedsCompaction = true;
        return;
    }
    std::vector<Element::Entry> dead = std::move(element->actions);
    element->actions.clear();
    releaseIfEmpty(element);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Element* element = find(action->getOriginalTarget());
    if (!element) return;
    for (size_t i = 0; i < element->actions.size(); ++i) {
        if (element->actions[i].action == action) {
            removeAt(*element, i);
            return;
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (size_t i = 0; i < element->actions.size(); ++i) {
        const auto& action = element->actions[i].action;
        if (action && action->getTag() == tag) {
            removeAt(*element, i);
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) return;
    // Keep the element alive: removing its last action may free it outside an update.
    RefPtr<Node> keep = element->target;
    if (mUpdateDepth > 0) {
        for (auto& entry : element->actions) {
            if (entry.action && entry.action->getTag() == tag) {
                mRemoved.push_back(std::move(entry.action));
                mNeedsCompaction = true;
            }
        }
        return;
    }
    std::vector<RefPtr<Action>> dead;
    auto& actions = element->actions;
    for (auto it = actions.begin(); it != actions.end();) {
        if (it->action && it->action->getTag() == tag) {
            dead.push_back(std::move(it->action));
            it = actions.erase(it);
        } else {
            ++it;
        }
    }
    releaseIfEmpty(element);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const Element* element = find(target);
    if (!element) return nullptr;
    for (const auto& entry : element->actions) {
        if (entry.action && entry.action->getTag() == tag) return entry.action.get();
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Element* element = find(target);
    if (!element) return 0;
    return static_cast<size_t>(
        std::count_if(element->actions.begin(), element->actions.end(),
                      [](const Element::Entry& e) { return static_cast<bool>(e.action); }));
}

size_t ActionManager::getNumberOfRunningActions() const {
    size_t count = 0;
    for (const auto& element : mElements)
        count += getNumberOfRunningActionsInTarget(element->target.get());
    return count;
}

void ActionManager::pauseTarget(Node* target) {
    if (Element* element = find(target)) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* element = find(target)) element->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    const Element* element = find(target);
    return element && element->paused;
}

void ActionManager::update(float dt) {
    ++mFrame;
    ++mUpdateDepth;
    // Elements and actions may be appended while walking (index, never iterate); removals only
    // empty slots until compact().
    for (size_t i = 0; i < mElements.size(); ++i) {
        Element* element = mElements[i].get();
        if (element->paused) continue;
        for (size_t j = 0; j < element->actions.size(); ++j) {
            // The action may remove itself, its target or everything while stepping: removed
            // actions and emptied elements stay alive until compact().
            Action* action = element->actions[j].action.get();
            if (!action) continue;
            action->step(element->actions[j].addedInFrame == mFrame ? 0.0f : dt);
            if (element->actions[j].action.get() == action && action->isDone()) {
                action->stop();
                // stop() may have removed it already.
                if (element->actions[j].action.get() == action) removeAt(*element, j);
            }
            if (element->paused) break;
        }
    }
    --mUpdateDepth;
    if (mUpdateDepth == 0 && mNeedsCompaction) compact();
}

void ActionManager::compact() {
    // Unlink first, release last: a released target or action may call back in. Runs after
    // every frame that finished an action, so it keeps the order without a scratch buffer.
    std::vector<std::unique_ptr<Element>> deadElements;
    std::vector<RefPtr<Action>> deadActions;
    deadActions.swap(mRemoved);
    size_t kept = 0;
    for (size_t i = 0; i < mElements.size(); ++i) {
        auto& actions = mElements[i]->actions;
        actions.erase(std::remove_if(actions.begin(), actions.end(),
                                     [](const Element::Entry& e) { return !e.action; }),
                      actions.end());
        if (actions.empty()) {
            mIndex.erase(mElements[i]->target.get());
            deadElements.push_back(std::move(mElements[i]));
        } else {
            if (kept != i) mElements[kept] = std::move(mElements[i]);
            ++kept;
        }
    }
    mElements.resize(kept);
    mNeedsCompaction = false;
    deadActions.clear();
    for (auto& element : deadElements) recycle(std::move(element));
}

}  // namespace engine
