// Hands touches, keys and custom events to listeners in order: fixed priorities below 0 (lowest
// first), then scene-graph listeners (the front-most node, drawn last, first), then fixed
// priorities above 0. Listeners of a node that is paused or not on the stage receive nothing.
// Listeners may be added or removed from inside any callback.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Vector.h"
#include "engine/core/EventKeyboard.h"
#include "engine/core/EventListener.h"
#include "engine/core/EventTouch.h"
#include "engine/core/Touch.h"

namespace engine {

class EventCustom;
class EventListenerCustom;
class Node;

class EventDispatcher {
  public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // The listener follows `node`'s place in the drawing order and its pause state. A listener
    // can be added once; adding it again is logged and ignored.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // `priority` must not be 0 (that rank belongs to the scene graph).
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                std::function<void(EventCustom*)> callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeEventListenersForType(EventListener::Type type);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();
    bool hasEventListenersForTarget(const Node* node) const;
    size_t getListenerCount() const;

    // Off: every event is dropped (the director switches it off during scene transitions).
    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool isEnabled() const { return mEnabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* data = nullptr);
    // One phase of `touches` (locations already set, in design points).
    void dispatchTouches(EventTouch::EventCode phase, const std::vector<Touch*>& touches);

    // A finger by id, in design points, as the host or a test reports it. Moves and ups of an id
    // that is not down are ignored; a down on an id already down cancels the old touch first.
    void touchDown(int id, Vec2 designPoint);
    void touchMove(int id, Vec2 designPoint);
    void touchUp(int id, Vec2 designPoint);
    void touchCancel(int id);
    // Cancels every finger still down.
    void cancelAllTouches();
    // touchDown then touchUp at one point.
    void tap(Vec2 designPoint, int id = 0);
    size_t getActiveTouchCount() const { return mActiveTouches.size(); }

    void keyPressed(EventKeyboard::KeyCode code);
    void keyReleased(EventKeyboard::KeyCode code);

  private:
    // Refuses, with a logged error, a listener already added or without its callbacks.
    bool canRegister(const EventListener* listener) const;
    void addListener(EventListener* listener);
    // Listeners of `type` in delivery order, retained for the dispatch.
    Vector<EventListener*> sortedListeners(EventListener::Type type) const;
    bool isDeliverable(const EventListener* listener) const;
    void dispatchTouchEvent(EventTouch* event);
    void unregister(EventListener* listener);

    Vector<EventListener*> mListeners;  // in order of addition
    uint64_t mArrivalCounter = 0;
    bool mEnabled = true;
    std::map<int, RefPtr<Touch>> mActiveTouches;
};

}  // namespace engine
