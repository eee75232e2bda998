// Which thread is the main one.
#include "engine/base/PerThread.h"

#include <thread>

namespace engine {

namespace {
// Static initialisation runs on the thread that starts the process.
const std::thread::id sMainThread = std::this_thread::get_id();
}  // namespace

bool isMainThread() {
    return std::this_thread::get_id() == sMainThread;
}

}  // namespace engine
