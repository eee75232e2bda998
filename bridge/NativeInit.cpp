// The native-initialisation hook.
#include "bridge/NativeInit.h"

#include "bridge/HostLog.h"

namespace NativeInit {

namespace {
struct State {
    ApplicationFactory factory;
    bool created = false;
};

// A function-local object: Registration objects of other files may run before this file's
// static initialisers.
State& state() {
    static State s;
    return s;
}
}  // namespace

void setApplicationFactory(ApplicationFactory factory) {
    state().factory = std::move(factory);
}

bool onNativeInit() {
    State& s = state();
    if (s.created) return true;
    if (!s.factory) {
        MyHelpers::log("native init: no application to create");
        return false;
    }
    s.created = true;
    s.factory();
    return true;
}

bool isApplicationCreated() {
    return state().created;
}

}  // namespace NativeInit
