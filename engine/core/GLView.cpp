// The host's drawing surface.
#include "engine/core/GLView.h"

namespace engine {

// Makes named views and autoreleases them; the sized variant also sets the director's frame size,
// which all views share.
GLView* GLView::create(const std::string& viewName) {
    auto* view = new GLView();
    view->mViewName = viewName;
    view->autorelease();
    return view;
}

GLView* GLView::createWithFrameSize(const std::string& viewName, float width, float height) {
    GLView* view = create(viewName);
    view->setFrameSize(width, height);
    return view;
}

}  // namespace engine
