// The native-initialisation hook: the host calls it once the native library is loaded on the
// game's main thread, before the first frame, and it creates the one application object.
#pragma once

#include <functional>

namespace NativeInit {

// Creates the application object and keeps it for the life of the process.
using ApplicationFactory = std::function<void()>;

// Installs the factory the hook runs. The application's own code installs it, normally through
// a static Registration object, so that it is in place before the host loads the library.
void setApplicationFactory(ApplicationFactory factory);

// Runs the factory the first time; later calls do nothing. False when no factory is installed
// (logged), true once the application has been created.
bool onNativeInit();

bool isApplicationCreated();

struct Registration {
    explicit Registration(ApplicationFactory factory) { setApplicationFactory(std::move(factory)); }
};

}  // namespace NativeInit
