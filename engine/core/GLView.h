// The drawing surface the host gives the director: a named window whose pixel size is the frame
// size. It forwards the resolution calls to the director, which keeps the mapping.
#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"

namespace engine {

class GLView : public Ref {
  public:
    // A view of the director's current frame size.
    static GLView* create(const std::string& viewName);
    static GLView* createWithFrameSize(const std::string& viewName, float width, float height);

    const std::string& getViewName() const { return mViewName; }
    Size getFrameSize() const { return Director::getInstance()->getFrameSize(); }
    void setFrameSize(float width, float height) {
        Director::getInstance()->setFrameSize(width, height);
    }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
        Director::getInstance()->setDesignResolutionSize(width, height, policy);
    }
    Size getDesignResolutionSize() const {
        return Director::getInstance()->getDesignResolutionSize();
    }

  protected:
    GLView() = default;

  private:
    std::string mViewName;
};

}  // namespace engine
