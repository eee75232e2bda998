// Screens and popups built from layout files, the one popup queue of the game, the scene switch
// and the tree-wide pause, resume and tag search. Part of the MyHelpers namespace.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/base/Vector.h"

namespace engine {
class Node;
class Ref;
class Scene;
}  // namespace engine

namespace MyHelpers {

// One queued popup and the node it is shown in. Both are retained while queued.
struct PopupEntry {
    engine::RefPtr<engine::Node> parent;
    engine::RefPtr<engine::Node> popup;
};

// The popup queue shared by the whole game: the first entry is the popup on screen, the others
// wait their turn.
extern thread_local std::vector<PopupEntry> mPopups;

// Reads `layout` into a new scene (or a plain node); `owner` receives the member bindings and
// selector resolutions. Null (and a logged error) when the layout cannot be read.
engine::Scene* createSceneWithLayout(const std::string& layout, engine::Ref* owner);
engine::Node* createNodeWithLayout(const std::string& layout, engine::Ref* owner);

// Queues `popup` over `parent`; shown at once when nothing else is queued.
void addPopupLayer(engine::Node* parent, engine::Node* popup);
// Shrinks `popup` away, shows the next queued popup, then runs `callback`.
void removePopupLayer(engine::Node* popup, std::function<void()> callback);
// The same with no callback; a null `popup` means the popup on screen (nothing when none).
void removePopupLayer(engine::Node* popup = nullptr);
// Takes `popup` away at once; the next queued popup is not shown. With `resume` the screen
// under it runs again.
void removePopupLayerNoAnime(engine::Node* popup, bool resume);
// Forgets every queued popup without touching the screen.
void cancelPopupLayer();
// True when a popup may be put over `scene` now: its last child is a screen layer that shows
// no native view.
bool canAddPopupScene(engine::Scene* scene);

// Replaces the running scene at once; the popups queued for the old scene are dropped.
void replaceScene(engine::Scene* scene);

// Pauses (resumes) `node` and every node below it, depth-first.
void pauseAll(engine::Node* node);
void resumeAll(engine::Node* node);
// Every descendant of `root` (not `root` itself) with `tag`, depth-first in child order.
engine::Vector<engine::Node*> findByTagAll(engine::Node* root, int tag);

// Shows `text` over `parent` for `seconds` in a toast (Toast.h); the screen keeps running.
void toast(engine::Node* parent, const std::string& text, float seconds);

}  // namespace MyHelpers
