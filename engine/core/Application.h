// The game's entry points as the host drives them: launch once the drawing surface exists, and
// the moves to and from the background. The game derives its one application object from it.
#pragma once

namespace engine {

class Application {
  public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Builds the first screen; false aborts the launch.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // The object the host drives: the last one constructed and still alive, or nullptr.
    static Application* getInstance();

  private:
    static Application* sInstance;
};

}  // namespace engine
