// The one application object the host drives.
#include "engine/core/Application.h"

namespace engine {

Application* Application::sInstance = nullptr;

Application::Application() {
    sInstance = this;
}

Application::~Application() {
    if (sInstance == this) sInstance = nullptr;
}

Application* Application::getInstance() {
    return sInstance;
}

}  // namespace engine
