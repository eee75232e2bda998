// A scene that takes over the screen while one scene gives way to another: the outgoing scene is
// told its exit starts, the incoming one enters, and once `duration` has passed the incoming
// scene finishes entering, the outgoing one exits, and the director shows the incoming scene
// alone. Touches are off meanwhile.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"

namespace engine {

class TransitionScene : public Scene {
  public:
    static TransitionScene* create(float duration, Scene* scene);

    bool initWithDuration(float duration, Scene* scene);
    Scene* getInScene() const { return mInScene.get(); }
    Scene* getOutScene() const { return mOutScene.get(); }
    float getDuration() const { return mDuration; }
    // Elapsed over duration, 0..1.
    float getProgress() const;

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void visit(Renderer& renderer, const AffineTransform& parentTransform,
               uint32_t parentFlags = 0) override;
    void update(float dt) override;

  protected:
    TransitionScene() = default;
    // Draws both scenes at progress p (0..1); the plain transition shows the incoming scene.
    virtual void drawScenes(Renderer& renderer, const AffineTransform& parentTransform,
                            uint32_t parentFlags, float progress);
    // Ends the transition (called once when the time is up).
    void finish();

    RefPtr<Scene> mInScene;
    RefPtr<Scene> mOutScene;
    float mDuration = 0;
    float mElapsed = 0;
    bool mFinished = false;
    bool mSendCleanupToOutScene = true;
};

}  // namespace engine
