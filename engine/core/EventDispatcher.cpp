// Delivery of touches, keys and custom events to listeners in priority order.
#include "engine/core/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventCustom.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchAllAtOnce.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Where `node` comes in the drawing order of `scene`, as a key that compares like that order:
// one entry per step down from the scene, the child's place among its sorted siblings (children
// before their parent for a negative z, after it otherwise), and last the node's own place among
// its children. A larger key is drawn later (nearer the front). Only the nodes on the path are
// sorted and read, so a touch does not walk the whole scene. The keys of one sort are appended to
// one list (`keys`); returns false, with nothing appended, when `node` is not on `scene`. `path`
// is scratch space.
bool appendDrawKey(Node* node, const Node* scene, std::vector<Node*>& path,
                   std::vector<size_t>& keys) {
    // Without a running scene no node has a key, so scene-graph listeners are left out of the
    // delivery.
    if (scene == nullptr) return false;
    path.clear();
    // Climbs from the node towards the root, so path[0] is the node and path.back() the last
    // ancestor reached.
    for (Node* n = node; n != nullptr; n = n->getParent()) {
        path.push_back(n);
        if (n == scene) break;
    }
    // The climb ran past the root without meeting the scene, or `node` was null. This check comes
    // before the first push_back, so `keys` is untouched on failure.
    if (path.empty() || path.back() != scene) return false;
    // Goes back down from the scene (last in `path`) to the node at index 0; the post-decrement in
    // the test lets the unsigned index reach 0 and still stop.
    for (size_t i = path.size(); i-- > 0;) {
        Node* n = path[i];
        // Places are read from the child list below, so the list must be in drawing order first.
        n->sortAllChildren();
        const auto& children = n->getChildren();
        size_t negatives = 0;
        // Works because the children are sorted: those with a negative z form a run at the front.
        while (negatives < children.size() && children[negatives]->getLocalZOrder() < 0)
            ++negatives;
        if (i == 0) {
            // The node itself is drawn after its negative-z children, so its own place equals
            // their number.
            keys.push_back(negatives);
            break;
        }
        const Node* next = path[i - 1];
        size_t index = 0;
        while (index < children.size() && children[index] != next) ++index;
        // Skips the slot taken by the parent. With children A (z -1), B (z 0) and C (z 2),
        // negatives is 1: A gets 0, the parent 1, B 2 and C 3. If the parent is the scene, its own
        // key is {1}, childless B has {2, 0} and a child of B with z 0 starts with {2, 1}, so it
        // counts as drawn after B.
        keys.push_back(index < negatives ? index : index + 1);
    }
    return true;
}

// A listener with its key: keys[begin, end) of the sort's list.
struct KeyedListener {
    // Offsets rather than pointers, because `keys` may reallocate while later keys are appended.
    size_t begin, end;
    EventListener* listener;
};

// Compares addresses and does nothing when the touch is absent.
void eraseTouch(std::vector<Touch*>& touches, const Touch* touch) {
    touches.erase(std::remove(touches.begin(), touches.end(), touch), touches.end());
}

}  // namespace

EventDispatcher::EventDispatcher() = default;

// Listeners are reference-counted and may outlive the dispatcher, so their registered mark, node
// and claims are reset here.
EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

// Expects canRegister to have passed and the node or priority to be set. The arrival number grows
// with each addition and settles ties in sortedListeners; a listener removed and added again goes
// behind its equals.
void EventDispatcher::addListener(EventListener* listener) {
    listener->mRegistered = true;
    listener->mOrderOfArrival = ++mArrivalCounter;
    mListeners.pushBack(listener);
}

// The registered mark is cleared on removal, so a removed listener may be added again.
bool EventDispatcher::canRegister(const EventListener* listener) const {
    if (listener->mRegistered) {
        logError("EventDispatcher: listener added twice");
        return false;
    }
    if (!listener->checkAvailable()) {
        logError("EventDispatcher: listener lacks its callbacks; not added");
        return false;
    }
    return true;
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (listener == nullptr || node == nullptr) {
        logError("EventDispatcher: scene-graph listener without %s",
                 listener ? "node" : "listener");
        return;
    }
    // Checked before any field is written, so a refused second add leaves the listener's present
    // node and priority as they were.
    if (!canRegister(listener)) return;
    listener->mNode = node;
    // A listener used earlier with a fixed priority must lose it: isDeliverable takes a non-zero
    // value as fixed and would skip the node's pause check.
    listener->mFixedPriority = 0;
    addListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (listener == nullptr) {
        logError("EventDispatcher: null fixed-priority listener");
        return;
    }
    if (priority == 0) {
        logError("EventDispatcher: fixed priority 0 is reserved for scene-graph listeners");
        return;
    }
    if (!canRegister(listener)) return;
    // sortedListeners looks at the node before the priority, so a node left over here would put
    // the listener in the scene-graph group.
    listener->mNode = nullptr;
    listener->mFixedPriority = priority;
    addListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(
    const std::string& eventName, std::function<void(EventCustom*)> callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, std::move(callback));
    // Priority 1 places it after the scene-graph listeners. With an empty callback the add is
    // refused and logged, yet the listener is still returned, with isRegistered() false.
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

// Resets the listener's state only; the caller takes it out of mListeners. A dispatch under way
// still holds it in its own list, and the cleared mark is what makes isDeliverable skip it there.
void EventDispatcher::unregister(EventListener* listener) {
    listener->mRegistered = false;
    listener->mNode = nullptr;
    if (listener->getType() == EventListener::Type::TOUCH_ONE_BY_ONE) {
        static_cast<EventListenerTouchOneByOne*>(listener)->mClaimedTouches.clear();
    }
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (listener == nullptr || !mListeners.contains(listener)) return;
    // The list may hold the last reference, so this one keeps the listener alive until the removal
    // is complete.
    RefPtr<EventListener> keep(listener);
    unregister(listener);
    mListeners.eraseObject(listener);
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (node == nullptr) return;
    // Iterates over a copy, since removeEventListener changes mListeners.
    Vector<EventListener*> listeners(mListeners);
    for (EventListener* listener : listeners) {
        if (listener->mNode == node) removeEventListener(listener);
    }
    if (recursive) {
        // Each descendant is handled by its own pass over the listeners, so the cost grows with
        // the size of the subtree times the number of listeners.
        for (Node* child : node->getChildren()) removeEventListenersForTarget(child, true);
    }
}

void EventDispatcher::removeEventListenersForType(EventListener::Type type) {
    Vector<EventListener*> listeners(mListeners);
    for (EventListener* listener : listeners) {
        if (listener->getType() == type) removeEventListener(listener);
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    Vector<EventListener*> listeners(mListeners);
    for (EventListener* listener : listeners) {
        // The type is tested first because only a CUSTOM listener may be cast to
        // EventListenerCustom.
        if (listener->getType() == EventListener::Type::CUSTOM &&
            static_cast<EventListenerCustom*>(listener)->getEventName() == eventName) {
            removeEventListener(listener);
        }
    }
}

void EventDispatcher::removeAllEventListeners() {
    Vector<EventListener*> listeners;
    // Swapping empties mListeners at once, while the local list keeps the listeners alive until
    // all are unregistered.
    listeners.swap(mListeners);
    for (EventListener* listener : listeners) unregister(listener);
}

bool EventDispatcher::hasEventListenersForTarget(const Node* node) const {
    return std::any_of(mListeners.begin(), mListeners.end(),
                       [node](const EventListener* l) { return l->mNode == node; });
}

size_t EventDispatcher::getListenerCount() const {
    return mListeners.size();
}

// Splits the listeners of one type into three groups, sorts each and joins them: priorities 5, -1,
// a node, 1 and -3 come out as -3, -1, the node, 1, 5. The result is a snapshot, so a listener
// added by a callback first hears the next dispatch.
Vector<EventListener*> EventDispatcher::sortedListeners(EventListener::Type type) const {
    // Scratch lists kept from one dispatch to the next (per thread, like the dispatcher): a touch
    // sorts without allocating. Nothing here calls out, so a nested dispatch cannot reach them
    // while they are in use.
    thread_local std::vector<EventListener*> negative, sceneGraph, positive;
    thread_local std::vector<Node*> path;
    thread_local std::vector<size_t> keys;
    thread_local std::vector<KeyedListener> keyed;
    negative.clear();
    sceneGraph.clear();
    positive.clear();
    for (EventListener* listener : mListeners) {
        if (listener->getType() != type) continue;
        if (listener->mNode != nullptr) {
            sceneGraph.push_back(listener);
        } else if (listener->mFixedPriority < 0) {
            negative.push_back(listener);
        } else {
            positive.push_back(listener);
        }
    }
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        if (a->mFixedPriority != b->mFixedPriority) return a->mFixedPriority < b->mFixedPriority;
        // std::sort does not keep equal elements in order, so the arrival number has to: of two
        // listeners with priority 1, the one added first is called first.
        return a->mOrderOfArrival < b->mOrderOfArrival;
    };
    std::sort(negative.begin(), negative.end(), byPriority);
    std::sort(positive.begin(), positive.end(), byPriority);

    Vector<EventListener*> result;
    result.reserve(negative.size() + sceneGraph.size() + positive.size());
    for (EventListener* l : negative) result.pushBack(l);
    if (!sceneGraph.empty()) {
        const Node* scene = Director::getInstance()->getRunningScene();
        keys.clear();
        keyed.clear();
        // Listeners of nodes off the running scene's tree get nothing.
        for (EventListener* l : sceneGraph) {
            const size_t begin = keys.size();
            if (appendDrawKey(l->mNode, scene, path, keys))
                keyed.push_back({begin, keys.size(), l});
        }
        // Taken only after the last key is appended; an earlier pointer could dangle once `keys`
        // grows.
        const size_t* base = keys.data();
        std::sort(keyed.begin(), keyed.end(),
                  [base](const KeyedListener& a, const KeyedListener& b) {
                      // Drawn later first.
                      if (std::lexicographical_compare(base + b.begin, base + b.end, base + a.begin,
                                                       base + a.end))
                          return true;
                      // When neither key is less than the other, both listeners belong to the same
                      // node and arrival order decides.
                      if (std::lexicographical_compare(base + a.begin, base + a.end, base + b.begin,
                                                       base + b.end))
                          return false;
                      return a.listener->mOrderOfArrival < b.listener->mOrderOfArrival;
                  });
        for (const KeyedListener& entry : keyed) result.pushBack(entry.listener);
    }
    for (EventListener* l : positive) result.pushBack(l);
    return result;
}

// Asked just before each callback rather than once per dispatch, so a listener removed or
// disabled, or a node paused, by an earlier callback is skipped at once.
bool EventDispatcher::isDeliverable(const EventListener* listener) const {
    if (!listener->mRegistered || !listener->mEnabled) return false;
    // Fixed-priority listeners have no node; scene-graph ones follow their node's state.
    if (listener->mFixedPriority != 0) return true;
    const Node* node = listener->mNode;
    return node != nullptr && node->isRunning() && !node->isPaused();
}

void EventDispatcher::dispatchEvent(Event* event) {
    // While disabled, events are dropped and not queued; the touch methods still update
    // mActiveTouches.
    if (!mEnabled || event == nullptr) return;
    switch (event->getType()) {
        case Event::Type::TOUCH:
            // The casts in this switch rely on the type tag, so an event must carry the tag that
            // matches its class.
            dispatchTouchEvent(static_cast<EventTouch*>(event));
            return;
        case Event::Type::KEYBOARD: {
            auto* key = static_cast<EventKeyboard*>(event);
            Vector<EventListener*> listeners = sortedListeners(EventListener::Type::KEYBOARD);
            for (EventListener* l : listeners) {
                if (!isDeliverable(l)) continue;
                auto* listener = static_cast<EventListenerKeyboard*>(l);
                // The listener does not retain its node, and the callback may remove it from the
                // scene; this keeps the node and the event's current target valid until the
                // callback returns.
                RefPtr<Node> keepNode(listener->mNode);
                event->setCurrentTarget(listener->mNode);
                const auto& callback =
                    key->isPressed() ? listener->onKeyPressed : listener->onKeyReleased;
                // A listener may have set only one of the two callbacks, so the other is passed
                // over.
                if (callback) callback(key->getKeyCode(), event);
                if (event->isStopped()) break;
            }
            return;
        }
        case Event::Type::CUSTOM: {
            auto* custom = static_cast<EventCustom*>(event);
            Vector<EventListener*> listeners = sortedListeners(EventListener::Type::CUSTOM);
            for (EventListener* l : listeners) {
                auto* listener = static_cast<EventListenerCustom*>(l);
                // Custom listeners of every name are in the list; the name is compared here, at
                // delivery.
                if (!isDeliverable(l) || listener->getEventName() != custom->getEventName())
                    continue;
                RefPtr<Node> keepNode(listener->mNode);
                event->setCurrentTarget(listener->mNode);
                listener->invoke(custom);
                if (event->isStopped()) break;
            }
            return;
        }
    }
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* data) {
    // The event lives on the stack, so a listener must not keep a pointer to it after its callback
    // returns.
    EventCustom event(eventName, data);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchTouches(EventTouch::EventCode phase,
                                      const std::vector<Touch*>& touches) {
    if (touches.empty()) return;
    EventTouch event;
    event.setEventCode(phase);
    event.setTouches(touches);
    dispatchEvent(&event);
}

// Runs in two rounds: each touch goes through the one-by-one listeners, then the touches nobody
// swallowed go together to the all-at-once ones. Priorities count only within a round, so an
// all-at-once listener at -5 still comes after a one-by-one listener at 10.
void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    using Code = EventTouch::EventCode;
    const Code code = event->getEventCode();
    // Callbacks may end touches or remove listeners: hold on to both for the whole dispatch.
    Vector<Touch*> keepTouches;
    for (Touch* touch : event->getTouches()) keepTouches.pushBack(touch);
    Vector<EventListener*> oneByOne = sortedListeners(EventListener::Type::TOUCH_ONE_BY_ONE);
    Vector<EventListener*> allAtOnce = sortedListeners(EventListener::Type::TOUCH_ALL_AT_ONCE);

    // A separate copy, because swallowed touches are taken out of it while the event's own list is
    // being iterated.
    std::vector<Touch*> remaining = event->getTouches();
    for (Touch* touch : event->getTouches()) {
        bool swallowed = false;
        for (EventListener* l : oneByOne) {
            // Once stopped, this also ends the round for the touches still to come, as the test is
            // met at the start of each.
            if (event->isStopped()) break;
            if (!isDeliverable(l)) continue;
            auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
            RefPtr<Node> keepNode(listener->mNode);
            event->setCurrentTarget(listener->mNode);
            bool claimed = false;
            if (code == Code::BEGAN) {
                // Returning true from onTouchBegan claims the touch; without a claim the listener
                // gets none of its later phases.
                if (listener->onTouchBegan && listener->onTouchBegan(touch, event)) {
                    claimed = true;
                    // If the callback removed its own listener, unregister has already emptied the
                    // claims, and adding one now would leave a stale pointer for a later
                    // registration.
                    if (listener->mRegistered) listener->mClaimedTouches.push_back(touch);
                }
            } else {
                auto& claims = listener->mClaimedTouches;
                if (std::find(claims.begin(), claims.end(), touch) == claims.end()) continue;
                // Set even when the matching callback is missing, so a claiming listener that
                // swallows keeps doing so in each phase.
                claimed = true;
                if (code == Code::MOVED) {
                    if (listener->onTouchMoved) listener->onTouchMoved(touch, event);
                } else {
                    // Drop the claim first: the callback may end the listener's life on screen.
                    eraseTouch(claims, touch);
                    const auto& callback =
                        code == Code::ENDED ? listener->onTouchEnded : listener->onTouchCancelled;
                    if (callback) callback(touch, event);
                }
            }
            // Ends the search for this touch. If a front listener claims and swallows BEGAN, those
            // behind it are never asked, hold no claim and so miss its moves and end as well; if
            // it returns false, the next one is asked.
            if (claimed && listener->mSwallowTouches) {
                swallowed = true;
                break;
            }
        }
        if (swallowed) eraseTouch(remaining, touch);
    }

    // When each touch was swallowed there is nothing left to report, so no callback is made with
    // an empty list.
    if (!remaining.empty() && !event->isStopped()) {
        for (EventListener* l : allAtOnce) {
            if (event->isStopped()) break;
            if (!isDeliverable(l)) continue;
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(l);
            RefPtr<Node> keepNode(listener->mNode);
            event->setCurrentTarget(listener->mNode);
            const EventListenerTouchAllAtOnce::Callback* callback = nullptr;
            switch (code) {
                case Code::BEGAN:
                    callback = &listener->onTouchesBegan;
                    break;
                case Code::MOVED:
                    callback = &listener->onTouchesMoved;
                    break;
                case Code::ENDED:
                    callback = &listener->onTouchesEnded;
                    break;
                case Code::CANCELLED:
                    callback = &listener->onTouchesCancelled;
                    break;
            }
            // Each listener gets the unswallowed touches in one call, not one call per touch.
            if (*callback) (*callback)(remaining, event);
        }
    }

    // Claims are plain addresses. One left behind could match a new Touch allocated at the same
    // address, so this runs even after the event was stopped.
    if (code == Code::ENDED || code == Code::CANCELLED) {
        // A touch that is over is nobody's any more, even for listeners skipped while paused.
        for (EventListener* l : mListeners) {
            if (l->getType() != EventListener::Type::TOUCH_ONE_BY_ONE) continue;
            auto& claims = static_cast<EventListenerTouchOneByOne*>(l)->mClaimedTouches;
            for (Touch* touch : event->getTouches()) eraseTouch(claims, touch);
        }
    }
}

void EventDispatcher::touchDown(int id, Vec2 designPoint) {
    if (mActiveTouches.contains(id)) touchCancel(id);
    RefPtr<Touch> touch = makeRef<Touch>();
    touch->setTouchInfo(id, designPoint);
    // Stored before the dispatch, so a callback can already move, end or cancel this finger by its
    // id.
    mActiveTouches[id] = touch;
    dispatchTouches(EventTouch::EventCode::BEGAN, {touch.get()});
}

void EventDispatcher::touchMove(int id, Vec2 designPoint) {
    auto it = mActiveTouches.find(id);
    if (it == mActiveTouches.end()) return;
    // A callback may end the touch and erase its map entry; this reference keeps it alive through
    // the dispatch, after which `it` is not used.
    RefPtr<Touch> touch = it->second;
    touch->moveTo(designPoint);
    dispatchTouches(EventTouch::EventCode::MOVED, {touch.get()});
}

void EventDispatcher::touchUp(int id, Vec2 designPoint) {
    auto it = mActiveTouches.find(id);
    if (it == mActiveTouches.end()) return;
    RefPtr<Touch> touch = it->second;
    // Erased before the callbacks run: the finger no longer counts as active in onTouchEnded, and
    // a callback may start a new touch with the same id.
    mActiveTouches.erase(it);
    // An up at the last known point skips moveTo, so listeners get the touch as the last down or
    // move left it.
    if (!(touch->getLocation() == designPoint)) touch->moveTo(designPoint);
    dispatchTouches(EventTouch::EventCode::ENDED, {touch.get()});
}

void EventDispatcher::touchCancel(int id) {
    auto it = mActiveTouches.find(id);
    if (it == mActiveTouches.end()) return;
    RefPtr<Touch> touch = it->second;
    mActiveTouches.erase(it);
    dispatchTouches(EventTouch::EventCode::CANCELLED, {touch.get()});
}

void EventDispatcher::cancelAllTouches() {
    std::vector<int> ids;
    // The ids are collected first because touchCancel erases from the map being read. An id that a
    // callback has ended meanwhile is ignored by touchCancel.
    for (const auto& [id, touch] : mActiveTouches) ids.push_back(id);
    for (int id : ids) touchCancel(id);
}

void EventDispatcher::tap(Vec2 designPoint, int id) {
    touchDown(id, designPoint);
    // Does nothing if a callback of the down has already ended or cancelled this id.
    touchUp(id, designPoint);
}

void EventDispatcher::keyPressed(EventKeyboard::KeyCode code) {
    EventKeyboard event(code, true);
    dispatchEvent(&event);
}

void EventDispatcher::keyReleased(EventKeyboard::KeyCode code) {
    EventKeyboard event(code, false);
    dispatchEvent(&event);
}

}  // namespace engine
